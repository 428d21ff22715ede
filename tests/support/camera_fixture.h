// camera_fixture.h - the cameras and window records the scene tests look
// through: the default view of a unit box for 640 x 480, a plain camera with
// unit scales on the z axis, and window records of a given size and centre.
#ifndef ZELLOID_TESTS_CAMERA_FIXTURE_H
#define ZELLOID_TESTS_CAMERA_FIXTURE_H

#include "camera/zcamera.h"
#include "zelloid_types.h"

namespace zltest {

/// A camera with the default view of a unit box for 640 x 480 and the default modes.
inline ZCamera DefaultCamera() {
    ZCamera c;
    ZWALLS box{};
    ZSetWalls(&box, 1.0f);
    c.setDefault(&box, 640, 480);
    c.setDefaultMode();
    return c;
}

/// A camera at pos looking along -z with unit scales: camera point (x - pos.x, y - pos.y, pos.z - z).
inline ZCamera PlainCamera(ZVECTOR pos) {
    ZCamera c;
    c.setDefaultMode();
    c.lens = 1.0f;
    c.sx = c.sy = c.sz = 1.0f;
    c.position = pos;
    ZInitialiseMatrix(&c.view);
    return c;
}

/// The window record of a w x h window whose view centre lies at pixel (cx, cy).
inline ZGWININFO Window(int w, int h, int cx, int cy) {
    ZGWININFO win{};
    win.word[2] = w;
    win.word[3] = h;
    win.word[4] = cx;
    win.word[5] = cy;
    return win;
}

/// The 640 x 480 window centred on its middle.
inline ZGWININFO Window640() { return Window(640, 480, 320, 240); }

}  // namespace zltest

#endif  // ZELLOID_TESTS_CAMERA_FIXTURE_H
