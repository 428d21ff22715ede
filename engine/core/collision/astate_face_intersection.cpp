// astate_face_intersection.cpp - projection of a point onto a bilinear
// surface face of the solver (a fixed number of Gauss-Newton steps), with the
// two-run treatment of one-layer gels whose faces are surfaces on both sides.
#include <cmath>

#include "collision/collision_vector.h"
#include "collision/projection_flags.h"
#include "solver/astate.h"

using zcoll::add;
using zcoll::cross;
using zcoll::dot;
using zcoll::normalised;
using zcoll::scale;
using zcoll::sub;

namespace {

struct Patch {
    ZVECTOR a, b, c, d;

    ZVECTOR at(float s, float t) const {
        return add(add(add(scale((1.0f - s) * (1.0f - t), a), scale((1.0f - s) * t, b)),
                       scale(s * t, c)),
                   scale(s * (1.0f - t), d));
    }
    ZVECTOR ds(float t) const { return add(scale(1.0f - t, sub(d, a)), scale(t, sub(c, b))); }
    ZVECTOR dt(float s) const { return add(scale(1.0f - s, sub(b, a)), scale(s, sub(c, d))); }
};

ZVECTOR cornerThickness(const ZAState& st, int n) {
    const int k = st.linkSlot(6, n);
    return ZVECTOR{st.restOffsetX[k], st.restOffsetY[k], st.restOffsetZ[k]};
}

// One run: steps 1 to 4 of the projection, without the second run.
void project(const ZAState& st, const ZVECTOR& P, const ZVECTOR& K, int count, int flags, float fa,
             float fb, const int* corner, ZVECTOR* hit, ZVECTOR* F, ZVECTOR* n, ZVECTOR* O) {
    ZVECTOR x[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = st.pos[corner[i]];
        if ((flags & kProjectFaceShift) != 0) x[i] = add(x[i], scale(fb, cornerThickness(st, corner[i])));
    }
    const Patch patch{x[0], x[1], x[2], x[3]};
    const ZVECTOR offset =
        (flags & kProjectPointOffset) != 0 ? scale(fa, K) : ZVECTOR{0.0f, 0.0f, 0.0f};
    const ZVECTOR target = add(P, offset);
    float s = 0.0f;
    float t = 0.0f;
    for (int it = 0; it < count; ++it) {
        const ZVECTOR r = sub(target, patch.at(s, t));
        const ZVECTOR Xs = patch.ds(t);
        const ZVECTOR Xt = patch.dt(s);
        const float g11 = dot(Xs, Xs);
        const float g12 = dot(Xs, Xt);
        const float g22 = dot(Xt, Xt);
        const float det = g11 * g22 - g12 * g12;
        const float inv = det != 0.0f ? 1.0f / det : 0.0f;
        const float sr = dot(Xs, r);
        const float tr = dot(Xt, r);
        const float dS = (g22 * sr - g12 * tr) * inv;
        const float dT = (g11 * tr - g12 * sr) * inv;
        s = s + dS;
        t = t + dT;
    }
    const ZVECTOR facePoint = patch.at(s, t);
    const ZVECTOR normal = normalised(cross(patch.ds(t), patch.dt(s)));
    const float dist = (flags & kProjectPointOffset) != 0 ? dot(normal, sub(add(P, offset), facePoint))
                                                    : dot(normal, sub(P, facePoint));
    *hit = ZVECTOR{s, t, dist};
    *F = facePoint;
    *n = normal;
    *O = offset;
}

}  // namespace

int ZAState::intersectFace(const ZVECTOR* P, const ZVECTOR* K, int count, int flags, float fa,
                           float fb, int a, int b, int c, int d, ZVECTOR* hit, ZVECTOR* facePoint,
                           ZVECTOR* normal, ZVECTOR* offset) {
    if (P == nullptr || K == nullptr || hit == nullptr || facePoint == nullptr ||
        normal == nullptr || offset == nullptr || pos == nullptr)
        return 0;
    const int corner[4] = {a, b, c, d};
    for (int n : corner)
        if (n < 1 || n > npts) return 0;

    project(*this, *P, *K, count, flags, fa, fb, corner, hit, facePoint, normal, offset);
    const bool flat = ZBody::isFlat() != 0;
    if ((flags & (kProjectPointSide | kProjectFaceSide)) == 0) {
        if ((flags & kProjectFaceShift) != 0 && flat && fb > 0.0f) *normal = scale(-1.0f, *normal);
        return 1;
    }

    // The first run tells on which side of the face the point lies; the second
    // tests the thickened point against the face shifted towards it.
    const float firstDist = hit->z;
    int again = 0;
    float fa2 = fa;
    float fb2 = fb;
    if ((flags & kProjectPointSide) != 0) {
        again |= kProjectPointOffset;
        fa2 = dot(sub(*facePoint, *P), *K) >= 0.0f ? std::fabs(fa) : -std::fabs(fa);
    }
    if ((flags & kProjectFaceSide) != 0) {
        again |= kProjectFaceShift;
        fb2 = firstDist < 0.0f ? std::fabs(fb) : -std::fabs(fb);
    }
    project(*this, *P, *K, count, again, fa2, fb2, corner, hit, facePoint, normal, offset);
    // The final normal points to the side on which the first run found the
    // point. That side decides, not the sign of the shift: at thickness 0 the
    // shift is 0 on both sides, and a point on the negative side would
    // otherwise keep a normal pointing away from it and be pulled through the
    // sheet.
    if ((again & kProjectFaceShift) != 0 && flat && firstDist < 0.0f) *normal = scale(-1.0f, *normal);
    return 1;
}
