// Normal map from heights and its split into signed byte images.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "NormalMap.h"

using namespace torlume;

namespace {

// Every cell of the grid is compared, so an empty grid passes without checks.
void expectAllNormals(const Grid2D<Vec3>& normals, const Vec3& expected, float tol) {
    for (int y = 0; y < normals.height(); ++y)
        for (int x = 0; x < normals.width(); ++x) {
            const Vec3& n = normals.at(x, y);
            EXPECT_NEAR(n.x, expected.x, tol) << "at " << x << ", " << y;
            EXPECT_NEAR(n.y, expected.y, tol) << "at " << x << ", " << y;
            EXPECT_NEAR(n.z, expected.z, tol) << "at " << x << ", " << y;
        }
}

}  // namespace

// Points span 0..1 across the grid, x = i / (width - 1) and y = j / (height - 1): i = 1 of 5 gives
// 0.25 and j = 1 of 3 gives 0.5. z keeps the height, and the output takes the input's size.
TEST(HeightsToPoints, SpansOneUnitAndKeepsHeights) {
    Grid2D<float> h(5, 3);
    h.at(4, 2) = 0.6f;
    Grid2D<Vec3> p(1, 1);
    heightsToPoints(h, p);
    ASSERT_EQ(p.width(), 5);
    ASSERT_EQ(p.height(), 3);
    EXPECT_FLOAT_EQ(p.at(1, 1).x, 0.25f);
    EXPECT_FLOAT_EQ(p.at(1, 1).y, 0.5f);
    EXPECT_FLOAT_EQ(p.at(4, 2).x, 1.0f);
    EXPECT_FLOAT_EQ(p.at(4, 2).y, 1.0f);
    EXPECT_FLOAT_EQ(p.at(4, 2).z, 0.6f);
}

// With one pixel width - 1 is 0, yet the point comes out at x = y = 0 with no NaN.
TEST(HeightsToPoints, SinglePixelGivesFinitePoint) {
    Grid2D<float> h(1, 1);
    h.at(0, 0) = 0.3f;
    Grid2D<Vec3> p(4, 4);
    heightsToPoints(h, p);
    ASSERT_EQ(p.width(), 1);
    EXPECT_EQ(p.at(0, 0).x, 0.0f);
    EXPECT_EQ(p.at(0, 0).y, 0.0f);
    EXPECT_FLOAT_EQ(p.at(0, 0).z, 0.3f);
}

TEST(HeightsToNormals, FlatFieldPointsStraightUp) {
    Grid2D<float> h(6, 4);
    h.fill(0.4f);
    Grid2D<Vec3> n(1, 1);
    // On a flat field the slopes are 0, so the normal is exactly (0, 0, 1) whatever the z scale.
    heightsToNormals(h, n, 200.0f);
    ASSERT_EQ(n.width(), 6);
    ASSERT_EQ(n.height(), 4);
    expectAllNormals(n, Vec3(0.0f, 0.0f, 1.0f), 0.0f);
}

struct SlopeCase {
    float ax, ay;  // height = ax * x + ay * y per pixel
    float zScale;
    Vec3 expected;
};

class SlopedField : public ::testing::TestWithParam<SlopeCase> {};

// On a 5 x 5 field dx = (0.5, 0, 2 ax), dy = (0, 0.5, 2 ay), so the normal
// is (-ax, -ay, zScale / 4) normalised (cross product (-ax, -ay, 1/4), z scaled), borders included.
TEST_P(SlopedField, NormalEverywhere) {
    const SlopeCase& c = GetParam();
    Grid2D<float> h(5, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) h.at(x, y) = c.ax * x + c.ay * y;
    Grid2D<Vec3> n(1, 1);
    ::testing::internal::CaptureStderr();
    // An empty stderr shows that computing the border normals makes no out-of-range grid access.
    heightsToNormals(h, n, c.zScale);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    expectAllNormals(n, c.expected, 1e-6f);
}

// First case: (-0.4, 0, 1.2 / 4) = (-0.4, 0, 0.3), length 0.5, gives (-0.8, 0, 0.6). Second: (0,
// 0.3, 0.4) / 0.5 = (0, 0.6, 0.8). Third: (-0.1, 0, 0.1) normalises to 45 degrees.
INSTANTIATE_TEST_SUITE_P(Cases, SlopedField,
                         ::testing::Values(SlopeCase{0.4f, 0.0f, 1.2f, Vec3(-0.8f, 0.0f, 0.6f)},
                                           SlopeCase{0.0f, -0.3f, 1.6f, Vec3(0.0f, 0.6f, 0.8f)},
                                           SlopeCase{0.1f, 0.0f, 0.4f, Vec3(-0.70710678f, 0.0f, 0.70710678f)},
                                           // A larger zScale flattens the normal.
                                           SlopeCase{0.1f, 0.0f, 200.0f, Vec3(-0.0019999f, 0.0f, 0.999998f)}));

// A border normal copies its nearest inner neighbour. Row 0 copies row 1 and row 3 copies row 2,
// with x held to 1..2. Corners copy the diagonal inner cell.
TEST(NormalsFromPoints, BorderCopiesInnerNeighbours) {
    Grid2D<float> h(4, 4);
    h.at(1, 1) = 1.0f;  // a single raised pixel
    Grid2D<Vec3> n(1, 1);
    heightsToNormals(h, n, 1.0f);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(n.at(x, 0).x, n.at(x < 1 ? 1 : (x > 2 ? 2 : x), 1).x);
        EXPECT_EQ(n.at(x, 3).y, n.at(x < 1 ? 1 : (x > 2 ? 2 : x), 2).y);
    }
    EXPECT_EQ(n.at(0, 0).x, n.at(1, 1).x);
    EXPECT_EQ(n.at(3, 3).z, n.at(2, 2).z);
    EXPECT_EQ(n.at(3, 0).y, n.at(2, 1).y);
}

// With grids of different sizes nothing is written, and the normals keep their fill of 7.
TEST(NormalsFromPoints, ActsOnlyOnGridOfTheSameSize) {
    Grid2D<Vec3> points(4, 4), normals(3, 3);
    normals.fill(Vec3(7.0f));
    normalsFromPoints(points, normals, 1.0f);
    expectAllNormals(normals, Vec3(7.0f), 0.0f);
}

class TooSmallHeights : public ::testing::TestWithParam<std::pair<int, int>> {};

// Each case has a side of 1 or 2 pixels. Even with a slope, every normal must be (0, 0, 1), with
// no bounds message and the output at the input's size.
TEST_P(TooSmallHeights, GiveFlatNormalsWithoutBoundsErrors) {
    const auto [w, h] = GetParam();
    Grid2D<float> heights(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) heights.at(x, y) = 0.3f * x + 0.7f * y;
    Grid2D<Vec3> normals(1, 1);
    ::testing::internal::CaptureStderr();
    heightsToNormals(heights, normals, 200.0f);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(normals.width(), w);
    ASSERT_EQ(normals.height(), h);
    expectAllNormals(normals, Vec3(0.0f, 0.0f, 1.0f), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, TooSmallHeights,
                         ::testing::Values(std::make_pair(1, 1), std::make_pair(2, 2), std::make_pair(2, 7),
                                           std::make_pair(9, 1), std::make_pair(5, 2)));

struct SignedCase {
    Vec3 normal;
    // Each part is a byte in 0..255; the component's sign decides which of a pair gets it, and the
    // other gets 0.
    unsigned char expected[6];  // +x, -x, +y, -y, +z, -z
};

class SignedSplit : public ::testing::TestWithParam<SignedCase> {};

TEST_P(SignedSplit, BytesOfEachPart) {
    const SignedCase& c = GetParam();
    Grid2D<Vec3> normals(3, 2);
    normals.fill(c.normal);
    // Each of the six images holds one byte per pixel, 3 x 2 = 6 bytes here.
    const SignedNormalBytes parts = splitSignedNormals(normals);
    ASSERT_EQ(parts.width, 3);
    ASSERT_EQ(parts.height, 2);
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(parts.images[i].size(), 6u);
        for (unsigned char b : parts.images[i]) EXPECT_EQ(b, c.expected[i]) << "image " << i;
    }
}

// Bytes are component * 255 cut toward zero: 0.5 gives 127.5 and so 127, and 0.999 gives 254.7 and
// so 254.
INSTANTIATE_TEST_SUITE_P(Cases, SignedSplit,
                         ::testing::Values(SignedCase{Vec3(0.0f, 0.0f, 1.0f), {0, 0, 0, 0, 255, 0}},
                                           SignedCase{Vec3(0.5f, -1.0f, 0.0f), {127, 0, 0, 255, 0, 0}},
                                           SignedCase{Vec3(-0.6f, 0.8f, -0.2f), {0, 153, 204, 0, 0, 51}},
                                           SignedCase{Vec3(-1.0f, 0.0f, 0.999f), {0, 255, 0, 0, 254, 0}}));

// Pixel (x, y) sits at byte y * width + x, so (1, 0) is byte 1 and (0, 1) is byte 2.
TEST(SignedSplit, PixelOrderIsRowsOuter) {
    Grid2D<Vec3> normals(2, 2);
    normals.at(1, 0) = Vec3(1.0f, 0.0f, 0.0f);
    normals.at(0, 1) = Vec3(0.0f, -1.0f, 0.0f);
    const SignedNormalBytes parts = splitSignedNormals(normals);
    EXPECT_EQ(parts.images[0][1], 255);
    EXPECT_EQ(parts.images[0][2], 0);
    EXPECT_EQ(parts.images[3][2], 255);
    EXPECT_EQ(parts.images[3][1], 0);
}
