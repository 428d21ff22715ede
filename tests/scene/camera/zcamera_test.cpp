// Camera: default view, angles and orbiting, distance, height, position and
// focus, conversions, outcodes and clipping, copying, and the 128-byte record.
#include "camera/zcamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/zl_trig.h"
#include "camera_fixture.h"
#include "handles/camera_access.h"
#include "zelloid.h"

namespace {

using zltest::DefaultCamera;
using zltest::Window;

// pi / 180 as a float; the expected angles in the tests below are degrees multiplied by it.
constexpr float kDeg = 0.017453292f;
constexpr float kHalfPi = 1.57079633f;

// A box of walls built by ZSetWalls with 1.0. setDefault fits the default view to this box.
ZWALLS UnitBox() {
    ZWALLS w{};
    ZSetWalls(&w, 1.0f);
    return w;
}

/// The distance of the default view of a unit box for 640 x 480.
float DefaultDistance() {
    // The tangent of half the default field of view: the default field of view is 80 degrees, and
    // the projection scales divide by tan 40°.
    const float t = std::tan(40.0f * kDeg);
    // With tan 40° ≈ 0.839, 640 / (0.839 × 480) ≈ 1.589, so the camera sits 0.8 × 2.589 ≈ 2.07
    // units from the focus at the origin.
    return 0.8f * (1.0f * 640.0f / (t * 480.0f) + 1.0f);
}

// Writes the camera's record to a temporary file and returns the bytes read back, so whole cameras
// can be compared byte for byte.
std::vector<unsigned char> RecordBytes(const ZCamera& c) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    EXPECT_TRUE(c.write(f));
    // The buffer is one byte longer than a record. A write that ran past kCameraRecordBytes then
    // shows up as a size mismatch instead of being cut off.
    std::vector<unsigned char> bytes(kCameraRecordBytes + 1);
    std::rewind(f);
    // The vector shrinks to the count actually read, so a short write gives a shorter vector.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    return bytes;
}

// A tolerance of 0 asks for an exact match, which several tests use for values that are only
// copied, not computed.
void ExpectVector(const ZVECTOR& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

}  // namespace

// The all-zero record of a default-constructed camera is what the failed-read tests expect a
// camera to be reset to.
TEST(Camera, NewCameraHoldsZeroFields) {
    ZCamera c;
    EXPECT_EQ(RecordBytes(c), std::vector<unsigned char>(kCameraRecordBytes, 0));
}

TEST(Camera, DefaultViewOfUnitBoxFor640By480) {
    const ZCamera c = DefaultCamera();
    const float t = std::tan(40.0f * kDeg);
    const float d = DefaultDistance();
    EXPECT_EQ(c.lens, 1.0f);
    EXPECT_EQ(c.sz, 1.0f);
    // 0.75 is 480 / 640, the height over the width, so the horizontal scale is the vertical one
    // narrowed by the aspect ratio.
    EXPECT_EQ(c.sx, 0.75f / t);
    EXPECT_FLOAT_EQ(c.sy, 1.0f / t);
    EXPECT_EQ(c.pitch, 0.0f);
    EXPECT_EQ(c.yaw, 0.0f);
    // 80 degrees in radians, twice the 40 degrees whose tangent sets the scales.
    EXPECT_EQ(c.fieldOfView, 1.3962635f);
    EXPECT_EQ(c.position.x, 0.0f);
    EXPECT_EQ(c.position.y, 0.0f);
    // The camera starts on +z at the default distance, looking at the origin with an identity
    // matrix.
    EXPECT_EQ(c.position.z, d);
    EXPECT_EQ(c.viewDistance, d);
    ExpectVector(c.focus, 0.0f, 0.0f, 0.0f, 0.0f);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(c.view.m[i], identity[i]) << i;
}

TEST(Camera, DefaultModes) {
    ZCamera c;
    c.setDefaultMode();
    EXPECT_EQ(c.orbitFlag, 1);
    EXPECT_EQ(c.modeWord2, 0);
    EXPECT_EQ(c.gelLinkMode, 1);
    EXPECT_EQ(c.modeWords[0], 0);
    EXPECT_EQ(c.modeWords[1], 1);
    EXPECT_EQ(c.modeWords[2], 1);
}

TEST(Camera, ViewMatrixRowsFromPitchAndYaw) {
    ZCamera c = DefaultCamera();
    const float pitch = 25.0f * kDeg, yaw = -70.0f * kDeg;
    c.pitch = pitch;
    c.yaw = yaw;
    c.setViewTF();
    const float sp = std::sin(pitch), cp = std::cos(pitch), sy = std::sin(yaw), cy = std::cos(yaw);
    // Row 0 is (cos yaw, 0, −sin yaw), the camera's right, with no y part. Row 2 is the direction
    // from the focus to the camera, which is (0, 0, 1) at zero angles, matching the default camera
    // on +z.
    const float expected[9] = {cy, 0, -sy, sy * sp, cp, cy * sp, sy * cp, -sp, cy * cp};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(c.view.m[i], expected[i], 1e-6f) << i;
}

// The focus maps to view x and y of 0 with a depth equal to the view distance, checked exactly;
// tf2DTo3D undoes it within 1e-6.
TEST(Camera, OriginProjectsToCentreAtViewDistanceAndBack) {
    const ZCamera c = DefaultCamera();
    ZVECTOR p{0.0f, 0.0f, 0.0f};
    c.tf3DTo2D(&p, &p);
    ExpectVector(p, 0.0f, 0.0f, DefaultDistance(), 0.0f);
    c.tf2DTo3D(&p, &p);
    ExpectVector(p, 0.0f, 0.0f, 0.0f, 1e-6f);
}

// Round trip under a turned view. Every test point lies in front of the camera because the default
// distance of about 2.07 exceeds their reach.
TEST(Camera, WorldToViewAndBackReturnsThePoint) {
    ZCamera c = DefaultCamera();
    c.incViewAngX(-20.0f);
    c.incViewAngY(35.0f);
    const ZVECTOR points[] = {{0.3f, -0.2f, 0.4f}, {-0.9f, 0.7f, -0.5f}, {0.0f, 1.0f, 0.0f}};
    for (const ZVECTOR& p : points) {
        ZVECTOR v, back;
        c.tf3DTo2D(&p, &v);
        EXPECT_GT(v.z, 0.0f);
        c.tf2DTo3D(&v, &back);
        ExpectVector(back, p.x, p.y, p.z, 1e-5f);
    }
}

TEST(Camera, PointBehindHasNegativeDepthAndZeroDepthGivesCentre) {
    const ZCamera c = DefaultCamera();
    const float d = DefaultDistance();
    // The camera sits at z = d, so this point is one unit past it and comes out with depth −1.
    ZVECTOR behind{0.5f, 0.0f, d + 1.0f}, v;
    c.tf3DTo2D(&behind, &v);
    EXPECT_EQ(v.z, -1.0f);
    EXPECT_LT(v.x, 0.0f);  // mirrored
    // A point at the camera's own depth maps to (0, 0, 0) whatever its x and y, instead of
    // dividing by a zero depth.
    ZVECTOR beside{0.5f, 0.2f, d};
    c.tf3DTo2D(&beside, &v);
    ExpectVector(v, 0.0f, 0.0f, 0.0f, 0.0f);
}

TEST(Camera, PitchClampsAndAnglesWrapOnce) {
    struct Case {
        const char* what;
        void (ZCamera::*op)(float);
        float start;  // pitch or yaw before, degrees
        float deg;
        bool pitch;
        float expected;  // radians
    };
    // incViewAngX clamps pitch to ±pi/2, while setViewAngX only wraps: 200° becomes 200 − 360 =
    // −160°. setViewAngY(600) subtracts a single turn, giving 240°, which stays above 180. Adding
    // 170 to 170 gives 340°, wrapped to −20°.
    const Case cases[] = {
        {"incViewAngX(100) clamps", &ZCamera::incViewAngX, 0.0f, 100.0f, true, kHalfPi},
        {"incViewAngX(-100) clamps", &ZCamera::incViewAngX, -10.0f, -100.0f, true, -kHalfPi},
        {"setViewAngX(200) wraps", &ZCamera::setViewAngX, 0.0f, 200.0f, true, 200.0f * kDeg - 6.28318531f},
        {"setViewAngX(100) no clamp", &ZCamera::setViewAngX, 0.0f, 100.0f, true, 100.0f * kDeg},
        {"setViewAngY(600) wraps once", &ZCamera::setViewAngY, 0.0f, 600.0f, false, 600.0f * kDeg - 6.28318531f},
        {"setViewAngY(-200) wraps", &ZCamera::setViewAngY, 0.0f, -200.0f, false, -200.0f * kDeg + 6.28318531f},
        {"incViewAngY(170) from 170", &ZCamera::incViewAngY, 170.0f, 170.0f, false,
         (170.0f * kDeg + 170.0f * kDeg) - 6.28318531f},
    };
    // Each case starts from the default view with only the angle under test preset.
    for (const Case& k : cases) {
        ZCamera c = DefaultCamera();
        (k.pitch ? c.pitch : c.yaw) = k.start * kDeg;
        (c.*k.op)(k.deg);
        EXPECT_FLOAT_EQ(k.pitch ? c.pitch : c.yaw, k.expected) << k.what;
    }
    // The same wraps read back in degrees: 240 (one turn removed, not two) and −160.
    ZCamera c = DefaultCamera();
    c.setViewAngY(600.0f);
    EXPECT_NEAR(c.yaw / kDeg, 240.0f, 1e-3f);
    c.setViewAngX(200.0f);
    EXPECT_NEAR(c.pitch / kDeg, -160.0f, 1e-3f);
}

// An angle far beyond a turn (whose square overflows float) still gives the
// rotation by the stored angle: the rows of the view matrix, checked against
// their closed form from the engine's correctly rounded sine and cosine of
// the stored angles (a C library may not reduce angles this large), and a
// finite orbiting position.
TEST(Camera, HugeAnglesGiveTheRotationByTheStoredAngle) {
    struct Case {
        const char* what;
        void (ZCamera::*op)(float);
        float deg;
    };
    // 1e30 degrees times kDeg is far beyond any turn. The cases check that whatever angle is
    // stored drives the matrix and position consistently, not what that angle is.
    const Case cases[] = {
        {"setViewAngY(1e30)", &ZCamera::setViewAngY, 1e30f},
        {"setViewAngY(-1e30)", &ZCamera::setViewAngY, -1e30f},
        {"incViewAngY(3e38)", &ZCamera::incViewAngY, 3e38f},
        {"setViewAngX(1e30)", &ZCamera::setViewAngX, 1e30f},
        {"setViewAngX(-2e21)", &ZCamera::setViewAngX, -2e21f},
    };
    for (const Case& k : cases) {
        ZCamera c = DefaultCamera();
        (c.*k.op)(k.deg);
        float sp, cp, sy, cy;
        // The expected rows use the engine's own sincosf on the stored angles, multiplied in
        // double, so the tolerance only covers the camera's float work.
        zl::sincosf(c.pitch, &sp, &cp);
        zl::sincosf(c.yaw, &sy, &cy);
        const double rows[9] = {cy, 0.0, -double{sy}, double{sy} * sp, cp, double{cy} * sp,
                                double{sy} * cp, -double{sp}, double{cy} * cp};
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(c.view.m[i], rows[i], 1e-5) << k.what << " element " << i;
        // Orbiting the origin puts the camera at row 2 times the default distance. A huge angle
        // must still give a finite point there.
        const float d = DefaultDistance();
        ExpectVector(c.position, c.view.m[6] * d, c.view.m[7] * d, c.view.m[8] * d, 1e-4f);
    }
}

TEST(Camera, YawTurnOrbitsOrCarriesTheFocus) {
    const float d = DefaultDistance();
    ZCamera orbit = DefaultCamera();
    // With orbitFlag 1, a 90° yaw swings the camera around the focus, from (0, 0, d) to (d, 0, 0),
    // while the focus stays at the origin.
    orbit.incViewAngY(90.0f);
    ExpectVector(orbit.position, d, 0.0f, 0.0f, 1e-5f);
    ExpectVector(orbit.focus, 0.0f, 0.0f, 0.0f, 0.0f);
    ZCamera carry = DefaultCamera();
    carry.orbitFlag = 0;
    // With orbitFlag 0 the camera turns in place and the focus moves to position − d × row 2. At
    // yaw 90° row 2 is (1, 0, 0), so the focus is (0, 0, d) − (d, 0, 0) = (−d, 0, d).
    carry.incViewAngY(90.0f);
    ExpectVector(carry.position, 0.0f, 0.0f, d, 0.0f);
    ExpectVector(carry.focus, -d, 0.0f, d, 1e-5f);
    // Any flag but 1 carries the focus.
    ZCamera other = DefaultCamera();
    other.orbitFlag = 2;
    other.incViewAngY(90.0f);
    ExpectVector(other.focus, -d, 0.0f, d, 1e-5f);
}

TEST(Camera, DistanceMovesAlongTheViewAxis) {
    const float d = DefaultDistance();
    ZCamera c = DefaultCamera();
    // incViewDistance moves the camera toward the focus. With d ≈ 2.07, an increment of 0.5 leaves
    // it at z ≈ 1.57.
    c.incViewDistance(0.5f);
    EXPECT_FLOAT_EQ(c.position.z, d - 0.5f);
    EXPECT_FLOAT_EQ(c.viewDistance, d - 0.5f);
    // A negative distance is stored as its size, so −3 gives 3. The camera is placed 3 out along
    // row 2 and pitch is not touched.
    c.setViewDistance(-3.0f);
    EXPECT_EQ(c.viewDistance, 3.0f);
    ExpectVector(c.position, 0.0f, 0.0f, 3.0f, 0.0f);
    EXPECT_EQ(c.pitch, 0.0f);
}

TEST(Camera, ViewHeightWithBothOrbitFlags) {
    ZCamera level = DefaultCamera();
    level.orbitFlag = 0;
    // Without orbiting, the camera and the focus rise together, so the view stays level.
    level.setViewHeight(2.0f);
    EXPECT_EQ(level.position.y, 2.0f);
    EXPECT_EQ(level.focus.y, 2.0f);
    EXPECT_EQ(level.pitch, 0.0f);

    ZCamera orbit = DefaultCamera();
    // While orbiting, only the camera rises and it tilts down to keep the focus. At height 2 and d
    // ≈ 2.07, pitch = −atan(2 / 2.07) ≈ −0.77 rad.
    orbit.setViewHeight(2.0f);
    ExpectVector(orbit.focus, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(orbit.pitch, -std::atan(2.0f / DefaultDistance()));
    EXPECT_LT(orbit.pitch, 0.0f);

    ZCamera up = DefaultCamera();
    // incViewHeight adds to the height and orbits the same way as setViewHeight.
    up.incViewHeight(1.0f);
    EXPECT_EQ(up.focus.y, 0.0f);
    EXPECT_LT(up.pitch, 0.0f);
}

TEST(Camera, SetPosCarryingTheFocusKeepsTheViewMatrix) {
    ZCamera c = DefaultCamera();
    c.orbitFlag = 0;
    c.incViewAngX(-30.0f);
    c.incViewAngY(40.0f);
    const ZMATRIX before = c.view;
    const ZVECTOR p{1.5f, -2.0f, 7.0f};
    // Mask 14 is 2 | 4 | 8. With orbitFlag 0 the angles, and so the matrix, survive the move.
    c.setPos(14, &p);
    ExpectVector(c.position, 1.5f, -2.0f, 7.0f, 0.0f);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(c.view.m[i], before.m[i], 1e-5f) << i;
    // Only the masked axes change.
    const ZVECTOR q{9.0f, 9.0f, 9.0f};
    // Mask 4 alone changes only y, which shows that 4 selects the y axis.
    c.setPos(4, &q);
    ExpectVector(c.position, 1.5f, 9.0f, 7.0f, 0.0f);
}

TEST(Camera, AnglesFromPositionStraightAboveTheFocus) {
    ZCamera c = DefaultCamera();
    c.setViewAngY(30.0f);
    const float yaw = c.yaw;
    const ZVECTOR above{0.0f, 5.0f, 0.0f};
    // While orbiting, setPos recomputes pitch, yaw and distance from the camera's place relative
    // to the focus. Straight above it there is no horizontal direction, so yaw keeps its earlier
    // value and pitch becomes −pi/2.
    c.setPos(14, &above);
    EXPECT_EQ(c.pitch, -kHalfPi);
    EXPECT_EQ(c.yaw, yaw);
    EXPECT_EQ(c.viewDistance, 5.0f);
    // Straight below: pitch +pi/2; on the focus: -pi/2, distance 0.
    const ZVECTOR below{0.0f, -5.0f, 0.0f};
    c.setPos(14, &below);
    EXPECT_EQ(c.pitch, kHalfPi);
    const ZVECTOR origin{0.0f, 0.0f, 0.0f};
    // On the focus itself the distance is 0 and pitch takes −pi/2, the same as straight above.
    c.setPos(14, &origin);
    EXPECT_EQ(c.pitch, -kHalfPi);
    EXPECT_EQ(c.viewDistance, 0.0f);
    EXPECT_EQ(c.yaw, yaw);
}

TEST(Camera, AnglesFromPositionMatchAtan2) {
    // For (3, 1, −2), yaw is atan2(3, −2) ≈ 2.16 rad and pitch is −atan2(1, √13) ≈ −0.27 rad. The
    // last two points give yaw ±pi/2 at zero height.
    const ZVECTOR positions[] = {{3, 1, -2}, {-3, 0, -2}, {-1, 2, 4}, {2, 0, 0}, {-2, 0, 0}};
    for (const ZVECTOR& p : positions) {
        ZCamera c = DefaultCamera();
        c.setPos(14, &p);
        EXPECT_NEAR(c.yaw, std::atan2(p.x, p.z), 1e-6f) << p.x << " " << p.z;
        EXPECT_NEAR(c.pitch, -std::atan2(p.y, std::sqrt(p.x * p.x + p.z * p.z)), 1e-6f);
        // The matrix's row 2 points from the focus to the camera.
        const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        EXPECT_NEAR(c.view.m[6], p.x / len, 1e-5f);
        EXPECT_NEAR(c.view.m[7], p.y / len, 1e-5f);
        EXPECT_NEAR(c.view.m[8], p.z / len, 1e-5f);
    }
}

TEST(Camera, TrackMovesSidewaysWithoutHeight) {
    ZCamera c = DefaultCamera();
    c.orbitFlag = 0;
    c.incViewAngY(90.0f);
    // The track direction is row 0 of the matrix, the camera's right. It has no y part, so
    // tracking never changes height.
    c.setViewTrackDirn();
    ExpectVector(c.track, c.view.m[0], c.view.m[1], c.view.m[2], 0.0f);
    const ZVECTOR before = c.position;
    c.incViewTrack(2.0f);
    EXPECT_NEAR(c.position.x, before.x + 2.0f * c.track.x, 1e-5f);
    EXPECT_EQ(c.position.y, before.y);
    EXPECT_NEAR(c.position.z, before.z + 2.0f * c.track.z, 1e-5f);
    EXPECT_NEAR(c.yaw, 90.0f * kDeg, 1e-5f);  // the focus moved along
}

TEST(Camera, FocusOnPointAndOrigin) {
    ZCamera c = DefaultCamera();
    const ZVECTOR f{1.0f, 2.0f, 3.0f};
    // Mask 2 | 8 takes x and z from the point and leaves the focus y at 0. focusOnOrigin(2) then
    // zeroes x only.
    c.focusOnPoint(2 | 8, &f);
    ExpectVector(c.focus, 1.0f, 0.0f, 3.0f, 0.0f);
    c.focusOnOrigin(2);
    ExpectVector(c.focus, 0.0f, 0.0f, 3.0f, 0.0f);
    // The focus at z = 3 lies past the camera at z = d ≈ 2.07, and the view distance is recomputed
    // as 3 − d ≈ 0.93.
    EXPECT_FLOAT_EQ(c.viewDistance, 3.0f - DefaultDistance());
}

TEST(Camera, WindowAndViewCoordinatesRoundTrip) {
    const ZGWININFO win = Window(640, 480, 320, 240);
    // The cases cover the centre, both corners and a fractional pixel. The depth passes through
    // both conversions unchanged.
    const ZVECTOR pixels[] = {{320, 240, 5}, {0, 0, 1}, {640, 480, -2}, {100.5f, 400.25f, 0}};
    for (const ZVECTOR& p : pixels) {
        ZVECTOR v, back;
        ZCamera::tfWin2DTo2D(&win, &p, &v);
        EXPECT_EQ(v.z, p.z);
        ZCamera::tf2DToWin2D(&win, &v, &back);
        ExpectVector(back, p.x, p.y, p.z, 1e-4f);
    }
    ZVECTOR corner{0.0f, 0.0f, 0.0f};
    ZCamera::tfWin2DTo2D(&win, &corner, &corner);
    // Pixel (0, 0) of a 640 × 480 window with centre (320, 240) is (0 − 320) / 320 = −1 across and
    // +1 up.
    ExpectVector(corner, -1.0f, 1.0f, 0.0f, 0.0f);  // top left, y up
}

// The view in scaled camera space is |x| ≤ z and |y| ≤ z. The cases show x > z gives 2, x < −z
// gives 4, y > z gives 8 and y < −z gives 16. Points on an edge, or at the origin, code 0. Behind
// the camera the code is 94 = 2 + 4 + 8 + 16 + 64.
TEST(Camera, OutcodesOfPointsOfScaledCameraSpace) {
    struct Case {
        ZVECTOR p;
        int code;
    };
    const Case cases[] = {
        {{1, 0, 1}, 0},  {{2, 0, 1}, 2},   {{-2, 0, 1}, 4}, {{0, 1.5f, 1}, 8},
        {{0, -3, 1}, 16}, {{0, 0, -1}, 94}, {{0, 0, 0}, 0},  {{-1, -1, 1}, 0},
    };
    for (const Case& k : cases) EXPECT_EQ(ZCamera::inOut(&k.p), k.code) << k.p.x << " " << k.p.y << " " << k.p.z;
}

// clipEdge returns where the edge from a to b crosses a side plane x = ±z or y = ±z. On a miss it
// writes (0, 0, 0), which is why out starts at 9s.
TEST(Camera, ClipEdgeAgainstTheSidePlanes) {
    struct Case {
        ZVECTOR a, b;
        bool hit;
        ZVECTOR out;
    };
    const Case cases[] = {
        {{0, 0, 1}, {2, 0, 1}, true, {1, 0, 1}},        // x = z, t = 0.5
        {{0, 0, 1}, {-3, 0, 1}, true, {-1, 0, 1}},      // x = -z
        {{0, 0, 2}, {0, 4, 2}, true, {0, 2, 2}},        // y = z
        {{0, 0, 2}, {0, -6, 2}, true, {0, -2, 2}},      // y = -z
        {{0, 0, -1}, {1, 1, -2}, false, {0, 0, 0}},     // both behind
        {{0, 0, 1}, {0.5f, 0, 1}, false, {0, 0, 0}},    // never leaves the view
    };
    for (const Case& k : cases) {
        ZVECTOR out{9, 9, 9};
        EXPECT_EQ(ZCamera::clipEdge(&k.a, &k.b, &out), k.hit);
        ExpectVector(out, k.out.x, k.out.y, k.out.z, 1e-6f);
    }
}

TEST(Camera, FieldOfViewStaysInsideZeroToPi) {
    const int w = 640, h = 480;
    ZCamera wide = DefaultCamera();
    wide.setViewAngV(200.0f, w, h);
    // 200° is more than a half turn, so the field of view is capped just below pi, at 3.1315928,
    // and sx is derived from the capped value.
    EXPECT_EQ(wide.fieldOfView, 3.1315928f);
    EXPECT_FLOAT_EQ(wide.sx, 0.75f / std::tan(3.1315928f / 2.0f));

    // A field of view at or below 0 (or NaN) becomes 1e-6 rad, so the
    // projection scales stay finite; a narrow lens above that is kept as asked.
    struct Narrow {
        float deg, fov;
    };
    const Narrow narrow[] = {{0.0f, 1e-6f},       {-10.0f, 1e-6f},       {-1000.0f, 1e-6f}, {NAN, 1e-6f},
                             {0.3f, 0.3f * kDeg}, {0.01f, 0.01f * kDeg}, {0.5f, 0.5f * kDeg}};
    for (const Narrow& k : narrow) {
        ZCamera c = DefaultCamera();
        c.setViewAngV(k.deg, w, h);
        EXPECT_EQ(c.fieldOfView, k.fov) << k.deg;
        EXPECT_TRUE(std::isfinite(c.sx) && std::isfinite(c.sy)) << k.deg;
        EXPECT_FLOAT_EQ(c.sx, 0.75f / std::tan(k.fov / 2.0f)) << k.deg;
        // incViewAngV adds to the current field of view. Starting from 0, the sum is the requested
        // angle, so the same floor applies.
        ZCamera i = DefaultCamera();
        i.fieldOfView = 0.0f;
        i.incViewAngV(k.deg, w, h);
        EXPECT_EQ(i.fieldOfView, k.fov) << k.deg;
        EXPECT_TRUE(std::isfinite(i.sx)) << k.deg;
    }
    // The scales follow the window; the matrix is left alone.
    ZCamera c = DefaultCamera();
    c.pitch = 0.3f;  // not rebuilt into the matrix
    // 0.5 is 400 / 800, and sy is twice sx because the window is twice as wide as high. m[4]
    // staying 1 despite pitch 0.3 shows incViewAngV leaves the matrix as it was.
    c.incViewAngV(0.0f, 800, 400);
    EXPECT_FLOAT_EQ(c.sx, 0.5f / std::tan(c.fieldOfView / 2.0f));
    EXPECT_FLOAT_EQ(c.sy, c.sx * 2.0f);
    EXPECT_EQ(c.view.m[4], 1.0f);
}

// A minimised window reports a width or height of 0: the scales of the last
// real window stay, so no projection turns to inf or NaN.
TEST(Camera, WindowWithoutAreaConvertsWindowPointsAsOnePixelAcross) {
    ZCamera cam = DefaultCamera();
    const ZVECTOR in{321.0f, 239.0f, 0.5f};
    struct Case {
        int w, h;
        float x, y;
    };
    // A window without area counts as one pixel across, so the half-width is 0.5. Pixel 321 is one
    // right of centre and gives 1 / 0.5 = 2; with a real width of 640 it gives 1 / 320. y is one
    // pixel above centre: 1 / 240, or 2 with no height.
    const Case cases[] = {{0, 0, 2.0f, 2.0f}, {0, 480, 2.0f, 1.0f / 240.0f}, {640, 0, 1.0f / 320.0f, 2.0f}};
    for (const Case& c : cases) {
        const ZGWININFO win = Window(c.w, c.h, 320, 240);
        ZVECTOR out{};
        cam.tfWin2DTo2D(&win, &in, &out);
        EXPECT_FLOAT_EQ(out.x, c.x) << c.w << " x " << c.h;
        EXPECT_FLOAT_EQ(out.y, c.y) << c.w << " x " << c.h;
        EXPECT_EQ(out.z, 0.5f);
    }
}

TEST(Camera, WindowWithoutAreaKeepsTheProjectionScales) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{640, 0}, {0, 480}, {0, 0}};
    for (const Size& k : sizes) {
        const ZGWININFO win = Window(k.w, k.h, 320, 240);
        ZCamera t = DefaultCamera();
        t.incViewAngY(30.0f);
        const ZCamera before = t;
        // setViewTransform still rebuilds the matrix from the angles, so with yaw 0 m[0] must be 1
        // even though the scales are kept.
        t.yaw = 0.0f;  // the matrix is still rebuilt from the angles
        t.setViewTransform(&win);
        EXPECT_EQ(t.sx, before.sx) << k.w << " x " << k.h;
        EXPECT_EQ(t.sy, before.sy) << k.w << " x " << k.h;
        EXPECT_EQ(t.sz, before.sz) << k.w << " x " << k.h;
        EXPECT_EQ(t.view.m[0], 1.0f) << k.w << " x " << k.h;

        ZCamera v = DefaultCamera();
        // setViewAngV stores the new field of view but, with no window area, keeps the scales of
        // the last real window.
        v.setViewAngV(60.0f, k.w, k.h);
        EXPECT_EQ(v.fieldOfView, 60.0f * kDeg) << k.w << " x " << k.h;
        EXPECT_EQ(v.sx, before.sx) << k.w << " x " << k.h;
        EXPECT_EQ(v.sy, before.sy) << k.w << " x " << k.h;
        ZCamera i = DefaultCamera();
        i.incViewAngV(-20.0f, k.w, k.h);
        EXPECT_EQ(i.sx, before.sx) << k.w << " x " << k.h;
        EXPECT_EQ(i.sy, before.sy) << k.w << " x " << k.h;

        // The default view needs an aspect ratio: it is that of a 1 x 1 window.
        ZCamera d;
        ZCamera square;
        const ZWALLS box = UnitBox();
        // setDefault with a zero width or height must produce exactly the record of a 1 × 1
        // window.
        d.setDefault(&box, k.w, k.h);
        square.setDefault(&box, 1, 1);
        EXPECT_EQ(RecordBytes(d), RecordBytes(square)) << k.w << " x " << k.h;
        EXPECT_TRUE(std::isfinite(d.sx) && std::isfinite(d.sy) && std::isfinite(d.position.z))
            << k.w << " x " << k.h;
    }
}

TEST(Camera, ViewTransformUsesTheLens) {
    ZCamera c = DefaultCamera();
    c.lens = 2.0f;
    const ZGWININFO win = Window(400, 200, 200, 100);
    // For a 400 × 200 window with lens 2, sx = (200 / 400) / (tan(fov / 2) × 2), sz = 1 / lens =
    // 0.5, and sy = 2 sx.
    c.setViewTransform(&win);
    const float t = std::tan(c.fieldOfView / 2.0f);
    EXPECT_FLOAT_EQ(c.sx, 0.5f / (t * 2.0f));
    EXPECT_EQ(c.sz, 0.5f);
    EXPECT_FLOAT_EQ(c.sy, c.sx * 2.0f);
}

TEST(Camera, CopyWithAndWithoutModes) {
    ZCamera src = DefaultCamera();
    src.incViewAngY(33.0f);
    src.gelLinkMode = 6;
    src.lens = 3.0f;
    src.modeWords[2] = 7;
    ZCamera dst;
    // Mode 0 copies the view (angles and matrix) but not the mode words or the lens, which stay at
    // the new camera's zeros.
    dst.set(&src, 0);
    EXPECT_EQ(dst.gelLinkMode, 0);
    EXPECT_EQ(dst.lens, 0.0f);
    EXPECT_EQ(dst.yaw, src.yaw);
    EXPECT_EQ(std::memcmp(&dst.view, &src.view, sizeof(ZMATRIX)), 0);
    // Mode 1 copies the whole record, and a null source then leaves the camera as it was.
    dst.set(&src, 1);
    EXPECT_EQ(RecordBytes(dst), RecordBytes(src));
    const std::vector<unsigned char> before = RecordBytes(dst);
    dst.set(nullptr, 1);
    EXPECT_EQ(RecordBytes(dst), before);
}

TEST(Camera, RecordLayoutAndRoundTrip) {
    ZCamera c = DefaultCamera();
    c.incViewAngX(-25.0f);
    c.incViewAngY(60.0f);
    c.gelLinkMode = 6;
    c.modeWord2 = -3;
    c.modeWords[1] = 0x01020304;
    c.setViewTrackDirn();
    // Each field sits at a fixed little-endian offset: mode words from 0, lens at 24, pitch, yaw
    // and field of view at 28–36, position from 40, focus up to 60, track from 64, scales at
    // 76–84, view distance at 88, and the nine matrix floats from 92 up to byte 128.
    const std::vector<unsigned char> bytes = RecordBytes(c);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kCameraRecordBytes));
    auto word = [&](int offset) {
        return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
               (static_cast<uint32_t>(bytes[offset + 2]) << 16) | (static_cast<uint32_t>(bytes[offset + 3]) << 24);
    };
    auto fword = [&](int offset) {
        const uint32_t w = word(offset);
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    };
    EXPECT_EQ(word(0), 1u);
    EXPECT_EQ(static_cast<int32_t>(word(4)), -3);
    EXPECT_EQ(word(8), 6u);
    EXPECT_EQ(word(16), 0x01020304u);
    EXPECT_EQ(fword(24), c.lens);
    EXPECT_EQ(fword(28), c.pitch);
    EXPECT_EQ(fword(32), c.yaw);
    EXPECT_EQ(fword(36), c.fieldOfView);
    EXPECT_EQ(fword(40), c.position.x);
    EXPECT_EQ(fword(60), c.focus.z);
    EXPECT_EQ(fword(64), c.track.x);
    EXPECT_EQ(fword(76), c.sx);
    EXPECT_EQ(fword(84), c.sz);
    EXPECT_EQ(fword(88), c.viewDistance);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(fword(92 + 4 * i), c.view.m[i]);

    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    ZCamera back;
    CZLCamera* owner = reinterpret_cast<CZLCamera*>(&back);  // any non-null marker
    // owner is not part of the record, so read must keep the pointer that was set before it.
    back.owner = owner;
    EXPECT_TRUE(back.read(f));
    std::fclose(f);
    EXPECT_EQ(back.owner, owner);
    EXPECT_EQ(RecordBytes(back), bytes);
}

TEST(Camera, ShortRecordGivesANewCamera) {
    const std::vector<unsigned char> full = RecordBytes(DefaultCamera());
    const std::vector<unsigned char> fresh = RecordBytes(ZCamera());
    // A record cut at 0, 64 or 127 bytes makes read fail. The camera must then be reset to the
    // all-zero new camera, with exactly one line printed to stderr.
    for (size_t cut : {size_t{0}, size_t{64}, size_t{127}}) {
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        std::fwrite(full.data(), 1, cut, f);
        std::rewind(f);
        ZCamera c = DefaultCamera();  // a camera with a view, to see it cleared
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.read(f));
        const std::string err = testing::internal::GetCapturedStderr();
        std::fclose(f);
        EXPECT_EQ(RecordBytes(c), fresh) << cut;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// ---- The exported handle ----

TEST(CameraHandle, ForwardsAndReadsItsRecord) {
    CZLCamera cam;
    ZWALLS box = UnitBox();
    cam.setDefault(&box, 640, 480);
    cam.setDefaultMode();
    // The handle forwards to its camera. After a 90° orbit the focus still projects to depth d.
    cam.incViewAngY(90.0f);
    ZVECTOR origin{0.0f, 0.0f, 0.0f}, v;
    cam.tf3DTo2D(&origin, &v);
    ExpectVector(v, 0.0f, 0.0f, DefaultDistance(), 1e-5f);

    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    cam.write(f);
    // The handle writes exactly one record and CZLCamera(FILE*) reads one back. Projections that
    // match bit for bit show the two cameras agree.
    EXPECT_EQ(std::ftell(f), kCameraRecordBytes);
    std::rewind(f);
    CZLCamera read(f);
    std::fclose(f);
    ZVECTOR p{0.2f, 0.1f, -0.3f}, a, b;
    cam.tf3DTo2D(&p, &a);
    read.tf3DTo2D(&p, &b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);

    CZLCamera copy;
    copy.set(&cam, 1);
    copy.tf3DTo2D(&p, &b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    // As with ZCamera::set, a null source changes nothing, so the copy still projects the same.
    copy.set(nullptr, 1);
    copy.tf3DTo2D(&p, &b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);

    // The static methods need no camera.
    ZVECTOR in{2, 0, 1}, out;
    EXPECT_EQ(CZLCamera::inOut(&in), 2);
    ZVECTOR a0{0, 0, 1};
    CZLCamera::clipEdge(&a0, &in, &out);
    ExpectVector(out, 1.0f, 0.0f, 1.0f, 1e-6f);
}

// Every host pointer is checked: a null one makes the method do nothing, the
// camera and the other arguments stay as they were.
TEST(CameraHandle, NullPointerArgumentsDoNothing) {
    struct Args {
        ZGWININFO* win;
        ZVECTOR* in;
        ZVECTOR* out;
    };
    struct Case {
        const char* what;
        void (*call)(CZLCamera& cam, const Args& a);
    };
    const Case cases[] = {
        {"setDefault(null)", [](CZLCamera& c, const Args&) { c.setDefault(nullptr, 640, 480); }},
        {"setViewTransform(null)", [](CZLCamera& c, const Args&) { c.setViewTransform(nullptr); }},
        {"setPos(null)", [](CZLCamera& c, const Args&) { c.setPos(14, nullptr); }},
        {"focusOnPoint(null)", [](CZLCamera& c, const Args&) { c.focusOnPoint(14, nullptr); }},
        {"tf3DTo2D(null, out)", [](CZLCamera& c, const Args& a) { c.tf3DTo2D(nullptr, a.out); }},
        {"tf3DTo2D(in, null)", [](CZLCamera& c, const Args& a) { c.tf3DTo2D(a.in, nullptr); }},
        {"tf2DTo3D(null, out)", [](CZLCamera& c, const Args& a) { c.tf2DTo3D(nullptr, a.out); }},
        {"tf2DTo3D(in, null)", [](CZLCamera& c, const Args& a) { c.tf2DTo3D(a.in, nullptr); }},
        {"tfWin2DTo2D(null, in, out)",
         [](CZLCamera&, const Args& a) { CZLCamera::tfWin2DTo2D(nullptr, a.in, a.out); }},
        {"tfWin2DTo2D(win, null, out)",
         [](CZLCamera&, const Args& a) { CZLCamera::tfWin2DTo2D(a.win, nullptr, a.out); }},
        {"tfWin2DTo2D(win, in, null)",
         [](CZLCamera&, const Args& a) { CZLCamera::tfWin2DTo2D(a.win, a.in, nullptr); }},
        {"tf2DToWin2D(null, in, out)",
         [](CZLCamera&, const Args& a) { CZLCamera::tf2DToWin2D(nullptr, a.in, a.out); }},
        {"tf2DToWin2D(win, null, out)",
         [](CZLCamera&, const Args& a) { CZLCamera::tf2DToWin2D(a.win, nullptr, a.out); }},
        {"tf2DToWin2D(win, in, null)",
         [](CZLCamera&, const Args& a) { CZLCamera::tf2DToWin2D(a.win, a.in, nullptr); }},
        {"inOut(null)", [](CZLCamera&, const Args&) { EXPECT_EQ(CZLCamera::inOut(nullptr), 0); }},
        {"clipEdge(null, b, out)", [](CZLCamera&, const Args& a) { CZLCamera::clipEdge(nullptr, a.in, a.out); }},
        {"clipEdge(a, null, out)", [](CZLCamera&, const Args& a) { CZLCamera::clipEdge(a.in, nullptr, a.out); }},
        {"clipEdge(a, b, null)", [](CZLCamera&, const Args& a) { CZLCamera::clipEdge(a.in, a.in, nullptr); }},
    };
    // Each case starts from a fresh handle with a default, turned view. After the call it compares
    // the inner camera's record, the window and both vectors with their earlier values.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CZLCamera cam;
        ZWALLS box = UnitBox();
        cam.setDefault(&box, 640, 480);
        cam.setDefaultMode();
        cam.incViewAngY(30.0f);
        // ZCameraAccess::get reaches the ZCamera inside the handle, so its whole record can be
        // compared.
        const std::vector<unsigned char> before = RecordBytes(*ZCameraAccess::get(&cam));
        ZGWININFO win = Window(640, 480, 320, 240);
        const ZGWININFO winBefore = win;
        ZVECTOR in{0.2f, 0.1f, 0.5f}, out{7.0f, 8.0f, 9.0f};
        k.call(cam, Args{&win, &in, &out});
        EXPECT_EQ(RecordBytes(*ZCameraAccess::get(&cam)), before) << k.what;
        EXPECT_EQ(std::memcmp(&win, &winBefore, sizeof win), 0) << k.what;
        ExpectVector(in, 0.2f, 0.1f, 0.5f, 0.0f);
        ExpectVector(out, 7.0f, 8.0f, 9.0f, 0.0f);
    }
}

TEST(CameraHandle, ReadFromShortStreamIsANewCamera) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // Three bytes are too short for a record, so the constructor's read fails. Its line on stderr
    // is captured and discarded.
    std::fwrite("abc", 1, 3, f);
    std::rewind(f);
    testing::internal::CaptureStderr();
    CZLCamera cam(f);
    testing::internal::GetCapturedStderr();
    std::fclose(f);
    std::FILE* g = std::tmpfile();
    cam.write(g);
    std::rewind(g);
    std::vector<unsigned char> bytes(kCameraRecordBytes);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), g), bytes.size());
    std::fclose(g);
    // The failed read leaves the handle's camera all zero, like a default-constructed one.
    EXPECT_EQ(bytes, std::vector<unsigned char>(kCameraRecordBytes, 0));
}
