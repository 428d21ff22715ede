/*
 * Quaternion rotation helpers: build from axis and angle, convert to a rotation matrix, rotate a
 * point through that matrix, and multiply in place.
 */
#include "Quat.h"

#include <cmath>

namespace torlume {

void Quat::setAxisAngle(Vec3 axis, float angle) {
    // The axis is normalised, so only its direction matters.
    axis.normalize();
    const float s = std::sin(angle / 2.0f);
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    w = std::cos(angle / 2.0f);
}

void Quat::toMatrix(Mat4& m) const {
    // s = 2 / |q|^2 makes the matrix a pure rotation even when the quaternion is not of unit
    // length.
    const float s = 2.0f / (x * x + y * y + z * z + w * w);
    m.setIdentity();
    m.at(0, 0) = 1.0f - s * (y * y + z * z);
    m.at(0, 1) = s * (x * y - z * w);
    m.at(0, 2) = s * (x * z + y * w);
    m.at(1, 0) = s * (x * y + z * w);
    m.at(1, 1) = 1.0f - s * (x * x + z * z);
    m.at(1, 2) = s * (y * z - x * w);
    m.at(2, 0) = s * (x * z - y * w);
    m.at(2, 1) = s * (y * z + x * w);
    m.at(2, 2) = 1.0f - s * (x * x + y * y);
}

void Quat::rotate(const Vec3& in, Vec3& out) const {
    Mat4 m;
    toMatrix(m);
    m.transformPoint(in, out);
}

Quat& Quat::operator*=(const Quat& b) {
    const Vec3 va(x, y, z), vb(b.x, b.y, b.z);
    const float wa = w, wb = b.w;
    Vec3 v = cross(va, vb);
    Vec3 t = vb;
    t *= wa;
    v += t;
    t = va;
    t *= wb;
    v += t;
    // Hamilton product: the vector part is wa vb + wb va + va x vb, and the scalar part is wa wb -
    // va . vb.
    const float nw = wa * wb - dot(va, vb);
    const float n = v.x * v.x + v.y * v.y + v.z * v.z + nw * nw;
    // Divides by n, the sum of squares rather than its square root; for unit factors n is 1 and
    // nothing changes.
    x = v.x / n;
    y = v.y / n;
    z = v.z / n;
    w = nw / n;
    return *this;
}

}  // namespace torlume
