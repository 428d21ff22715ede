// astate_constraints_reference_test.cpp - orientation, rigidity and local-fix
// constraints on a falling or spinning gel, driven through the two solver
// phases with the constraint applied between them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "base/matter_fields.h"
#include "base/zl_math.h"
#include "solver/astate.h"
#include "solver_fixture.h"

namespace {

constexpr int kTop = 4;  // the gel's top layer (j = 3) as motion part 4

ZMATRIX identity() { return ZMATRIX{{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }

ZMATRIX rotationZ(float angle) {
    ZVECTOR o = {0.0f, 0.0f, angle};
    ZMATRIX R;
    ZGetRotMat(&o, &R);
    return R;
}

// A 3 x 3 x 3 gel at 30 fps, 2 sub-frames per frame, with the top layer in part 4.
struct ConstraintGel : SolverGel {
    ConstraintGel() : SolverGel(3, 3, 3) {
        gel->clock.subFrameCount = 2;
        for (int k = 1; k <= 3; ++k)
            for (int i = 1; i <= 3; ++i) gel->editPart(kTop, 2, latticeNode(3, 3, i, 3, k), 1);
    }

    bool inPart(int p, int e) const { return (solver->motionMask[e] & (1u << p)) != 0; }

    // Runs sub-frames with `between` called between the two phases.
    void run(int count, const std::function<void()>& between) {
        for (int s = 0; s < count; ++s) {
            gel->clock.subFrame = s % gel->clock.subFrameCount + 1;
            solver->stepForces();
            between();
            solver->stepIntegrate();
        }
    }

    // Sets every velocity to the spin w about the gel's mass centre.
    void spin(const ZVECTOR& w) {
        ZVECTOR c = {0, 0, 0};
        solver->getPos(1, ZSTATE_CURRENT, ZAXIS_ALL, &c, nullptr, nullptr);
        for (int e = 1; e <= n(); ++e) {
            const ZVECTOR r = {solver->pos[e].x - c.x, solver->pos[e].y - c.y, solver->pos[e].z - c.z};
            solver->vel[e] = ZVECTOR{w.y * r.z - w.z * r.y, w.z * r.x - w.x * r.z, w.x * r.y - w.y * r.x};
        }
    }

    std::vector<ZVECTOR> positions() const { return std::vector<ZVECTOR>(solver->pos, solver->pos + n() + 1); }

    // Mass-weighted turn of part p about z since `from`, in radians.
    float turnZ(int p, const std::vector<ZVECTOR>& from) const {
        ZVECTOR c0 = {0, 0, 0}, c1 = {0, 0, 0};
        double M = 0;
        for (int e = 1; e <= n(); ++e) {
            if (!inPart(p, e)) continue;
            const float m = solver->mass[e];
            M += m;
            c0 = ZVECTOR{c0.x + m * from[e].x, c0.y + m * from[e].y, 0};
            c1 = ZVECTOR{c1.x + m * solver->pos[e].x, c1.y + m * solver->pos[e].y, 0};
        }
        double crossSum = 0, dotSum = 0;
        for (int e = 1; e <= n(); ++e) {
            if (!inPart(p, e)) continue;
            const double ax = from[e].x - c0.x / M, ay = from[e].y - c0.y / M;
            const double bx = solver->pos[e].x - c1.x / M, by = solver->pos[e].y - c1.y / M;
            crossSum += solver->mass[e] * (ax * by - ay * bx);
            dotSum += solver->mass[e] * (ax * bx + ay * by);
        }
        return static_cast<float>(std::atan2(crossSum, dotSum));
    }
};

std::vector<ZVECTOR> positions(const SolverGel& g) {
    return std::vector<ZVECTOR>(g.solver->pos, g.solver->pos + g.n() + 1);
}

double distance(const ZVECTOR& a, const ZVECTOR& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// ---------------------------------------------------------------------------
// Local fix

struct LFixFrameCase {
    const char* name;
    bool withVector, withMatrix;
};

class LocalFixFrames : public testing::TestWithParam<LFixFrameCase> {};

TEST_P(LocalFixFrames, HoldsThePartExactlyUnderGravity) {
    const LFixFrameCase c = GetParam();
    ConstraintGel g;
    ZVECTOR zero = {0, 0, 0};
    ZMATRIX I = identity();
    ZVECTOR* v = c.withVector ? &zero : nullptr;
    ZMATRIX* M = c.withMatrix ? &I : nullptr;
    const std::vector<ZVECTOR> start = g.positions();
    g.solver->setLFix(kTop, v, M);
    g.run(40, [&] { g.solver->sustainLFix(kTop, v, M); });
    int moved = 0;
    for (int e = 1; e <= g.n(); ++e) {
        if (g.inPart(kTop, e)) {
            EXPECT_EQ(g.solver->pos[e].x, start[e].x) << e;
            EXPECT_EQ(g.solver->pos[e].y, start[e].y) << e;
            EXPECT_EQ(g.solver->pos[e].z, start[e].z) << e;
        } else if (g.solver->pos[e].y < start[e].y - 1e-3f) {
            ++moved;
        }
    }
    EXPECT_EQ(moved, 18) << "the unfixed nodes sag under gravity";
}

INSTANTIATE_TEST_SUITE_P(Frames, LocalFixFrames,
                         testing::Values(LFixFrameCase{"none", false, false},
                                         LFixFrameCase{"vectorAndIdentity", true, true},
                                         LFixFrameCase{"vectorOnly", true, false},
                                         LFixFrameCase{"identityOnly", false, true}),
                         [](const testing::TestParamInfo<LFixFrameCase>& i) { return std::string(i.param.name); });

TEST(LocalFix, ChangedFrameCarriesAndTurnsThePart) {
    ConstraintGel g;
    ZVECTOR a = {0.5f, -0.25f, 0.0f};
    ZVECTOR b = {1.5f, 0.0f, 0.75f};
    ZMATRIX I = identity();
    g.solver->setLFix(kTop, &a, &I);
    g.solver->sustainLFix(kTop, &b, &I);
    for (int e = 1; e <= g.n(); ++e) {
        ZVECTOR X = {0, 0, 0};
        g.solver->getPosElt(e, ZSTATE_PREDICTED, ZAXIS_ALL, &X);
        const ZVECTOR& x = g.solver->pos[e];
        if (g.inPart(kTop, e)) {
            EXPECT_FLOAT_EQ(X.x, x.x + 1.0f);
            EXPECT_FLOAT_EQ(X.y, x.y + 0.25f);
            EXPECT_FLOAT_EQ(X.z, x.z + 0.75f);
        } else {
            EXPECT_EQ(g.solver->dispX[e], 0.0f) << "nodes outside the part keep their step";
        }
    }

    // Recorded in a turned frame, placed in a frame turned further by 90 degrees.
    ZMATRIX R = rotationZ(0.5f), R2 = rotationZ(0.5f + 1.5707964f);
    g.solver->setLFix(kTop, &a, &R);
    g.solver->sustainLFix(kTop, &a, &R2);
    for (int e = 1; e <= g.n(); ++e) {
        if (!g.inPart(kTop, e)) continue;
        ZVECTOR X = {0, 0, 0};
        g.solver->getPosElt(e, ZSTATE_PREDICTED, ZAXIS_ALL, &X);
        const ZVECTOR r = {g.solver->pos[e].x - a.x, g.solver->pos[e].y - a.y, g.solver->pos[e].z - a.z};
        // A row vector turned by +90 degrees about z: (x, y) -> (-y, x).
        EXPECT_NEAR(X.x, a.x - r.y, 1e-5f);
        EXPECT_NEAR(X.y, a.y + r.x, 1e-5f);
        EXPECT_NEAR(X.z, a.z + r.z, 1e-5f);
    }
}

// A 6 x 6 x 6 gel held by its top layer under gravity swings up and down
// about where it hangs. The held layer is pinned, so the swing can only lose
// energy to the damping: the kinetic energy at the crest of every half-swing
// is below the one before, by about what the damping takes, and without
// damping it stays the same. (Energies sampled at fixed frames walk through
// the swing instead, whose period is not a whole number of frames.)
struct HangCase {
    const char* name;
    float damping;
    bool falling;         // every crest below the one before
    float lastOverFirst;  // the last crest over the first, about
    float slack;
};

class HeldGelSwing : public testing::TestWithParam<HangCase> {};

TEST_P(HeldGelSwing, LosesEnergyToTheDampingAlone) {
    const HangCase c = GetParam();
    constexpr int kFps = 60, kFrames = 120;
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[kMatterStiffness] = 5.0f;
    matter.m[kMatterGravityY] = -9.81f;
    matter.m[kMatterDamping] = c.damping;
    matter.m[kMatterSubFrames] = ZGetOptimumFr(kFps, 1.0f, &matter);
    SolverGel g(6, 6, 6, 1.0f, &matter);
    g.gel->clock.fps = kFps;
    g.gel->clock.timeInterval = 0.0f;
    g.gel->clock.subFrameCount = g.solver->getCurMatFR();
    ASSERT_EQ(g.gel->clock.subFrameCount, 3);
    const int n = g.n();
    float top = g.solver->pos[1].y;
    for (int e = 1; e <= n; ++e) top = std::fmax(top, g.solver->pos[e].y);
    int held = 0;
    for (int e = 1; e <= n; ++e)
        if (g.solver->pos[e].y == top) {
            g.gel->editPart(kTop, 2, e, 1);
            ++held;
        }
    ASSERT_EQ(held, 36);
    g.solver->setLFix(kTop, nullptr, nullptr);
    const std::vector<ZVECTOR> start = positions(g);

    // Kinetic energy per unit node mass of every frame, from its displacement.
    std::vector<double> energy;
    std::vector<ZVECTOR> before = start;
    for (int f = 1; f <= kFrames; ++f) {
        for (int s = 1; s <= g.gel->clock.subFrameCount; ++s) {
            g.gel->clock.subFrame = s;
            g.solver->stepForces();
            g.solver->sustainLFix(kTop, nullptr, nullptr);
            g.solver->stepIntegrate();
        }
        double ke = 0.0;
        for (int e = 1; e <= n; ++e) {
            const double vx = (g.solver->pos[e].x - before[e].x) * kFps, vy = (g.solver->pos[e].y - before[e].y) * kFps,
                         vz = (g.solver->pos[e].z - before[e].z) * kFps;
            ke += 0.5 * (vx * vx + vy * vy + vz * vz);
        }
        energy.push_back(ke);
        before = positions(g);
    }
    for (int e = 1; e <= n; ++e)
        if (start[e].y == top) {
            EXPECT_EQ(g.solver->pos[e].x, start[e].x) << e;
            EXPECT_EQ(g.solver->pos[e].y, start[e].y) << e;
            EXPECT_EQ(g.solver->pos[e].z, start[e].z) << e;
        }

    std::vector<double> crests;
    for (size_t f = 1; f + 1 < energy.size(); ++f)
        if (energy[f] > energy[f - 1] && energy[f] >= energy[f + 1]) crests.push_back(energy[f]);
    // About 9.75 frames a half-swing.
    ASSERT_GE(crests.size(), 11u);
    ASSERT_LE(crests.size(), 13u);
    EXPECT_GT(crests.front(), 10.0) << "the gel swings";
    for (size_t i = 1; i < crests.size(); ++i) {
        if (c.falling)
            EXPECT_LT(crests[i], crests[i - 1]) << "crest " << i;
        else
            EXPECT_NEAR(crests[i] / crests.front(), 1.0, c.slack) << "crest " << i;
    }
    EXPECT_NEAR(crests.back() / crests.front(), c.lastOverFirst, c.slack);
}

INSTANTIATE_TEST_SUITE_P(Dampings, HeldGelSwing,
                         testing::Values(HangCase{"undamped", 0.0f, false, 1.0f, 0.05f},
                                         HangCase{"defaultDamping", 1.0f, true, 0.56f, 0.05f},
                                         HangCase{"threefoldDamping", 3.0f, true, 0.19f, 0.05f}),
                         [](const testing::TestParamInfo<HangCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Singular frames keep the old reference

struct SingularCase {
    const char* routine;
    std::function<void(ZAState*, ZMATRIX*)> set;
    ZVECTOR* (*ref)(ZAState*);
};

class SingularFrame : public testing::TestWithParam<SingularCase> {};

TEST_P(SingularFrame, KeepsTheOldReferenceAndSaysSo) {
    const SingularCase& c = GetParam();
    ConstraintGel g;
    ZMATRIX I = identity();
    c.set(g.solver, &I);
    const std::vector<ZVECTOR> before(c.ref(g.solver), c.ref(g.solver) + g.n() + 1);
    ZMATRIX flat = {{1, 0, 0, 0, 1, 0, 0, 0, 0}};
    ZVECTOR move = {0.5f, 0.25f, -0.125f};
    g.solver->addPos(1, ZSTATE_CURRENT, ZAXIS_ALL, &move);  // the gel moves, the reference must not
    testing::internal::CaptureStderr();
    c.set(g.solver, &flat);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.routine) + ": singular matrix\n");
    for (int e = 1; e <= g.n(); ++e) {
        EXPECT_EQ(c.ref(g.solver)[e].x, before[e].x) << e;
        EXPECT_EQ(c.ref(g.solver)[e].y, before[e].y) << e;
        EXPECT_EQ(c.ref(g.solver)[e].z, before[e].z) << e;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Routines, SingularFrame,
    testing::Values(SingularCase{"setLFix", [](ZAState* s, ZMATRIX* M) { s->setLFix(1, nullptr, M); },
                                 [](ZAState* s) { return s->lfixRef; }},
                    SingularCase{"setOri", [](ZAState* s, ZMATRIX* M) { s->setOri(1, M); },
                                 [](ZAState* s) { return s->oriRef; }}),
    [](const testing::TestParamInfo<SingularCase>& i) { return std::string(i.param.routine); });

// ---------------------------------------------------------------------------
// Rigidity

TEST(Rigidity, KeepsTheShapeWhileFallingAndSpinning) {
    ConstraintGel g;
    // Soft, so that without the constraint the top layer would deform.
    g.setField(3, 0.05f);
    g.solver->initMatterCoefs();
    g.spin(ZVECTOR{0.0f, 0.0f, 1.0f});
    // A shearing start velocity that would bend a free part out of shape.
    for (int e = 1; e <= g.n(); ++e) g.solver->vel[e].z += 0.5f * g.solver->pos[e].x;
    const std::vector<ZVECTOR> start = g.positions();
    g.solver->setRig(kTop);
    ZVECTOR c0 = {0, 0, 0};
    g.solver->getPos(kTop, ZSTATE_CURRENT, ZAXIS_ALL, &c0, nullptr, nullptr);
    g.run(60, [&] { g.solver->sustainRig(kTop); });

    double worst = 0;
    for (int a = 1; a <= g.n(); ++a)
        for (int b = a + 1; b <= g.n(); ++b)
            if (g.inPart(kTop, a) && g.inPart(kTop, b))
                worst = std::fmax(worst, std::fabs(distance(g.solver->pos[a], g.solver->pos[b]) -
                                                   distance(start[a], start[b])));
    EXPECT_LT(worst, 1e-3);
    ZVECTOR c1 = {0, 0, 0};
    g.solver->getPos(kTop, ZSTATE_CURRENT, ZAXIS_ALL, &c1, nullptr, nullptr);
    EXPECT_LT(c1.y, c0.y - 0.1f) << "the part falls";
    // One second at 1 rad/s: the part keeps turning with its spin.
    EXPECT_NEAR(g.turnZ(kTop, start), 1.0f, 0.1f);
}

TEST(Rigidity, TinyTotalMassGivesTheSameMotion) {
    ConstraintGel a, b;
    for (ConstraintGel* g : {&a, &b}) {
        g->spin(ZVECTOR{0.0f, 0.0f, 1.0f});
        g->solver->setRig(kTop);
        g->solver->stepForces();
    }
    // Masses too small for a test against 1e-5 but still a valid part.
    for (int e = 1; e <= b.n(); ++e) b.solver->mass[e] *= 1e-7f;
    a.solver->sustainRig(kTop);
    b.solver->sustainRig(kTop);
    for (int e = 1; e <= a.n(); ++e) {
        EXPECT_NEAR(b.solver->dispX[e], a.solver->dispX[e], 1e-6f) << e;
        EXPECT_NEAR(b.solver->dispY[e], a.solver->dispY[e], 1e-6f) << e;
        EXPECT_NEAR(b.solver->rigRef[e].y, a.solver->rigRef[e].y, 1e-6f) << e;
    }
}

// ---------------------------------------------------------------------------
// Orientation

TEST(Orientation, UniformMoveLeavesTheStepUnchanged) {
    ConstraintGel g;
    ZMATRIX I = identity();
    g.solver->setOri(1, &I);
    ZVECTOR move = {0.5f, -0.25f, 1.0f};
    g.solver->addPos(1, ZSTATE_CURRENT, ZAXIS_ALL, &move);
    for (int e = 1; e <= g.n(); ++e) {
        g.solver->dispX[e] = 0.01f;
        g.solver->dispY[e] = -0.02f;
        g.solver->dispZ[e] = 0.03f;
    }
    g.solver->sustainOri(1, &I);
    for (int e = 1; e <= g.n(); ++e) {
        EXPECT_NEAR(g.solver->dispX[e], 0.01f, 1e-6f) << e;
        EXPECT_NEAR(g.solver->dispY[e], -0.02f, 1e-6f) << e;
        EXPECT_NEAR(g.solver->dispZ[e], 0.03f, 1e-6f) << e;
    }
}

struct OriCase {
    const char* name;
    float targetAngle;  // the matrix handed to sustainOri turns by this about z
};

class OrientationHold : public testing::TestWithParam<OriCase> {};

TEST_P(OrientationHold, SpinningGelTurnsToTheTargetWithoutMovingItsCentre) {
    const OriCase c = GetParam();
    ConstraintGel g;
    g.gel->clock.subFrameCount = 4;
    g.spin(ZVECTOR{0.0f, 0.0f, 0.5f});
    const std::vector<ZVECTOR> start = g.positions();
    g.solver->setOri(1, nullptr);
    ZMATRIX R = rotationZ(c.targetAngle);
    g.run(480, [&] {
        ZVECTOR before = {0, 0, 0}, after = {0, 0, 0};
        g.solver->getPos(1, ZSTATE_PREDICTED, ZAXIS_ALL, &before, nullptr, nullptr);
        g.solver->sustainOri(1, &R);
        g.solver->getPos(1, ZSTATE_PREDICTED, ZAXIS_ALL, &after, nullptr, nullptr);
        ASSERT_NEAR(after.x, before.x, 1e-5f);
        ASSERT_NEAR(after.y, before.y, 1e-5f);
        ASSERT_NEAR(after.z, before.z, 1e-5f);
    });
    // Four seconds of a free 0.5 rad/s spin would have turned it by 2 radians.
    EXPECT_NEAR(g.turnZ(1, start), c.targetAngle, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Targets, OrientationHold,
                         testing::Values(OriCase{"recorded", 0.0f}, OriCase{"turned", 0.3f}),
                         [](const testing::TestParamInfo<OriCase>& i) { return std::string(i.param.name); });

// A gel at rest, turned about z away from its recorded orientation, is turned
// back onto it and stays there: the bounded turn brakes in time, so that the
// gel neither passes the target by more than a hair nor swings about it (a
// turn that only pulled toward the target swung a gel started 30 degrees off
// through it for seconds, 6 degrees off after ten).
struct TurnBackCase {
    const char* name;
    float degrees;  // how far the gel starts turned from its reference
};

class OrientationTurnBack : public testing::TestWithParam<TurnBackCase> {};

TEST_P(OrientationTurnBack, ReachesTheTargetWithoutSwingingThrough) {
    const TurnBackCase c = GetParam();
    ConstraintGel g;
    g.gel->clock.subFrameCount = 4;
    const std::vector<ZVECTOR> recorded = g.positions();
    g.solver->setOri(1, nullptr);
    ZMATRIX R = rotationZ(c.degrees * 3.14159265f / 180.0f);
    ZVECTOR centre = {0, 0, 0};
    g.solver->getPos(1, ZSTATE_CURRENT, ZAXIS_ALL, &centre, nullptr, nullptr);
    g.gel->rotate(ZSTATE_CURRENT, &centre, &R);
    g.solver->updateDeformation();
    const float start = g.turnZ(1, recorded);
    ASSERT_NEAR(start, c.degrees * 3.14159265f / 180.0f, 1e-3f);
    float beyond = 0.0f;  // the furthest past the target, radians
    float at2s = 0.0f;
    for (int f = 1; f <= 300; ++f) {  // ten seconds
        g.run(4, [&] { g.solver->sustainOri(1, nullptr); });
        const float turn = g.turnZ(1, recorded);
        beyond = std::fmax(beyond, -turn);
        if (f == 60) at2s = turn;
    }
    EXPECT_LT(beyond, 0.005f) << "passed the target";
    EXPECT_NEAR(at2s, 0.0f, 0.005f) << "on the target after two seconds";
    EXPECT_NEAR(g.turnZ(1, recorded), 0.0f, 0.001f);
}

INSTANTIATE_TEST_SUITE_P(Starts, OrientationTurnBack,
                         testing::Values(TurnBackCase{"by10", 10.0f}, TurnBackCase{"by30", 30.0f},
                                         TurnBackCase{"by80", 80.0f}),
                         [](const testing::TestParamInfo<TurnBackCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Parts whose nodes lie on one line

struct LineCase {
    const char* name;
    int nk;          // 1: a flat gel; 2: a two-layer box whose edge row is the part
    bool rig, ori;   // the constraints sustained on the row
};

class LinePart : public testing::TestWithParam<LineCase> {};

// The row j = 1, k = 1 of a spinning 8 x 3 gel is the part: its fit has no
// rotation to give, so the constraints keep the part's rotation and only carry
// it; speeds stay those of the spin and the fall, finite.
TEST_P(LinePart, SpeedsStayBoundedAndFinite) {
    const LineCase c = GetParam();
    constexpr int kRow = 4;
    SolverGel g(8, 3, c.nk);
    g.gel->clock.subFrameCount = 2;
    for (int i = 1; i <= 8; ++i) g.gel->editPart(kRow, 2, latticeNode(8, 3, i, 1, 1), 1);
    ZVECTOR centre = {0, 0, 0};
    g.solver->getPos(1, ZSTATE_CURRENT, ZAXIS_ALL, &centre, nullptr, nullptr);
    for (int e = 1; e <= g.n(); ++e) {
        const float rx = g.solver->pos[e].x - centre.x, ry = g.solver->pos[e].y - centre.y;
        g.solver->vel[e] = ZVECTOR{-2.0f * ry, 2.0f * rx, 0.6f * rx};
    }
    ZMATRIX I = identity();
    const std::vector<ZVECTOR> start = positions(g);
    g.solver->setRig(kRow);
    g.solver->setOri(kRow, &I);
    float fastest = 0.0f;
    for (int s = 0; s < 240; ++s) {  // four seconds
        g.gel->clock.subFrame = s % 2 + 1;
        g.solver->stepForces();
        if (c.rig) g.solver->sustainRig(kRow);
        if (c.ori) g.solver->sustainOri(kRow, &I);
        g.solver->stepIntegrate();
        for (int e = 1; e <= g.n(); ++e) {
            const ZVECTOR& v = g.solver->vel[e];
            const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            ASSERT_TRUE(std::isfinite(speed)) << "sub-frame " << s << " node " << e;
            fastest = std::fmax(fastest, speed);
        }
    }
    // The start spin reaches 2 x 3.5 (plus 0.6 x 3.5 across); four seconds of
    // fall under gravity 1 add 4.
    EXPECT_LT(fastest, 15.0f);
    if (c.rig) {
        // A rigid row that cannot be turned keeps its length and direction.
        const int a = latticeNode(8, 3, 1, 1, 1), b = latticeNode(8, 3, 8, 1, 1);
        const ZVECTOR& p = g.solver->pos[a];
        const ZVECTOR& q = g.solver->pos[b];
        EXPECT_NEAR(q.x - p.x, start[b].x - start[a].x, 1e-3f);
        EXPECT_NEAR(q.y - p.y, start[b].y - start[a].y, 1e-3f);
        EXPECT_NEAR(q.z - p.z, start[b].z - start[a].z, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Constraints, LinePart,
                         testing::Values(LineCase{"flatRig", 1, true, false}, LineCase{"flatOri", 1, false, true},
                                         LineCase{"flatBoth", 1, true, true}, LineCase{"boxRig", 2, true, false},
                                         LineCase{"boxOri", 2, false, true}, LineCase{"boxBoth", 2, true, true}),
                         [](const testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

// A flat gel is one plane: its fit is regular, and the orientation constraint
// still turns a spinning sheet to the target.
TEST(Orientation, FlatGelTurnsToTheTarget) {
    SolverGel g(5, 4, 1);
    g.gel->clock.subFrameCount = 4;
    ZVECTOR centre = {0, 0, 0};
    g.solver->getPos(1, ZSTATE_CURRENT, ZAXIS_ALL, &centre, nullptr, nullptr);
    for (int e = 1; e <= g.n(); ++e) {
        const float rx = g.solver->pos[e].x - centre.x, ry = g.solver->pos[e].y - centre.y;
        g.solver->vel[e] = ZVECTOR{-0.5f * ry, 0.5f * rx, 0.0f};
    }
    const std::vector<ZVECTOR> start = positions(g);
    g.solver->setOri(1, nullptr);
    ZMATRIX R = rotationZ(0.3f);
    for (int s = 0; s < 480; ++s) {
        g.gel->clock.subFrame = s % 4 + 1;
        g.solver->stepForces();
        g.solver->sustainOri(1, &R);
        g.solver->stepIntegrate();
    }
    // Mass-weighted turn about z since the start.
    ZVECTOR c0 = {0, 0, 0}, c1 = {0, 0, 0};
    g.solver->getPos(1, ZSTATE_CURRENT, ZAXIS_ALL, &c1, nullptr, nullptr);
    double M = 0;
    for (int e = 1; e <= g.n(); ++e) {
        M += g.solver->mass[e];
        c0.x += g.solver->mass[e] * start[e].x;
        c0.y += g.solver->mass[e] * start[e].y;
    }
    double crossSum = 0, dotSum = 0;
    for (int e = 1; e <= g.n(); ++e) {
        const double ax = start[e].x - c0.x / M, ay = start[e].y - c0.y / M;
        const double bx = g.solver->pos[e].x - c1.x, by = g.solver->pos[e].y - c1.y;
        crossSum += g.solver->mass[e] * (ax * by - ay * bx);
        dotSum += g.solver->mass[e] * (ax * bx + ay * by);
    }
    EXPECT_NEAR(std::atan2(crossSum, dotSum), 0.3, 0.05);
}

// ---------------------------------------------------------------------------
// Orientation against a plane or a drag

enum class Against { Plane, Cursor };
enum class Hold { None, Before, After };  // the orientation before or after the other constraint

// A flat 4 x 2 gel whose eight nodes are the orientation part (the rigidity
// part when `rigid`), either falling under gravity 9.81 onto a tilted plane
// that cuts its corner node, or hanging under `gravity` from its corner node
// dragged a little aside, for 600 frames of `subFrames` sub-frames; the
// fastest node speed of the run.
float fastestWithContact(Against other, Hold hold, int subFrames, float gravity = 3.0f, bool rigid = false) {
    SolverGel g(4, 2, 1);
    g.gel->clock.subFrameCount = subFrames;
    g.gel->clock.initialFrame = 0;
    g.gel->clock.currentFrame = 1;
    g.setField(9, other == Against::Plane ? -9.81f : -gravity);
    const ZVECTOR corner = g.solver->pos[1];
    const float len = std::sqrt(0.3f * 0.3f + 1.0f + 0.3f * 0.3f);
    ZVECTOR N = {0.3f / len, 1.0f / len, 0.3f / len};
    ZVECTOR P = {corner.x + 0.1f * N.x, corner.y + 0.1f * N.y, corner.z + 0.1f * N.z};
    ZBUTTONINFO drag = {};
    drag.word[0] = 1;
    drag.word[1] = 1;
    const ZVECTOR target = {corner.x - 0.15f, corner.y + 0.15f, corner.z + 0.075f};
    std::memcpy(&drag.word[17], &target, sizeof target);
    auto apply = [&] {
        if (other == Against::Plane)
            g.solver->sustainPlane(1, &P, &N, nullptr);
        else
            g.solver->sustainCursor(&drag);
    };
    g.solver->setOri(1, nullptr);
    g.solver->setRig(1);
    auto sustain = [&] {
        if (rigid)
            g.solver->sustainRig(1);
        else
            g.solver->sustainOri(1, nullptr);
    };
    float fastest = 0.0f;
    for (int s = 0; s < 600 * subFrames; ++s) {
        g.gel->clock.subFrame = s % subFrames + 1;
        g.solver->stepForces();
        if (hold == Hold::Before) sustain();
        apply();
        if (hold == Hold::After) sustain();
        g.solver->stepIntegrate();
        for (int e = 1; e <= g.n(); ++e) {
            const ZVECTOR& v = g.solver->vel[e];
            const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            if (!std::isfinite(speed)) return INFINITY;
            fastest = std::fmax(fastest, speed);
        }
    }
    return fastest;
}

struct OriContactCase {
    const char* name;
    Against other;
    Hold hold;
};

class OrientationWithContact : public testing::TestWithParam<std::tuple<OriContactCase, int>> {};

// Each constraint undoes the other's correction every sub-frame; the plane
// alone stays under 5 m/s (the push-out of the corner started inside it, 0.02
// spacings per sub-frame) and the drag alone under 7 (its own move in the
// first frame), and together they stay under 10 at every sub-frame count
// instead of running away (the drag with the hold reached 12.5 to 13.5 m/s at
// 4 to 8 sub-frames).
TEST_P(OrientationWithContact, SpeedsStayBounded) {
    const OriContactCase c = std::get<0>(GetParam());
    const int subFrames = std::get<1>(GetParam());
    EXPECT_LT(fastestWithContact(c.other, c.hold, subFrames), 10.0f);
}

INSTANTIATE_TEST_SUITE_P(Orders, OrientationWithContact,
                         testing::Combine(testing::Values(OriContactCase{"planeThenOri", Against::Plane, Hold::After},
                                                          OriContactCase{"oriThenPlane", Against::Plane, Hold::Before},
                                                          OriContactCase{"dragThenOri", Against::Cursor, Hold::After},
                                                          OriContactCase{"oriThenDrag", Against::Cursor, Hold::Before}),
                                          testing::Range(2, 9)),
                         [](const testing::TestParamInfo<std::tuple<OriContactCase, int>>& i) {
                             return std::string(std::get<0>(i.param).name) + std::to_string(std::get<1>(i.param));
                         });

// The same scenes with the part held rigid: the rigidity hold has no bound of
// its own and needs none. It makes the gel a rigid sheet that swings from the
// dragged corner (under 9 m/s) or tumbles down the plane and comes to rest
// (its corner, started 0.1 behind the plane, pushed out at 0.5 m/s, turns
// the sheet: 4.0 to 4.3 m/s at 2 sub-frames, 6.0 to 12.3 at 8 by the order
// of the hold and the plane).
class RigidityWithContact : public testing::TestWithParam<std::tuple<OriContactCase, int>> {};

TEST_P(RigidityWithContact, SpeedsStayBounded) {
    const OriContactCase c = std::get<0>(GetParam());
    const int subFrames = std::get<1>(GetParam());
    const float fastest = fastestWithContact(c.other, c.hold, subFrames, 3.0f, true);
    EXPECT_LT(fastest, c.other == Against::Plane ? 13.0f : 10.0f);
}

INSTANTIATE_TEST_SUITE_P(Orders, RigidityWithContact,
                         testing::Combine(testing::Values(OriContactCase{"planeThenRig", Against::Plane, Hold::After},
                                                          OriContactCase{"rigThenPlane", Against::Plane, Hold::Before},
                                                          OriContactCase{"dragThenRig", Against::Cursor, Hold::After},
                                                          OriContactCase{"rigThenDrag", Against::Cursor, Hold::Before}),
                                          testing::Values(2, 5, 8)),
                         [](const testing::TestParamInfo<std::tuple<OriContactCase, int>>& i) {
                             return std::string(std::get<0>(i.param).name) + std::to_string(std::get<1>(i.param));
                         });

// The hanging gel under gravities from 3 to 20: its orientation held, it
// swings no faster than the drag alone swings it (the hold only slows the
// swing). A hold that could lift the gel against its weight folded it and fed
// the swing: 12.9 m/s where the drag alone reaches 6.8 under gravity 3, 14 to
// 15 under 4 and 6, and a run away to 5400 m/s under gravity 20.
struct HangingCase {
    const char* name;
    float gravity;
};

class OrientationWithDrag : public testing::TestWithParam<std::tuple<HangingCase, int>> {};

TEST_P(OrientationWithDrag, SwingsNoFasterThanTheDragAlone) {
    const HangingCase c = std::get<0>(GetParam());
    const int subFrames = std::get<1>(GetParam());
    const float alone = fastestWithContact(Against::Cursor, Hold::None, subFrames, c.gravity);
    ASSERT_TRUE(std::isfinite(alone));
    for (Hold hold : {Hold::Before, Hold::After})
        EXPECT_LE(fastestWithContact(Against::Cursor, hold, subFrames, c.gravity), 1.05f * alone)
            << (hold == Hold::Before ? "oriThenDrag" : "dragThenOri");
}

INSTANTIATE_TEST_SUITE_P(Gravities, OrientationWithDrag,
                         testing::Combine(testing::Values(HangingCase{"g3", 3.0f}, HangingCase{"g4", 4.0f},
                                                          HangingCase{"g6", 6.0f}, HangingCase{"g9_81", 9.81f},
                                                          HangingCase{"g20", 20.0f}),
                                          testing::Values(4, 5, 8)),
                         [](const testing::TestParamInfo<std::tuple<HangingCase, int>>& i) {
                             return std::string(std::get<0>(i.param).name) + "_" + std::to_string(std::get<1>(i.param));
                         });

// ---------------------------------------------------------------------------
// Parts the host names wrongly

TEST(ReferenceConstraints, PartsOutsideOneTo31AndEmptyPartsChangeNothing) {
    ConstraintGel g;
    g.solver->setOri(1, nullptr);
    g.solver->setRig(1);
    g.solver->setLFix(1, nullptr, nullptr);
    g.solver->stepForces();
    const std::vector<float> disp(g.solver->dispY, g.solver->dispY + g.n() + 1);
    const std::vector<ZVECTOR> rig(g.solver->rigRef, g.solver->rigRef + g.n() + 1);
    ZVECTOR v = {1, 2, 3};
    ZMATRIX I = identity();
    for (int p : {0, 32, 33, -1, 64, 5}) {
        g.solver->setOri(p, &I);
        g.solver->sustainOri(p, &I);
        g.solver->setRig(p);
        g.solver->sustainRig(p);
        g.solver->setLFix(p, &v, &I);
        g.solver->sustainLFix(p, &v, &I);
    }
    for (int e = 1; e <= g.n(); ++e) {
        EXPECT_EQ(g.solver->dispY[e], disp[e]) << e;
        EXPECT_EQ(g.solver->rigRef[e].x, rig[e].x) << e;
    }
}

TEST(ReferenceConstraints, ZeroMassPartChangesNothing) {
    ConstraintGel g;
    g.solver->setOri(kTop, nullptr);
    g.solver->setRig(kTop);
    g.solver->stepForces();
    for (int e = 1; e <= g.n(); ++e)
        if (g.inPart(kTop, e)) g.solver->mass[e] = 0.0f;
    const std::vector<float> disp(g.solver->dispX, g.solver->dispX + g.n() + 1);
    const std::vector<ZVECTOR> rig(g.solver->rigRef, g.solver->rigRef + g.n() + 1);
    ZMATRIX I = identity();
    g.solver->sustainOri(kTop, &I);
    g.solver->sustainRig(kTop);
    for (int e = 1; e <= g.n(); ++e) {
        EXPECT_EQ(g.solver->dispX[e], disp[e]) << e;
        EXPECT_EQ(g.solver->rigRef[e].y, rig[e].y) << e;
        EXPECT_FALSE(std::isnan(g.solver->dispY[e])) << e;
    }
}

// ---------------------------------------------------------------------------
// Array helpers

TEST(PartArrays, TouchOnlyThePartsNodesAndAcceptTheSameArray) {
    ConstraintGel g;
    std::vector<ZVECTOR> a(g.n() + 1, ZVECTOR{1, 2, 3});
    std::vector<ZVECTOR> out(g.n() + 1, ZVECTOR{-7, -7, -7});
    ZVECTOR v = {0.5f, 0.25f, -1.0f};
    ZMATRIX swapXY = {{0, 1, 0, 1, 0, 0, 0, 0, 1}};
    g.solver->addVectorPart(kTop, a.data(), &v, a.data());
    g.solver->rotateVectorPart(kTop, a.data(), &swapXY, out.data());
    g.solver->subVectorPart(kTop, out.data(), &v, out.data());
    for (int e = 0; e <= g.n(); ++e) {
        if (e > 0 && g.inPart(kTop, e)) {
            EXPECT_EQ(out[e].x, 2.25f - 0.5f);
            EXPECT_EQ(out[e].y, 1.5f - 0.25f);
            EXPECT_EQ(out[e].z, 2.0f + 1.0f);
        } else {
            EXPECT_EQ(a[e].x, 1.0f);
            EXPECT_EQ(out[e].x, -7.0f);
        }
    }
    g.solver->copyVectorPart(kTop, a.data(), out.data());
    for (int e = 1; e <= g.n(); ++e) EXPECT_EQ(out[e].y, g.inPart(kTop, e) ? 2.25f : -7.0f);
    // Null arrays, vectors or matrices are no request.
    g.solver->addVectorPart(kTop, a.data(), nullptr, out.data());
    g.solver->rotateVectorPart(kTop, a.data(), nullptr, out.data());
    g.solver->copyVectorPart(kTop, nullptr, out.data());
    for (int e = 1; e <= g.n(); ++e) EXPECT_EQ(out[e].y, g.inPart(kTop, e) ? 2.25f : -7.0f);
}

}  // namespace
