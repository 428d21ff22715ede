// scene_camera.h - the example hosts' drawing camera: the default view of a
// box for a window, its focus moved and its eye raised to look down on the
// scene, with the gel link mode that draws the links of the faces in view.
#ifndef ZELLOID_SCENES_SCENE_CAMERA_H
#define ZELLOID_SCENES_SCENE_CAMERA_H

#include <cstdint>
#include <cstdio>

#include "zelloid.h"

constexpr int32_t kFacesInViewLinkMode = 2;  // gel link mode: the links of the faces facing the camera
constexpr int kGelLinkModeOffset = 8;        // of the gel link mode in the camera record
// The view takes in this many times the box it is set up on, so that the
// engine's clipping at the view's sides cuts nothing off; the pictures are
// framed to what was drawn afterwards (WritePanelsSvg).
constexpr float kDrawingReach = 2.0f;

/// A camera with the default view of a box of half-size reach x boxHalf for a
/// window of width x height pixels and the default modes, its focus moved to
/// focus (the axes of focusMask: 2 x, 4 y, 8 z) and its eye raised to
/// eyeHeight. The pictures take kDrawingReach; a window that shows the view
/// as it is (the viewer) takes 1.
/// The default gel link mode (1) records links but draws none; the camera
/// takes its mode words only from a camera record, so the host writes the
/// camera, sets the gel link mode in the record and reads it back. Null when
/// no temporary file can be made; the caller deletes the camera.
inline CZLCamera* NewDrawingCamera(float boxHalf, int width, int height, int focusMask, ZVECTOR focus,
                                   float eyeHeight, float reach = kDrawingReach) {
    CZLCamera cam;
    ZWALLS box{};
    ZSetWalls(&box, reach * boxHalf);
    cam.setDefault(&box, width, height);
    cam.setDefaultMode();
    cam.focusOnPoint(focusMask, &focus);
    cam.setViewHeight(eyeHeight);
    std::FILE* f = std::tmpfile();
    if (f == nullptr) return nullptr;
    cam.write(f);
    const unsigned char mode[4] = {static_cast<unsigned char>(kFacesInViewLinkMode), 0, 0, 0};
    std::fseek(f, kGelLinkModeOffset, SEEK_SET);
    std::fwrite(mode, 1, sizeof mode, f);
    std::rewind(f);
    CZLCamera* drawing = new CZLCamera(f);
    std::fclose(f);
    return drawing;
}

/// The window record of a width x height window centred on its middle.
inline ZGWININFO DrawingWindow(int width, int height) {
    ZGWININFO win{};
    win.word[2] = width;
    win.word[3] = height;
    win.word[4] = width / 2;
    win.word[5] = height / 2;
    return win;
}

#endif  // ZELLOID_SCENES_SCENE_CAMERA_H
