// Start-up images that are missing, malformed, tiny or of odd width.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GlHeaders.h"
#include "GlTestWindow.h"
#include "NormalMap.h"
#include "Program.h"

using namespace torlume;

namespace {

// Reads mip level 0 of a bound texture, sets w and h to its size and sizes the buffer w x h x
// channels; pack alignment 1 stops the readback from padding rows whose length is not a multiple
// of 4. The pack alignment stays at 1 afterwards.
std::vector<unsigned char> textureLevel0(Texture2D& texture, GLenum format, int channels, int& w, int& h) {
    texture.bind();
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * h * channels);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, bytes.data());
    texture.unbind();
    return bytes;
}

struct ImageCase {
    const char* name;
    std::string bumps;
    std::string color;
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

// Each test opens the window and resets the program, then loads its own images.
class StartupImages : public ::testing::TestWithParam<ImageCase> {
protected:
    void SetUp() override {
        openProgramWindow();
        resetProgram();
    }
};

}  // namespace

// Whatever the files hold, the first frame draws without GL errors, without
// bounds messages, and the torus shows on the background.
TEST_P(StartupImages, FirstFrameRendersCleanly) {
    ::testing::internal::CaptureStderr();
    // Loading runs while stderr is captured, so any message printed during loading or the first
    // frame fails the check below.
    loadTestImages(GetParam().bumps, GetParam().color);
    const Frame f = renderProgramFrame();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(f.same(5, 5, kBackground, 1));
    EXPECT_TRUE(f.same(150, 150, kBackground, 1));
    const int background = f.count(kBackground, 1, 0, 0, kWindowSize, kWindowSize);
    // At least 20000 pixels must differ from the background.
    EXPECT_LT(background, kWindowSize * kWindowSize - 20000);  // the torus covers pixels
}

// The cases cover a wrong format, data shorter than the header claims, huge and negative sizes, a
// header without its maximum value, and sizes of 1, 2 and odd widths.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupImages,
    ::testing::Values(ImageCase{"Missing", "", ""},
                      ImageCase{"BadMagic", "P2\n1 1\n255\n\x10", "P3\n1 1\n255\n0 0 0\n"},
                      ImageCase{"Truncated", "P5\n64 64\n255\n" + std::string(100, 'x'),
                                "P6\n64 64\n255\n" + std::string(100, 'x')},
                      ImageCase{"HugeHeader", "P5\n99999999 99999999\n255\nxx", "P6\n-3 9\n255\nxx"},
                      ImageCase{"NoMaxValue", "P5\n2 2\n", "P6\n2 2\n"},
                      ImageCase{"OnePixel", pgmFile(1, 1, 200), ppmFile(1, 1, Rgb{10, 20, 30})},
                      ImageCase{"TwoByTwo", pgmFile(2, 2, 90), ppmFile(2, 2, Rgb{90, 20, 30})},
                      ImageCase{"OneRow", pgmFile(7, 1, 90), ppmFile(7, 1, Rgb{90, 20, 30})},
                      ImageCase{"OddWidth", pgmFile(5, 3, 90), ppmFile(3, 5, Rgb{90, 20, 30})}),
    [](const ::testing::TestParamInfo<ImageCase>& info) { return info.param.name; });

// Unpack alignment is set to 4 first, so the upload must read 9-byte rows without padding; all 18
// bytes must come back unchanged.
TEST_F(StartupImages, OddWidthColourTextureKeepsItsRows) {
    // 3 x 2 pixels: rows of 9 bytes, not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const unsigned char pixels[18] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180};
    const std::string color = "P6\n3 2\n255\n" + std::string(reinterpret_cast<const char*>(pixels), 18);
    loadTestImages(pgmFile(3, 3, 0), color);
    int w = 0, h = 0;
    const std::vector<unsigned char> texels = textureLevel0(scene().colorTexture, GL_RGB, 3, w, h);
    ASSERT_EQ(w, 3);
    ASSERT_EQ(h, 2);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(texels[i], pixels[i]) << "byte " << i;
}

// The height image is a ramp of 40x + 10y (150 at (3, 3)); each of the six alpha textures must
// equal, byte for byte, the split of the normals that heightsToNormals gives at scale 200.
TEST_F(StartupImages, NormalTexturesHoldTheSplitNormals) {
    std::string bumps = "P5\n4 4\n255\n";
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) bumps += static_cast<char>(40 * x + 10 * y);
    loadTestImages(bumps, ppmFile(1, 1, Rgb{0, 0, 0}));
    Grid2D<float> heights(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) heights.at(x, y) = static_cast<float>((40 * x + 10 * y) / 255.0);
    Grid2D<Vec3> normals(1, 1);
    heightsToNormals(heights, normals, 200.0f);
    const SignedNormalBytes expected = splitSignedNormals(normals);
    for (int i = 0; i < 6; ++i) {
        int w = 0, h = 0;
        const std::vector<unsigned char> texels = textureLevel0(scene().normalTextures[i], GL_ALPHA, 1, w, h);
        ASSERT_EQ(w, 4);
        ASSERT_EQ(h, 4);
        EXPECT_EQ(texels, expected.images[i]) << "texture " << i;
    }
}

TEST_F(StartupImages, AlphaMipmapsOfNarrowRowsKeepTheirRows) {
    // Rows of 2 bytes: read with a 4-byte row alignment the second row would
    // start 2 bytes past the end of the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const unsigned char bytes[4] = {10, 20, 30, 40};
    Texture2D texture;
    // A 2 x 2 alpha image uploaded with every mip level.
    buildAlphaMipmaps(texture, GL_ALPHA, 2, 2, GL_ALPHA, bytes);
    int w = 0, h = 0;
    const std::vector<unsigned char> texels = textureLevel0(texture, GL_ALPHA, 1, w, h);
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 2);
    EXPECT_EQ(texels, std::vector<unsigned char>(bytes, bytes + 4));
    GLint minFilter = 0, magFilter = 0;
    texture.bind();
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    texture.unbind();
    // Trilinear minification over the mip levels, linear magnification.
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
}

// A flat 1 x 3 height field: texture 4 must be 255 throughout and the other five 0; only the width
// is fixed, the height just at least 1.
TEST_F(StartupImages, OneByThreeHeightTextureIsFlatUp) {
    loadTestImages(pgmFile(1, 3, 77), ppmFile(1, 1, Rgb{0, 0, 0}));
    for (int i = 0; i < 6; ++i) {
        int w = 0, h = 0;
        const std::vector<unsigned char> texels = textureLevel0(scene().normalTextures[i], GL_ALPHA, 1, w, h);
        ASSERT_EQ(w, 1);
        ASSERT_GE(h, 1);
        for (unsigned char t : texels) EXPECT_EQ(t, i == 4 ? 255 : 0) << "texture " << i;
    }
}
