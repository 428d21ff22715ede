// collision_vector.h - small value-style vector helpers of the collision code
// (the engine's pointer-style helpers would make the contact formulas hard to
// read). Every expression is written in the order of the formulas it serves.
#ifndef ZELLOID_COLLISION_VECTOR_H
#define ZELLOID_COLLISION_VECTOR_H

#include <cmath>

#include "zelloid_types.h"

namespace zcoll {

inline ZVECTOR add(const ZVECTOR& a, const ZVECTOR& b) { return ZVECTOR{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline ZVECTOR sub(const ZVECTOR& a, const ZVECTOR& b) { return ZVECTOR{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline ZVECTOR scale(float s, const ZVECTOR& v) { return ZVECTOR{s * v.x, s * v.y, s * v.z}; }
inline float dot(const ZVECTOR& a, const ZVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline ZVECTOR cross(const ZVECTOR& a, const ZVECTOR& b) {
    return ZVECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(const ZVECTOR& v) { return std::sqrt(dot(v, v)); }
/// v / |v|; the zero vector stays zero.
inline ZVECTOR normalised(const ZVECTOR& v) {
    const float len = length(v);
    if (len == 0.0f) return ZVECTOR{0.0f, 0.0f, 0.0f};
    return ZVECTOR{v.x / len, v.y / len, v.z / len};
}

}  // namespace zcoll

#endif  // ZELLOID_COLLISION_VECTOR_H
