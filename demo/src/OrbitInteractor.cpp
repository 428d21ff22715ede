/*
 * Turns GLUT mouse and keyboard events into camera state. Static trampolines forward each event to
 * g_current, which is set by the first interactor constructed while none is set. onMouse chooses
 * at most one drag mode from the button mask. onMotion moves the state by the pixel change since
 * the last event. lookAt and apply turn that state into a gluLookAt camera followed by a scale.
 */
#include "OrbitInteractor.h"

#include "GlHeaders.h"
#include "MathUtil.h"
#include "Quat.h"

namespace torlume {
namespace {

OrbitInteractor* g_current = nullptr;

}  // namespace

OrbitInteractor::OrbitInteractor() {
    // Later instances register the callbacks again but are not the ones they reach.
    if (!g_current) g_current = this;
    glutKeyboardFunc(keyboardTrampoline);
    glutMotionFunc(motionTrampoline);
    glutMouseFunc(mouseTrampoline);
}

OrbitInteractor::~OrbitInteractor() {
    // Clearing the pointer stops the trampolines from calling a destroyed object.
    if (g_current == this) g_current = nullptr;
}

OrbitInteractor* OrbitInteractor::current() { return g_current; }

void OrbitInteractor::keyboardTrampoline(unsigned char key, int x, int y) {
    if (g_current) g_current->onKey(static_cast<unsigned char>(key & 0xff), x, y);
}
void OrbitInteractor::motionTrampoline(int x, int y) {
    if (g_current) g_current->onMotion(x, y);
}
void OrbitInteractor::mouseTrampoline(int button, int state, int x, int y) {
    if (g_current) g_current->onMouse(button, state, x, y);
}

// Each key press flips that key's flag.
void OrbitInteractor::onKey(unsigned char key, int, int) { keys_[key] = !keys_[key]; }

void OrbitInteractor::onMouse(int button, int state, int x, int y) {
    if (button >= 0 && button <= 2) {
        const unsigned short bit = static_cast<unsigned short>(1u << button);
        // GLUT reports a press as state 0 (GLUT_DOWN), which sets the button's bit; a release
        // clears it.
        if (state == 0)
            buttons_ = static_cast<unsigned short>(buttons_ | bit);
        else
            buttons_ = static_cast<unsigned short>(buttons_ & ~bit);
    }
    // All drags are cleared on every event and the mask chooses again. Mask 5 (left and right)
    // pans, while 3, 6 and 7 start no drag. The start position comes from this event, so the first
    // motion does not jump.
    state_.pan.active = state_.dolly.active = state_.rotate.active = false;
    DragState* drag = nullptr;
    switch (buttons_) {
        case 1: drag = &state_.rotate; break;
        case 2: drag = &state_.pan; break;
        case 4: drag = &state_.dolly; break;
        case 5: drag = &state_.pan; break;
        default: break;
    }
    if (drag) {
        drag->active = true;
        drag->lastX = x;
        drag->lastY = y;
    }
}

void OrbitInteractor::onMotion(int x, int y) {
    InteractorState& s = state_;
    if (s.rotate.active) {
        // Vertical motion rotates about the x axis and horizontal motion about the y axis, at 1
        // degree per pixel by default.
        s.rotateDeg.x += (y - s.rotate.lastY) * rotateSpeed_;
        s.rotateDeg.y += (x - s.rotate.lastX) * rotateSpeed_;
        s.rotate.lastX = x;
        s.rotate.lastY = y;
    }
    if (s.pan.active) {
        // Panning scales with the distance 2 - translate.z. For example, at translate.z 0 a 10
        // pixel drag moves 2 * 0.01 * 10 = 0.2.
        const float distance = 2.0f - s.translate.z;
        s.translate.x += distance * 0.01f * (x - s.pan.lastX) * panSpeed_;
        s.translate.y -= distance * 0.01f * (y - s.pan.lastY) * panSpeed_;
        s.pan.lastX = x;
        s.pan.lastY = y;
    }
    if (s.dolly.active) {
        s.translate.z += (y - s.dolly.lastY) * dollySpeed_;
        s.dolly.lastX = x;
        s.dolly.lastY = y;
    }
    glutPostRedisplay();
}

void OrbitInteractor::lookAt(Vec3& eye, Vec3& centre, Vec3& up) const {
    const Quat qx(Vec3(1.0f, 0.0f, 0.0f), degToRad(-state_.rotateDeg.x));
    const Quat qy(Vec3(0.0f, 1.0f, 0.0f), degToRad(-state_.rotateDeg.y));
    const Quat q = qx * qy;
    Vec3 e = eye_;
    // The dolly moves the eye along z before rotation. The pan is subtracted from both eye and
    // centre afterwards, so the view direction does not change.
    e.z -= state_.translate.z;
    const Vec3 t(state_.translate.x, state_.translate.y, 0.0f);
    q.rotate(e, eye);
    eye -= t;
    q.rotate(Vec3(), centre);
    centre -= t;
    q.rotate(up_, up);
}

void OrbitInteractor::apply() const {
    Vec3 eye, centre, up;
    lookAt(eye, centre, up);
    gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, up.x, up.y, up.z);
    glScalef(state_.scale.x, state_.scale.y, state_.scale.z);
}

void OrbitInteractor::reset() {
    state_ = InteractorState();
    buttons_ = 0;
    // Does not touch the GLUT callbacks or g_current.
    for (bool& k : keys_) k = false;
}

}  // namespace torlume
