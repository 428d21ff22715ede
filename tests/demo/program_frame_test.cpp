// The program's frames in a real window: start-up without or with bad
// images, the fixed-function path, and what the keys change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "GlHeaders.h"
#include "GlTestWindow.h"
#include "Program.h"

using namespace torlume;

namespace {

// Pixels of the 300 x 300 frame with the start-up view: the torus lies in
// the image plane around the centre.
constexpr int kHoleX = 150, kHoleY = 150;
// On the ring, halfway out on the right of the centre row.
constexpr int kTorusX = 250, kTorusY = 150;
// Just outside the ring's outer edge on the same row.
constexpr int kOuterX = 296, kOuterY = 150;
// The colour of the 4 x 4 colour image loaded in SetUp.
constexpr Rgb kTexColour{51, 153, 204};
constexpr Rgb kWhite{255, 255, 255};

// Each test starts from a reset program with an 8 x 8 height image all at 128 and a colour image
// all at kTexColour.
class ProgramFrame : public ::testing::Test {
protected:
    void SetUp() override {
        openProgramWindow();
        resetProgram();
        loadTestImages(pgmFile(8, 8, 128), ppmFile(4, 4, kTexColour));
    }
    // When TORLUME_TEST_FRAMES names a directory, one more frame is saved there as <test
    // name>.ppm, showing the state the test's keys left.
    void TearDown() override {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        if (const char* dir = std::getenv("TORLUME_TEST_FRAMES")) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            renderProgramFrame().save(std::string(dir) + "/" + info->name() + ".ppm");
        }
    }
    // Sends each character in order to onKeyboard with mouse position (0, 0); "ok" presses 'o'
    // then 'k'.
    static void press(const char* keys) {
        for (const char* k = keys; *k; ++k) onKeyboard(static_cast<unsigned char>(*k), 0, 0);
    }
};

}  // namespace

// The start-up frame: background in the corner, the hole and just outside the ring, and a ring
// pixel at least 8 away from it.
TEST_F(ProgramFrame, StartsWithTheOimPathLitByLightTwo) {
    const Frame f = renderProgramFrame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(f.same(5, 5, kBackground, 1));
    EXPECT_TRUE(f.same(kHoleX, kHoleY, kBackground, 1));
    EXPECT_FALSE(f.same(kTorusX, kTorusY, kBackground, 8));
    EXPECT_TRUE(f.same(kOuterX, kOuterY, kBackground, 1));
}

TEST_F(ProgramFrame, FixedFunctionUnlitShowsTheTextureColour) {
    press("ok");  // fixed-function path, lighting off
    Frame f = renderProgramFrame();
    EXPECT_TRUE(f.same(kTorusX, kTorusY, kTexColour, 1));
    // kTorusX - 200 = 50 is the ring on the opposite side of the hole.
    EXPECT_TRUE(f.same(kTorusX - 200, kTorusY, kTexColour, 1));
    EXPECT_TRUE(f.same(kHoleX, kHoleY, kBackground, 1));
    EXPECT_TRUE(f.same(kOuterX, kOuterY, kBackground, 1));
    EXPECT_TRUE(f.same(5, 5, kBackground, 1));
    press("t");  // no colour texture: plain white
    f = renderProgramFrame();
    EXPECT_TRUE(f.same(kTorusX, kTorusY, kWhite, 0));
    EXPECT_TRUE(f.same(kHoleX, kHoleY, kBackground, 1));
    press("ds");  // no term left: the torus is not drawn
    f = renderProgramFrame();
    EXPECT_TRUE(f.same(kTorusX, kTorusY, kBackground, 1));
}

// 'o' alone switches to the fixed-function path with lighting still on.
TEST_F(ProgramFrame, FixedFunctionLitIsShadedAndTextured) {
    press("o");
    const Frame lit = renderProgramFrame();
    const Rgb p = lit.at(kTorusX, kTorusY);
    // Lit by white light through the texture: blue above green above red.
    EXPECT_GT(p.b, p.g);
    EXPECT_GT(p.g, p.r);
    EXPECT_TRUE(lit.same(kHoleX, kHoleY, kBackground, 1));
}

// The change a key must cause; Brighter and Darker need the frame sums to differ by more than
// 100000, MoreBackground more than 10000 extra background pixels.
enum class Change { Differs, Brighter, Darker, AllBackground, MoreBackground };

struct KeyCase {
    const char* name;
    const char* keys;
    Change change;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyToggle : public ProgramFrame, public ::testing::WithParamInterface<KeyCase> {};

// Renders, presses the keys, renders again, then presses the same keys once more and requires the
// first frame back exactly, so each case must toggle.
TEST_P(KeyToggle, ChangesTheFrame) {
    const KeyCase& c = GetParam();
    const Frame before = renderProgramFrame();
    press(c.keys);
    const Frame after = renderProgramFrame();
    // Pixels within 1 of the background over the whole window.
    const int backgroundBefore = before.count(kBackground, 1, 0, 0, kWindowSize, kWindowSize);
    const int backgroundAfter = after.count(kBackground, 1, 0, 0, kWindowSize, kWindowSize);
    switch (c.change) {
        case Change::Differs: EXPECT_NE(before.rgba, after.rgba); break;
        case Change::Brighter: EXPECT_GT(after.sum(), before.sum() + 100000); break;
        case Change::Darker: EXPECT_LT(after.sum() + 100000, before.sum()); break;
        case Change::AllBackground:
            // The torus must have been visible before and be gone after.
            EXPECT_EQ(backgroundAfter, kWindowSize * kWindowSize);
            EXPECT_LT(backgroundBefore, kWindowSize * kWindowSize);
            break;
        case Change::MoreBackground: EXPECT_GT(backgroundAfter, backgroundBefore + 10000); break;
    }
    // The same keys again give the first frame back.
    press(c.keys);
    EXPECT_EQ(renderProgramFrame().rgba, before.rgba);
}

// Light one starts off and light two on, so "1" brightens and "2" leaves no light; "1l" turns
// light one on before showing its light vectors.
INSTANTIATE_TEST_SUITE_P(Keys, KeyToggle,
                         ::testing::Values(KeyCase{"OimToFixedFunction", "o", Change::Differs},
                                           KeyCase{"DiffuseOff", "d", Change::Darker},
                                           KeyCase{"SpecularOff", "s", Change::Darker},
                                           KeyCase{"TextureOff", "t", Change::Brighter},
                                           KeyCase{"Wireframe", "f", Change::MoreBackground},
                                           KeyCase{"LightOneOn", "1", Change::Brighter},
                                           KeyCase{"BothLightsOff", "2", Change::AllBackground},
                                           KeyCase{"FixedFunctionDiffuseOff", "od", Change::Darker},
                                           KeyCase{"FixedFunctionWireframe", "of", Change::MoreBackground},
                                           KeyCase{"LightVectors", "1l", Change::Differs},
                                           KeyCase{"HalfVectors", "h", Change::Differs}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });
