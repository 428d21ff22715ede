// The torlume program itself: started in a directory of chosen images under
// the test's X display, found by its title with xdotool, watched through its
// window and ended by a key sent to that window.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "TempDir.h"
#include "child_program.h"

namespace {

const char* const kExpectedHelp[23] = {
    "'1' and '2' toggle lights 1 and 2",
    "'0' and '9' translate light 1 in the z direction",
    "'=' (and '-') rotate lights 1 (and 2) about its z axis",
    "'8' and '7' translate light 2 in the z direction",
    "light 1 is bound to object space of the torus, light 2 is bound to eye space",
    "",
    "'o' toggles between OIM and OpenGL lighting",
    "'d' toggles diffuse lighting",
    "'s' toggles specular lighting",
    "",
    "'f' toggles between GL_FILL and GL_LINE",
    "'t' toggles the color texture",
    "",
    "'l' toggles rendering of the per-vertex light vector",
    "'h' toggles rendering of the per-vertex half vector",
    "",
    "'5' and '6' translate the texture in the t direction",
    "'%' and '^' scale the texture in the s and t directions",
    "",
    "Mouse Controls",
    "left button rotates",
    "middle button pans",
    "right button dollies",
};

struct Colour {
    int r, g, b;
};

int shiftOf(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Reads one pixel of a window, raised above any other windows at the same
// place; false when the window cannot be read.
bool windowPixel(Display* d, Window w, int x, int y, Colour& c) {
    XWindowAttributes attr;
    if (!XGetWindowAttributes(d, w, &attr) || attr.map_state != IsViewable) return false;
    XRaiseWindow(d, w);
    XSync(d, False);
    XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    const unsigned long p = XGetPixel(image, 0, 0);
    const Visual* v = attr.visual;
    c.r = static_cast<int>((p & v->red_mask) >> shiftOf(v->red_mask));
    c.g = static_cast<int>((p & v->green_mask) >> shiftOf(v->green_mask));
    c.b = static_cast<int>((p & v->blue_mask) >> shiftOf(v->blue_mask));
    XDestroyImage(image);
    return true;
}

bool near(const Colour& a, const Colour& b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

const Colour kBackground{76, 0, 0};

struct ProcessCase {
    const char* name;
    std::string bumps;
    std::string color;
    const char* key;  // X keysym name
};

void PrintTo(const ProcessCase& c, std::ostream* os) { *os << c.name; }

class Program : public ::testing::TestWithParam<ProcessCase> {};

std::string samplePath(const char* file) { return std::string(SAMPLE_DATA_DIR) + "/" + file; }

std::string fileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST_P(Program, DrawsItsFirstFrameAndExitsOnKey) {
    const ProcessCase& c = GetParam();
    TempDir dir;
    if (!c.bumps.empty()) dir.write("bumps.pgm", c.bumps);
    if (!c.color.empty()) dir.write("color.ppm", c.color);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";
    // The window goes away when the program quits, possibly between two
    // requests of ours: such errors are expected and not fatal.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    ChildProgram torlume(TORLUME_EXE, {"torlume", "-geometry", "300x300+0+0"}, dir.path());

    // The window by its title, then its first frame: the clear colour in
    // the corner and in the hole, the torus around it.
    Window window = 0;
    for (int i = 0; i < 100 && !window && torlume.running(); ++i) {
        const std::string id = CommandOutput("xdotool search --name '^Lumitorus$' 2>/dev/null | head -n 1");
        window = static_cast<Window>(std::strtoul(id.c_str(), nullptr, 10));
        if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(window, 0u) << "no window; stderr:\n" << torlume.stderrText();
    Colour corner{}, hole{}, ring{};
    bool drawn = false;
    for (int i = 0; i < 100 && !drawn && torlume.running(); ++i) {
        drawn = windowPixel(display, window, 5, 5, corner) && near(corner, kBackground, 1);
        if (!drawn) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(drawn) << "no first frame";
    ASSERT_TRUE(windowPixel(display, window, 150, 150, hole));
    ASSERT_TRUE(windowPixel(display, window, 250, 150, ring));
    EXPECT_TRUE(near(hole, kBackground, 1));
    EXPECT_FALSE(near(ring, kBackground, 8)) << ring.r << " " << ring.g << " " << ring.b;

    // The key goes to the window itself, so that neither the focus nor
    // other windows on the display matter.
    for (int i = 0; i < 20 && torlume.running(); ++i) {
        SendKey(display, window, c.key);
        torlume.waitExit(1.0);
    }
    XCloseDisplay(display);
    ASSERT_TRUE(torlume.waitExit(10.0)) << "still running after the key";
    ASSERT_TRUE(WIFEXITED(torlume.status())) << "stderr:\n" << torlume.stderrText();
    EXPECT_EQ(WEXITSTATUS(torlume.status()), 0) << "stderr:\n" << torlume.stderrText();

    std::string expected;
    for (const char* line : kExpectedHelp) expected += std::string(line) + "\n";
    EXPECT_EQ(torlume.stderrText(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Program,
    ::testing::Values(
        ProcessCase{"NoImagesQ", "", "", "q"},
        ProcessCase{"NoImagesEscape", "", "", "Escape"},
        ProcessCase{"MalformedImages", "P5\n64 64\n255\nshort", "P6\n100000 3\n255\nxyz", "q"},
        ProcessCase{"TinyImages", "P5\n1 1\n255\n\x80", "P6\n1 1\n255\n\x10\x20\x30", "Escape"},
        ProcessCase{"SampleImages", fileContents(samplePath("bumps.pgm")), fileContents(samplePath("color.ppm")),
                    "q"}),
    [](const ::testing::TestParamInfo<ProcessCase>& info) { return info.param.name; });
