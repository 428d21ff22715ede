// Per-vertex tangent-space light and half vectors in the colour arrays.
#include <gtest/gtest.h>

#include "BuiltTorus.h"
#include "LightVectors.h"

using namespace torlume;

namespace {

// Each array holds 4 floats per vertex, so vertex k starts at 4 * k. RGB must stay 1 while alpha
// carries the part.
void expectAlphas(const std::vector<float> (&arrays)[6], int k, const float (&expected)[6], float tol) {
    for (int i = 0; i < 6; ++i) {
        const float* e = &arrays[i][4 * k];
        EXPECT_EQ(e[0], 1.0f);
        EXPECT_EQ(e[1], 1.0f);
        EXPECT_EQ(e[2], 1.0f);
        EXPECT_NEAR(e[3], expected[i], tol) << "part " << i;
    }
}

}  // namespace

struct PartsCase {
    Vec3 v;
    // The six alphas are +x, -x, +y, -y, +z, -z, each clamped to [0, 1]. For example, (2, -3, 0.5)
    // gives 1 for +x, 1 for -y and 0.5 for +z.
    float alphas[6];
};

class SignedParts : public ::testing::TestWithParam<PartsCase> {};

TEST_P(SignedParts, ClampedPositiveAndNegativeParts) {
    std::vector<float> arrays[6];
    // Eight floats give room for two vertices; the parts go to vertex 1 at offsets 4 to 7.
    for (auto& a : arrays) a.assign(8, 0.0f);
    storeSignedParts(arrays, 1, GetParam().v);
    expectAlphas(arrays, 1, GetParam().alphas, 0.0f);
    for (auto& a : arrays) EXPECT_EQ(a[3], 0.0f);  // vertex 0 untouched
}

INSTANTIATE_TEST_SUITE_P(Cases, SignedParts,
                         ::testing::Values(PartsCase{Vec3(0, 0, 1), {0, 0, 0, 0, 1, 0}},
                                           PartsCase{Vec3(-0.6f, 0.8f, 0), {0, 0.6f, 0.8f, 0, 0, 0}},
                                           PartsCase{Vec3(2, -3, 0.5f), {1, 0, 0, 1, 0.5f, 0}}));

TEST(LightVectors, LightAlongTheNormalGivesTangentZ) {
    const TorusMesh t = builtTorus();
    LightColorArrays arrays;
    arrays.allocate(t.vertexCount());
    // Vertex (0, 0) sits at (0.75, 0, 0) with normal (1, 0, 0).
    const Vec3 lights[2] = {Vec3(3.0f, 0.0f, 0.0f), Vec3(0.75f, 2.0f, 0.0f)};
    const bool on[2] = {true, true};
    // Light 0 minus the vertex is (2.25, 0, 0), along the normal, so +z gets 1. Light 1 minus the
    // vertex is (0, 2, 0), along T, so +x gets 1.
    computeLightVectors(t, lights, on, arrays);
    expectAlphas(arrays.diffuse[0], 0, {0, 0, 0, 0, 1, 0}, 1e-6f);
    // Light 1 lies along the ring tangent T = (0, 1, 0).
    expectAlphas(arrays.diffuse[1], 0, {1, 0, 0, 0, 0, 0}, 1e-6f);
}

// A light whose flag is false is skipped. Its array keeps the 0.5 fill, while light 1 is still
// computed.
TEST(LightVectors, LightsThatAreOffKeepTheirArrays) {
    const TorusMesh t = builtTorus();
    LightColorArrays arrays;
    arrays.allocate(t.vertexCount());
    for (auto& a : arrays.diffuse[0]) a.assign(a.size(), 0.5f);
    const Vec3 lights[2] = {Vec3(3.0f, 0.0f, 0.0f), Vec3(3.0f, 0.0f, 0.0f)};
    const bool on[2] = {false, true};
    computeLightVectors(t, lights, on, arrays);
    for (auto& a : arrays.diffuse[0])
        for (float v : a) EXPECT_EQ(v, 0.5f);
    expectAlphas(arrays.diffuse[1], 0, {0, 0, 0, 0, 1, 0}, 1e-6f);
}

TEST(HalfVectors, BetweenLightAndEyeInTangentSpace) {
    const TorusMesh t = builtTorus();
    LightColorArrays arrays;
    arrays.allocate(t.vertexCount());
    // At vertex (0, 0): light along T, eye along N: H' = (0.7071, 0, 0.7071).
    const Vec3 lights[2] = {Vec3(0.75f, 1.0f, 0.0f), Vec3(1.75f, 0.0f, 0.0f)};
    const bool on[2] = {true, true};
    // Light 1 sits at the eye, so its half vector lies along N and only +z gets 1.
    computeHalfVectors(t, lights, Vec3(1.75f, 0.0f, 0.0f), on, arrays);
    expectAlphas(arrays.specular[0], 0, {0.70710678f, 0, 0, 0, 0.70710678f, 0}, 1e-6f);
    expectAlphas(arrays.specular[1], 0, {0, 0, 0, 0, 1, 0}, 1e-6f);
    // The first two arguments sum to (1, 0, 1), which normalises to (0.7071, 0, 0.7071).
    const Vec3 h = halfVector(Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3());
    EXPECT_NEAR(h.x, 0.70710678f, 1e-6f);
    EXPECT_NEAR(h.z, 0.70710678f, 1e-6f);
}
