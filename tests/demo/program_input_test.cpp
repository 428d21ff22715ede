// Keys that move the lights and the texture, and the mouse interactor.
#include <gtest/gtest.h>

#include <cmath>

#include "GlHeaders.h"
#include "GlTestWindow.h"
#include "Program.h"
#include "Quat.h"

using namespace torlume;

namespace {

// Each test starts from a reset program with an all-zero 4 x 4 height image and a 2 x 2 colour
// image.
class ProgramInput : public ::testing::Test {
protected:
    void SetUp() override {
        openProgramWindow();
        resetProgram();
        loadTestImages(pgmFile(4, 4, 0), ppmFile(2, 2, Rgb{51, 153, 204}));
    }
};

// Each component must match within 1e-6.
void expectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}

// Turns v by 3 degrees about z, counter-clockwise from x towards y; z stays.
Vec3 turnedThreeDegrees(const Vec3& v) {
    const double a = 3.0 * 3.141592653589793 / 180.0;
    return Vec3(static_cast<float>(v.x * std::cos(a) - v.y * std::sin(a)),
                static_cast<float>(v.x * std::sin(a) + v.y * std::cos(a)), v.z);
}

// The light positions, texture t offset and texture scale expected after one key.
struct MoveCase {
    unsigned char key;
    Vec3 light1, light2;
    float offsetT, scale;
};

class MoveKey : public ProgramInput, public ::testing::WithParamInterface<MoveCase> {};

}  // namespace

// A frame is drawn first because rotation starts from the light as last drawn. The texture matrix
// is read column-major: m[0] and m[5] are the s and t scales, m[13] the t offset.
TEST_P(MoveKey, MovesLightsOrTexture) {
    const MoveCase& c = GetParam();
    renderProgramFrame();
    onKeyboard(c.key, 0, 0);
    const DemoScene& s = scene();
    expectVec(s.light1Position, c.light1.x, c.light1.y, c.light1.z);
    expectVec(s.light2Position, c.light2.x, c.light2.y, c.light2.z);
    EXPECT_FLOAT_EQ(s.textureOffsetT, c.offsetT);
    EXPECT_FLOAT_EQ(s.textureScale, c.scale);
    EXPECT_TRUE(s.keyFlags[c.key]);  // every key toggles its own flag
    float m[16];
    glMatrixMode(GL_TEXTURE);
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    glMatrixMode(GL_MODELVIEW);
    EXPECT_FLOAT_EQ(m[0], c.scale);
    EXPECT_FLOAT_EQ(m[5], c.scale);
    EXPECT_FLOAT_EQ(m[10], 1.0f);
    EXPECT_FLOAT_EQ(m[13], c.offsetT);
}

// Starting positions; each case below changes at most one light or one texture value.
const Vec3 kLight1(0.35f, -0.3f, 0.4f), kLight2(0.5f, 0.5f, -1.5f);

// '0'/'9' and '8'/'7' move a light by 0.05 in z, '='/'+' and '-'/'_' turn it, '5'/'6' move t by
// 0.01, '%'/'^' scale by 0.05 from 3, and 'a' moves nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, MoveKey,
    ::testing::Values(MoveCase{'0', Vec3(0.35f, -0.3f, 0.45f), kLight2, 0.0f, 3.0f},
                      MoveCase{'9', Vec3(0.35f, -0.3f, 0.35f), kLight2, 0.0f, 3.0f},
                      MoveCase{'8', kLight1, Vec3(0.5f, 0.5f, -1.45f), 0.0f, 3.0f},
                      MoveCase{'7', kLight1, Vec3(0.5f, 0.5f, -1.55f), 0.0f, 3.0f},
                      MoveCase{'=', turnedThreeDegrees(kLight1), kLight2, 0.0f, 3.0f},
                      MoveCase{'+', turnedThreeDegrees(kLight1), kLight2, 0.0f, 3.0f},
                      MoveCase{'-', kLight1, turnedThreeDegrees(kLight2), 0.0f, 3.0f},
                      MoveCase{'_', kLight1, turnedThreeDegrees(kLight2), 0.0f, 3.0f},
                      MoveCase{'5', kLight1, kLight2, 0.01f, 3.0f},
                      MoveCase{'6', kLight1, kLight2, -0.01f, 3.0f},
                      MoveCase{'%', kLight1, kLight2, 0.0f, 3.05f},
                      MoveCase{'^', kLight1, kLight2, 0.0f, 2.95f},
                      MoveCase{'a', kLight1, kLight2, 0.0f, 3.0f}));

// A move made before a turn without a redraw is lost, and repeated turns without a redraw count
// once; after a redraw the next turn adds another 3 degrees.
TEST_F(ProgramInput, RotationStartsFromTheLightAsLastDrawn) {
    renderProgramFrame();
    onKeyboard('0', 0, 0);  // lost: '=' starts from the drawn position
    onKeyboard('=', 0, 0);
    onKeyboard('=', 0, 0);  // no redraw between: still one turn
    const Vec3 once = turnedThreeDegrees(kLight1);
    expectVec(scene().light1Position, once.x, once.y, once.z);
    renderProgramFrame();
    onKeyboard('=', 0, 0);
    const Vec3 twice = turnedThreeDegrees(once);
    expectVec(scene().light1Position, twice.x, twice.y, twice.z);
}

// Light 2 at eye position (0.5, 0.5, -1.5) becomes object (0.5, 0.5, 0.5) by adding 2 to z; light
// 1 is already in object space and keeps kLight1.
TEST_F(ProgramInput, LightTwoFollowsTheCameraIntoObjectSpace) {
    renderProgramFrame();
    // Eye at (0, 0, 2) looking down -z: eye space (x, y, z) is object (x, y, z + 2).
    expectVec(scene().eyeObjectPos, 0.0f, 0.0f, 2.0f);
    expectVec(scene().lightObjectPos[1], 0.5f, 0.5f, 0.5f);
    expectVec(scene().lightObjectPos[0], 0.35f, -0.3f, 0.4f);
}

TEST_F(ProgramInput, StartingCameraLooksDownTheZAxis) {
    Vec3 eye, centre, up;
    interactor()->lookAt(eye, centre, up);
    expectVec(eye, 0, 0, 2);
    expectVec(centre, 0, 0, 0);
    expectVec(up, 0, 1, 0);
}

// 90 pixels right give 90 degrees about y, one degree per pixel, which swings the eye from (0, 0,
// 2) to (-2, 0, 0).
TEST_F(ProgramInput, LeftDragRotatesTheView) {
    const Frame before = renderProgramFrame();
    OrbitInteractor* orbit = interactor();
    orbit->onMouse(0, 0, 100, 100);
    orbit->onMotion(190, 100);
    orbit->onMouse(0, 1, 190, 100);
    EXPECT_FLOAT_EQ(orbit->state().rotateDeg.y, 90.0f);
    EXPECT_FLOAT_EQ(orbit->state().rotateDeg.x, 0.0f);
    Vec3 eye, centre, up;
    orbit->lookAt(eye, centre, up);
    expectVec(eye, -2, 0, 0);
    expectVec(up, 0, 1, 0);
    // Seen edge-on (object z across the screen, y up), the tube covers the
    // centre, which was the hole, and the ring no longer reaches sideways.
    const Frame after = renderProgramFrame();
    EXPECT_TRUE(before.same(150, 150, kBackground, 1));
    EXPECT_FALSE(after.same(150, 150, kBackground, 8));
    EXPECT_FALSE(before.same(250, 150, kBackground, 8));
    EXPECT_TRUE(after.same(250, 150, kBackground, 1));
    EXPECT_FALSE(after.same(150, 250, kBackground, 8));
}

// 20 pixels down give translate.z = 1, 0.05 per pixel, so the eye moves from z = 2 to 1.
TEST_F(ProgramInput, RightDragDolliesTheView) {
    const Frame before = renderProgramFrame();
    OrbitInteractor* orbit = interactor();
    orbit->onMouse(2, 0, 50, 50);
    orbit->onMotion(50, 70);
    EXPECT_FLOAT_EQ(orbit->state().translate.z, 1.0f);
    Vec3 eye, centre, up;
    orbit->lookAt(eye, centre, up);
    expectVec(eye, 0, 0, 1);
    // Closer: the torus now covers a pixel outside it before.
    const Frame after = renderProgramFrame();
    EXPECT_TRUE(before.same(296, 150, kBackground, 1));
    EXPECT_FALSE(after.same(296, 150, kBackground, 8));
    // Panning now moves half as fast as from the start.
    orbit->onMouse(0, 0, 50, 70);  // left and right: pan
    orbit->onMotion(60, 70);
    // 10 pixels give 0.1 here against 0.2 at the start distance (see
    // MiddleDragPansAndVerticalLeftDragTilts).
    EXPECT_FLOAT_EQ(orbit->state().translate.x, 0.1f);
}

// state 0 presses the button and 1 releases it.
struct ButtonStep {
    int button, state;
};

struct ButtonCase {
    const char* name;
    std::vector<ButtonStep> steps;
    // One bit per button: 1 left, 2 middle, 4 right.
    unsigned mask;
    bool rotate, pan, dolly;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class MouseButtons : public ProgramInput, public ::testing::WithParamInterface<ButtonCase> {};

// Left with right gives a pan, middle with right no drag, and buttons 3 and 4 leave the mask
// alone.
TEST_P(MouseButtons, MaskSelectsOneDrag) {
    OrbitInteractor* orbit = interactor();
    for (const ButtonStep& s : GetParam().steps) orbit->onMouse(s.button, s.state, 7, 9);
    EXPECT_EQ(orbit->buttonMask(), GetParam().mask);
    EXPECT_EQ(orbit->state().rotate.active, GetParam().rotate);
    EXPECT_EQ(orbit->state().pan.active, GetParam().pan);
    EXPECT_EQ(orbit->state().dolly.active, GetParam().dolly);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MouseButtons,
    ::testing::Values(ButtonCase{"Left", {{0, 0}}, 1, true, false, false},
                      ButtonCase{"Middle", {{1, 0}}, 2, false, true, false},
                      ButtonCase{"Right", {{2, 0}}, 4, false, false, true},
                      ButtonCase{"LeftThenRight", {{0, 0}, {2, 0}}, 5, false, true, false},
                      ButtonCase{"LeftReleasedAfterRight", {{0, 0}, {2, 0}, {0, 1}}, 4, false, false, true},
                      ButtonCase{"MiddleAndRight", {{1, 0}, {2, 0}}, 6, false, false, false},
                      ButtonCase{"WheelKeepsMask", {{0, 0}, {3, 0}, {4, 1}}, 1, true, false, false},
                      ButtonCase{"AllReleased", {{0, 0}, {0, 1}}, 0, false, false, false}),
    [](const ::testing::TestParamInfo<ButtonCase>& info) { return info.param.name; });

// A middle drag of (10, 5) pixels pans 0.02 per pixel, with y inverted: (0.2, -0.1). A left drag
// 30 pixels down tilts 30 degrees about x.
TEST_F(ProgramInput, MiddleDragPansAndVerticalLeftDragTilts) {
    OrbitInteractor* orbit = interactor();
    orbit->onMouse(1, 0, 10, 10);
    orbit->onMotion(20, 15);
    EXPECT_FLOAT_EQ(orbit->state().translate.x, 0.2f);
    EXPECT_FLOAT_EQ(orbit->state().translate.y, -0.1f);
    orbit->onMouse(1, 1, 20, 15);
    orbit->onMouse(0, 0, 20, 15);
    orbit->onMotion(20, 45);
    EXPECT_FLOAT_EQ(orbit->state().rotateDeg.x, 30.0f);
    EXPECT_FLOAT_EQ(orbit->state().rotateDeg.y, 0.0f);
}
