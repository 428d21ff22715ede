// zcamera.cpp - the camera's view set-up, angle, distance and position
// operations, conversions, outcodes and clipping.
#include "camera/zcamera.h"

#include <cmath>

#include "base/zl_math.h"

namespace {

constexpr float kDegree = 0.017453292f;       // radians per degree
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.57079633f;
constexpr float kTwoPi = 6.28318531f;
// The field of view stays inside (0, pi): at 0 the tangent of the half
// angle is 0 and the projection scales would divide by it. The lower bound
// only keeps that tangent off 0; every narrow lens above it is kept as asked.
constexpr float kMaxFieldOfView = 3.1315928f;  // pi - 0.01
constexpr float kMinFieldOfView = 1e-6f;
constexpr float kDefaultFieldOfView = 1.3962635f;  // 80 degrees

/// An angle above pi loses 2 pi once, one below -pi gains it once.
float wrapOnce(float a) {
    if (a > kPi) return a - kTwoPi;
    if (a < -kPi) return a + kTwoPi;
    return a;
}

// Dot product of a three-float row of the view matrix with d; toScaledCamera uses it to take the
// camera-relative offset onto the right, up and backward axes.
float dot(const float* r, const ZVECTOR& d) { return r[0] * d.x + r[1] * d.y + r[2] * d.z; }

}  // namespace

// Assigning a default camera zeroes every field, the owner included, so the owner pointer is saved
// first and put back after.
void ZCamera::clearFields() {
    CZLCamera* keep = owner;
    *this = ZCamera();
    owner = keep;
}

// ---- View set-up ----

void ZCamera::projectionScales(int w, int h) {
    // A window without area (a minimised one reports a height of 0) has no
    // aspect ratio: the scales of the last real window are kept, so that no
    // projection turns to inf or NaN.
    if (w == 0 || h == 0) return;
    // The scales depend on the half field of view and the aspect ratio. For example, 800 x 600
    // pixels at 80 degrees with lens 1 gives t = tan(40°) = 0.8391, sx = 0.75 / 0.8391 = 0.8938
    // and sy = 0.8938 * 800 / 600 = 1.1918. So sy is always 1 / (t * lens) and sx is sy times h /
    // w.
    const float t = std::tan(fieldOfView / 2.0f);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    sx = (fh / fw) / (t * lens);
    sz = 1.0f / lens;
    sy = sx * fw / fh;
}

// The projection scales are set before the view matrix. setViewTF reads only pitch and yaw, so the
// order matters only in that both are refreshed together for the window.
void ZCamera::setViewTransform(const ZGWININFO* win) {
    if (win == nullptr) return;
    int w, h, cx, cy;
    // windowOf reads no further than the window description; a window of width or height 0 reaches
    // projectionScales, which then keeps the previous scales.
    windowOf(win, &w, &h, &cx, &cy);
    projectionScales(w, h);
    setViewTF();
}

void ZCamera::setDefault(const ZWALLS* walls, int w, int h) {
    if (walls == nullptr) return;
    // The default view needs an aspect ratio: a window without area is taken
    // as 1 x 1 pixels.
    if (w == 0 || h == 0) w = h = 1;
    // This is the tangent of half the 80-degree default field of view, so the scales below equal
    // those projectionScales would give at lens 1.
    const float t = std::tan(40.0f * kDegree);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    lens = 1.0f;
    sz = 1.0f;
    pitch = 0.0f;
    yaw = 0.0f;
    fieldOfView = kDefaultFieldOfView;
    sx = (fh / fw) / t;
    sy = sx * fw / fh;
    // The camera sits on the z axis looking at the origin, far enough back for the box's height to
    // fit. For a square window with ymax = 1 and zmax = 1: 0.8 * (1 / 0.8391 + 1) = 1.753.
    position = ZVECTOR{0.0f, 0.0f, 0.8f * (walls->ymax * fw / (t * fh) + walls->zmax)};
    focus = ZVECTOR{0.0f, 0.0f, 0.0f};
    // The focus is the origin and x and y are 0, so the distance is just |z|.
    viewDistance = std::fabs(position.z);
    setViewTF();
}

void ZCamera::setDefaultMode() {
    orbitFlag = 1;
    modeWord2 = 0;
    gelLinkMode = 1;
    modeWords[0] = 0;
    modeWords[1] = 1;
    modeWords[2] = 1;
}

// The matrix is built in two steps: yaw first, then pitch. Pitch turns about the first row of the
// yawed matrix (the right axis), so it stays level with the world's horizontal whatever the yaw.
void ZCamera::setViewTF() {
    ZMATRIX identity, r1, m1, r2;
    ZInitialiseMatrix(&identity);
    ZVECTOR up{0.0f, yaw, 0.0f};
    ZGetRotMat(&up, &r1);
    ZRotateMatrix(&identity, &r1, &m1);
    // The rotation vector is the yawed right axis scaled by pitch.
    ZVECTOR side{pitch * m1.m[0], pitch * m1.m[1], pitch * m1.m[2]};
    ZGetRotMat(&side, &r2);
    ZRotateMatrix(&m1, &r2, &view);
}

// Row 2 points from the focus towards the camera. With orbit flag 1 the camera moves to focus +
// row2 * distance, so it circles the fixed focus. Otherwise the camera stays put and the focus is
// placed at the same distance in front of it.
void ZCamera::orbitUpdate() {
    const float* r2 = row(2);
    if (orbitFlag == 1) {
        position = ZVECTOR{focus.x + r2[0] * viewDistance, focus.y + r2[1] * viewDistance,
                           focus.z + r2[2] * viewDistance};
    } else {
        focus = ZVECTOR{position.x - r2[0] * viewDistance, position.y - r2[1] * viewDistance,
                        position.z - r2[2] * viewDistance};
    }
}

// ---- Angles ----

void ZCamera::incViewAngX(float deg) {
    // Pitch is clamped to ±90 degrees so incremental tilting stops at straight up or straight down
    // rather than flipping over.
    pitch += deg * kDegree;
    if (pitch > kHalfPi) pitch = kHalfPi;
    if (pitch < -kHalfPi) pitch = -kHalfPi;
    setViewTF();
    orbitUpdate();
}

void ZCamera::setViewAngX(float deg) {
    // Here pitch is only wrapped once, not clamped, so a set angle such as 120 degrees is kept
    // beyond 90 degrees. For example, 270 degrees becomes 4.712 - 6.283 = -1.571.
    pitch = wrapOnce(deg * kDegree);
    setViewTF();
    orbitUpdate();
}

void ZCamera::setViewAngY(float deg) {
    yaw = wrapOnce(deg * kDegree);
    setViewTF();
    orbitUpdate();
}

void ZCamera::incViewAngY(float deg) {
    // A single wrap is enough here as long as each increment is under 360 degrees; for example,
    // yaw 170 degrees plus 20 becomes -170 degrees.
    yaw = wrapOnce(yaw + deg * kDegree);
    setViewTF();
    orbitUpdate();
}

void ZCamera::setViewAngV(float deg, int w, int h) {
    // The angle is stored as given (clamped) even if w or h is 0; only the scales then wait for a
    // window with area.
    fieldOfView = deg * kDegree;
    if (fieldOfView > kMaxFieldOfView) fieldOfView = kMaxFieldOfView;
    // The negated test also catches NaN, which fails every comparison. For example, 0 degrees,
    // negative angles and NaN all become 1e-6 radians.
    if (!(fieldOfView >= kMinFieldOfView)) fieldOfView = kMinFieldOfView;
    projectionScales(w, h);
}

void ZCamera::incViewAngV(float deg, int w, int h) {
    // The increment adds onto the stored angle, so repeated narrowing stops at the minimum and
    // repeated widening stops just short of 180 degrees.
    fieldOfView += deg * kDegree;
    if (fieldOfView > kMaxFieldOfView) fieldOfView = kMaxFieldOfView;
    if (!(fieldOfView >= kMinFieldOfView)) fieldOfView = kMinFieldOfView;
    projectionScales(w, h);
}

// ---- Distance, height, track, position and focus ----

void ZCamera::incViewDistance(float d) {
    const float* r2 = row(2);
    // The camera moves against row 2, that is, towards the focus for positive d. Pitch and yaw are
    // not recomputed. For example, at distance 5, d = 2 leaves 3. d = 7 passes the focus and
    // leaves a distance of 2, since the length is always positive.
    position = ZVECTOR{position.x - r2[0] * d, position.y - r2[1] * d, position.z - r2[2] * d};
    ZVECTOR diff;
    ZSubVector(&position, &focus, &diff);
    viewDistance = ZLengthVector(&diff);
}

void ZCamera::setViewDistance(float d) {
    const float* r2 = row(2);
    // A negative distance is taken as its size, so the camera always ends up on its own side of
    // the focus. For example, -4 gives 4.
    viewDistance = std::fabs(d);
    position = ZVECTOR{focus.x + r2[0] * viewDistance, focus.y + r2[1] * viewDistance,
                       focus.z + r2[2] * viewDistance};
}

void ZCamera::incViewHeight(float d) {
    position.y += d;
    // With orbit flag 0 the focus rises with the camera, so the viewing direction is unchanged.
    // With flag 1 the focus stays and setViewAngles tilts the camera towards it.
    if (orbitFlag == 0) focus.y += d;
    setViewAngles();
}

void ZCamera::setViewHeight(float y) {
    position.y = y;
    if (orbitFlag == 0) focus.y = y;
    setViewAngles();
}

void ZCamera::incViewTrack(float d) {
    // Only the x and z parts of the track direction are used, so tracking never changes height.
    // The track must have been set by setViewTrackDirn for the move to follow the current view.
    const float dx = track.x * d, dz = track.z * d;
    position.x += dx;
    position.z += dz;
    if (orbitFlag == 0) {
        focus.x += dx;
        focus.z += dz;
    }
    setViewAngles();
}

// Track is row 0 of the view matrix, the camera's right axis at the time of the call; later angle
// changes do not update it.
void ZCamera::setViewTrackDirn() { track = ZVECTOR{view.m[0], view.m[1], view.m[2]}; }

void ZCamera::setPos(int mask, const ZVECTOR* v) {
    if (v == nullptr) return;
    const ZVECTOR old = position;
    // Mask bit 1 is not used; only bits 2, 4 and 8 select x, y and z.
    if ((mask & 2) != 0) position.x = v->x;
    if ((mask & 4) != 0) position.y = v->y;
    if ((mask & 8) != 0) position.z = v->z;
    // Without orbiting, the focus moves by the same offset on each selected axis, so the viewing
    // direction is kept. setViewAngles then recomputes the distance anyway.
    if (orbitFlag == 0) {
        if ((mask & 2) != 0) focus.x += position.x - old.x;
        if ((mask & 4) != 0) focus.y += position.y - old.y;
        if ((mask & 8) != 0) focus.z += position.z - old.z;
    }
    setViewAngles();
}

void ZCamera::focusOnPoint(int mask, const ZVECTOR* v) {
    if (v == nullptr) return;
    if ((mask & 2) != 0) focus.x = v->x;
    if ((mask & 4) != 0) focus.y = v->y;
    if ((mask & 8) != 0) focus.z = v->z;
    setViewAngles();
}

void ZCamera::focusOnOrigin(int mask) {
    if ((mask & 2) != 0) focus.x = 0.0f;
    if ((mask & 4) != 0) focus.y = 0.0f;
    if ((mask & 8) != 0) focus.z = 0.0f;
    setViewAngles();
}

// This is the inverse of setViewTF plus orbitUpdate: it derives distance, pitch and yaw from where
// the camera and focus actually are.
void ZCamera::setViewAngles() {
    ZVECTOR d;
    ZSubVector(&position, &focus, &d);
    // h2 is the squared horizontal distance; pitch is the angle of the vertical offset over it.
    const float h2 = d.x * d.x + d.z * d.z;
    viewDistance = ZLengthVector(&d);
    // Straight above or below the focus, the pitch is ±90 degrees. When position and focus
    // coincide, d.y is 0 and pitch becomes -90 degrees.
    if (h2 != 0.0f)
        pitch = -std::atan(d.y / std::sqrt(h2));
    else
        pitch = d.y < 0.0f ? kHalfPi : -kHalfPi;
    // When d.x and d.z are both 0, yaw is left as it was, since there is no horizontal direction
    // to take.
    if (d.z != 0.0f)
        yaw = std::atan(d.x / d.z);
    else if (d.x > 0.0f)
        yaw = kHalfPi;
    else if (d.x < 0.0f)
        yaw = -kHalfPi;
    // atan only covers ±90 degrees, so a camera behind the focus (d.z < 0) gets half a turn added.
    // For example, d = (0, 0, -5) gives yaw 0 + pi = pi, and d = (-1, 0, -1) gives pi/4 - pi =
    // -3pi/4.
    if (d.z < 0.0f) yaw += d.x >= 0.0f ? kPi : -kPi;
    setViewTF();
}

void ZCamera::set(const ZCamera* source, int all) {
    // The owner is never copied; with all equal to 0, lens and the mode words stay this camera's
    // own.
    if (source == nullptr || source == this) return;
    if (all != 0) {
        lens = source->lens;
        orbitFlag = source->orbitFlag;
        modeWord2 = source->modeWord2;
        gelLinkMode = source->gelLinkMode;
        for (int i = 0; i < 3; ++i) modeWords[i] = source->modeWords[i];
    }
    viewDistance = source->viewDistance;
    pitch = source->pitch;
    yaw = source->yaw;
    fieldOfView = source->fieldOfView;
    position = source->position;
    focus = source->focus;
    track = source->track;
    sx = source->sx;
    sy = source->sy;
    sz = source->sz;
    view = source->view;
}

// ---- Conversions ----

void ZCamera::toScaledCamera(const ZVECTOR* p, ZVECTOR* out) const {
    // Points are first taken relative to the eye, then onto the camera axes and scaled.
    const ZVECTOR d{p->x - position.x, p->y - position.y, p->z - position.z};
    const float x = sx * dot(row(0), d);
    const float y = sy * dot(row(1), d);
    // Row 2 points back towards the camera, so points in front have a negative dot product.
    // Negating it makes depth positive in front and negative behind.
    const float z = -(sz * dot(row(2), d));
    *out = ZVECTOR{x, y, z};
}

ZVECTOR2 ZCamera::viewOf(const ZVECTOR* c) {
    // Dividing by depth gives the perspective. A point at depth 0 maps to (0, 0) rather than
    // dividing by zero.
    const float f = c->z != 0.0f ? 1.0f / c->z : 0.0f;
    return ZVECTOR2{c->x * f, c->y * f};
}

void ZCamera::tf3DTo2D(const ZVECTOR* in, ZVECTOR* out) const {
    if (in == nullptr || out == nullptr) return;
    ZVECTOR c;
    toScaledCamera(in, &c);
    const ZVECTOR2 v = viewOf(&c);
    *out = ZVECTOR{v.x, v.y, c.z};
}

void ZCamera::tf2DTo3D(const ZVECTOR* in, ZVECTOR* out) const {
    if (in == nullptr || out == nullptr) return;
    // The scaling and the depth sign of toScaledCamera are undone: x and y are multiplied back by
    // depth before dividing by the scales. The result is then turned by the view matrix and offset
    // by the position.
    ZVECTOR t{in->x * in->z / sx, in->y * in->z / sy, -in->z / sz};
    ZMATRIX m = view;
    ZRotateVector(&t, &t, &m);
    *out = ZVECTOR{t.x + position.x, t.y + position.y, t.z + position.z};
}

void ZCamera::windowOf(const ZGWININFO* win, int* w, int* h, int* cx, int* cy) {
    *w = win->word[2];
    *h = win->word[3];
    *cx = win->word[4];
    *cy = win->word[5];
}

void ZCamera::tfWin2DTo2D(const ZGWININFO* win, const ZVECTOR* in, ZVECTOR* out) {
    if (win == nullptr || in == nullptr || out == nullptr) return;
    int w, h, cx, cy;
    windowOf(win, &w, &h, &cx, &cy);
    // A window without area (a minimised one) is taken as one pixel across,
    // so that the host gets finite view coordinates.
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    const float x = (in->x - static_cast<float>(cx)) / (static_cast<float>(w) * 0.5f);
    // Pixel rows grow downwards, so y is negated to make view y point up. For example, with h =
    // 600 and cy = 300, pixel row 150 gives 0.5.
    const float y = -((in->y - static_cast<float>(cy)) / (static_cast<float>(h) * 0.5f));
    *out = ZVECTOR{x, y, in->z};
}

void ZCamera::tf2DToWin2D(const ZGWININFO* win, const ZVECTOR* in, ZVECTOR* out) {
    if (win == nullptr || in == nullptr || out == nullptr) return;
    int w, h, cx, cy;
    windowOf(win, &w, &h, &cx, &cy);
    // This is the inverse of tfWin2DTo2D; it only multiplies, so a zero-sized window simply maps
    // everything to its centre.
    const float x = static_cast<float>(cx) + static_cast<float>(w) * in->x * 0.5f;
    const float y = static_cast<float>(cy) - static_cast<float>(h) * in->y * 0.5f;
    *out = ZVECTOR{x, y, in->z};
}

void ZCamera::project(const ZVECTOR* p, ZVIEWREC* rec) const {
    toScaledCamera(p, &rec->cam);
    rec->view = viewOf(&rec->cam);
    // The outcode is taken from the scaled camera point, not the view point, so points behind the
    // camera are still marked.
    rec->outcode = inOut(&rec->cam);
}

// ---- Outcodes and clipping ----

int ZCamera::inOut(const ZVECTOR* p) {
    if (p == nullptr) return 0;
    int code = 0;
    // Each test compares against depth z, which is the same as comparing view x and y against ±1
    // for points in front. Points on a boundary get no bit. For example, (2, 0, 1) gets ZOUT_RIGHT
    // = 2.
    if (p->x > p->z) code += ZOUT_RIGHT;
    if (p->x < -p->z) code += ZOUT_LEFT;
    if (p->y > p->z) code += ZOUT_TOP;
    if (p->y < -p->z) code += ZOUT_BOTTOM;
    if (p->z < 0.0f) code += ZOUT_BEHIND;
    return code;
}

bool ZCamera::clipEdge(const ZVECTOR* a, const ZVECTOR* b, ZVECTOR* out) {
    if (a == nullptr || b == nullptr || out == nullptr) return false;
    const ZVECTOR A = *a;
    const ZVECTOR d{b->x - A.x, b->y - A.y, b->z - A.z};
    *out = ZVECTOR{0.0f, 0.0f, 0.0f};
    // The planes are tried in a fixed order and the first hit that qualifies is returned; this is
    // not necessarily the hit nearest a.
    for (int plane = 0; plane < 4; ++plane) {
        float t;
        switch (plane) {
            case 0:  // x = z
                // An edge parallel to a plane never crosses it, and skipping it avoids dividing by
                // zero.
                if (d.x == d.z) continue;
                t = (A.z - A.x) / (d.x - d.z);
                break;
            case 1:  // x = -z
                if (d.x == -d.z) continue;
                t = (A.x + A.z) / (-d.x - d.z);
                break;
            case 2:  // y = z
                if (d.y == d.z) continue;
                t = (A.z - A.y) / (d.y - d.z);
                break;
            default:  // y = -z
                if (d.y == -d.z) continue;
                t = (A.z + A.y) / (-d.y - d.z);
                break;
        }
        // Only crossings between a (t = 0) and b (t = 1) count; the negated test also drops NaN.
        if (!(t >= 0.0f && t <= 1.0f)) continue;
        const ZVECTOR H{A.x + t * d.x, A.y + t * d.y, A.z + t * d.z};
        // A crossing behind the camera lies on the mirrored plane and is not a view edge.
        if (!(H.z >= 0.0f)) continue;
        // On the x planes the hit must also lie within the y range, and on the y planes within the
        // x range, or it is outside the view's side face.
        const float lateral = plane < 2 ? H.y : H.x;
        if (lateral < -H.z || lateral > H.z) continue;
        *out = H;
        return true;
    }
    return false;
}

// clipEdge writes (0, 0, 0) into its own local on failure, so the caller's view stays untouched
// when false is returned.
bool ZCamera::clipToView(const ZVECTOR* inside, const ZVECTOR* outside, ZVECTOR2* view) {
    ZVECTOR h;
    if (!clipEdge(inside, outside, &h)) return false;
    *view = viewOf(&h);
    return true;
}
