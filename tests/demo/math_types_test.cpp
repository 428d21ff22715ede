// Vec3, Mat4, Quat and the scalar helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "Mat4.h"
#include "MathUtil.h"
#include "Quat.h"
#include "Vec3.h"

using namespace torlume;

namespace {

constexpr float kPi = 3.14159265f;

// Values fill the matrix row by row: value i goes to row i / 4, column i % 4, so the fifth value
// lands at (1, 0).
Mat4 fromRows(std::initializer_list<float> values) {
    Mat4 m;
    int i = 0;
    for (float v : values) {
        m.at(i / 4, i % 4) = v;
        ++i;
    }
    return m;
}

// A plain row-by-column product, r(i, j) = sum over k of a(i, k) * b(k, j), written here so that
// inverse() is checked by code outside Mat4.
Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.at(i, k) * b.at(k, j);
            r.at(i, j) = s;
        }
    return r;
}

// A tolerance of 0 asks for exact equality of all 16 elements.
void expectMatNear(const Mat4& a, const Mat4& b, float tol) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.at(i / 4, i % 4), b.at(i / 4, i % 4), tol) << "element " << i;
}

void expectVecNear(const Vec3& a, const Vec3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

// normalize returns the length before scaling: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
TEST(Vec3, NormalizeReturnsLengthAndScales) {
    Vec3 v(3.0f, 0.0f, 4.0f);
    EXPECT_FLOAT_EQ(v.normalize(), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
}

// A zero vector is left as is, and 0 comes back instead of a division by zero.
TEST(Vec3, NormalizeOfZeroVectorLeavesItAndReturnsZero) {
    Vec3 v;
    EXPECT_EQ(v.normalize(), 0.0f);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_FALSE(std::isnan(v.x));
}

// dot = 4 - 10 + 18 = 12. cross = (2*6 - 3*(-5), 3*4 - 1*6, 1*(-5) - 2*4) = (27, 6, -13).
TEST(Vec3, OperatorsDotAndCross) {
    const Vec3 a(1.0f, 2.0f, 3.0f), b(4.0f, -5.0f, 6.0f);
    const Vec3 s = a + b, d = a - b;
    EXPECT_EQ(s.x, 5.0f);
    EXPECT_EQ(s.y, -3.0f);
    EXPECT_EQ(s.z, 9.0f);
    EXPECT_EQ(d.x, -3.0f);
    EXPECT_EQ(d.y, 7.0f);
    EXPECT_EQ(d.z, -3.0f);
    EXPECT_EQ(dot(a, b), 12.0f);
    const Vec3 c = cross(a, b);
    EXPECT_EQ(c.x, 27.0f);
    EXPECT_EQ(c.y, 6.0f);
    EXPECT_EQ(c.z, -13.0f);
    Vec3 m(2.0f);
    m *= 1.5f;
    EXPECT_EQ(m[0], 3.0f);
    EXPECT_EQ(m[1], 3.0f);
    EXPECT_EQ(m[2], 3.0f);
}

TEST(ScalarHelpers, ClampAndDegrees) {
    EXPECT_EQ(clampf(-0.5f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(clampf(1.5f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(clampf(0.25f, 0.0f, 1.0f), 0.25f);
    // degToRad(3) = 3 * pi / 180, about 0.05236.
    EXPECT_FLOAT_EQ(degToRad(180.0), 3.14159265f);
    EXPECT_FLOAT_EQ(degToRad(3.0), 0.0523598776f);
}

// Element i of the array goes to row i % 4, column i / 4. So a[4] lands at (0, 1), a[12] at (0,
// 3), and row(2)[3] is a[14].
TEST(Mat4, FromColumnMajorTransposesTheLayout) {
    float a[16];
    for (int i = 0; i < 16; ++i) a[i] = static_cast<float>(i);
    const Mat4 m = Mat4::fromColumnMajor(a);
    EXPECT_EQ(m.at(0, 1), 4.0f);
    EXPECT_EQ(m.at(1, 0), 1.0f);
    EXPECT_EQ(m.at(0, 3), 12.0f);
    EXPECT_EQ(m.row(2)[3], 14.0f);
}

struct TransformCase {
    Mat4 m;
    Vec3 in;
    Vec3 expected;
};

class Mat4Transform : public ::testing::TestWithParam<TransformCase> {};

// transformPoint multiplies the column (x, y, z, 1) and divides by w. In the projective case w = z
// + 1 = 2, so (4, 2, 1) becomes (2, 1, 0.5). In the translation case (1, 2, 3) gains (5, -2, 0.5)
// and becomes (6, 0, 3.5).
TEST_P(Mat4Transform, TransformsAsColumnVector) {
    const TransformCase& c = GetParam();
    Vec3 out;
    c.m.transformPoint(c.in, out);
    expectVecNear(out, c.expected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mat4Transform,
    ::testing::Values(
        TransformCase{Mat4(), Vec3(1, 2, 3), Vec3(1, 2, 3)},
        TransformCase{fromRows({1, 0, 0, 5, 0, 1, 0, -2, 0, 0, 1, 0.5f, 0, 0, 0, 1}), Vec3(1, 2, 3), Vec3(6, 0, 3.5f)},
        TransformCase{fromRows({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), Vec3(1, 0, 0), Vec3(0, 1, 0)},
        // Projective row: w = 2 for z = 1.
        TransformCase{fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1}), Vec3(4, 2, 1), Vec3(2, 1, 0.5f)}));

// For a diagonal matrix the inverse holds the reciprocals 1/2, 1/4 and 1/5, checked exactly.
TEST(Mat4Inverse, DiagonalMatrix) {
    const Mat4 inv = fromRows({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1}).inverse();
    expectMatNear(inv, fromRows({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, 1}), 0.0f);
}

class Mat4InverseOf : public ::testing::TestWithParam<Mat4> {};

TEST_P(Mat4InverseOf, ProductIsIdentity) {
    const Mat4& m = GetParam();
    const Mat4 inv = m.inverse();
    // Both orders of the product are checked against the identity, to within 1e-5.
    expectMatNear(multiply(m, inv), Mat4(), 1e-5f);
    expectMatNear(multiply(inv, m), Mat4(), 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mat4InverseOf,
    ::testing::Values(
        // Rigid camera transform.
        fromRows({0, 0, -1, 0.3f, 0, 1, 0, -0.2f, 1, 0, 0, -2, 0, 0, 0, 1}),
        // Zero in the first pivot position: needs a row swap.
        fromRows({0, 2, 0, 1, 3, 0, 0, 0, 0, 0, 1, 4, 0, 1, 0, 1}),
        // Rows of very different scale.
        fromRows({1000, 1, 0, 0, 1, 0.001f, 0.5f, 0, 0, 2, 1, 0, 0, 0, 3, 1}),
        // A perspective matrix.
        fromRows({2.414f, 0, 0, 0, 0, 2.414f, 0, 0, 0, 0, -1.002f, -0.02f, 0, 0, -1, 0})));

class Mat4SingularInverse : public ::testing::TestWithParam<Mat4> {};

// On a singular matrix, inverse() gives back the result of the previous successful inversion, here
// diag(0.25, 0.5, 1, 0.125), so that call must come first in the test. All 16 values must also be
// finite.
TEST_P(Mat4SingularInverse, ReturnsTheLastInverseUnchanged) {
    const Mat4 previous = fromRows({4, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 8}).inverse();
    const Mat4 inv = GetParam().inverse();
    expectMatNear(inv, previous, 0.0f);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(inv.at(i / 4, i % 4)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mat4SingularInverse,
    ::testing::Values(
        // The zero matrix: a zero row.
        fromRows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        // Two equal rows: the pivot of column 1 is zero, the last one is not.
        fromRows({1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
        // Column 1 all zero.
        fromRows({1, 0, 2, 0, 3, 0, 1, 0, 0, 0, 1, 5, 1, 0, 0, 1}),
        // The last row is the sum of the others: only the last pivot is zero.
        fromRows({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 3})));

TEST(Quat, DefaultIsIdentityRotation) {
    const Quat q;
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
}

// The axis (0, 0, 2) is normalised to (0, 0, 1), and the half angle pi / 4 gives sin = cos =
// 0.7071 for z and w.
TEST(Quat, AxisAngleNormalisesTheAxisAndRotates) {
    const Quat q(Vec3(0.0f, 0.0f, 2.0f), kPi / 2.0f);
    EXPECT_NEAR(q.x, 0.0f, 1e-7f);
    EXPECT_NEAR(q.y, 0.0f, 1e-7f);
    EXPECT_NEAR(q.z, 0.70710678f, 1e-6f);
    EXPECT_NEAR(q.w, 0.70710678f, 1e-6f);
    Vec3 out;
    q.rotate(Vec3(1.0f, 0.0f, 0.0f), out);
    expectVecNear(out, Vec3(0.0f, 1.0f, 0.0f), 1e-6f);
    Mat4 m;
    q.toMatrix(m);
    expectMatNear(m, fromRows({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), 1e-6f);
}

struct QuatProductCase {
    Quat a, b;
    float x, y, z, w;
};

class QuatProduct : public ::testing::TestWithParam<QuatProductCase> {};

// For unit inputs the division by the squared norm changes nothing. Two quarter turns about z give
// the half turn (0, 0, 1, 0).
TEST_P(QuatProduct, ComponentsAfterDivisionBySquaredNorm) {
    const QuatProductCase& c = GetParam();
    const Quat p = c.a * c.b;
    EXPECT_NEAR(p.x, c.x, 1e-6f);
    EXPECT_NEAR(p.y, c.y, 1e-6f);
    EXPECT_NEAR(p.z, c.z, 1e-6f);
    EXPECT_NEAR(p.w, c.w, 1e-6f);
}

// Sets the components directly, without the axis-angle constructor, so the quaternion can be
// non-unit.
Quat raw(float x, float y, float z, float w) {
    Quat q;
    q.x = x;
    q.y = y;
    q.z = z;
    q.w = w;
    return q;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuatProduct,
    ::testing::Values(
        QuatProductCase{Quat(Vec3(0, 0, 1), kPi / 2), Quat(Vec3(0, 0, 1), kPi / 2), 0, 0, 1, 0},
        QuatProductCase{Quat(Vec3(1, 0, 0), kPi / 2), Quat(Vec3(0, 1, 0), kPi / 2), 0.5f, 0.5f, 0.5f, 0.5f},
        QuatProductCase{Quat(Vec3(0, 1, 0), kPi / 2), Quat(Vec3(1, 0, 0), kPi / 2), 0.5f, 0.5f, -0.5f, 0.5f},
        // Not a unit quaternion: (0, 0, 0, 4) divided by 16.
        QuatProductCase{raw(0, 0, 0, 2), raw(0, 0, 0, 2), 0, 0, 0, 0.25f}));

// a * b rotates by b first and then by a. qy takes (0, 0, 1) to (1, 0, 0), and qx leaves the x
// axis where it is.
TEST(Quat, ProductRotatesLikeTheTwoRotationsInTurn) {
    const Quat qx(Vec3(1, 0, 0), kPi / 2), qy(Vec3(0, 1, 0), kPi / 2);
    Vec3 viaProduct, step, twoSteps;
    (qx * qy).rotate(Vec3(0, 0, 1), viaProduct);
    qy.rotate(Vec3(0, 0, 1), step);
    qx.rotate(step, twoSteps);
    expectVecNear(viaProduct, twoSteps, 1e-6f);
    expectVecNear(viaProduct, Vec3(1, 0, 0), 1e-6f);
}
