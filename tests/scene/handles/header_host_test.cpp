// header_host_test.cpp - a host written from zelloid.h alone, linked to the
// shared library as hello_gel is: it builds a gel cube with a form, starts it
// as the header's start-up sequence says, drops it on the plane y = 0 at the
// advised sub-frame count and checks that it bounces, comes to rest and keeps
// its shape; and that the sequences the header warns against fail as it says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "zelloid.h"

namespace {

ZVECTOR g_planePoint{0.0f, 0.0f, 0.0f};
ZVECTOR g_planeNormal{0.0f, 1.0f, 0.0f};
int g_subFrames = 1;

int OnPlane(CZLGelObject* gel, int, unsigned long) {
    if (gel == nullptr) return g_subFrames;
    gel->sustainPlane(ZPART_ALL, &g_planePoint, &g_planeNormal, nullptr);
    return 0;
}

std::vector<ZVECTOR> Positions(CZLGelObject& gel) {
    std::vector<ZVECTOR> p(static_cast<size_t>(gel.getNPts()) + 1, ZVECTOR{0.0f, 0.0f, 0.0f});
    for (int e = 1; e <= gel.getNPts(); ++e) gel.getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &p[e]);
    return p;
}

float LowestY(const std::vector<ZVECTOR>& p) {
    float y = INFINITY;
    for (size_t e = 1; e < p.size(); ++e) y = std::fmin(y, p[e].y);
    return y;
}

float HighestY(const std::vector<ZVECTOR>& p) {
    float y = -INFINITY;
    for (size_t e = 1; e < p.size(); ++e) y = std::fmax(y, p[e].y);
    return y;
}

/// Mean node speed over one frame, from the positions at its start and end.
double MeanSpeed(const std::vector<ZVECTOR>& a, const std::vector<ZVECTOR>& b, int fps) {
    double sum = 0.0;
    for (size_t e = 1; e < a.size(); ++e) {
        const double dx = b[e].x - a[e].x, dy = b[e].y - a[e].y, dz = b[e].z - a[e].z;
        sum += std::sqrt(dx * dx + dy * dy + dz * dz) * fps;
    }
    return sum / static_cast<double>(a.size() - 1);
}

struct Drop {
    const char* name;
    int n;            // lattice points per axis
    float metric;     // lattice spacing, m
    int fps;
    float stiffness;  // matter field 3
    float gravity;    // matter field 9, m/s^2
    float height;     // drop height of the lowest node, m
    int frames;
};

void PrintTo(const Drop& d, std::ostream* os) { *os << d.name; }

/// Builds an n x n x n cube with the form and starts it at rest in its
/// built shape, its lowest node at the drop height (the header's sequence).
CZLGelObject* BuildAtRest(const Drop& d) {
    ZCUBE cube;
    ZSetDefaultCube(&cube);
    cube.ni = cube.nj = cube.nk = d.n;
    cube.metric = d.metric;
    CZLGelForm form(&cube);
    form.fill();
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[ZMATTER_STIFFNESS] = d.stiffness;
    matter.m[ZMATTER_GRAVITY_Y] = d.gravity;
    g_subFrames = static_cast<int>(std::ceil(ZGetOptimumFr(d.fps, d.metric, &matter)));
    CZLGelObject* gel = form.createGel(1, d.fps, 0, 0, &matter);
    if (gel == nullptr) return nullptr;
    gel->makePhysical(ZSTATE_FIRST);
    gel->initialise(ZSTATE_REST);
    gel->setState(ZSTATE_FIRST);
    ZVECTOR lift{0.0f, d.height - LowestY(Positions(*gel)), 0.0f};
    gel->translate(ZSTATE_CURRENT, &lift);
    gel->setState(ZSTATE_FIRST);
    return gel;
}

class HeaderHostDrop : public ::testing::TestWithParam<Drop> {};

TEST_P(HeaderHostDrop, BouncesComesToRestAndSagsLessThanFivePercent) {
    const Drop d = GetParam();
    CZLGelObject* gel = BuildAtRest(d);
    ASSERT_NE(gel, nullptr);
    const float built = (d.n - 1) * d.metric;
    std::vector<ZVECTOR> now = Positions(*gel);
    ASSERT_NEAR(LowestY(now), d.height, 1e-5f);
    ASSERT_NEAR(HighestY(now) - LowestY(now), built, 1e-5f);

    // Touching: the lowest node is on the plane (the plane stops it there).
    const float touching = 1e-4f * d.metric;
    int firstContact = 0;
    float highestAfterContact = 0.0f;
    std::vector<double> speeds;
    for (int f = 1; f <= d.frames; ++f) {
        const std::vector<ZVECTOR> before = now;
        gel->animate(OnPlane);
        now = Positions(*gel);
        const float lowest = LowestY(now);
        ASSERT_TRUE(std::isfinite(lowest) && std::isfinite(HighestY(now))) << "frame " << f;
        ASSERT_GT(lowest, -0.05f * d.metric) << "the gel went through the plane at frame " << f;
        if (firstContact == 0 && lowest <= touching) firstContact = f;
        if (firstContact != 0) highestAfterContact = std::fmax(highestAfterContact, lowest);
        speeds.push_back(MeanSpeed(before, now, d.fps));
    }
    ASSERT_NE(firstContact, 0) << "the gel never reached the plane";
    // It bounces: after the first contact the whole gel leaves the plane again.
    EXPECT_GT(highestAfterContact, 0.05f * d.height) << "first contact at frame " << firstContact;
    // It comes to rest: every one of the last 30 frames has a mean node speed below 0.01 m/s.
    const double lastSpeed = *std::max_element(speeds.end() - 30, speeds.end());
    EXPECT_LT(lastSpeed, 0.01);
    // It rests on the plane and keeps 95 % of its built height.
    EXPECT_LE(LowestY(now), touching);
    const float rest = HighestY(now) - LowestY(now);
    EXPECT_GT(rest, 0.95f * built) << "rest height " << rest << " of " << built;
    EXPECT_LT(rest, 1.05f * built) << "rest height " << rest << " of " << built;
    delete gel;
}

INSTANTIATE_TEST_SUITE_P(
    Drops, HeaderHostDrop,
    ::testing::Values(Drop{"hello_gel", 5, 0.1f, 60, 1.0f, -9.81f, 0.5f, 240},
                      Drop{"stiffer_at_30fps", 5, 0.1f, 30, 2.0f, -9.81f, 0.3f, 150},
                      Drop{"taller_lattice", 7, 0.1f, 60, 1.5f, -9.81f, 0.4f, 600}),
    [](const ::testing::TestParamInfo<Drop>& info) { return std::string(info.param.name); });

// The sequences that the header's start-up section warns against.

TEST(HeaderHostStartUp, MakePhysicalAloneGivesNoElasticitySoTheGelCollapsesOnThePlane) {
    const Drop d{"", 5, 0.1f, 60, 1.0f, -9.81f, 0.5f, 120};
    ZCUBE cube{d.n, d.n, d.n, d.metric, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&cube);
    form.fill();
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[ZMATTER_GRAVITY_Y] = d.gravity;
    g_subFrames = static_cast<int>(std::ceil(ZGetOptimumFr(d.fps, d.metric, &matter)));
    CZLGelObject* gel = form.createGel(1, d.fps, 0, 0, &matter);
    ASSERT_NE(gel, nullptr);
    gel->makePhysical(ZSTATE_FIRST);
    ZVECTOR lift{0.0f, d.height + 2 * d.metric, 0.0f};
    gel->translate(ZSTATE_CURRENT, &lift);
    gel->setState(ZSTATE_FIRST);
    for (int f = 1; f <= d.frames; ++f) gel->animate(OnPlane);
    const std::vector<ZVECTOR> p = Positions(*gel);
    EXPECT_LT(HighestY(p) - LowestY(p), 0.1f * (d.n - 1) * d.metric);
    delete gel;
}

TEST(HeaderHostStartUp, InitialiseRestAfterPlacingReturnsToTheBuiltPlace) {
    const Drop d{"", 5, 0.1f, 60, 1.0f, -9.81f, 0.5f, 0};
    CZLGelObject* gel = BuildAtRest(d);
    ASSERT_NE(gel, nullptr);
    EXPECT_NEAR(LowestY(Positions(*gel)), d.height, 1e-5f);
    gel->initialise(ZSTATE_REST);
    // The rest state keeps the shape where the form built it, centred on the origin.
    EXPECT_NEAR(LowestY(Positions(*gel)), -2 * d.metric, 1e-5f);
    gel->initialise(ZSTATE_FIRST);
    EXPECT_NEAR(LowestY(Positions(*gel)), d.height, 1e-5f);
    delete gel;
}

TEST(HeaderHostStartUp, SubFramesCombineTheCallbacksAnswerWithTheMattersNeed) {
    const Drop d{"", 5, 0.1f, 60, 1.0f, 0.0f, 0.5f, 0};
    CZLGelObject* gel = BuildAtRest(d);
    ASSERT_NE(gel, nullptr);
    struct Case {
        int answer;       // the callback's answer
        float matterNeed;  // matter field 2 on every node
        int expected;
    };
    const Case cases[] = {{1, 1.0f, 1}, {3, 1.0f, 3}, {1, 4.2f, 5}, {7, 4.2f, 7}, {5, 5.0f, 5}};
    static int answer = 1, sub = 0, count = 0;
    auto cb = [](CZLGelObject* g, int, unsigned long) -> int {
        if (g == nullptr) return answer;
        g->getCurrentSubFrame(&sub, &count);
        return 0;
    };
    for (const Case& c : cases) {
        ZMATTER m;
        m.m[ZMATTER_SUBFRAMES] = c.matterNeed;
        gel->setMatter(ZPART_ALL, ZSTATE_CURRENT, ZMASK_SUBFRAMES, &m);
        answer = c.answer;
        count = 0;
        gel->animate(cb);
        EXPECT_EQ(count, c.expected) << "answer " << c.answer << ", matter " << c.matterNeed;
        // The summary reads the sub-frame field truncated.
        ZMATTER read;
        read.m[ZMATTER_SUBFRAMES] = -1.0f;
        gel->getMatter(ZPART_ALL, ZSTATE_CURRENT, ZMASK_SUBFRAMES, &read);
        EXPECT_EQ(read.m[ZMATTER_SUBFRAMES], std::trunc(c.matterNeed));
    }
    // optimizeFR writes the advised count into the matter: 5 at 0.1 m, 60 fps, stiffness 1.
    gel->optimizeFR(ZPART_ALL, ZSTATE_CURRENT);
    answer = 1;
    gel->animate(cb);
    EXPECT_EQ(count, 5);
    ZMATTER advised;
    ZSetDefaultMatter(&advised);
    EXPECT_EQ(ZGetOptimumFr(60, 0.1f, &advised), 5.0f);
    delete gel;
}

// What the header says the engine prints, and on which stream.

TEST(HeaderHostPrinting, OnlyTheMeshOctreeUpdatePrintsOnTheStandardOutput) {
    CZLGeoObject mesh;
    zlgeoinfo_tag info = {};
    std::snprintf(info.name, sizeof info.name, "floor");
    info.nPts = 4;
    info.nF4 = 1;
    ASSERT_EQ(mesh.create(&info, 7, 0), 1);
    mesh.setEltP3(1, -1.0f, 0.0f, -1.0f);
    mesh.setEltP3(2, -1.0f, 0.0f, 1.0f);
    mesh.setEltP3(3, 1.0f, 0.0f, 1.0f);
    mesh.setEltP3(4, 1.0f, 0.0f, -1.0f);
    mesh.setEltF4(1, 1, 2, 3, 4);
    mesh.closeSetElts();
    const Drop d{"", 5, 0.1f, 60, 1.0f, -9.81f, 0.5f, 0};
    CZLGelObject* gel = BuildAtRest(d);
    ASSERT_NE(gel, nullptr);

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    mesh.createOTree();
    mesh.updateOTree();
    gel->createOTree();
    gel->updateOTree();
    gel->animate(OnPlane);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "GObject::updateOTree geon 7\n");
    EXPECT_EQ(err, "");
    delete gel;
}

TEST(HeaderHostPrinting, MatterBeyondItsLimitsAndTheBlowUpAreEachOneLineOnTheStandardErrorAndHeld) {
    // The default matter asks 1 sub-frame; at 0.1 m and 60 fps it is advised
    // 5: one line says so at the first frame, one when a link swings over
    // and the gel is held.
    const Drop d{"", 5, 0.1f, 60, 1.0f, -9.81f, 0.5f, 0};
    CZLGelObject* gel = BuildAtRest(d);
    ASSERT_NE(gel, nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int lastFinite = 0;
    for (int f = 1; f <= 120; ++f) {
        gel->animate(nullptr);  // no callback: one sub-frame per frame
        if (std::isfinite(LowestY(Positions(*gel)))) lastFinite = f;
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lastFinite, 120) << "the held state stays finite";
    EXPECT_EQ(out, "");
    ASSERT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    const std::string first = err.substr(0, err.find('\n') + 1), second = err.substr(first.size());
    EXPECT_NE(first.find("beyond its stability limits"), std::string::npos) << err;
    EXPECT_NE(second.find("swung a link"), std::string::npos) << err;
    EXPECT_NE(first.find("advised 5 sub-frames"), std::string::npos) << err;
    EXPECT_NE(second.find("advised 5 sub-frames"), std::string::npos) << err;
    delete gel;
}

}  // namespace
