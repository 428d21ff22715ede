// contact_reach.h - how far the contact searches look: the one reach rule of
// the gel's points against a mesh's faces, of a mesh's points against the
// gel's faces and of the gel-gel and self-collision search.
//
// A search tests a face within twice the point's motion relative to it (R,
// the largest component), or within its fixed reach when that is farther,
// until the point's first face is found; a fixed reach per second alone is a
// speed limit (a point that an impact carries deep behind a face would lie
// beyond it in the sub-frame before it crosses and in the one after, and
// be lost for good). After a hit only a face nearer than the best so far is
// tested. A point already behind a face when the sub-frame began is near it
// at any depth that the search's centre test admits, since no motion of its
// own brings it back (`behind`; the mesh-face search keeps such hits apart
// from its motion hits); its push-out is bounded (ZBoundedPush). A point
// that projects just beyond a face's edges is taken by the
// widened test while the search's remembered face is not one it lay inside:
// within 2R of the face's parameter square.
#ifndef ZELLOID_CONTACT_REACH_H
#define ZELLOID_CONTACT_REACH_H

#include <cmath>

/// The distance within which a face is near: before a hit (found false) the
/// farther of |limit| and 2R, or any distance for a point whose current
/// position is already behind the face (`behind`: it is got back however
/// deep, and however slowly it moves); after a hit |limit| (the best
/// distance so far). A limit of 0 (no time step) stays 0, and nothing is
/// found. A face is near when the distance is below the reach and, for a
/// point not behind it, below 2R.
inline float ZContactReach(float limit, bool found, float R, bool behind) {
    const float fixed = std::fabs(limit);
    if (found || fixed == 0.0f) return fixed;
    return behind ? INFINITY : std::fmax(fixed, 2.0f * R);
}

/// The push along the normal of a contact whose point lies `depth` behind
/// the face when the sub-frame began and `gap` behind where the face takes
/// it, R the face's motion relative to the point: the whole gap while the
/// depth is within the reach of that motion (2R: a point that the
/// sub-frame's motion, an impact's among them, carries behind the face is
/// stopped on it whole). Deeper, the point was behind the face already
/// (placed there, or left by an earlier sub-frame): it is put out by no
/// more than pushOut beyond where it is, the rest of its depth in the
/// sub-frames after, so that nothing is launched.
inline float ZBoundedPush(float gap, float depth, float R, float pushOut) {
    if (depth < 2.0f * R) return gap;
    const float excess = depth - pushOut;
    return excess > 0.0f ? gap - excess : gap;
}

/// The widened test's square: face parameters (s, t) within 2R of the face.
inline bool ZInWidenedSquare(float s, float t, float R) {
    return std::fabs(s - 0.5f) <= 2.0f * R + 0.5f && std::fabs(t - 0.5f) <= 2.0f * R + 0.5f;
}

#endif  // ZELLOID_CONTACT_REACH_H
