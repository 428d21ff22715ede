// Torus vertices, client arrays and tangent frames.
#include <gtest/gtest.h>

#include <cmath>

#include "BuiltTorus.h"
#include "TorusMesh.h"

using namespace torlume;

namespace {

// Checks the first three entries of row r within 1e-6, but requires the fourth entry to be exactly
// zero.
void expectRow(const Mat4& m, int r, float a, float b, float c) {
    EXPECT_NEAR(m.at(r, 0), a, 1e-6f) << "row " << r;
    EXPECT_NEAR(m.at(r, 1), b, 1e-6f) << "row " << r;
    EXPECT_NEAR(m.at(r, 2), c, 1e-6f) << "row " << r;
    EXPECT_EQ(m.at(r, 3), 0.0f);
}

}  // namespace

// The first vertex sits at the ring radius 0.5 plus the tube radius 0.25. Vertices are stored four
// floats apiece with w = 1, and normals three apiece. The frame's rows are tangent, bitangent and
// normal.
TEST(Torus, FirstVertex) {
    const TorusMesh t = builtTorus();
    const Vec3& p = t.torusPositions.at(0, 0);
    EXPECT_FLOAT_EQ(p.x, 0.75f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
    EXPECT_FLOAT_EQ(t.vertices[0], 0.75f);
    EXPECT_FLOAT_EQ(t.vertices[3], 1.0f);
    EXPECT_FLOAT_EQ(t.normals[0], 1.0f);
    EXPECT_FLOAT_EQ(t.normals[1], 0.0f);
    EXPECT_FLOAT_EQ(t.normals[2], 0.0f);
    EXPECT_EQ(t.texCoords[0], 0.0f);
    EXPECT_EQ(t.texCoords[1], 0.0f);
    const Mat4& f = t.torusFrames[0];
    expectRow(f, 0, 0, 1, 0);
    expectRow(f, 1, 0, 0, 1);
    expectRow(f, 2, 1, 0, 0);
    EXPECT_EQ(f.at(3, 3), 1.0f);
}

struct VertexCase {
    int c, r;
    Vec3 position;
    float s, t;
};

class TorusVertex : public ::testing::TestWithParam<VertexCase> {};

TEST_P(TorusVertex, PositionAndTexCoords) {
    const VertexCase& v = GetParam();
    const TorusMesh t = builtTorus();
    // Vertices are numbered row by row, 24 per row. For example, c = 0 and r = 5 gives k = 120,
    // which is read from vertices[480] and texCoords[240].
    const int k = v.c + v.r * 24;
    const Vec3& p = t.torusPositions.at(v.c, v.r);
    EXPECT_NEAR(p.x, v.position.x, 1e-6f);
    EXPECT_NEAR(p.y, v.position.y, 1e-6f);
    EXPECT_NEAR(p.z, v.position.z, 1e-6f);
    EXPECT_EQ(t.vertices[4 * k], p.x);
    EXPECT_EQ(t.vertices[4 * k + 1], p.y);
    EXPECT_EQ(t.vertices[4 * k + 2], p.z);
    EXPECT_FLOAT_EQ(t.texCoords[2 * k], v.s);
    EXPECT_FLOAT_EQ(t.texCoords[2 * k + 1], v.t);
}

// Angles and texture coordinates step by 1/23 of a turn. Row 5 therefore sits at tube angle
// 2π·5/23 = 10π/23 with t = 5/23, and index 23 closes back onto index 0 with a coordinate of 1.
INSTANTIATE_TEST_SUITE_P(Cases, TorusVertex,
                         ::testing::Values(VertexCase{0, 0, Vec3(0.75f, 0, 0), 0, 0},
                                           // The seam repeats the first column and row.
                                           VertexCase{23, 0, Vec3(0.75f, 0, 0), 1, 0},
                                           VertexCase{0, 23, Vec3(0.75f, 0, 0), 0, 1},
                                           VertexCase{23, 23, Vec3(0.75f, 0, 0), 1, 1},
                                           VertexCase{0, 5, Vec3(0.5f + 0.25f * std::cos(10 * 3.1415927 / 23), 0,
                                                                 0.25f * std::sin(10 * 3.1415927 / 23)),
                                                      0, 5.0f / 23}));

TEST(Torus, EveryFrameTurnsItsNormalIntoTangentZ) {
    const TorusMesh t = builtTorus();
    for (int k = 0; k < t.vertexCount(); ++k) {
        const Vec3 n(t.normals[3 * k], t.normals[3 * k + 1], t.normals[3 * k + 2]);
        Vec3 local;
        // The normal maps to (0, 0, 1) only when it equals the frame's third row and is orthogonal
        // to the other two rows.
        t.torusFrames[k].transformPoint(n, local);
        EXPECT_NEAR(local.x, 0.0f, 1e-6f) << k;
        EXPECT_NEAR(local.y, 0.0f, 1e-6f) << k;
        EXPECT_NEAR(local.z, 1.0f, 1e-6f) << k;
        // The vertex lies at the minor radius from the ring circle.
        const Vec3 p(t.vertices[4 * k], t.vertices[4 * k + 1], t.vertices[4 * k + 2]);
        // Distance from the z axis, less the ring radius 0.5. Combined with z, this gives the
        // distance from the vertex to the ring circle.
        const float ring = std::sqrt(p.x * p.x + p.y * p.y) - 0.5f;
        EXPECT_NEAR(std::sqrt(ring * ring + p.z * p.z), 0.25f, 1e-6f) << k;
    }
}

// From these rows, the first angle runs around the ring and the second around the tube. At (π/2,
// 0), the normal points along +y and the tangent along −x.
TEST(TorusFrame, RowsAreTangentBitangentNormal) {
    const double half = 3.141592653589793 / 2;
    const Mat4 a = torusFrame(half, half);
    expectRow(a, 0, -1, 0, 0);
    expectRow(a, 1, 0, -1, 0);
    expectRow(a, 2, 0, 0, 1);
    const Mat4 b = torusFrame(half, 0.0);
    expectRow(b, 0, -1, 0, 0);
    expectRow(b, 1, 0, 0, 1);
    expectRow(b, 2, 0, 1, 0);
}
