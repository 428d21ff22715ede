// gobject_screen.cpp - a geometry object through a camera: which faces turn
// towards the camera, projection of their points into the view cache, the
// visible edges for the host's drawing, clipped to the view, and picking of
// the point nearest to a pixel. Nothing here draws.
#include <vector>

#include "camera/zcamera.h"
#include "geometry/gobject.h"

namespace {

/// Low byte of a view record's outcode during the pass: the point belongs to
/// a face turned towards the camera. Projecting the point replaces it.
constexpr int kFacingMark = 128;
constexpr float kFarSquared = 9e30f;  // start of the nearest-point search

ZVECTOR sub(const ZVECTOR& a, const ZVECTOR& b) { return ZVECTOR{a.x - b.x, a.y - b.y, a.z - b.z}; }
ZVECTOR cross(const ZVECTOR& a, const ZVECTOR& b) {
    return ZVECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const ZVECTOR& a, const ZVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

/// True when every corner names a point of the mesh.
bool cornersValid(const int32_t* corners, int n, int nPts) {
    for (int k = 0; k < n; ++k)
        if (corners[k] < 1 || corners[k] > nPts) return false;
    return true;
}

}  // namespace

// ---- Projection pass ----

void GObject::markVisibleFaces(const ZCamera* cam, int cull) {
    if (viewCache != nullptr)
        for (int n = 0; n <= nPts; ++n) viewCache[n].outcode = 0;
    // A face naming a point outside the mesh has no place in it and is never
    // visible; every other face is visible until culling tests it.
    for (int t = 1; triVisible != nullptr && triangles != nullptr && t <= nF3; ++t)
        triVisible[t] = cornersValid(triangles[t].node, 3, nPts) ? 1 : 0;
    for (int q = 1; quadVisible != nullptr && quads != nullptr && q <= nF4; ++q)
        quadVisible[q] = cornersValid(quads[q].node, 4, nPts) ? 1 : 0;
    if (cull == 0 || nPts == 0 || points == nullptr || viewCache == nullptr) return;

    const bool all = (stateFlags & kGeoStateNoCulling) != 0;
    for (int t = 1; triVisible != nullptr && triangles != nullptr && t <= nF3; ++t) {
        if (triVisible[t] == 0) continue;
        triVisible[t] = 0;
        const int32_t* c = triangles[t].node;
        const ZVECTOR& A = points[c[0]];
        const ZVECTOR& B = points[c[1]];
        const ZVECTOR& C = points[c[2]];
        const ZVECTOR centre{0.33333f * (A.x + B.x + C.x), 0.33333f * (A.y + B.y + C.y),
                             0.33333f * (A.z + B.z + C.z)};
        const ZVECTOR n = cross(sub(C, A), sub(B, A));
        if (!all && !(dot(n, sub(centre, cam->position)) < 0.0f)) continue;
        triVisible[t] = 1;
        for (int k = 0; k < 3; ++k) viewCache[c[k]].outcode = kFacingMark;
    }
    for (int q = 1; quadVisible != nullptr && quads != nullptr && q <= nF4; ++q) {
        if (quadVisible[q] == 0) continue;
        quadVisible[q] = 0;
        const int32_t* c = quads[q].node;
        const ZVECTOR& A = points[c[0]];
        const ZVECTOR& B = points[c[1]];
        const ZVECTOR& C = points[c[2]];
        const ZVECTOR& D = points[c[3]];
        const ZVECTOR centre{0.25f * (A.x + B.x + C.x + D.x), 0.25f * (A.y + B.y + C.y + D.y),
                             0.25f * (A.z + B.z + C.z + D.z)};
        const ZVECTOR n = cross(sub(D, A), sub(B, A));
        if (!all && !(dot(n, sub(centre, cam->position)) < 0.0f)) continue;
        quadVisible[q] = 1;
        for (int k = 0; k < 4; ++k) viewCache[c[k]].outcode = kFacingMark;
    }
}

void GObject::projectPoints(const ZCamera* cam, int cull) {
    if (nPts == 0 || points == nullptr || viewCache == nullptr) return;
    for (int n = 1; n <= nPts; ++n) {
        // A point of no facing face keeps its last projection, outcode 0.
        if (cull != 0 && (viewCache[n].outcode & 0xff) != kFacingMark) continue;
        cam->project(&points[n], &viewCache[n]);
    }
}

void GObject::projectVisible(const ZCamera* cam, int cull) {
    markVisibleFaces(cam, cull);
    projectPoints(cam, cull);
}

// ---- Edges ----

bool GObject::clipScreenEdge(int x, int y) {
    ZVIEWREC& a = viewCache[x];
    ZVIEWREC& b = viewCache[y];
    const bool aIn = a.outcode == 0, bIn = b.outcode == 0;
    if (aIn == bIn) return true;
    // The outside end itself moves to the crossing with the side of the view.
    if (aIn) return ZCamera::clipToView(&a.cam, &b.cam, &b.view);
    return ZCamera::clipToView(&b.cam, &a.cam, &a.view);
}

void GObject::iterateL2(const ZCamera* cam, int cull, ZLGeoEdgeCallback cb) {
    if (cb == nullptr) return;
    projectVisible(cam, cull);
    if (nPts == 0 || points == nullptr || viewCache == nullptr) return;
    auto emit = [&](int x, int y) {
        if (!clipScreenEdge(x, y)) return;
        if (viewCache[x].outcode == 0 || viewCache[y].outcode == 0)
            cb(owner, &viewCache[x].view, &viewCache[y].view, userData);
    };
    // An edge shared by two visible faces is drawn by the one in which it
    // runs from the lower to the higher point number.
    for (int t = 1; triVisible != nullptr && triangles != nullptr && t <= nF3; ++t) {
        if (triVisible[t] != 1) continue;
        const int32_t* c = triangles[t].node;
        for (int e = 0; e < 3; ++e) {
            const int x = c[e], y = c[(e + 1) % 3];
            const int g = triNeighbours != nullptr ? triNeighbours[t].node[e] : 0;
            if (x < y || g < 1 || g > nF3 || triVisible[g] == 0) emit(x, y);
        }
    }
    for (int q = 1; quadVisible != nullptr && quads != nullptr && q <= nF4; ++q) {
        if (quadVisible[q] != 1) continue;
        const int32_t* c = quads[q].node;
        for (int e = 0; e < 4; ++e) {
            const int x = c[e], y = c[(e + 1) & 3];
            const int g = quadNeighbours != nullptr ? quadNeighbours[q].node[e] : 0;
            if (x < y || g < 1 || g > nF4 || quadVisible[g] == 0) emit(x, y);
        }
    }
}

void GObject::iterateF4(const ZCamera* /*cam*/, int /*cull*/, ZLGeoFaceCallback /*cb*/) {}

// ---- Picking ----

int GObject::nearestPt2(const ZGWININFO* win, const ZCamera* cam, int x, int y) {
    projectVisible(cam, 1);
    if (nPts == 0 || points == nullptr || viewCache == nullptr || win == nullptr) return 0;
    // The points projected by the pass: those of the visible faces.
    std::vector<char> projected(static_cast<size_t>(nPts) + 1, 0);
    for (int t = 1; triVisible != nullptr && triangles != nullptr && t <= nF3; ++t)
        if (triVisible[t] == 1)
            for (int k = 0; k < 3; ++k) projected[triangles[t].node[k]] = 1;
    for (int q = 1; quadVisible != nullptr && quads != nullptr && q <= nF4; ++q)
        if (quadVisible[q] == 1)
            for (int k = 0; k < 4; ++k) projected[quads[q].node[k]] = 1;
    int w, h, cx, cy;
    ZCamera::windowOf(win, &w, &h, &cx, &cy);
    float best = kFarSquared;
    int found = 0;
    for (int n = 1; n <= nPts; ++n) {
        if (projected[n] == 0) continue;
        const ZVECTOR2& v = viewCache[n].view;
        const float px = static_cast<float>(cx) + 0.5f * static_cast<float>(w) * v.x;
        const float py = static_cast<float>(cy) - 0.5f * static_cast<float>(h) * v.y;
        const float dx = static_cast<float>(x) - px, dy = static_cast<float>(y) - py;
        const float d2 = dx * dx + dy * dy;
        if (d2 < best) {
            best = d2;
            found = n;
        }
    }
    return found;
}
