// zcamera.h - the engine's perspective camera behind CZLCamera.
//
// A camera keeps a position, a focus, pitch and yaw, a field of view, the
// projection scales and the view matrix (rows: right, up, and the unit
// direction from the focus towards the camera). It converts points between
// world space, scaled camera space (x, y and the depth z' in front of the
// camera), view coordinates (-1 to 1 across the view, y up) and window
// pixels, gives outcodes and clips edges against the four side planes.
//
// The screen operations of gels and geometry objects use project() to fill a
// view record, and clipToView() to move the outside end of an edge with one
// end in view onto the side of the view.
//
// Every operation that takes a vector, box or window pointer does nothing for
// a null one (its outputs stay as they were; inOut answers 0).
#ifndef ZELLOID_ZCAMERA_H
#define ZELLOID_ZCAMERA_H

#include <cstdint>
#include <cstdio>

#include "gel/view_record.h"
#include "zelloid_types.h"

class CZLCamera;

/// Size of the camera record in a stream: 32 four-byte words.
constexpr int kCameraRecordBytes = 128;

/// Outcode bits of a point of scaled camera space.
enum ZOutcode : int {
    ZOUT_RIGHT = 2,    ///< x > z
    ZOUT_LEFT = 4,     ///< x < -z
    ZOUT_TOP = 8,      ///< y > z
    ZOUT_BOTTOM = 16,  ///< y < -z
    ZOUT_BEHIND = 64,  ///< z < 0
};

class ZCamera {
public:
    /// A camera without a view: every field 0 (the handle is set by its creator).
    ZCamera() = default;

    // --- Record ---
    /// Writes the 32 fields after the owner as little-endian words; false on a failed write.
    bool write(FILE* f) const;
    /// Reads one record. On a short or unreadable record the camera is left
    /// as a new camera (every field 0, the owner kept), a diagnostic line is
    /// written and false returned.
    bool read(FILE* f);

    // --- View set-up ---
    /// Projection scales for the window, then the view matrix.
    void setViewTransform(const ZGWININFO* win);
    /// Default view of the box for a window of w x h pixels (1 x 1 when w or h is 0).
    void setDefault(const ZWALLS* walls, int w, int h);
    /// Orbit flag 1, mode word 2 0, gel link mode 1, mode words 4 to 6 0, 1, 1.
    void setDefaultMode();

    // --- Angles (degrees in, radians kept) ---
    void incViewAngX(float deg);
    void setViewAngX(float deg);
    void setViewAngY(float deg);
    void incViewAngY(float deg);
    void setViewAngV(float deg, int w, int h);
    void incViewAngV(float deg, int w, int h);

    // --- Distance, height, track, position and focus ---
    void incViewDistance(float d);
    void setViewDistance(float d);
    void incViewHeight(float d);
    void setViewHeight(float y);
    /// Distance, pitch and yaw from position and focus, then the view matrix.
    void setViewAngles();
    /// The position components of the axis mask (2 x, 4 y, 8 z).
    void setPos(int mask, const ZVECTOR* v);
    void incViewTrack(float d);
    void setViewTrackDirn();
    void focusOnPoint(int mask, const ZVECTOR* v);
    void focusOnOrigin(int mask);
    /// The view matrix from pitch and yaw.
    void setViewTF();
    /// Copies source's view (and with all not 0 its lens and mode words); null does nothing.
    void set(const ZCamera* source, int all);

    // --- Conversions (input and output may be the same vector) ---
    /// World point to view x, y and depth z'.
    void tf3DTo2D(const ZVECTOR* in, ZVECTOR* out) const;
    /// View x, y and depth back to the world point.
    void tf2DTo3D(const ZVECTOR* in, ZVECTOR* out) const;
    /// Window pixels to view coordinates (z copied).
    static void tfWin2DTo2D(const ZGWININFO* win, const ZVECTOR* in, ZVECTOR* out);
    /// View coordinates to window pixels (z copied).
    static void tf2DToWin2D(const ZGWININFO* win, const ZVECTOR* in, ZVECTOR* out);
    /// Outcode of a point of scaled camera space; 0 inside (boundaries inside).
    static int inOut(const ZVECTOR* p);
    /// The first crossing of segment a-b (scaled camera space) with the side
    /// planes x = z, x = -z, y = z, y = -z that lies on the view's side; out
    /// is (0, 0, 0) and the result false when there is none.
    static bool clipEdge(const ZVECTOR* a, const ZVECTOR* b, ZVECTOR* out);

    // --- For the screen operations ---
    /// The world point in scaled camera space (x, y, depth z').
    void toScaledCamera(const ZVECTOR* p, ZVECTOR* out) const;
    /// View coordinates of a point of scaled camera space; (0, 0) at depth 0.
    static ZVECTOR2 viewOf(const ZVECTOR* c);
    /// Fills the camera point, view point and outcode of a view record (the
    /// link partners are left as they are).
    void project(const ZVECTOR* p, ZVIEWREC* rec) const;
    /// For an edge with its end `inside` in view and `outside` out of it
    /// (both in scaled camera space): the view coordinates of the point where
    /// the edge leaves the view. False, with view untouched, when clipping
    /// finds no crossing (the edge is then not drawn).
    static bool clipToView(const ZVECTOR* inside, const ZVECTOR* outside, ZVECTOR2* view);
    /// Window width, height and centre of a window description.
    static void windowOf(const ZGWININFO* win, int* w, int* h, int* cx, int* cy);

    /// Rows of the view matrix.
    const float* row(int r) const { return &view.m[3 * r]; }

    // --- Fields after the owner, in record order ---
    CZLCamera* owner = nullptr;  ///< the handle that created the camera; never stored
    int32_t orbitFlag = 0;       ///< 1: angle changes orbit the focus; else the focus follows
    int32_t modeWord2 = 0;       ///< kept, copied and stored only
    int32_t gelLinkMode = 0;     ///< links a gel records: 0 none, 4 all, else those of faces in view
    int32_t modeWords[3] = {};   ///< mode words 4 to 6: kept, copied and stored only
    float lens = 0.0f;           ///< divides the projection scales
    float pitch = 0.0f;          ///< radians, about the camera's horizontal axis
    float yaw = 0.0f;            ///< radians, about the world y axis
    float fieldOfView = 0.0f;    ///< vertical opening angle, radians
    ZVECTOR position = {};       ///< the eye point
    ZVECTOR focus = {};          ///< the point looked at
    ZVECTOR track = {};          ///< sideways direction of incViewTrack
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;  ///< projection scales
    float viewDistance = 0.0f;   ///< distance between position and focus
    ZMATRIX view = {};           ///< rows: right, up, from the focus towards the camera

private:
    /// Position or focus after an angle change, by the orbit flag.
    void orbitUpdate();
    /// sx, sy and sz for a window of w x h pixels at the current field of view
    /// and lens; a window of width or height 0 keeps them.
    void projectionScales(int w, int h);
    /// Resets every field after the owner to 0.
    void clearFields();
};

#endif  // ZELLOID_ZCAMERA_H
