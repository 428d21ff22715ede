// projection_flags.h - the flags of the face projections: a gel's own faces
// (ZAState::intersectFace) and mesh faces (ZProjectPointQuad,
// ZSweptPointQuad) take an int of these bits.
#ifndef ZELLOID_PROJECTION_FLAGS_H
#define ZELLOID_PROJECTION_FLAGS_H

enum ZProjectionFlag : int {
    kProjectPointOffset = 1,  ///< the target is P + fa K
    kProjectPointSide = 2,    ///< one-layer gel: a second run thickens the point towards the face
    kProjectFaceShift = 4,    ///< the corners shifted by fb times their thickness direction (gel faces)
    kProjectFaceSide = 8,     ///< one-layer gel: a second run shifts the face towards the point (gel faces)
};

#endif  // ZELLOID_PROJECTION_FLAGS_H
