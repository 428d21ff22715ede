// drop_panels.h - the example host's drop scenes drawn through the engine's
// camera: the panel window and cameras, the link callback that fills the
// stroke in progress, and the floor.
#ifndef ZELLOID_EXAMPLES_DROP_PANELS_H
#define ZELLOID_EXAMPLES_DROP_PANELS_H

#include <vector>

#include "gel_lattice_picture.h"
#include "scene_camera.h"
#include "zelloid.h"

namespace drop {

constexpr int kPanelWidth = 320;
constexpr int kPanelHeight = 240;
constexpr float kSceneBox = 0.45f;     // half-size of the box the default view frames
constexpr float kCameraHeight = 0.8f;  // the eye above the floor, looking down on it
constexpr float kFocusHeight = 0.25f;
constexpr float kSideTurn = 90.0f;     // degrees of yaw from the front view to the side view
constexpr float kPixelSlack = 0.01f;   // the view moves a clipped end onto the window's edge

/// The panel window: kPanelWidth x kPanelHeight pixels, the view's centre in its middle.
inline ZGWININFO PanelWindow() { return DrawingWindow(kPanelWidth, kPanelHeight); }

/// The panel window's drawing camera on a box of half-size boxHalf, focused
/// on focus (the axes of focusMask) from eyeHeight, drawing the faces in view.
inline CZLCamera* SceneCamera(float boxHalf, int focusMask, ZVECTOR focus, float eyeHeight) {
    return NewDrawingCamera(boxHalf, kPanelWidth, kPanelHeight, focusMask, focus, eyeHeight);
}

/// The front camera of the drop: the default view of the scene's box, looking down on the floor.
inline CZLCamera* FrontCamera() { return SceneCamera(kSceneBox, ZAXIS_Y, ZVECTOR{0.0f, kFocusHeight, 0.0f}, kCameraHeight); }

/// The drawing in progress: the panel's window, the stroke the link callback
/// adds to, and the count of ends that the view clipped: on the window's edge
/// or outside it.
struct Drawing {
    ZGWININFO win;
    PictureStroke* stroke;
    int clipped;
};
inline Drawing* g_drawing = nullptr;

/// Whether a window pixel lies inside the window, off its edges.
inline bool InWindow(const ZVECTOR& p) {
    return p.x > kPixelSlack && p.x < kPanelWidth - kPixelSlack && p.y > kPixelSlack &&
           p.y < kPanelHeight - kPixelSlack;
}

/// One line in view coordinates, its outside end already moved onto the
/// side of the view, into window pixels of the drawing's stroke.
inline void AddLine(const ZVECTOR2* a, const ZVECTOR2* b) {
    ZVECTOR pa{a->x, a->y, 0.0f}, pb{b->x, b->y, 0.0f};
    CZLCamera::tf2DToWin2D(&g_drawing->win, &pa, &pa);
    CZLCamera::tf2DToWin2D(&g_drawing->win, &pb, &pb);
    if (!InWindow(pa)) ++g_drawing->clipped;
    if (!InWindow(pb)) ++g_drawing->clipped;
    g_drawing->stroke->lines.push_back(PictureLine{pa.x, pa.y, pb.x, pb.y});
}

/// The gel's iterateL2 callback: one lattice link.
inline void DrawLink(CZLGelObject*, ZVECTOR2* a, ZVECTOR2* b, unsigned long) { AddLine(a, b); }

/// The floor under the gels, from x0 to x1 and from -halfDepth to halfDepth
/// in z (the drop's gels by default), through the camera; empty when a corner
/// lies behind it.
inline std::vector<PictureLine> Floor(CZLCamera& cam, const ZGWININFO& win, float x0 = -1.0f, float x1 = 0.95f,
                                      float halfDepth = 0.45f) {
    const ZVECTOR corner[4] = {{x0, 0.0f, halfDepth}, {x1, 0.0f, halfDepth}, {x1, 0.0f, -halfDepth},
                               {x0, 0.0f, -halfDepth}};
    std::vector<PictureLine> outline;
    for (const ZVECTOR& c : corner) {
        ZVECTOR p = c;
        cam.tf3DTo2D(&p, &p);
        if (p.z <= 0.0f) return {};
        CZLCamera::tf2DToWin2D(const_cast<ZGWININFO*>(&win), &p, &p);
        outline.push_back(PictureLine{p.x, p.y, p.x, p.y});
    }
    return outline;
}

}  // namespace drop

#endif  // ZELLOID_EXAMPLES_DROP_PANELS_H
