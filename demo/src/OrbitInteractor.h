// Mouse camera controller: left drag rotates about the origin, middle (or
// left and right together) pans, right dollies.
#pragma once

#include "Vec3.h"

namespace torlume {

struct DragState {
    bool active = false;
    int lastX = 0;
    int lastY = 0;
};

struct InteractorState {
    Vec3 translate;  // x, y pan offsets, z dolly amount
    Vec3 rotateDeg;  // x about the x axis, y about the y axis, in degrees
    Vec3 scale{1.0f};
    DragState pan, dolly, rotate;
};

class OrbitInteractor {
public:
    // Registers the keyboard, mouse and motion callbacks with GLUT; the first
    // interactor constructed is the one the callbacks reach.
    OrbitInteractor();
    virtual ~OrbitInteractor();
    OrbitInteractor(const OrbitInteractor&) = delete;
    OrbitInteractor& operator=(const OrbitInteractor&) = delete;

    virtual void onKey(unsigned char key, int x, int y);
    virtual void onMotion(int x, int y);
    virtual void onMouse(int button, int state, int x, int y);

    // Sets the camera with gluLookAt and then the scale.
    void apply() const;

    // Camera eye, centre and up vector that apply() passes to gluLookAt.
    void lookAt(Vec3& eye, Vec3& centre, Vec3& up) const;

    const InteractorState& state() const { return state_; }
    unsigned buttonMask() const { return buttons_; }
    bool keyFlag(unsigned char key) const { return keys_[key]; }

    // Back to the state after construction (no buttons, no drags, no motion).
    void reset();

    static OrbitInteractor* current();

private:
    static void keyboardTrampoline(unsigned char key, int x, int y);
    static void motionTrampoline(int x, int y);
    static void mouseTrampoline(int button, int state, int x, int y);

    InteractorState state_;
    unsigned short buttons_ = 0;  // bit 0 left, 1 middle, 2 right
    float rotateSpeed_ = 1.0f;    // degrees per pixel
    float dollySpeed_ = 0.05f;    // per pixel
    float panSpeed_ = 1.0f;
    Vec3 eye_{0.0f, 0.0f, 2.0f};
    Vec3 up_{0.0f, 1.0f, 0.0f};
    bool keys_[256] = {};
};

}  // namespace torlume
