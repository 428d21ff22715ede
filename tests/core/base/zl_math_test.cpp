// Vector and matrix functions: exact values, aliasing, singular inputs.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstring>

#include "base/invert3.h"
#include "base/zl_math.h"
#include "base/zl_trig.h"

namespace {

void expectMatrixNear(const ZMATRIX& a, const ZMATRIX& b, float tol) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

const ZMATRIX kIdentity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
const ZMATRIX kZero{};

TEST(Matrix, InverseOfSingularIsZeroAndReturnsZero) {
    ZMATRIX singular{{1, 2, 3, 2, 4, 6, 0, 1, 1}};
    ZMATRIX out;
    EXPECT_EQ(ZInvertMatrix(&singular, &out), 0.0f);
    expectMatrixNear(out, kZero, 0.0f);
    ZMATRIX b = kIdentity;
    ZGetRotMtx2(&singular, &b, &out);
    expectMatrixNear(out, kZero, 0.0f);
}

TEST(Matrix, InverseTimesMatrixIsIdentityAndDeterminantIsAbsolute) {
    // det = -6: the absolute value is returned.
    ZMATRIX m{{0, 2, 0, 1, 0, 0, 0, 0, 3}};
    ZMATRIX inv, prod;
    EXPECT_FLOAT_EQ(ZInvertMatrix(&m, &inv), 6.0f);
    EXPECT_FLOAT_EQ(ZDeterminantMatrix(&m), 6.0f);
    ZMatrixTimesMatrix(&m, &inv, &prod);
    expectMatrixNear(prod, kIdentity, 1e-6f);
    // In place.
    ZInvertMatrix(&m, &m);
    expectMatrixNear(m, inv, 0.0f);
}

TEST(Matrix, NormaliseScalesToUnitDeterminant) {
    ZMATRIX eight{{8, 0, 0, 0, 8, 0, 0, 0, 8}};
    ZMATRIX out;
    ZNormaliseMatrix(&eight, &out);
    expectMatrixNear(out, kIdentity, 1e-6f);
    ZMATRIX singular{};
    singular.m[0] = 5;
    ZNormaliseMatrix(&singular, &out);
    expectMatrixNear(out, kZero, 0.0f);
}

TEST(Matrix, ProductsFollowRowVectorConvention) {
    ZMATRIX a{{1, 2, 3, 4, 5, 6, 7, 8, 10}};
    ZMATRIX b{{2, 0, 1, 1, 3, 0, 0, 1, 4}};
    ZMATRIX ab, abT;
    ZRotateMatrix(&a, &b, &ab);
    const ZMATRIX expectAB{{4, 9, 13, 13, 21, 28, 22, 34, 47}};
    expectMatrixNear(ab, expectAB, 0.0f);
    ZMatrixTimesTransposed(&a, &b, &abT);
    const ZMATRIX expectABT{{5, 7, 14, 14, 19, 29, 24, 31, 48}};
    expectMatrixNear(abT, expectABT, 0.0f);
    // Applying A then B to a row vector equals applying A B.
    ZVECTOR v{1, -2, 0.5f}, va, vab, direct;
    ZVectorTimesMatrix(&v, &a, &va);
    ZVectorTimesMatrix(&va, &b, &vab);
    ZRotateVector(&v, &direct, &ab);
    EXPECT_NEAR(vab.x, direct.x, 1e-5f);
    EXPECT_NEAR(vab.y, direct.y, 1e-5f);
    EXPECT_NEAR(vab.z, direct.z, 1e-5f);
    // Output aliasing the first input.
    ZRotateMatrix(&a, &b, &a);
    expectMatrixNear(a, expectAB, 0.0f);
}

TEST(Matrix, MatrixTimesVectorUsesColumns) {
    ZMATRIX m{{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    ZVECTOR v{1, 0, -1};
    ZMatrixTimesVector(&m, &v, &v);
    EXPECT_EQ(v.x, -2.0f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, -2.0f);
    ZMATRIX t;
    ZTransposeMatrix(&m, &t);
    const ZMATRIX expect{{1, 4, 7, 2, 5, 8, 3, 6, 9}};
    expectMatrixNear(t, expect, 0.0f);
    ZTransposeMatrix(&m, &m);
    expectMatrixNear(m, expect, 0.0f);
}

struct RotationCase {
    ZVECTOR axisAngle;
    ZVECTOR in;
    ZVECTOR expected;
};

void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.axisAngle.x << "," << c.axisAngle.y << "," << c.axisAngle.z; }


class RotationTable : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotationTable, TurnsRowVectorsRightHanded) {
    RotationCase c = GetParam();
    ZMATRIX m;
    ZGetRotMat(&c.axisAngle, &m);
    ZVECTOR out;
    ZRotateVector(&c.in, &out, &m);
    EXPECT_NEAR(out.x, c.expected.x, 1e-6f);
    EXPECT_NEAR(out.y, c.expected.y, 1e-6f);
    EXPECT_NEAR(out.z, c.expected.z, 1e-6f);
}

const float kHalfPi = 1.5707964f;
INSTANTIATE_TEST_SUITE_P(
    Rotations, RotationTable,
    ::testing::Values(RotationCase{{0, 0, kHalfPi}, {1, 0, 0}, {0, 1, 0}},
                      RotationCase{{kHalfPi, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                      RotationCase{{0, kHalfPi, 0}, {0, 0, 1}, {1, 0, 0}},
                      RotationCase{{0, 0, 2 * kHalfPi}, {1, 2, 3}, {-1, -2, 3}},
                      RotationCase{{0, 0, 0}, {1, 2, 3}, {1, 2, 3}}));

TEST(Rotation, ZeroVectorGivesIdentity) {
    ZVECTOR zero{0, 0, 0};
    ZMATRIX m;
    ZGetRotMat(&zero, &m);
    expectMatrixNear(m, kIdentity, 0.0f);
}

// Half angles at which the C library's float sine is not the nearest float
// to the exact value (glibc 2.36 rounds these up): the matrix must hold the
// correctly rounded sine and cosine, so that it is the same on every machine.
TEST(Rotation, UsesCorrectlyRoundedHalfAngleSineAndCosine) {
    for (const float h : {0x1.0a4032p-10f, 0x1.800002p-10f, 0x1.3bacd8p-10f}) {
        ZVECTOR v{2.0f * h, 0.0f, 0.0f};  // |v| / 2 = h and the axis (1, 0, 0) exactly
        ZMATRIX m;
        ZGetRotMat(&v, &m);
        const float s = static_cast<float>(std::sin(static_cast<long double>(h)));
        const float c = static_cast<float>(std::cos(static_cast<long double>(h)));
        EXPECT_EQ(m.m[5], 2.0f * (s * c)) << std::hexfloat << h;
        EXPECT_EQ(m.m[7], 2.0f * (0.0f - s * c)) << std::hexfloat << h;
        EXPECT_EQ(m.m[4], 1.0f - 2.0f * (s * s + 0.0f)) << std::hexfloat << h;
    }
}

// Angles whose square overflows float: the matrix is still the rotation by
// the angle about the axis, against Rodrigues' formula in double (the row
// vector convention: M is the transpose of the column-vector rotation). The
// angle's sine and cosine come from the engine's correctly rounded sine and
// cosine of the half angle (exact here): a C library may not reduce angles
// this large (the x87 instructions behind some give back the argument).
TEST(Rotation, HugeAnglesStillGiveTheRotation) {
    struct Case {
        ZVECTOR v;
        double nx, ny, nz, angle;
    };
    const float p100 = std::ldexp(1.0f, 100);
    const Case cases[] = {
        {{1e30f, 0, 0}, 1, 0, 0, 1e30f},
        {{0, -1e30f, 0}, 0, -1, 0, 1e30f},
        {{0, 0, 3e38f}, 0, 0, 1, 3e38f},
        {{-3e38f, 0, 0}, -1, 0, 0, 3e38f},
        {{3 * p100, 4 * p100, 0}, 0.6, 0.8, 0, 5.0 * p100},  // every value exact
    };
    for (const Case& k : cases) {
        ZVECTOR v = k.v;
        ZMATRIX m;
        ZGetRotMat(&v, &m);
        const double n[3] = {k.nx, k.ny, k.nz};
        float hs, hc;
        zl::sincosf(static_cast<float>(k.angle / 2.0), &hs, &hc);
        const double c = double{hc} * hc - double{hs} * hs, s = 2.0 * hs * hc;
        const double cross[3][3] = {{0, -n[2], n[1]}, {n[2], 0, -n[0]}, {-n[1], n[0], 0}};
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) {
                const double R = (r == col ? c : 0.0) + (1.0 - c) * n[r] * n[col] + s * cross[col][r];
                EXPECT_NEAR(m.m[3 * r + col], R, 1e-5)
                    << k.v.x << " " << k.v.y << " " << k.v.z << " element " << 3 * r + col;
            }
    }
}

TEST(Vector, NormaliseAndLength) {
    ZVECTOR v{3, 0, 4}, out;
    EXPECT_EQ(ZLengthVector(&v), 5.0f);
    ZNormaliseVector(&v, &v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    ZVECTOR zero{0, 0, 0};
    out = ZVECTOR{7, 7, 7};
    ZNormaliseVector(&zero, &out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
}

TEST(Vector, TranslateTakesTheOutputSecondAddThird) {
    ZVECTOR a{1, 2, 3}, b{10, 20, 30}, out{0, 0, 0};
    ZTranslateVector(&a, &out, &b);
    EXPECT_EQ(out.y, 22.0f);
    ZAddVector(&a, &b, &out);
    EXPECT_EQ(out.z, 33.0f);
    ZSubVector(&b, &a, &b);
    EXPECT_EQ(b.x, 9.0f);
    ZScaleVector(2.0f, &a, &a);
    EXPECT_EQ(a.z, 6.0f);
}

TEST(InvertMatrices, NegativeDeterminantAndSingular) {
    ZMATRIX M[3] = {{}, {{2, 0, 0, 0, -4, 0, 0, 0, 1}}, {{1, 2, 3, 2, 4, 6, 0, 0, 1}}};
    ZMATRIX inv[3];
    float det[3];
    ZInvertMatrices(2, M, inv, det);
    EXPECT_EQ(det[1], 8.0f);
    // Divided by |det|: the negated inverse.
    EXPECT_EQ(inv[1].m[0], -0.5f);
    EXPECT_EQ(inv[1].m[4], 0.25f);
    EXPECT_EQ(inv[1].m[8], -1.0f);
    EXPECT_EQ(det[2], 0.0f);
    for (float v : inv[2].m) EXPECT_EQ(v, 0.0f);
}

// The exported inverse as it has always been written: signed cofactors
// b a - d c, the adjugate over the signed determinant.
ZMATRIX referenceInverse(const ZMATRIX& M, float* detOut) {
    const float* m = M.m;
    const float c00 = m[4] * m[8] - m[5] * m[7], c01 = m[5] * m[6] - m[3] * m[8], c02 = m[3] * m[7] - m[4] * m[6];
    const float c10 = m[2] * m[7] - m[1] * m[8], c11 = m[0] * m[8] - m[2] * m[6], c12 = m[1] * m[6] - m[0] * m[7];
    const float c20 = m[1] * m[5] - m[2] * m[4], c21 = m[2] * m[3] - m[0] * m[5], c22 = m[0] * m[4] - m[1] * m[3];
    const float det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    const float f = det != 0.0f ? 1.0f / det : 0.0f;
    *detOut = std::fabs(det);
    return ZMATRIX{{f * c00, f * c10, f * c20, f * c01, f * c11, f * c21, f * c02, f * c12, f * c22}};
}

// Identity and diagonal matrices (zero cofactors of both signs), a turn, a
// negative determinant, a singular one and one with equal products in a minor.
const ZMATRIX kInverseCases[] = {
    {{1, 0, 0, 0, 1, 0, 0, 0, 1}},          {{2, 0, 0, 0, -4, 0, 0, 0, 1}},
    {{0.6f, -0.8f, 0, 0.8f, 0.6f, 0, 0, 0, 1}}, {{1, 2, 3, 2, 4, 6, 0, 1, 1}},
    {{-0.0f, 1, 0, 1, 0, 0, 0, 0, -1}},      {{3, 1, 2, 2, 5, 1, 4, 2, 7}},
    {{1, 2, 3, 4, 5, 6, 7, 8, 10}},          {{2, 3, 0, 1, 0, 3, 0, 2, 3}},
};

TEST(InvertMatrix, GivesTheBitsOfTheCofactorFormula) {
    for (const ZMATRIX& M : kInverseCases) {
        float det = 0.0f;
        const ZMATRIX want = referenceInverse(M, &det);
        ZMATRIX in = M, got;
        EXPECT_EQ(ZInvertMatrix(&in, &got), det);
        EXPECT_EQ(std::memcmp(&want, &got, sizeof got), 0) << M.m[0] << " " << M.m[1] << " " << M.m[8];
    }
    // The identity's inverse has +0, not -0, off the diagonal.
    ZMATRIX I = kIdentity, inv;
    ZInvertMatrix(&I, &inv);
    for (int k : {1, 2, 3, 5, 6, 7}) EXPECT_FALSE(std::signbit(inv.m[k])) << k;
}

TEST(InvertMatrices, DeterminantsMayBeLeftOut) {
    ZMATRIX M[9], withDet[9], without[9];
    float det[9];
    for (int e = 1; e <= 8; ++e) M[e] = kInverseCases[e - 1];
    ZInvertMatrices(8, M, withDet, det);
    ZInvertMatrices(8, M, without, nullptr);
    EXPECT_EQ(std::memcmp(withDet + 1, without + 1, 8 * sizeof(ZMATRIX)), 0);
    // The batched inverse is the one of the lane kernels, one lane wide.
    for (int e = 1; e <= 8; ++e) {
        float o[9];
        EXPECT_EQ(zl::invertByMagnitude<zl::ZScalarLane>(M[e].m, o), det[e]) << e;
        EXPECT_EQ(std::memcmp(o, withDet[e].m, sizeof o), 0) << e;
    }
}

}  // namespace
