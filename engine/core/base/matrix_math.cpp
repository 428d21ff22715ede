// Matrix functions, exported and internal.
#include <cmath>

#include "base/invert3.h"
#include "base/zl_math.h"
#include "base/zl_trig.h"

// Row-major 3x3 matrix helpers (element m[3*row+col]): clear, identity, copy, inversion, absolute
// determinant, normalisation, scaling, products, and turning a rotation vector into a matrix. The
// products, scaling, transpose and single inversion build their result in a local before storing
// it, so out may be the same matrix as an input. Inversion and normalisation both pass a factor of
// 0 instead of dividing by a zero determinant.
void ZClearMatrix(ZMATRIX* M) { *M = ZMATRIX{}; }

void ZInitialiseMatrix(ZMATRIX* M) { *M = ZMATRIX{{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }

void ZCopyMatrix(ZMATRIX* src, ZMATRIX* dst) { *dst = *src; }

float ZInvertMatrix(ZMATRIX* M, ZMATRIX* out) {
    float c[9];
    const float det = zl::cofactors3<false>(M->m, c);
    // A singular matrix gets factor 0 instead of a division by zero, and the returned |det| of 0
    // is how a caller can tell.
    const float f = det != 0.0f ? 1.0f / det : 0.0f;
    ZMATRIX r;
    zl::scaledAdjugate3(c, f, r.m);
    *out = r;
    return std::fabs(det);
}

float ZDeterminantMatrix(ZMATRIX* M) {
    const float* m = M->m;
    // Cofactor expansion along the first row; the middle term has its sign folded in (m5*m6 -
    // m3*m8).
    const float det = m[0] * (m[4] * m[8] - m[5] * m[7]) + m[1] * (m[5] * m[6] - m[3] * m[8]) +
                      m[2] * (m[3] * m[7] - m[4] * m[6]);
    return std::fabs(det);
}

void ZNormaliseMatrix(ZMATRIX* M, ZMATRIX* out) {
    const float d = ZDeterminantMatrix(M);
    const float f = d != 0.0f ? 1.0f / d : 0.0f;
    // Since det(sM) = s^3 det(M), the cube root of 1/|det| gives a result with |det| 1: M = 2I has
    // det 8, so s = 0.5 and the result is I. A singular M gives s = 0 and a zero matrix.
    const float s = std::pow(f, 1.0f / 3.0f);
    ZScaleMatrixBy(s, M, out);
}

void ZTransposeMatrix(ZMATRIX* M, ZMATRIX* out) {
    const float* m = M->m;
    *out = ZMATRIX{{m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}};
}

void ZScaleMatrix(float s, ZMATRIX* M, ZMATRIX* out) { ZScaleMatrixBy(s, M, out); }

void ZScaleMatrixBy(float s, ZMATRIX* M, ZMATRIX* out) {
    ZMATRIX r;
    for (int i = 0; i < 9; ++i) r.m[i] = s * M->m[i];
    *out = r;
}

void ZRotateMatrix(ZMATRIX* A, ZMATRIX* B, ZMATRIX* out) { ZMatrixTimesMatrix(A, B, out); }

void ZGetRotMtx2(ZMATRIX* A, ZMATRIX* B, ZMATRIX* out) {
    ZMATRIX inv;
    ZInvertMatrix(A, &inv);
    // The determinant ZInvertMatrix returns is dropped here, so a singular A goes unreported.
    ZMatrixTimesMatrix(&inv, B, out);
}

void ZMatrixTimesMatrix(ZMATRIX* A, ZMATRIX* B, ZMATRIX* out) {
    const float* a = A->m;
    const float* b = B->m;
    ZMATRIX r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r.m[3 * row + col] =
                a[3 * row] * b[col] + a[3 * row + 1] * b[3 + col] + a[3 * row + 2] * b[6 + col];
    *out = r;
}

void ZMatrixTimesTransposed(ZMATRIX* A, ZMATRIX* B, ZMATRIX* out) {
    const float* a = A->m;
    const float* b = B->m;
    ZMATRIX r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r.m[3 * row + col] = a[3 * row] * b[3 * col] + a[3 * row + 1] * b[3 * col + 1] +
                                 a[3 * row + 2] * b[3 * col + 2];
    *out = r;
}

// Converts a rotation vector (direction the axis, length the angle) through the quaternion (c,
// s*n) with half-angle h. Example v = (0, 0, pi): h = pi/2, s = 1, c = 0 and qz = 1, giving
// diag(-1, -1, 1), a half turn about z.
void ZGetRotMat(ZVECTOR* v, ZMATRIX* M) {
    const float a = ZLengthVector(v);
    ZVECTOR n{0.0f, 0.0f, 0.0f};
    float h;
    if (std::isinf(a)) {
        // An angle beyond about 1.8e19 radians overflows float in its square:
        // its length is taken again in double, where the squares fit, and
        // its half fits a float. Every shorter vector keeps the float path.
        const double x = v->x, y = v->y, z = v->z;
        const double len = std::sqrt(x * x + y * y + z * z);
        n = ZVECTOR{static_cast<float>(x / len), static_cast<float>(y / len), static_cast<float>(z / len)};
        h = static_cast<float>(len / 2.0);
    } else {
        // A zero vector leaves n zero, so every q term is 0 and the result is the identity.
        if (a != 0.0f) n = ZVECTOR{v->x / a, v->y / a, v->z / a};
        h = a / 2.0f;
    }
    float s, c;
    zl::sincosf(h, &s, &c);
    const float qx = s * n.x, qy = s * n.y, qz = s * n.z;
    float* m = M->m;
    m[0] = 1.0f - 2.0f * (qy * qy + qz * qz);
    m[4] = 1.0f - 2.0f * (qx * qx + qz * qz);
    m[8] = 1.0f - 2.0f * (qx * qx + qy * qy);
    m[1] = 2.0f * (qx * qy + qz * c);
    m[3] = 2.0f * (qx * qy - qz * c);
    m[2] = 2.0f * (qx * qz - qy * c);
    m[6] = 2.0f * (qx * qz + qy * c);
    m[5] = 2.0f * (qy * qz + qx * c);
    m[7] = 2.0f * (qy * qz - qx * c);
}

void ZInvertMatrices(int count, const ZMATRIX* M, ZMATRIX* inv, float* det) {
    // Indexes run 1..count, so M, inv and det need count + 1 entries and entry 0 is never touched;
    // det may be null.
    for (int e = 1; e <= count; ++e) {
        const float d = zl::invertByMagnitude<zl::ZScalarLane>(M[e].m, inv[e].m);
        if (det != nullptr) det[e] = d;
    }
}
