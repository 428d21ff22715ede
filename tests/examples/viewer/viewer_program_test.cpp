// The zelloid_viewer program itself under the test's X display: it opens its
// window, found by its title with xdotool, and ends with status 0 on a key
// sent to that window; a scene number it does not have is refused; it opens
// a group file the test wrote and shows both gels, still running at frame
// 1,100; a file it cannot read ends it with one line and status 1.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_program.h"
#include "viewer_core.h"
#include "viewer_file_fixture.h"

namespace {

/// The viewer on the scene, in a window of its own at the top left.
class ViewerProcess : public ChildProgram {
public:
    explicit ViewerProcess(const char* scene)
        : ChildProgram(ZELLOID_VIEWER_EXE, {"zelloid_viewer", "--scene", scene, "-geometry", "400x300+0+0"}) {}
};

struct KeyCase {
    const char* name;
    const char* scene;
    const char* key;  // X keysym name
};

class ViewerProgram : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ViewerProgram, OpensItsWindowAndEndsOnKey) {
    const KeyCase& c = GetParam();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // the window may go between two requests
    ViewerProcess viewer(c.scene);
    Window window = 0;
    for (int i = 0; i < 100 && !window && viewer.running(); ++i) {
        const std::string id = CommandOutput("xdotool search --name '^zelloid viewer$' 2>/dev/null | head -n 1");
        window = static_cast<Window>(std::strtoul(id.c_str(), nullptr, 10));
        if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(window, 0u) << "no window";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(viewer.running()) << "ended before the key";
    for (int i = 0; i < 20 && viewer.running(); ++i) {
        SendKey(display, window, c.key);
        viewer.waitExit(1.0);
    }
    XCloseDisplay(display);
    ASSERT_TRUE(viewer.waitExit(10.0)) << "still running after the key";
    ASSERT_TRUE(WIFEXITED(viewer.status()));
    EXPECT_EQ(WEXITSTATUS(viewer.status()), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, ViewerProgram,
                         ::testing::Values(KeyCase{"DropQ", "1", "q"}, KeyCase{"DropEscape", "1", "Escape"},
                                           KeyCase{"PileQ", "4", "q"}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST(ViewerProgramArguments, RefusesASceneItDoesNotHave) {
    for (const char* scene : {"0", "9", "x"}) {
        ViewerProcess viewer(scene);
        ASSERT_TRUE(viewer.waitExit(10.0));
        ASSERT_TRUE(WIFEXITED(viewer.status()));
        EXPECT_EQ(WEXITSTATUS(viewer.status()), 2) << scene;
    }
}

/// One run of the viewer with the arguments in a folder of its own: its
/// wait status, standard output and standard error.
struct ViewerRun {
    int status = -1;
    std::string out, err;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ViewerRun RunViewer(const std::string& folder, const std::string& args, bool withDisplay = true) {
    ViewerRun r;
    const std::string command = "cd '" + folder + "' && " + (withDisplay ? "" : "env -u DISPLAY ") +
                                "'" ZELLOID_VIEWER_EXE "' " + args + " 2>stderr.txt";
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) r.out += buf;
        r.status = pclose(p);
    }
    r.err = ReadFile(folder + "/stderr.txt");
    return r;
}

std::string NewFolder() {
    char name[] = "viewer_program_XXXXXX";
    const char* made = mkdtemp(name);
    return made != nullptr ? made : "";
}

/// Every colour gel geln is drawn in: its link colour and its faces' shades.
std::set<int> GelColours(int geln) {
    std::set<int> out;
    auto add = [&](viewer::Colour c) { out.insert((c.r << 16) | (c.g << 8) | c.b); };
    add(viewer::LinkColour(geln));
    for (int i = 0; i <= 4096; ++i) add(viewer::FaceColour(geln, i / 4096.0f));
    return out;
}

// The group file's cube and block in a 400 x 300 window: after 1,100 frames,
// past the 1,000 the recording holds, the viewer still runs, says so and
// that it no longer records; its last picture shows each gel in its colours.
TEST(ViewerProgramFile, OpensAGroupFileAndRunsPastFrame1100) {
    const std::string folder = NewFolder();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(viewerfiles::WriteStackGroupFile(folder + "/stack.zgg"));
    const ViewerRun r = RunViewer(folder, "--open stack.zgg --frames 1100 --screenshot shot.ppm -geometry 400x300+0+0");
    ASSERT_TRUE(WIFEXITED(r.status)) << r.err;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.err;
    EXPECT_EQ(r.out.rfind("stack.zgg (group file, 2 gels)  frame 1100  ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("recorded to 1000 (full: computed on, not recorded)  running\n"), std::string::npos) << r.out;
    const std::string ppm = ReadFile(folder + "/shot.ppm");
    const std::string header = "P6\n400 300\n255\n";
    ASSERT_EQ(ppm.size(), header.size() + 3u * 400 * 300);
    ASSERT_EQ(ppm.substr(0, header.size()), header);
    for (int geln = 1; geln <= 2; ++geln) {
        const std::set<int> colours = GelColours(geln);
        int pixels = 0;
        for (size_t i = header.size(); i + 2 < ppm.size(); i += 3) {
            const int c = (static_cast<unsigned char>(ppm[i]) << 16) | (static_cast<unsigned char>(ppm[i + 1]) << 8) |
                          static_cast<unsigned char>(ppm[i + 2]);
            pixels += colours.count(c) != 0 ? 1 : 0;
        }
        EXPECT_GE(pixels, 500) << "gel " << geln;
    }
}

// --help answers with the usage and opens no window, even without a display.
TEST(ViewerProgramArguments, HelpGivesTheUsage) {
    const std::string folder = NewFolder();
    ASSERT_FALSE(folder.empty());
    const ViewerRun r = RunViewer(folder, "--help");
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.err;
    EXPECT_EQ(r.out.rfind("usage: zelloid_viewer ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--open FILE"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    const ViewerRun noDisplay = RunViewer(folder, "--help", false);
    EXPECT_EQ(noDisplay.out, r.out);
}

// A file that neither reader takes: one line on stderr that names it,
// status 1, with a display or without one (the file is read first).
TEST(ViewerProgramFile, RefusesAFileItCannotRead) {
    const std::string folder = NewFolder();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(viewerfiles::WriteBytes(folder + "/notes.txt", "these are not the gels you are looking for\n"));
    for (const char* file : {"notes.txt", "missing.zgg"}) {
        SCOPED_TRACE(file);
        for (bool withDisplay : {true, false}) {
        SCOPED_TRACE(withDisplay ? "display" : "no display");
        const ViewerRun r = RunViewer(folder, std::string("--open ") + file, withDisplay);
        ASSERT_TRUE(WIFEXITED(r.status));
        EXPECT_EQ(WEXITSTATUS(r.status), 1);
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(r.err.rfind(std::string("zelloid_viewer: cannot "), 0), 0u) << r.err;
        EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
        }
    }
}

}  // namespace
