/*
 * Row-major 4 x 4 float matrix operations: the identity, conversion from column-major arrays such
 * as glGetFloatv returns, a projective point transform, and an inverse by Gauss-Jordan elimination
 * with scaled partial pivoting. inverse keeps one function-static matrix across all calls. It
 * writes each successful result into that matrix, and it returns that matrix unchanged when the
 * input is singular.
 */
#include "Mat4.h"

#include <cmath>
#include <utility>

namespace torlume {

void Mat4::setIdentity() {
    // The diagonal indices 0, 5, 10 and 15 are the only ones in 0..15 divisible by 5, because row
    // r column r sits at 4r + r = 5r.
    for (int i = 0; i < 16; ++i) m_[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

Mat4 Mat4::fromColumnMajor(const float a[16]) {
    Mat4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m_[4 * r + c] = a[r + 4 * c];
    return m;
}

void Mat4::transformPoint(const Vec3& in, Vec3& out) const {
    // The components are copied first, so the call works when in and out are the same vector, as
    // rotateAboutZ does with light2Position.
    const float x = in.x, y = in.y, z = in.z;
    // w is the fourth row applied to (x, y, z, 1). For a bottom row of (0, 0, 0, 1), w is 1 and
    // the division changes nothing.
    const float w = m_[12] * x + m_[13] * y + m_[14] * z + m_[15];
    Vec3 r;
    for (int i = 0; i < 3; ++i) {
        const float* a = m_ + 4 * i;
        r[i] = (a[0] * x + a[1] * y + a[2] * z + a[3]) / w;
    }
    out = r;
}

Mat4 Mat4::inverse() const {
    // The result of the last successful inversion, kept for the whole run.
    static Mat4 kept;

    // a is the augmented matrix [M | I], with 4 rows of 8 columns; the right half collects the
    // inverse.
    float a[4][8];
    float scale[4];
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 4; ++c) {
            a[i][c] = m_[4 * i + c];
            a[i][4 + c] = (i == c) ? 1.0f : 0.0f;
        }
        scale[i] = 0.0f;
        // scale[i] is the largest absolute entry of row i. An all-zero row means the matrix is
        // singular, so the previous kept result is returned.
        for (int c = 0; c < 4; ++c) scale[i] = std::fmax(scale[i], std::fabs(a[i][c]));
        if (scale[i] == 0.0f) return kept;
    }

    for (int i = 0; i < 4; ++i) {
        int pivot = i;
        // Picks the row whose entry in column i is largest relative to its own row scale. For
        // example, 1 in a row of scale 100 gives 0.01 and loses to 0.5 in a row of scale 0.5,
        // which gives 1.
        float best = std::fabs(a[i][i]) / scale[i];
        for (int j = i + 1; j < 4; ++j) {
            const float v = std::fabs(a[j][i]) / scale[j];
            if (v > best) {
                best = v;
                pivot = j;
            }
        }
        if (pivot != i) {
            for (int c = 0; c < 8; ++c) std::swap(a[i][c], a[pivot][c]);
            // The scale is swapped along with its row so each row keeps its own scale.
            std::swap(scale[i], scale[pivot]);
        }
        if (a[i][i] == 0.0f) return kept;  // singular: no usable pivot
        for (int k = i + 1; k < 4; ++k) {
            // Forward elimination zeroes column i below the pivot; column i itself is set to
            // exactly 0 rather than computed.
            const float f = a[k][i] / a[i][i];
            a[k][i] = 0.0f;
            for (int c = i + 1; c < 8; ++c) a[k][c] -= f * a[i][c];
        }
    }

    // Back elimination clears the entries above the diagonal, last column first. Each row's
    // diagonal entry is never touched because updates start at column k + 1.
    for (int i = 3; i >= 1; --i) {
        for (int k = i - 1; k >= 0; --k) {
            const float f = a[k][i] / a[i][i];
            for (int c = k + 1; c < 8; ++c) a[k][c] -= f * a[i][c];
        }
    }

    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) kept.m_[4 * r + c] = a[r][4 + c] / a[r][r];
    return kept;
}

}  // namespace torlume
