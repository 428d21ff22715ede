// astate_constraints_walls_test.cpp - walls, plane and cursor constraints on the
// step displacement of the sub-frame in progress.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gel_drop_scene.h"
#include "solver/astate.h"
#include "solver_fixture.h"

namespace {

// A 2 x 2 x 2 gel (nodes at +-0.5) at 30 fps, one sub-frame, zero steps.
struct WallGel : SolverGel {
    WallGel() : SolverGel(2, 2, 2) { gel->clock.subFrameCount = 1; }

    void setDisp(int e, float x, float y, float z) {
        solver->dispX[e] = x;
        solver->dispY[e] = y;
        solver->dispZ[e] = z;
    }
    ZVECTOR disp(int e) const { return ZVECTOR{solver->dispX[e], solver->dispY[e], solver->dispZ[e]}; }
    ZVECTOR predicted(int e) const {
        return ZVECTOR{solver->pos[e].x + solver->dispX[e], solver->pos[e].y + solver->dispY[e],
                       solver->pos[e].z + solver->dispZ[e]};
    }
    std::vector<ZVECTOR> allDisp() const {
        std::vector<ZVECTOR> d;
        for (int e = 0; e <= n(); ++e) d.push_back(disp(e));
        return d;
    }
};

float component(const ZVECTOR& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
void setComponent(float* d[3], int a, float v) { *d[a] = v; }

void expectSameDisp(const WallGel& g, const std::vector<ZVECTOR>& before) {
    for (int e = 1; e <= g.n(); ++e) {
        EXPECT_EQ(g.disp(e).x, before[e].x) << e;
        EXPECT_EQ(g.disp(e).y, before[e].y) << e;
        EXPECT_EQ(g.disp(e).z, before[e].z) << e;
    }
}

ZWALLS unitWalls() {
    // The flag word is 0 on purpose: the walls do not read it.
    return ZWALLS{0, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f};
}

// ---------------------------------------------------------------------------
// Walls

enum class MaskKind { None, Single, Both, OtherAxis };

struct WallCase {
    int axis;
    bool upper;
    float friction;
    MaskKind mask;
};

std::string wallCaseName(const testing::TestParamInfo<WallCase>& i) {
    const WallCase& c = i.param;
    const char* masks[] = {"mask0", "single", "both", "otherAxis"};
    return std::string("xyz").substr(c.axis, 1) + (c.upper ? "Upper" : "Lower") + "_friction" +
           std::to_string(static_cast<int>(c.friction * 10)) + "_" + masks[static_cast<int>(c.mask)];
}

class Walls : public testing::TestWithParam<WallCase> {};

// Node 1 at (-0.5, -0.5, -0.5) is predicted 0.375 past one wall and slides
// 0.1875 and 0.25 along the two tangential axes (a slide of 0.3125).
TEST_P(Walls, StopsThePredictedNodeOnTheWallWithFriction) {
    const WallCase c = GetParam();
    WallGel g;
    g.setField(7, c.friction);
    const int a = c.axis;
    const int t1 = (a + 1) % 3, t2 = (a + 2) % 3;
    float* d[3] = {&g.solver->dispX[1], &g.solver->dispY[1], &g.solver->dispZ[1]};
    setComponent(d, a, c.upper ? 1.875f : -0.875f);
    setComponent(d, t1, 0.1875f);
    setComponent(d, t2, 0.25f);
    const std::vector<ZVECTOR> before = g.allDisp();

    const int lowerBit = 2 << (2 * a), upperBit = 4 << (2 * a);
    const int wallBit = c.upper ? upperBit : lowerBit;
    int mask = 0;
    if (c.mask == MaskKind::Single) mask = wallBit;
    if (c.mask == MaskKind::Both) mask = lowerBit | upperBit;
    if (c.mask == MaskKind::OtherAxis) mask = (2 | 4) << (2 * t1);
    ZWALLS walls = unitWalls();
    const int result = g.solver->sustainWalls(1, mask, &walls);

    const bool hit = c.mask == MaskKind::Single || c.mask == MaskKind::Both;
    if (!hit) {
        EXPECT_EQ(result, 0);
        expectSameDisp(g, before);
        return;
    }
    EXPECT_EQ(result, wallBit);
    EXPECT_EQ(component(g.predicted(1), a), c.upper ? 1.0f : -1.0f) << "exactly on the wall";
    // Friction limit |friction x 0.375| against the 0.3125 slide.
    const float keep = c.friction == 0.0f ? 1.0f : c.friction == 0.5f ? 0.4f : 0.0f;
    EXPECT_NEAR(component(g.disp(1), t1), 0.1875f * keep, 1e-6f);
    EXPECT_NEAR(component(g.disp(1), t2), 0.25f * keep, 1e-6f);
    for (int e = 2; e <= g.n(); ++e) EXPECT_EQ(g.disp(e).x, 0.0f) << "nodes inside the box stay";
}

std::vector<WallCase> wallCases() {
    std::vector<WallCase> cases;
    for (int axis = 0; axis < 3; ++axis)
        for (bool upper : {false, true})
            for (float friction : {0.0f, 0.5f, 1.0f})
                for (MaskKind mask : {MaskKind::None, MaskKind::Single, MaskKind::Both, MaskKind::OtherAxis})
                    cases.push_back({axis, upper, friction, mask});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, Walls, testing::ValuesIn(wallCases()), wallCaseName);

TEST(WallsOrder, LowerWallWinsAndAxesFollowEachOther) {
    WallGel g;
    // Crossed x walls: node 8 at x = 0.5 breaks both; the lower is tested
    // first. Each lies closer than one sub-frame's push-out to the node.
    ZWALLS crossed = {1, 0.5078125f, 0.4921875f, -1.0f, 1.0f, -1.0f, 1.0f};
    EXPECT_EQ(g.solver->sustainWalls(1, 2 | 4, &crossed), 2);
    EXPECT_EQ(g.predicted(8).x, 0.5078125f);
    g.setDisp(8, 0, 0, 0);
    EXPECT_EQ(g.solver->sustainWalls(1, 4, &crossed), 4);
    EXPECT_EQ(g.predicted(8).x, 0.4921875f);

    // A corner: x is corrected first, y then starts from what x left.
    WallGel h;
    h.setField(7, 0.0f);
    h.setDisp(1, -0.875f, -0.875f, 0.25f);
    ZWALLS walls = unitWalls();
    EXPECT_EQ(h.solver->sustainWalls(1, 0x7E, &walls), 2 | 8);
    EXPECT_EQ(h.predicted(1).x, -1.0f);
    EXPECT_EQ(h.predicted(1).y, -1.0f);
    EXPECT_EQ(h.disp(1).z, 0.25f);
}

struct WallGuardCase {
    const char* name;
    int fps, count, part;
    bool nullWalls;
};

class WallGuards : public testing::TestWithParam<WallGuardCase> {};

TEST_P(WallGuards, ReturnZeroAndChangeNothing) {
    const WallGuardCase c = GetParam();
    WallGel g;
    g.gel->clock.fps = c.fps;
    g.gel->clock.subFrameCount = c.count;
    g.setDisp(1, -2.0f, 3.0f, -4.0f);
    const std::vector<ZVECTOR> before = g.allDisp();
    ZWALLS walls = unitWalls();
    EXPECT_EQ(g.solver->sustainWalls(c.part, 0x7E, c.nullWalls ? nullptr : &walls), 0);
    expectSameDisp(g, before);
    ZVECTOR P = {0, 0, 0}, N = {1, 0, 0};
    EXPECT_EQ(g.solver->sustainPlane(c.part, c.nullWalls ? nullptr : &P, &N, nullptr), 0);
    EXPECT_EQ(g.solver->sustainPlane(c.part, &P, c.nullWalls ? nullptr : &N, nullptr), 0);
    expectSameDisp(g, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, WallGuards,
                         testing::Values(WallGuardCase{"fps0", 0, 1, 1, false},
                                         WallGuardCase{"subFrames0", 30, 0, 1, false},
                                         WallGuardCase{"nullRecords", 30, 1, 1, true},
                                         WallGuardCase{"part0", 30, 1, 0, false},
                                         WallGuardCase{"part32", 30, 1, 32, false},
                                         WallGuardCase{"partMinus1", 30, 1, -1, false}),
                         [](const testing::TestParamInfo<WallGuardCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Plane y = -1, normal +y

int g_testCalls = 0;
int g_testNode = 0;
ZVECTOR g_testPoint = {};

int rejectAll(int e, ZVECTOR* q) {
    ++g_testCalls;
    g_testNode = e;
    g_testPoint = *q;
    q->x = 100.0f;  // ignored by the engine
    return 0;
}

int acceptAll(int e, ZVECTOR* q) {
    rejectAll(e, q);
    return 1;
}

struct PlaneCase {
    const char* name;
    ZVECTOR step;  // step displacement of node 1 at (-0.5, -0.5, -0.5)
    float friction;
    int (*test)(int, ZVECTOR*);
    int result;
    bool moved;
    ZVECTOR expected;  // predicted position of node 1 after the call when moved
};

class Plane : public testing::TestWithParam<PlaneCase> {};

TEST_P(Plane, PutsNodesBehindItOnItsFrontSide) {
    const PlaneCase c = GetParam();
    WallGel g;
    g.setField(7, c.friction);
    g.setDisp(1, c.step.x, c.step.y, c.step.z);
    const std::vector<ZVECTOR> before = g.allDisp();
    g_testCalls = 0;
    ZVECTOR P = {3.0f, -1.0f, 7.0f}, N = {0.0f, 1.0f, 0.0f};
    EXPECT_EQ(g.solver->sustainPlane(1, &P, &N, c.test), c.result);
    if (c.moved) {
        EXPECT_EQ(g.predicted(1).x, c.expected.x);
        EXPECT_EQ(g.predicted(1).y, c.expected.y);
        EXPECT_EQ(g.predicted(1).z, c.expected.z);
    } else {
        expectSameDisp(g, before);
    }
    for (int e = 2; e <= g.n(); ++e) EXPECT_EQ(g.disp(e).y, 0.0f) << "nodes in front stay";
    if (c.test != nullptr && c.result == 1) {
        EXPECT_EQ(g_testCalls, 1);
        EXPECT_EQ(g_testNode, 1);
        // The foot of the current position on the plane.
        EXPECT_EQ(g_testPoint.x, -0.5f);
        EXPECT_EQ(g_testPoint.y, -1.0f);
        EXPECT_EQ(g_testPoint.z, -0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Plane,
    testing::Values(PlaneCase{"behindFriction1Sticks", {0.25f, -0.75f, 0}, 1.0f, nullptr, 1, true, {-0.5f, -1.0f, -0.5f}},
                    PlaneCase{"behindFriction05Slides", {0.25f, -0.75f, 0}, 0.5f, nullptr, 1, true, {-0.375f, -1.0f, -0.5f}},
                    PlaneCase{"behindFriction0Slides", {0.25f, -0.75f, 0}, 0.0f, nullptr, 1, true, {-0.25f, -1.0f, -0.5f}},
                    PlaneCase{"alongNormalFriction0", {0, -0.75f, 0}, 0.0f, nullptr, 1, true, {-0.5f, -1.0f, -0.5f}},
                    PlaneCase{"inFront", {0.25f, -0.25f, 0}, 1.0f, nullptr, 0, false, {}},
                    PlaneCase{"onThePlane", {0.25f, -0.5f, 0}, 1.0f, nullptr, 0, false, {}},
                    PlaneCase{"testRejects", {0.25f, -0.75f, 0}, 1.0f, rejectAll, 1, false, {}},
                    PlaneCase{"testAccepts", {0.25f, -0.75f, 0}, 1.0f, acceptAll, 1, true, {-0.5f, -1.0f, -0.5f}}),
    [](const testing::TestParamInfo<PlaneCase>& i) { return std::string(i.param.name); });

TEST(PlaneGuards, ZeroNormalIsNoPlane) {
    WallGel g;
    g.setDisp(1, 0.0f, -5.0f, 0.0f);
    const std::vector<ZVECTOR> before = g.allDisp();
    ZVECTOR P = {0, 0, 0}, N = {0, 0, 0};
    EXPECT_EQ(g.solver->sustainPlane(1, &P, &N, acceptAll), 0);
    expectSameDisp(g, before);
    g.gel->clock.subFrameCount = 0;
    N = ZVECTOR{0, 1, 0};
    EXPECT_EQ(g.solver->sustainPlane(1, &P, &N, nullptr), 0);
    expectSameDisp(g, before);
}

// The plane is given by a point and the direction of its normal: a normal of
// any length gives, bit for bit, what the unit normal gives, and the foot the
// host's test sees lies on the plane. (Taken as it came, a normal of length 2
// put the node 0.5 in front of the plane instead of on it, one of length 0.5
// left it 0.13 behind.)
TEST(PlaneNormal, ItsLengthDoesNotMatter) {
    for (float length : {2.0f, 0.5f, 4.0f}) {
        WallGel unit, scaled;
        for (WallGel* g : {&unit, &scaled}) {
            g->setField(7, 0.5f);
            g->setDisp(1, 0.25f, -0.75f, 0.0f);
        }
        ZVECTOR P = {3.0f, -1.0f, 7.0f}, N = {0.0f, 1.0f, 0.0f}, NL = {0.0f, length, 0.0f};
        g_testCalls = 0;
        EXPECT_EQ(unit.solver->sustainPlane(1, &P, &N, nullptr), 1);
        EXPECT_EQ(scaled.solver->sustainPlane(1, &P, &NL, acceptAll), 1) << length;
        EXPECT_EQ(g_testCalls, 1);
        EXPECT_EQ(g_testPoint.y, -1.0f) << length;
        for (int e = 1; e <= unit.n(); ++e) {
            const ZVECTOR a = unit.disp(e), b = scaled.disp(e);
            EXPECT_EQ(std::memcmp(&a, &b, sizeof(ZVECTOR)), 0) << length << " " << e;
        }
        EXPECT_EQ(scaled.predicted(1).y, -1.0f) << length;
        EXPECT_EQ(scaled.predicted(1).x, -0.375f) << length;
    }
}

// A 4 x 4 x 4 cube of the drop scene's matter under gravity 9.81 along -n,
// turned to rest with a face on, or started 0.01 (a tenth of a spacing)
// inside, the plane through its lowest point along n = (1, 1, 1) / sqrt(3),
// the plane given by a normal of direction n and some length ((1, 1, 1)
// itself is sqrt(3) long), for 240 frames.
struct TiltedRun {
    float fastest = 0.0f;  // over the run
    float last = 0.0f;     // over its last frame
    float offset = 0.0f;   // of the lowest node from the plane, at the end
};

TiltedRun holdOnTiltedPlane(float length, float inside) {
    ZMATTER matter = geldrop::sceneMatter(geldrop::kStiffness);
    const float r = 1.0f / std::sqrt(3.0f);
    const ZVECTOR n = {r, r, r};
    for (int a = 8; a <= 10; ++a) matter.m[a] = -9.81f * r;
    SolverGel g(4, 4, 4, geldrop::kMetric, &matter);
    // Turned so that its lower face (y up before) faces the plane.
    const float q = 1.0f / std::sqrt(2.0f), w = 1.0f / std::sqrt(6.0f);
    ZMATRIX turn = {{q, -q, 0.0f, r, r, r, -w, -w, 2.0f * w}};
    ZVECTOR centre = {0, 0, 0};
    g.gel->rotate(ZSTATE_CURRENT, &centre, &turn);
    g.solver->updateDeformation();
    const int subFrames = geldrop::sceneSubFrames(matter);
    g.gel->clock.fps = geldrop::kFps;
    g.gel->clock.subFrameCount = subFrames;
    auto along = [&](const ZVECTOR& p) { return p.x * n.x + p.y * n.y + p.z * n.z; };
    auto lowest = [&] {
        float low = along(g.solver->pos[1]);
        for (int e = 2; e <= g.n(); ++e) low = std::fmin(low, along(g.solver->pos[e]));
        return low;
    };
    const float plane = lowest() + inside;
    ZVECTOR P = {plane * n.x, plane * n.y, plane * n.z};
    ZVECTOR N = {length * n.x, length * n.y, length * n.z};
    TiltedRun run;
    for (int frame = 1; frame <= 240; ++frame) {
        run.last = 0.0f;
        for (int s = 1; s <= subFrames; ++s) {
            g.gel->clock.subFrame = s;
            g.solver->stepForces();
            g.solver->sustainPlane(1, &P, &N, nullptr);
            g.solver->stepIntegrate();
            for (int e = 1; e <= g.n(); ++e) {
                const ZVECTOR& v = g.solver->vel[e];
                const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                run.last = std::fmax(run.last, std::isfinite(speed) ? speed : 1e30f);
            }
        }
        run.fastest = std::fmax(run.fastest, run.last);
    }
    run.offset = lowest() - plane;
    return run;
}

// The unit normal rests the cube on the plane; started inside, the cube is
// pushed out at 0.02 spacings per sub-frame and then rests. Every other
// length of the normal gives the same run, at the same speeds. (Taken as it
// came, a normal of length sqrt(3) tripled the push-out, so that the cube
// started inside reached 2.5 m/s instead of 1.2; one of length 3 kept the
// resting cube bouncing at 5 m/s after four seconds.)
struct TiltedPlaneCase {
    const char* name;
    float length;  // of the normal handed to the plane
    float inside;  // how far the plane starts inside the cube
};

class TiltedPlane : public testing::TestWithParam<TiltedPlaneCase> {};

TEST_P(TiltedPlane, HoldsACubeAsTheUnitNormalDoes) {
    const TiltedPlaneCase c = GetParam();
    const TiltedRun unit = holdOnTiltedPlane(1.0f, c.inside);
    EXPECT_LT(unit.last, 0.05f) << "at rest on the plane";
    EXPECT_NEAR(unit.offset, 0.0f, 1e-3f);
    EXPECT_LT(unit.fastest, 1.5f);
    const TiltedRun run = holdOnTiltedPlane(c.length, c.inside);
    EXPECT_NEAR(run.fastest, unit.fastest, 0.02f * unit.fastest);
    EXPECT_LT(run.last, 0.05f) << "at rest on the plane";
    EXPECT_NEAR(run.offset, 0.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Normals, TiltedPlane,
                         testing::Values(TiltedPlaneCase{"ones111Resting", std::sqrt(3.0f), 0.0f},
                                         TiltedPlaneCase{"ones111Inside", std::sqrt(3.0f), 0.01f},
                                         TiltedPlaneCase{"length3Resting", 3.0f, 0.0f},
                                         TiltedPlaneCase{"length3Inside", 3.0f, 0.01f},
                                         TiltedPlaneCase{"halfResting", 0.5f, 0.0f},
                                         TiltedPlaneCase{"halfInside", 0.5f, 0.01f}),
                         [](const testing::TestParamInfo<TiltedPlaneCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// A gel started behind the floor

// A 4 x 4 x 4 cube of the drop scene's matter (spacing 0.1, gravity -9.81,
// 60 frames per second), its lowest layer `depth` below the floor y = 0,
// kept by the lower y wall or by the plane y = 0.
struct FloorGel {
    ZMATTER matter = geldrop::sceneMatter(geldrop::kStiffness);
    SolverGel g{4, 4, 4, geldrop::kMetric, &matter};
    int subFrames = geldrop::sceneSubFrames(matter);
    bool plane;

    FloorGel(bool byPlane, float depth) : plane(byPlane) {
        g.gel->clock.fps = geldrop::kFps;
        g.gel->clock.subFrameCount = subFrames;
        const float shift = -depth - lowest();
        for (int e = 1; e <= g.n(); ++e) g.solver->pos[e].y += shift;
    }
    float lowest() const {
        float y = g.solver->pos[1].y;
        for (int e = 2; e <= g.n(); ++e) y = std::fmin(y, g.solver->pos[e].y);
        return y;
    }
    float fastest() const {
        float f = 0.0f;
        for (int e = 1; e <= g.n(); ++e) {
            const ZVECTOR& v = g.solver->vel[e];
            f = std::fmax(f, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
        }
        return f;
    }
    // One frame with the floor kept in every sub-frame.
    void frame() {
        ZWALLS floor = {1, -1e6f, 1e6f, 0.0f, 1e6f, -1e6f, 1e6f};
        ZVECTOR P = {0, 0, 0}, N = {0, 1, 0};
        for (int s = 1; s <= subFrames; ++s) {
            g.gel->clock.subFrame = s;
            g.solver->stepForces();
            if (plane)
                g.solver->sustainPlane(1, &P, &N, nullptr);
            else
                g.solver->sustainWalls(1, ZWALL_YMIN, &floor);
            g.solver->stepIntegrate();
        }
    }
};

struct OverlapCase {
    const char* name;
    bool plane;
    float depth;
};

class StartedBehindTheFloor : public testing::TestWithParam<OverlapCase> {};
class MovingFloor : public testing::TestWithParam<bool> {};

// Pushed out by at most 0.5 m/s, the gel is out within 3 frames of depth /
// 0.5 m/s and then does not jump: its lowest node stays within 0.04 of the
// floor (a push at depth / time step threw it metres up).
TEST_P(StartedBehindTheFloor, IsPushedOutWithoutBeingThrownUp) {
    const OverlapCase c = GetParam();
    FloorGel f(c.plane, c.depth);
    int out = 0;
    float rise = 0.0f;
    for (int frame = 1; frame <= 240; ++frame) {
        f.frame();
        const float low = f.lowest();
        ASSERT_TRUE(std::isfinite(low));
        if (out == 0 && low >= -1e-4f) out = frame;
        if (out != 0) rise = std::fmax(rise, low);
    }
    EXPECT_GT(out, 0);
    EXPECT_LE(out, static_cast<int>(c.depth / 0.5f * geldrop::kFps) + 3);
    EXPECT_LE(rise, 0.04f);
    EXPECT_LT(f.fastest(), 0.05f) << "at rest on the floor again";
    EXPECT_NEAR(f.lowest(), 0.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Depths, StartedBehindTheFloor,
                         testing::Values(OverlapCase{"walls02", false, 0.2f}, OverlapCase{"walls01", false, 0.1f},
                                         OverlapCase{"plane02", true, 0.2f}, OverlapCase{"plane01", true, 0.1f}),
                         [](const testing::TestParamInfo<OverlapCase>& i) { return std::string(i.param.name); });

// A floor under a resting cube rises at 1.5 m/s for 4 frames (0.0036 per
// sub-frame, more than 0.02 spacings, less than 0.07), then stops: the cube
// is carried on it, no node ending a sub-frame more than 0.05 of a cell
// behind it (pushed out by 0.02 spacings per sub-frame it sank 0.33 of a
// cell into the floor).
TEST_P(MovingFloor, CarriesTheCubeWithoutSinkingIntoIt) {
    const bool plane = GetParam();
    FloorGel f(plane, 0.0f);
    const float speed = 1.5f;
    const float dt = 1.0f / static_cast<float>(geldrop::kFps * f.subFrames);
    float floorY = 0.0f, behind = 0.0f;
    for (int frame = 1; frame <= 8; ++frame) {
        for (int s = 1; s <= f.subFrames; ++s) {
            if (frame <= 4) floorY += speed * dt;
            f.g.gel->clock.subFrame = s;
            f.g.solver->stepForces();
            ZWALLS floor = {1, -1e6f, 1e6f, floorY, 1e6f, -1e6f, 1e6f};
            ZVECTOR P = {0, floorY, 0}, N = {0, 1, 0};
            if (plane)
                f.g.solver->sustainPlane(1, &P, &N, nullptr);
            else
                f.g.solver->sustainWalls(1, ZWALL_YMIN, &floor);
            f.g.solver->stepIntegrate();
            const float low = f.lowest();
            ASSERT_TRUE(std::isfinite(low));
            behind = std::fmax(behind, floorY - low);
        }
    }
    EXPECT_NEAR(floorY, 0.1f, 1e-5f);
    EXPECT_LE(behind, 0.05f * geldrop::kMetric);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, MovingFloor, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return std::string(i.param ? "plane" : "walls"); });

// The floor rule of ordinary contact, for nodes whose current positions are
// not behind the floor: the predicted height lands on the floor, the slide is
// cancelled up to |friction x push|.
void floorStop(ZAState* s) {
    for (int e = 1; e <= s->npts; ++e) {
        const float lim = 0.0f - s->pos[e].y;
        if (!(s->dispY[e] < lim)) continue;
        const float push = lim - s->dispY[e];
        s->dispY[e] = lim;
        float t[2] = {-s->dispZ[e], -s->dispX[e]};
        const float f = std::fabs(s->matter[e].m[7] * push);
        const float len = std::sqrt(t[0] * t[0] + t[1] * t[1]);
        if (len > f && len > 0.0f) {
            t[0] *= f / len;
            t[1] *= f / len;
        }
        s->dispZ[e] += t[0];
        s->dispX[e] += t[1];
    }
}

// The same for the plane y = 0 with normal +y: the predicted position is
// put on the plane, the slide from the foot of the current position
// cancelled up to friction x s.
void planeStop(ZAState* s) {
    const ZVECTOR P = {0, 0, 0}, n = {0, 1, 0};
    for (int e = 1; e <= s->npts; ++e) {
        const ZVECTOR x = s->pos[e];
        const ZVECTOR X = {x.x + s->dispX[e], x.y + s->dispY[e], x.z + s->dispZ[e]};
        const float d = (P.x - X.x) * n.x + (P.y - X.y) * n.y + (P.z - X.z) * n.z;
        if (!(d > 0.0f)) continue;
        const float h = (P.x - x.x) * n.x + (P.y - x.y) * n.y + (P.z - x.z) * n.z;
        const ZVECTOR Q = {x.x + h * n.x, x.y + h * n.y, x.z + h * n.z};
        const ZVECTOR c = {d * n.x, d * n.y, d * n.z};
        float t[3] = {Q.x - (X.x + c.x), Q.y - (X.y + c.y), Q.z - (X.z + c.z)};
        const float f = std::fabs(s->matter[e].m[7]) * d;
        const float len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        if (len > f && len > 0.0f)
            for (float& v : t) v *= f / len;
        s->dispX[e] += c.x + t[0];
        s->dispY[e] += c.y + t[1];
        s->dispZ[e] += c.z + t[2];
    }
}

// A gel dropped from 0.05 above the floor lands and rests: the walls and the
// plane give bit for bit the motion of the rules above, so ordinary contact
// and resting contact are left as they were, and the resting height is kept.
TEST(FloorContact, LandingAndRestingAreThoseOfTheStopRule) {
    for (bool plane : {false, true}) {
        FloorGel f(plane, -0.05f), model(false, -0.05f);
        for (int frame = 1; frame <= 120; ++frame) {
            f.frame();
            for (int s = 1; s <= model.subFrames; ++s) {
                model.g.gel->clock.subFrame = s;
                model.g.solver->stepForces();
                if (plane)
                    planeStop(model.g.solver);
                else
                    floorStop(model.g.solver);
                model.g.solver->stepIntegrate();
            }
        }
        const ZAState* a = f.g.solver;
        const ZAState* b = model.g.solver;
        for (int e = 1; e <= f.g.n(); ++e) {
            ASSERT_EQ(std::memcmp(&a->pos[e], &b->pos[e], sizeof(ZVECTOR)), 0) << plane << " " << e;
            ASSERT_EQ(std::memcmp(&a->vel[e], &b->vel[e], sizeof(ZVECTOR)), 0) << plane << " " << e;
        }
        EXPECT_NEAR(f.lowest(), 0.0f, 1e-4f) << plane;
        EXPECT_LT(f.fastest(), 0.05f) << plane;
    }
}

// ---------------------------------------------------------------------------
// Cursor

void setTarget(ZBUTTONINFO* b, const ZVECTOR& t) { std::memcpy(&b->word[17], &t, sizeof t); }

struct CursorGel : WallGel {
    CursorGel() {
        gel->clock.subFrameCount = 4;
        gel->clock.initialFrame = 0;
        gel->clock.currentFrame = 1;
        for (int e = 5; e <= 8; ++e) gel->editPart(4, 2, e, 1);  // the z = +0.5 face
    }
    ZVECTOR partCentre(int p) {
        ZVECTOR c = {0, 0, 0};
        solver->getPos(p, ZSTATE_CURRENT, ZAXIS_ALL, &c, nullptr, nullptr);
        return c;
    }
};

TEST(Cursor, NodeDragReachesTheTargetInEqualSteps) {
    CursorGel g;
    const ZVECTOR S = g.solver->pos[3];
    const ZVECTOR T = {2.0f, 1.0f, -1.5f};
    ZBUTTONINFO b = {};
    b.word[0] = 1;
    b.word[1] = 3;
    setTarget(&b, T);
    for (int s = 1; s <= 4; ++s) {
        g.gel->clock.subFrame = s;
        g.solver->stepForces();
        g.solver->sustainCursor(&b);
        g.solver->stepIntegrate();
        const float f = 0.25f * s;
        EXPECT_NEAR(g.solver->pos[3].x, S.x + (T.x - S.x) * f, 1e-6f) << s;
        EXPECT_NEAR(g.solver->pos[3].y, S.y + (T.y - S.y) * f, 1e-6f) << s;
        EXPECT_NEAR(g.solver->pos[3].z, S.z + (T.z - S.z) * f, 1e-6f) << s;
    }
    EXPECT_EQ(b.word[0], 1) << "the record stays after the initial frame";
}

TEST(Cursor, PartDragCarriesTheMassCentre) {
    CursorGel g;
    const ZVECTOR CS = g.partCentre(4);
    const ZVECTOR T = {0.5f, 2.0f, 1.0f};
    ZBUTTONINFO b = {};
    b.word[0] = 1;
    b.word[2] = 4;
    b.word[3] = 1;
    setTarget(&b, T);
    for (int s = 1; s <= 4; ++s) {
        g.gel->clock.subFrame = s;
        g.solver->stepForces();
        g.solver->sustainCursor(&b);
        g.solver->stepIntegrate();
        const ZVECTOR c = g.partCentre(4);
        const float f = 0.25f * s;
        EXPECT_NEAR(c.x, CS.x + (T.x - CS.x) * f, 1e-5f) << s;
        EXPECT_NEAR(c.y, CS.y + (T.y - CS.y) * f, 1e-5f) << s;
        EXPECT_NEAR(c.z, CS.z + (T.z - CS.z) * f, 1e-5f) << s;
    }
}

TEST(Cursor, InitialFrameClearsTheDragWordsOnly) {
    CursorGel g;
    g.gel->clock.currentFrame = 3;
    g.gel->clock.initialFrame = 3;
    ZBUTTONINFO b;
    for (int w = 0; w < 20; ++w) b.word[w] = 100 + w;
    b.word[1] = 2;
    g.gel->clock.subFrame = 1;
    g.solver->stepForces();
    const std::vector<ZVECTOR> before = g.allDisp();
    g.solver->sustainCursor(&b);
    for (int w = 0; w < 5; ++w) EXPECT_EQ(b.word[w], 0) << w;
    for (int w = 5; w < 20; ++w) EXPECT_EQ(b.word[w], 100 + w) << w;
    expectSameDisp(g, before);
}

struct IgnoredDragCase {
    const char* name;
    int active, node, part, gel;
};

class IgnoredDrag : public testing::TestWithParam<IgnoredDragCase> {};

TEST_P(IgnoredDrag, LeavesTheStepAlone) {
    const IgnoredDragCase c = GetParam();
    CursorGel g;
    ZBUTTONINFO b = {};
    b.word[0] = c.active;
    b.word[1] = c.node;
    b.word[2] = c.part;
    b.word[3] = c.gel;
    setTarget(&b, ZVECTOR{5, 5, 5});
    g.gel->clock.subFrame = 1;
    g.solver->stepForces();
    const std::vector<ZVECTOR> before = g.allDisp();
    const ZBUTTONINFO kept = b;
    g.solver->sustainCursor(&b);
    expectSameDisp(g, before);
    EXPECT_EQ(std::memcmp(&b, &kept, sizeof b), 0);
}

INSTANTIATE_TEST_SUITE_P(Records, IgnoredDrag,
                         testing::Values(IgnoredDragCase{"notActive", 0, 3, 4, 1},
                                         IgnoredDragCase{"nodePastTheLast", 1, 9, 0, 1},
                                         IgnoredDragCase{"negativeNode", 1, -1, 4, 1},
                                         IgnoredDragCase{"partWithoutGel", 1, 0, 4, 0},
                                         IgnoredDragCase{"partOutOfRange", 1, 0, 40, 1},
                                         IgnoredDragCase{"emptyPart", 1, 0, 9, 1}),
                         [](const testing::TestParamInfo<IgnoredDragCase>& i) { return std::string(i.param.name); });

TEST(Cursor, NullRecordIsIgnored) {
    CursorGel g;
    g.solver->sustainCursor(nullptr);
    g.solver->dragPart(4, 1, 4, nullptr);
    EXPECT_EQ(g.disp(5).x, 0.0f);
}

TEST(DragPart, TinyTotalMassGivesTheSameMoveAndZeroMassNone) {
    CursorGel a, b;
    ZVECTOR T = {1.0f, -2.0f, 0.5f};
    for (CursorGel* g : {&a, &b}) {
        g->gel->clock.subFrame = 1;
        g->solver->stepForces();
    }
    // Masses too small for a test against 1e-5 but still a valid part.
    for (int e = 1; e <= b.n(); ++e) b.solver->mass[e] *= 1e-7f;
    a.solver->dragPart(4, 2, 4, &T);
    b.solver->dragPart(4, 2, 4, &T);
    for (int e = 1; e <= a.n(); ++e) {
        EXPECT_NEAR(b.disp(e).x, a.disp(e).x, 1e-6f) << e;
        EXPECT_NEAR(b.disp(e).y, a.disp(e).y, 1e-6f) << e;
        EXPECT_NEAR(b.disp(e).z, a.disp(e).z, 1e-6f) << e;
    }
    for (int e = 1; e <= b.n(); ++e) b.solver->mass[e] = 0.0f;
    const std::vector<ZVECTOR> before = b.allDisp();
    b.solver->dragPart(4, 2, 4, &T);
    b.solver->dragPart(4, 2, 0, &T);
    expectSameDisp(b, before);
}

// ---------------------------------------------------------------------------
// The gel object hands every call to its solver

TEST(GelObjectConstraints, ForwardToTheSolverOrDoNothing) {
    WallGel g;
    g.setDisp(1, -0.875f, 0, 0);
    ZWALLS walls = unitWalls();
    EXPECT_EQ(g.gel->sustainWalls(1, 2, &walls), 2);
    EXPECT_EQ(g.predicted(1).x, -1.0f);
    g.setDisp(1, 0, -0.75f, 0);
    ZVECTOR P = {0, -1, 0}, N = {0, 1, 0};
    EXPECT_EQ(g.gel->sustainPlane(1, &P, &N, nullptr), 1);
    EXPECT_EQ(g.predicted(1).y, -1.0f);
    ZVECTOR v = {0.25f, 0, 0};
    g.gel->setLFix(1, nullptr, nullptr);
    g.gel->sustainLFix(1, &v, nullptr);
    EXPECT_EQ(g.predicted(2).x, g.solver->pos[2].x + 0.25f);

    // Without a solver nothing happens and the record is not even reset.
    ZAState* solver = g.gel->solver;
    g.gel->solver = nullptr;
    g.gel->clock.currentFrame = g.gel->clock.initialFrame;
    ZBUTTONINFO b = {};
    b.word[0] = 1;
    g.gel->sustainCursor(&b);
    EXPECT_EQ(b.word[0], 1);
    g.setDisp(1, -0.875f, 0, 0);
    EXPECT_EQ(g.gel->sustainWalls(1, 2, &walls), 0);
    EXPECT_EQ(g.gel->sustainPlane(1, &P, &N, nullptr), 0);
    g.gel->sustainRig(1);
    EXPECT_EQ(g.disp(1).x, -0.875f);
    g.gel->solver = solver;
}

}  // namespace
