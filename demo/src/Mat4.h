// 4 x 4 float matrix stored by rows; points are column vectors.
#pragma once

#include "Vec3.h"

namespace torlume {

class Mat4 {
public:
    Mat4() { setIdentity(); }

    void setIdentity();

    // Builds the matrix from sixteen floats in column-major order (as OpenGL
    // returns them): element (r, c) = a[r + 4c].
    static Mat4 fromColumnMajor(const float a[16]);

    float* row(int i) { return m_ + 4 * i; }
    const float* row(int i) const { return m_ + 4 * i; }
    float& at(int r, int c) { return m_[4 * r + c]; }
    float at(int r, int c) const { return m_[4 * r + c]; }

    // out = (M (in, 1)) / w, w the projective row applied to (in, 1).
    void transformPoint(const Vec3& in, Vec3& out) const;

    // Gauss-Jordan inverse with scaled partial pivoting. A singular matrix
    // (a zero row or any zero pivot) returns the last inverse computed in
    // this program run, the identity before the first.
    Mat4 inverse() const;

private:
    float m_[16];
};

}  // namespace torlume
