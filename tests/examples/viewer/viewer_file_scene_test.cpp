// A group file or a gel record as a viewer scene (no window needed): the
// group reader reads a group file and the gel-record reader a gel record,
// each named on the status line's scene name; the floor lies under the
// gels' lowest point; the sub-frames are the engine's advice; the gels of a
// group collide with each other; a file neither reader takes gives one line
// that says why, and nothing on stderr.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "viewer_file_fixture.h"
#include "viewer_file_scene.h"

namespace {

float Lowest(CZLGelGroup& g, int geln) {
    ZWALLS box{0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    g.getBoundsPart(geln, ZPART_ALL, ZSTATE_CURRENT, &box);
    return box.ymin;
}

float Highest(CZLGelGroup& g, int geln) {
    ZWALLS box{0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    g.getBoundsPart(geln, ZPART_ALL, ZSTATE_CURRENT, &box);
    return box.ymax;
}

struct OpenCase {
    const char* name;
    bool (*write)(const std::string&);
    const char* says;  // in the scene's name
    int gels;
};

class OpensAFile : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpensAFile, WithTheReaderThatTakesIt) {
    const OpenCase& c = GetParam();
    const std::string path = std::string("viewer_open_") + c.name + ".bin";
    ASSERT_TRUE(c.write(path));
    std::string error;
    testing::internal::CaptureStderr();
    std::unique_ptr<viewer::ViewerScene> scene = viewer::OpenSceneFile(path, &error);
    const std::string engineLines = testing::internal::GetCapturedStderr();
    ASSERT_NE(scene, nullptr) << error;
    EXPECT_EQ(engineLines, "") << "the reader that failed first keeps its lines";
    EXPECT_EQ(scene->kind(), viewer::SceneKind::kOpenedFile);
    EXPECT_EQ(scene->name(), path + " (" + c.says + ")");
    CZLGelGroup& g = scene->group();
    ASSERT_EQ(g.getNumGels(), c.gels);
    // The floor lies under the lowest node, and the first view looks at the gels.
    EXPECT_NEAR(scene->floorCentre().y, viewerfiles::kCubeLowest, 1e-5f);
    EXPECT_NEAR(Lowest(g, -1), viewerfiles::kCubeLowest, 1e-5f);
    EXPECT_GT(scene->floorHalf(), 0.2f);
    EXPECT_GT(scene->view().focus.y, viewerfiles::kCubeLowest);
    // Standing on the floor, the cube stays on it (a node may press in a little).
    for (int f = 0; f < 60; ++f) scene->animate();
    EXPECT_EQ(g.getCurrentFrame(-1), 60);
    EXPECT_GT(Lowest(g, 1), viewerfiles::kCubeLowest + drop::kFloorTolerance);
    // A frame runs the engine's advice for the matter at the gels' fps and spacing.
    ZMATTER m;
    g.getMatter(1, ZPART_ALL, ZSTATE_CURRENT, ZMASK_ALL, &m);
    int sub = 0, count = 0;
    g.getCurrentSubFrame(-1, &sub, &count);
    EXPECT_EQ(count, static_cast<int>(std::ceil(ZGetOptimumFr(drop::kFps, drop::kMetric, &m))));
    EXPECT_GT(count, 1);
}

INSTANTIATE_TEST_SUITE_P(Files, OpensAFile,
                         ::testing::Values(OpenCase{"group", &viewerfiles::WriteStackGroupFile, "group file, 2 gels", 2},
                                           OpenCase{"gel", &viewerfiles::WriteCubeGelRecord, "gel record", 1}),
                         [](const ::testing::TestParamInfo<OpenCase>& info) { return info.param.name; });

// The block dropped onto the cube stays on it: the two gels collide.
TEST(FileScene, TheGelsOfAGroupCollide) {
    ASSERT_TRUE(viewerfiles::WriteStackGroupFile("viewer_stack.bin"));
    std::string error;
    std::unique_ptr<viewer::ViewerScene> scene = viewer::OpenSceneFile("viewer_stack.bin", &error);
    ASSERT_NE(scene, nullptr) << error;
    CZLGelGroup& g = scene->group();
    const float top = Highest(g, 1);
    ASSERT_NEAR(Lowest(g, 2) - top, viewerfiles::kGap, 1e-4f);
    for (int f = 0; f < 90; ++f) scene->animate();
    // The block has fallen the gap and rests on the cube, not inside it.
    EXPECT_LT(Lowest(g, 2), top + 0.5f * viewerfiles::kGap);
    EXPECT_GT(Lowest(g, 2), Highest(g, 1) - 0.5f * drop::kMetric);
}

struct BadCase {
    const char* name;
    std::string bytes;
    const char* says;  // in the line
};

class RefusesAFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(RefusesAFile, WithOneLine) {
    const BadCase& c = GetParam();
    const std::string path = std::string("viewer_bad_") + c.name + ".bin";
    if (c.bytes != "(none)") ASSERT_TRUE(viewerfiles::WriteBytes(path, c.bytes));
    else std::remove(path.c_str());
    std::string error;
    testing::internal::CaptureStderr();
    std::unique_ptr<viewer::ViewerScene> scene = viewer::OpenSceneFile(path, &error);
    const std::string engineLines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(scene, nullptr);
    EXPECT_EQ(engineLines, "");
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusesAFile,
    ::testing::Values(BadCase{"missing", "(none)", "cannot open"},
                      BadCase{"empty", "", "neither a group file"},
                      BadCase{"text", "not a gel at all, just some words in a file\n", "nor a gel record (ZObject"},
                      BadCase{"no_gels", std::string(4, '\0'), "neither a group file (it holds no gel)"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return info.param.name; });

}  // namespace
