// Rotation quaternion (vector part first).
#pragma once

#include "Mat4.h"
#include "Vec3.h"

namespace torlume {

class Quat {
public:
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    Quat() { setAxisAngle(Vec3(0.0f, 0.0f, 1.0f), 0.0f); }
    Quat(const Vec3& axis, float angle) { setAxisAngle(axis, angle); }

    // The axis is normalised; the angle is in radians.
    void setAxisAngle(Vec3 axis, float angle);

    // Writes the rotation into the upper 3 x 3 of m, the rest as the identity.
    void toMatrix(Mat4& m) const;

    void rotate(const Vec3& in, Vec3& out) const;

    // Quaternion product, then division by the squared norm of the result.
    Quat& operator*=(const Quat& b);
};

inline Quat operator*(Quat a, const Quat& b) { return a *= b; }

}  // namespace torlume
