// geo_contact.cpp - projection of a gel point onto mesh faces and the search
// for the nearest mesh triangle or quad that the point has passed.
#include "collision/geo_contact.h"

#include <cmath>

#include "collision/collision_vector.h"
#include "collision/contact_reach.h"

using zcoll::add;
using zcoll::cross;
using zcoll::dot;
using zcoll::normalised;
using zcoll::scale;
using zcoll::sub;

namespace {

// The triangle search's reach per unit of mean edge length and time step.
constexpr float kMeshLimitFactor = 7.38f;

// Gauss-Newton: each step solves the 2x2 normal equations of the tangents Gs and Gt for the
// parameter change that moves the face point towards P (plus the offset). With count 0 the result
// is s = t = 0 at A, with normal E2 x E1.
void projectOnce(const ZVECTOR& P, const ZVECTOR& K, const ZVECTOR& A, const ZVECTOR& B,
                 const ZVECTOR& C, const ZVECTOR& D, int count, int flags, float fa, ZVECTOR* hit,
                 ZVECTOR* F, ZVECTOR* n, ZVECTOR* O) {
    const ZVECTOR E1 = sub(B, A);
    const ZVECTOR E2 = sub(D, A);
    // Q is zero for a parallelogram, so the surface is then a plane and the first step lands
    // exactly on the projection.
    const ZVECTOR Q = sub(sub(add(A, C), B), D);
    const bool offset = (flags & kProjectPointOffset) != 0;
    const ZVECTOR off = offset ? scale(fa, K) : ZVECTOR{0.0f, 0.0f, 0.0f};
    float s = 0.0f;
    float t = 0.0f;
    ZVECTOR face = A;
    ZVECTOR Gs = E2;
    ZVECTOR Gt = E1;
    for (int it = 0; it < count; ++it) {
        ZVECTOR r = sub(P, face);
        if (offset) r = add(r, off);
        Gs = add(E2, scale(t, Q));
        Gt = add(E1, scale(s, Q));
        const float gss = dot(Gs, Gs);
        const float gtt = dot(Gt, Gt);
        const float gst = dot(Gs, Gt);
        const float det = gss * gtt - gst * gst;
        // Collinear edges give det 0; inv 0 then makes the step zero rather than dividing by zero.
        const float inv = det != 0.0f ? 1.0f / det : 0.0f;
        const float sr = dot(Gs, r);
        const float tr = dot(Gt, r);
        // Cramer's rule on [gss gst; gst gtt][ds dt] = [sr tr]. Example: A at the origin, B =
        // (1,0,0), D = (0,1,0), P = (0.2, 0.6, 0.5): gss = gtt = 1 and gst = 0, so s = 0.6 and t =
        // 0.2, giving the face point (0.2, 0.6, 0).
        const float s2 = s + (gtt * sr - gst * tr) * inv;
        const float t2 = t + (gss * tr - gst * sr) * inv;
        s = s2;
        t = t2;
        face = add(A, add(scale(s, Gs), scale(t, Gt)));
    }
    // These are the tangents of the last step, taken before its update. In the example (0,1,0) x
    // (1,0,0) = (0,0,-1), so P gets signed distance -0.5.
    const ZVECTOR normal = normalised(cross(Gs, Gt));
    const ZVECTOR target = offset ? add(P, off) : P;
    *hit = ZVECTOR{s, t, dot(normal, sub(target, face))};
    *F = face;
    *n = normal;
    *O = off;
}

ZVECTOR velocityOf(const ZVECTOR* velocities, int p) {
    return velocities != nullptr ? velocities[p] : ZVECTOR{0.0f, 0.0f, 0.0f};
}

// R: the largest |v_k(m) - |Pc_k - P_k|| over the corners and components, at least 0.
float relativeMotion(const ZVECTOR* velocities, const int* corner, int count, const ZVECTOR& P,
                     const ZVECTOR& Pc) {
    // This is the distance between P and Pc on each axis. Example: velocity (0.3, -0.1, 0) against
    // move (0.1, 0, 0.2) differs by 0.2, 0.1 and 0.2, so R = 0.2; with count 0, R stays 0.
    const float move[3] = {std::fabs(Pc.x - P.x), std::fabs(Pc.y - P.y), std::fabs(Pc.z - P.z)};
    float R = 0.0f;
    for (int m = 0; m < count; ++m) {
        const ZVECTOR v = velocityOf(velocities, corner[m]);
        const float d[3] = {std::fabs(v.x - move[0]), std::fabs(v.y - move[1]),
                            std::fabs(v.z - move[2])};
        for (float x : d)
            if (x > R) R = x;
    }
    return R;
}

// The best hit so far of one search and its acceptance rule. The motion
// search (deep false) takes what the sub-frame's motion relative to a face
// carries behind it; the deep search takes only a point whose current
// position already lies behind a face, over it, deeper than that motion
// reaches (2R), the nearest such face: placed there, or left there by an
// earlier sub-frame. A point's motion hit, when it has one, is its contact.
struct Search {
    // Starts as the reach kMeshLimitFactor g dt; each accepted hit replaces it with that hit's
    // signed distance.
    float limit;
    bool deep = false;
    // At -1 both lie outside 0..1, so the widened test is open until a best hit lies inside that
    // range in either parameter.
    float sr = -1.0f;  // remembered parameters start outside the face
    float tr = -1.0f;
    bool found = false;
    ZVECTOR hit{}, F{}, n{}, O{};
    float motion = 0.0f;  // the best face's R

    // Steps 3.4 to 3.8 for one projected triangle; true when it became the best.
    bool consider(const ZVECTOR& h, const ZVECTOR& F1, const ZVECTOR& n1, const ZVECTOR& O1,
                  const ZVECTOR& Pc, float R, int flags) {
        const float s = h.x;
        const float t = h.y;
        const float dist = std::fabs(h.z);
        // s <= t keeps the triangle's half of the unit square. The example point (s 0.6, t 0.2)
        // fails, lying past the edge from A to C = (1,1,0).
        const bool projectsInside = s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f && s <= t;
        if (deep) {
            // Behind the face (the signed distance is measured from the
            // current position) and over it: a point beside a face's edge,
            // behind its plane, is not inside what the face bounds.
            const bool behind = h.z < 0.0f && projectsInside && !(dist < 2.0f * R);
            // A later deep hit must be strictly nearer than the best so far, so of equal distances
            // the first one seen stays.
            if (!behind || (found && !(dist < std::fabs(limit)))) return false;
        } else {
            // With R = 0 no distance is below 2R, so a face without motion relative to the point
            // never makes a motion hit.
            const bool nearFace = dist < ZContactReach(limit, found, R, false) && dist < 2.0f * R;
            const bool inside = nearFace && projectsInside;
            const bool widened = nearFace && ZInWidenedSquare(s, t, R) && s <= t &&
                                 std::fabs(sr - 0.5f) > 0.5f && std::fabs(tr - 0.5f) > 0.5f;
            if (!inside && !widened) return false;
        }
        // Pc is moved by the point offset when any flag is set, and must then lie on the far side
        // of the face point from the normal; zero and NaN fail.
        const float side = flags != 0 ? dot(sub(sub(F1, Pc), O1), n1) : dot(sub(F1, Pc), n1);
        if (!(side > 0.0f)) return false;
        found = true;
        hit = h;
        F = F1;
        n = n1;
        O = O1;
        motion = R;
        // Signed, unlike dist: the deep search compares its magnitude, and the motion search
        // passes it to ZContactReach.
        limit = h.z;
        sr = s;
        tr = t;
        return true;
    }
};

// Point numbers are 1-based, so 0 and anything past nPts are rejected before indexing.
bool pointsValid(const int* corner, int count, int nPts) {
    for (int m = 0; m < count; ++m)
        if (corner[m] < 1 || corner[m] > nPts) return false;
    return true;
}

}  // namespace

int ZProjectPointQuad(const ZVECTOR* P, const ZVECTOR* K, const ZVECTOR* A, const ZVECTOR* B,
                      const ZVECTOR* C, const ZVECTOR* D, int count, int flags, float fa,
                      ZVECTOR* hit, ZVECTOR* facePoint, ZVECTOR* normal, ZVECTOR* offset) {
    if (P == nullptr || K == nullptr || A == nullptr || B == nullptr || C == nullptr ||
        D == nullptr || hit == nullptr || facePoint == nullptr || normal == nullptr ||
        offset == nullptr)
        return 0;
    projectOnce(*P, *K, *A, *B, *C, *D, count, flags, fa, hit, facePoint, normal, offset);
    if ((flags & kProjectPointSide) != 0) {
        // fa takes the sign that moves the point towards the face. With K = (0,0,1), P at z 0.5
        // and the face point at z 0, (F - P)·K = -0.5, so fa2 = -|fa|.
        const float fa2 = dot(sub(*facePoint, *P), *K) >= 0.0f ? std::fabs(fa) : -std::fabs(fa);
        // Only kProjectPointOffset is set here. This run overwrites every output of the first,
        // which served only to pick the sign.
        projectOnce(*P, *K, *A, *B, *C, *D, count, kProjectPointOffset, fa2, hit, facePoint, normal,
                    offset);
    }
    return 1;
}

int ZSweptPointQuad(const ZVECTOR* P, const ZVECTOR* K, const ZVECTOR* A, const ZVECTOR* B,
                    const ZVECTOR* C, int flags, float fa, ZVECTOR* hit, ZVECTOR* facePoint,
                    ZVECTOR* normal, ZVECTOR* offset) {
    if (A == nullptr || B == nullptr || C == nullptr) return 0;
    // D completes the parallelogram, making Q zero, so the single step is exact.
    const ZVECTOR D = sub(add(*A, *C), *B);
    return ZProjectPointQuad(P, K, A, B, C, &D, 1, flags, fa, hit, facePoint, normal, offset);
}

int ZNearestGeoTriangle(const ZVECTOR* P, const ZVECTOR* Pc, const ZVECTOR* K,
                        const ZVECTOR* points, const ZVECTOR* velocities,
                        const ZFACE3* triangles, const int* list, int nPts, int nF3, float g,
                        int flags, float f, float dt, ZVECTOR* hit, ZVECTOR* facePoint,
                        ZVECTOR* normal, ZVECTOR* offset, float* motion) {
    if (points == nullptr || triangles == nullptr || nPts < 1 || nF3 < 1 || P == nullptr ||
        Pc == nullptr || K == nullptr)
        return 0;
    // For example, g = 0.1 and dt = 0.01 give a starting reach of 7.38 x 0.1 x 0.01 = 0.00738.
    Search motionHit{kMeshLimitFactor * g * dt};
    Search deepHit{kMeshLimitFactor * g * dt, true};
    int motionFace = 0, deepFace = 0;
    const int total = list != nullptr ? list[0] : nF3;
    for (int item = 1; item <= total; ++item) {
        const int tri = list != nullptr ? list[item] : item;
        if (tri < 1 || tri > nF3) continue;
        const int* corner = triangles[tri].node;
        if (!pointsValid(corner, 3, nPts)) continue;
        const ZVECTOR& A = points[corner[0]];
        const ZVECTOR& B = points[corner[1]];
        const ZVECTOR& C = points[corner[2]];
        const ZVECTOR toCentre = sub(scale(1.0f / 3.0f, add(add(A, B), C)), *P);
        // Only triangles whose centroid lies within sqrt(2) g of P are projected; a NaN distance
        // fails the test.
        if (!(dot(toCentre, toCentre) < 2.0f * g * g)) continue;
        ZVECTOR h, F, n, O;
        // The result goes unchecked because every pointer passed here is non-null.
        ZSweptPointQuad(P, K, &A, &B, &C, flags, f, &h, &F, &n, &O);
        const float R = relativeMotion(velocities, corner, 3, *P, *Pc);
        // Both searches see every projection and keep separate bests, so one triangle can be best
        // in both.
        if (motionHit.consider(h, F, n, O, *Pc, R, flags)) motionFace = tri;
        if (deepHit.consider(h, F, n, O, *Pc, R, flags)) deepFace = tri;
    }
    // A motion hit wins over any deep hit. Face numbers start at 1, so 0 means none, and then no
    // output is written.
    const Search& best = motionFace != 0 ? motionHit : deepHit;
    const int bestFace = motionFace != 0 ? motionFace : deepFace;
    if (bestFace != 0) {
        if (hit != nullptr) *hit = best.hit;
        if (facePoint != nullptr) *facePoint = best.F;
        if (normal != nullptr) *normal = best.n;
        if (offset != nullptr) *offset = best.O;
        if (motion != nullptr) *motion = best.motion;
    }
    return bestFace;
}

int ZNearestGeoQuad(const ZVECTOR* P, const ZVECTOR* Pc, const ZVECTOR* K, const ZVECTOR* points,
                    const ZVECTOR* velocities, const ZFACE4* quads, const int* list, int nPts,
                    int nF4, float g, int flags, float f, float dt, ZVECTOR* hit,
                    ZVECTOR* facePoint, ZVECTOR* normal, ZVECTOR* offset, int* half,
                    float* motion) {
    if (points == nullptr || quads == nullptr || nPts < 1 || nF4 < 1 || P == nullptr ||
        Pc == nullptr || K == nullptr)
        return 0;
    Search motionHit{kMeshLimitFactor * g * dt};
    Search deepHit{kMeshLimitFactor * g * dt, true};
    int motionFace = 0, deepFace = 0;
    int motionHalf = 0, deepHalf = 0;
    const int total = list != nullptr ? list[0] : nF4;
    for (int item = 1; item <= total; ++item) {
        const int q = list != nullptr ? list[item] : item;
        if (q < 1 || q > nF4) continue;
        const int* corner = quads[q].node;
        if (!pointsValid(corner, 4, nPts)) continue;
        const ZVECTOR& A = points[corner[0]];
        const ZVECTOR& B = points[corner[1]];
        const ZVECTOR& C = points[corner[2]];
        const ZVECTOR& D = points[corner[3]];
        const ZVECTOR toCentre = sub(scale(0.25f, add(add(A, B), add(C, D))), *P);
        if (!(dot(toCentre, toCentre) < 2.0f * g * g)) continue;
        const float R = relativeMotion(velocities, corner, 4, *P, *Pc);
        ZVECTOR h, F, n, O;
        ZSweptPointQuad(P, K, &A, &B, &C, flags, f, &h, &F, &n, &O);
        for (int half = 1; half <= 2; ++half) {
            // Half 2 reprojects onto A, C, D over half 1's outputs, which both searches have
            // already seen. So in the deep search a tie between the halves goes to half 1.
            if (half == 2) ZSweptPointQuad(P, K, &A, &C, &D, flags, f, &h, &F, &n, &O);
            if (motionHit.consider(h, F, n, O, *Pc, R, flags)) {
                motionFace = q;
                motionHalf = half;
            }
            if (deepHit.consider(h, F, n, O, *Pc, R, flags)) {
                deepFace = q;
                deepHalf = half;
            }
        }
    }
    const Search& best = motionFace != 0 ? motionHit : deepHit;
    const int bestFace = motionFace != 0 ? motionFace : deepFace;
    // Chosen alongside the face, so *half always names the half of the returned hit.
    const int bestHalf = motionFace != 0 ? motionHalf : deepHalf;
    if (bestFace != 0) {
        if (hit != nullptr) *hit = best.hit;
        if (facePoint != nullptr) *facePoint = best.F;
        if (normal != nullptr) *normal = best.n;
        if (offset != nullptr) *offset = best.O;
        if (motion != nullptr) *motion = best.motion;
        if (half != nullptr) *half = bestHalf;
    }
    return bestFace;
}
