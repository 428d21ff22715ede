// The zelloid_viewer program itself under the test's X display: it opens its
// window, found by its title with xdotool, and ends with status 0 on a key
// sent to that window; a scene number it does not have is refused.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "child_program.h"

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

}  // namespace
