// zelloid_viewer: the example scenes in a GLUT window. The viewer's core
// (viewer_core.h) does the work; this file passes it the window's events.
//   zelloid_viewer [--scene 1..5] [GLUT options such as -geometry 800x600+0+0]
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "viewer_core.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr int kTickMs = 16;  // about 60 frames per second, the scenes' own rate

viewer::ViewerCore* g_core = nullptr;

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

void Tick(int) {
    g_core->tick();
    glutPostRedisplay();
    glutTimerFunc(kTickMs, &Tick, 0);
}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    int scene = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scene") == 0 && i + 1 < argc) {
            scene = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: zelloid_viewer [--scene 1..%d]\n", viewer::kSceneCount);
            return 2;
        }
    }
    if (scene < 1 || scene > viewer::kSceneCount) {
        std::fprintf(stderr, "zelloid_viewer: no scene %d (1 to %d)\n", scene, viewer::kSceneCount);
        return 2;
    }
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowSize(800, 600);
    glutCreateWindow("zelloid viewer");
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    viewer::ViewerCore core(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT),
                            static_cast<viewer::SceneKind>(scene - 1));
    if (!core.ready()) return 1;
    g_core = &core;
    glutDisplayFunc(&Display);
    glutReshapeFunc(&Reshape);
    glutKeyboardFunc(&Keyboard);
    glutMouseFunc(&Mouse);
    glutMotionFunc(&Motion);
    glutTimerFunc(kTickMs, &Tick, 0);
    glutCloseFunc(&Closing);
    glutMainLoop();
    g_core = nullptr;
    return 0;
}
