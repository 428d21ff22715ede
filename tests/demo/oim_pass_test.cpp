// The multipass lighting run through the real passes: constant tangent-space
// light vectors and flat normal textures give the products the passes form.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "GlHeaders.h"
#include "GlTestWindow.h"
#include "OimLighting.h"
#include "Program.h"
#include "TorusDrawing.h"

using namespace torlume;

namespace {

// Probe pixel on the ring of the torus, seen from the camera that SetUp places at (0, 0, 2); every
// single-pixel check in this file reads it.
constexpr int kProbeX = 250, kProbeY = 150;  // on the torus

// Gives each test its own 24 x 24 torus in local_, separate from the program's scene, so a test
// sets the normals and light vectors without touching the program's state.
class OimPass : public ::testing::Test {
protected:
    void SetUp() override {
        openProgramWindow();
        resetProgram();
        local_ = std::make_unique<DemoScene>();
        DemoScene& s = *local_;
        s.torus.allocate(24, 24);
        buildTorus(s.torus);
        // One light-array entry per torus vertex, because setLight writes each vertex.
        s.lightArrays.allocate(s.torus.vertexCount());
        // All six signed-component keys start on, so every term of the product is included; a test
        // turns one off to drop its terms.
        for (unsigned char k : {'x', 'y', 'z', 'X', 'Y', 'Z'}) s.keyFlags.set(k, true);
        // The client vertex arrays now point into local_; TearDown points them back at
        // scene().torus before local_ is freed.
        setTorusPointers(s.torus);
        glEnableClientState(GL_VERTEX_ARRAY);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Camera at (0, 0, 2) looking at the origin with y up: the view that kProbeX, kProbeY and
        // the hole at (150, 150) assume.
        gluLookAt(0, 0, 2, 0, 0, 0, 0, 1, 0);
        // Clears to zero colour and zero alpha, so the hole check expects exact black and the
        // first pass starts from nothing.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Fails the test if any pass left a GL error, then restores the program's red clear colour and
    // array pointers, so no later test draws from the freed local_.
    void TearDown() override {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glLoadIdentity();
        glClearColor(0.3f, 0.0f, 0.0f, 1.0f);
        setTorusPointers(scene().torus);
        local_.reset();
    }
    // Every texel of the 4 x 4 grid holds the same normal, so the signed normal textures are
    // constant over the torus.
    void setNormal(const Vec3& n) {
        Grid2D<Vec3> normals(4, 4);
        normals.fill(n);
        buildSignedNormalTextures(normals, local_->normalTextures);
    }
    // Stores the same vector at every vertex for light l, giving a constant tangent-space light
    // vector.
    void setLight(int l, const Vec3& v) {
        for (int k = 0; k < local_->torus.vertexCount(); ++k) storeSignedParts(local_->lightArrays.diffuse[l], k, v);
    }
    std::unique_ptr<DemoScene> local_;
};

struct DiffuseCase {
    const char* name;
    Vec3 normal;
    Vec3 light;
    int expected;  // colour byte of diffuse 0.8 times the accumulated alpha
};

void PrintTo(const DiffuseCase& c, std::ostream* os) { *os << c.name; }

class DiffuseProduct : public OimPass, public ::testing::WithParamInterface<DiffuseCase> {};

}  // namespace

// Diffuse 0.8 times alpha, e.g. TiltedLight: N = (0, 0, 1), L = (0.6, 0, 0.8) gives alpha = 0.8,
// so 0.8 x 0.8 x 255 = 163; NegativeXAttenuates: N+z L+z = 0.64 and (1 - N+x L-x) = 0.64 give
// 0.4096, so 0.8 x 0.4096 x 255 = 84.
TEST_P(DiffuseProduct, ColourIsDiffuseTimesAlpha) {
    const DiffuseCase& c = GetParam();
    setNormal(c.normal);
    setLight(1, c.light);
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    // The fourth argument is -1 in every diffuse test; the last is true for a lone or first pass
    // and false for a pass that adds to an earlier one.
    renderLightPass(*local_, 1, diffuse, -1, true);
    const Frame f = readFrame();
    const Rgb p = f.at(kProbeX, kProbeY);
    EXPECT_NEAR(p.r, c.expected, 3);
    EXPECT_NEAR(p.g, c.expected, 3);
    EXPECT_NEAR(p.b, c.expected, 3);
    EXPECT_TRUE(f.same(150, 150, Rgb{0, 0, 0}, 0));  // the hole stays clear
}

// alpha = (sum of N+c L+c and N-c L-c) x product of (1 - N-c L+c)(1 - N+c L-c).
INSTANTIATE_TEST_SUITE_P(
    Cases, DiffuseProduct,
    ::testing::Values(DiffuseCase{"AlongNormal", Vec3(0, 0, 1), Vec3(0, 0, 1), 204},
                      DiffuseCase{"HalfStrength", Vec3(0, 0, 1), Vec3(0, 0, 0.5f), 102},
                      DiffuseCase{"TiltedLight", Vec3(0, 0, 1), Vec3(0.6f, 0, 0.8f), 163},
                      DiffuseCase{"TiltedNormal", Vec3(0.6f, 0, 0.8f), Vec3(0, 0, 1), 163},
                      DiffuseCase{"BothTiltedAlike", Vec3(0.6f, 0, 0.8f), Vec3(0.6f, 0, 0.8f), 204},
                      DiffuseCase{"NegativeXAttenuates", Vec3(0.6f, 0, 0.8f), Vec3(-0.6f, 0, 0.8f), 84},
                      DiffuseCase{"NegativeYAttenuates", Vec3(0, -0.6f, 0.8f), Vec3(0, 0.6f, 0.8f), 84},
                      DiffuseCase{"NegativeBoth", Vec3(-0.6f, 0, 0.8f), Vec3(-0.6f, 0, 0.8f), 204},
                      DiffuseCase{"Behind", Vec3(0, 0, 1), Vec3(0, 0, -1), 0}),
    [](const ::testing::TestParamInfo<DiffuseCase>& info) { return info.param.name; });

// 0.4 x 1 + 0.4 x 0.5 = 0.6, and 0.6 x 255 = 153; the second pass adds because its last argument
// is false.
TEST_F(OimPass, LaterPassesAddToTheColour) {
    setNormal(Vec3(0, 0, 1));
    setLight(0, Vec3(0, 0, 1));
    setLight(1, Vec3(0, 0, 0.5f));
    const float half[4] = {0.4f, 0.4f, 0.4f, 1.0f};
    renderLightPass(*local_, 0, half, -1, true);   // 0.4 x 1
    renderLightPass(*local_, 1, half, -1, false);  // + 0.4 x 0.5
    const Rgb p = readFrame().at(kProbeX, kProbeY);
    EXPECT_NEAR(p.r, 153, 3);
    EXPECT_NEAR(p.g, 153, 3);
}

// With 't' on, the diffuse colour scales each texel: 0.8 x (0.5, 1, 0.25) x 255 = (102, 204, 51).
TEST_F(OimPass, TexturedDiffuseModulatesTheColourTexture) {
    setNormal(Vec3(0, 0, 1));
    setLight(1, Vec3(0, 0, 1));
    Grid2D<Vec3> colours(2, 2);
    colours.fill(Vec3(0.5f, 1.0f, 0.25f));
    uploadColorTexture(colours, local_->colorTexture);
    local_->keyFlags.set('t', true);
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    renderLightPass(*local_, 1, diffuse, -1, true);
    const Rgb p = readFrame().at(kProbeX, kProbeY);
    EXPECT_NEAR(p.r, 102, 3);
    EXPECT_NEAR(p.g, 204, 3);
    EXPECT_NEAR(p.b, 51, 3);
}

// Dropping the 0.36 x term leaves alpha 0.64, so 0.8 x 0.64 x 255 = 130.6, read as 131.
TEST_F(OimPass, SignedPassesOffLeaveTheirTermsOut) {
    setNormal(Vec3(0.6f, 0, 0.8f));
    setLight(1, Vec3(0.6f, 0, 0.8f));
    local_->keyFlags.set('x', false);  // only N+z L+z = 0.64 remains
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    renderLightPass(*local_, 1, diffuse, -1, true);
    EXPECT_NEAR(readFrame().at(kProbeX, kProbeY).r, 131, 3);
}

TEST_F(OimPass, SpecularSquaresTheAlphaThreeTimes) {
    // Light and eye far up the z axis: at the top of the tube H' is about the
    // surface normal; with flat normal textures alpha = H'z, raised to the 8th.
    setNormal(Vec3(0, 0, 1));
    // Light and eye so far up z that their directions are almost the same at every vertex.
    local_->lightObjectPos[1] = Vec3(0.0f, 0.0f, 1000.0f);
    local_->eyeObjectPos = Vec3(0.0f, 0.0f, 1000.0f);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Fourth argument 0 gives the single power; 3 gives three squarings, 2^3 = 8.
    renderLightPass(*local_, 1, white, 0, true);
    const int single = readFrame().at(kProbeX, kProbeY).r;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    renderLightPass(*local_, 1, white, 3, true);
    const int eighth = readFrame().at(kProbeX, kProbeY).r;
    // A bright single value keeps the 8th power readable, e.g. 230 gives 255 x 0.902^8 = 112.
    ASSERT_GT(single, 200);
    EXPECT_NEAR(eighth, 255.0 * std::pow(single / 255.0, 8.0), 6.0);
    // Away from the top of the tube the power darkens much faster.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    renderLightPass(*local_, 1, white, 0, true);
    // Nearer the outer edge (296), where the normal leans away from z and H'z is smaller.
    const int sideSingle = readFrame().at(285, 150).r;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    renderLightPass(*local_, 1, white, 3, true);
    const int sideEighth = readFrame().at(285, 150).r;
    EXPECT_LT(sideEighth, sideSingle);
    EXPECT_NEAR(sideEighth, 255.0 * std::pow(sideSingle / 255.0, 8.0), 6.0);
}

// After an adding pass with 't' on, the pass must leave blending, lighting, texturing and both
// extra arrays off, the depth test at GL_LESS with writes on, and all colour channels writable.
TEST_F(OimPass, PassRestoresTheGlState) {
    setNormal(Vec3(0, 0, 1));
    local_->keyFlags.set('t', true);
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    renderLightPass(*local_, 1, diffuse, -1, false);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    GLint depthFunc = 0, src = 0, dst = 0;
    GLboolean depthMask = GL_FALSE, colourMask[4] = {};
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(depthFunc, GL_LESS);
    EXPECT_TRUE(depthMask);
    for (GLboolean m : colourMask) EXPECT_TRUE(m);
    // Blend stays ONE, ONE: the additive setting later passes rely on.
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE);
}
