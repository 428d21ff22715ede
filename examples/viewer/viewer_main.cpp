// zelloid_viewer: the example scenes, or a group file or gel record the
// user saved, in a GLUT window. The viewer's core (viewer_core.h) does the
// work; this file passes it the window's events.
//   zelloid_viewer [--scene 1..5 | --open FILE] [--frames N [--screenshot FILE.ppm]]
//                  [GLUT options such as -geometry 800x600+0+0]
// --frames N runs N frames unattended, as fast as they come, then writes
// the status line on stdout (and the window's picture) and ends.
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "viewer_core.h"
#include "viewer_file_scene.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr int kTickMs = 16;  // about 60 frames per second, the scenes' own rate

viewer::ViewerCore* g_core = nullptr;
// The unattended run: ticks left (-1: none) and where its picture goes.
long g_ticksLeft = -1;
const char* g_screenshot = nullptr;
bool g_screenshotFailed = false;

// Sanitizer builds check for leaks when the window is about to go, while the
// GL driver is still loaded: once the main loop has ended, its allocations
// could no longer be told apart.
void CheckLeaks() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
}

void Closing() { CheckLeaks(); }

void Display() {
    g_core->draw();
    glutSwapBuffers();
}

void Reshape(int w, int h) { g_core->reshape(w, h); }

void Keyboard(unsigned char k, int, int) {
    g_core->key(k);
    if (g_core->quitRequested()) {
        CheckLeaks();
        glutLeaveMainLoop();
        return;
    }
    glutPostRedisplay();
}

void Mouse(int button, int state, int x, int y) {
    // The wheel arrives as buttons 3 (up) and 4 (down).
    if (button == 3 || button == 4) {
        if (state == GLUT_DOWN) g_core->wheel(button == 3 ? 1 : -1);
    } else {
        const viewer::MouseButton b = button == GLUT_LEFT_BUTTON    ? viewer::MouseButton::kLeft
                                      : button == GLUT_RIGHT_BUTTON ? viewer::MouseButton::kRight
                                                                    : viewer::MouseButton::kMiddle;
        if (state == GLUT_DOWN) g_core->mouseDown(b, x, y);
        else g_core->mouseUp(b, x, y);
    }
    glutPostRedisplay();
}

void Motion(int x, int y) {
    g_core->mouseMove(x, y);
    glutPostRedisplay();
}

/// The window's picture as a binary PPM file; false when it cannot be written.
bool WritePicture(const char* path) {
    const int w = g_core->width(), h = g_core->height();
    std::vector<unsigned char> rgb(static_cast<size_t>(3) * w * h);
    g_core->draw();
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    bool ok = true;
    for (int y = h - 1; y >= 0 && ok; --y)  // GL's rows run from the bottom
        ok = std::fwrite(&rgb[static_cast<size_t>(3) * w * y], 1, static_cast<size_t>(3) * w, f) ==
             static_cast<size_t>(3) * w;
    return std::fclose(f) == 0 && ok;
}

void Tick(int) {
    if (g_ticksLeft == 0) {
        if (g_screenshot != nullptr && !WritePicture(g_screenshot)) {
            std::fprintf(stderr, "zelloid_viewer: cannot write %s\n", g_screenshot);
            g_screenshotFailed = true;
        }
        std::printf("%s\n", g_core->statusLine().c_str());
        CheckLeaks();
        glutLeaveMainLoop();
        return;
    }
    g_core->tick();
    // Unattended, the window shows one frame a second of the run.
    if (g_ticksLeft < 0 || g_ticksLeft % viewer::kSnapshotEvery == 0) glutPostRedisplay();
    if (g_ticksLeft > 0) --g_ticksLeft;
    glutTimerFunc(g_ticksLeft >= 0 ? 0 : kTickMs, &Tick, 0);
}

void Usage(std::FILE* to = stderr) {
    std::fprintf(to, "usage: zelloid_viewer [--scene 1..%d | --open FILE] [--frames N [--screenshot FILE.ppm]]\n",
                 viewer::kSceneCount);
}

void Help() {
    Usage(stdout);
    std::printf(
        "  --scene N            the built-in scene N: 1 gel drop, 2 ramp mesh, 3 mesh-bound ball,\n"
        "                       4 gel pile, 5 group edits\n"
        "  --open FILE          a group file (CZLGelGroup::write) or a gel record (CZLGelObject::write)\n"
        "  --frames N           runs N frames unattended, writes the status line and ends\n"
        "  --screenshot F.ppm   with --frames: the window's last picture\n"
        "  -geometry WxH+X+Y    and the other GLUT options\n"
        "The keys: see the README's viewer section.\n");
}

}  // namespace

int main(int argc, char** argv) {
    // --help and the file come before glutInit, which needs a display: a
    // file that cannot be read ends the program with its line alone.
    std::unique_ptr<viewer::ViewerScene> opened;
    const char* open = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Help();
            return 0;
        }
        if (std::strcmp(argv[i], "--open") == 0 && i + 1 < argc && open == nullptr) open = argv[++i];
    }
    if (open != nullptr) {
        std::string error;
        opened = viewer::OpenSceneFile(open, &error);
        if (opened == nullptr) {
            std::fprintf(stderr, "zelloid_viewer: %s\n", error.c_str());
            return 1;
        }
    }
    glutInitWindowSize(800, 600);  // before glutInit, so that -geometry overrides it
    glutInit(&argc, argv);
    int scene = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scene") == 0 && i + 1 < argc) {
            scene = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--open") == 0 && i + 1 < argc && std::strcmp(argv[i + 1], open) == 0) {
            ++i;  // read above
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            char* end = nullptr;
            g_ticksLeft = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || g_ticksLeft < 0) {
                Usage();
                return 2;
            }
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            g_screenshot = argv[++i];
        } else {
            Usage();
            return 2;
        }
    }
    if (scene < 1 || scene > viewer::kSceneCount) {
        std::fprintf(stderr, "zelloid_viewer: no scene %d (1 to %d)\n", scene, viewer::kSceneCount);
        return 2;
    }
    if (g_screenshot != nullptr && g_ticksLeft < 0) {
        Usage();
        return 2;
    }
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutCreateWindow("zelloid viewer");
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    const int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    std::unique_ptr<viewer::ViewerCore> made =
        opened != nullptr ? std::make_unique<viewer::ViewerCore>(w, h, std::move(opened), open)
                          : std::make_unique<viewer::ViewerCore>(w, h, static_cast<viewer::SceneKind>(scene - 1));
    viewer::ViewerCore& core = *made;
    if (!core.ready()) return 1;
    g_core = &core;
    glutDisplayFunc(&Display);
    glutReshapeFunc(&Reshape);
    glutKeyboardFunc(&Keyboard);
    glutMouseFunc(&Mouse);
    glutMotionFunc(&Motion);
    glutTimerFunc(g_ticksLeft >= 0 ? 0 : kTickMs, &Tick, 0);
    glutCloseFunc(&Closing);
    glutMainLoop();
    g_core = nullptr;
    return g_screenshotFailed ? 1 : 0;
}
