// The zelloid_viewer program itself under the test's X display: it opens its
// window, found by its title with xdotool, and ends with status 0 on a key
// sent to that window; a scene number it does not have is refused.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string Shell(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

class ViewerProcess {
public:
    explicit ViewerProcess(const char* scene) {
        pid_ = fork();
        if (pid_ == 0) {
            execl(ZELLOID_VIEWER_EXE, "zelloid_viewer", "--scene", scene, "-geometry", "400x300+0+0",
                  static_cast<char*>(nullptr));
            _exit(122);
        }
    }
    ~ViewerProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    bool running() {
        if (exited_) return false;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return !exited_;
    }
    bool waitExit(double seconds) {
        for (int i = 0; i < seconds * 20; ++i) {
            if (!running()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return !running();
    }
    int status() const { return status_; }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
};

void SendKey(Display* d, Window w, const char* keysymName) {
    XKeyEvent e{};
    e.display = d;
    e.window = w;
    e.root = DefaultRootWindow(d);
    e.same_screen = True;
    e.keycode = XKeysymToKeycode(d, XStringToKeysym(keysymName));
    e.type = KeyPress;
    XSendEvent(d, w, True, KeyPressMask, reinterpret_cast<XEvent*>(&e));
    e.type = KeyRelease;
    XSendEvent(d, w, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
    XSync(d, False);
}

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
        const std::string id = Shell("xdotool search --name '^zelloid viewer$' 2>/dev/null | head -n 1");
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
