// astate_phases_test.cpp - the two sub-frame phases: time step, frame guard,
// invariants of the corotational step and the settling of a deformed gel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "solver/astate.h"
#include "solver_fixture.h"

namespace {

std::vector<ZVECTOR> positions(const SolverGel& g) {
    return std::vector<ZVECTOR>(g.solver->pos + 1, g.solver->pos + 1 + g.solver->npts);
}

// Stretches the gel along x by factor f about the origin (positions only).
void stretch(SolverGel& g, float f) {
    for (int e = 1; e <= g.n(); ++e) g.solver->pos[e].x *= f;
}

ZVECTOR centreOfMass(const SolverGel& g) {
    double m = 0, x = 0, y = 0, z = 0;
    for (int e = 1; e <= g.solver->npts; ++e) {
        m += g.solver->mass[e];
        x += g.solver->mass[e] * g.solver->pos[e].x;
        y += g.solver->mass[e] * g.solver->pos[e].y;
        z += g.solver->mass[e] * g.solver->pos[e].z;
    }
    return ZVECTOR{float(x / m), float(y / m), float(z / m)};
}

// Largest distance of any node from its rest position.
double restDeviation(const SolverGel& g) {
    const ZDYNREC* dyn = ZStateElements<ZDYNREC>(g.gel->mainSet, ZSK_DYN, 0);
    double worst = 0;
    for (int e = 1; e <= g.solver->npts; ++e) {
        const double dx = g.solver->pos[e].x - dyn[e].refPos.x, dy = g.solver->pos[e].y - dyn[e].refPos.y,
                     dz = g.solver->pos[e].z - dyn[e].refPos.z;
        worst = std::fmax(worst, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    return worst;
}

TEST(AStatePhases, GetCurMatFRRoundsTheLargestUp) {
    SolverGel g(3, 3, 3);
    EXPECT_EQ(g.solver->getCurMatFR(), 1);
    g.solver->matter[1].m[2] = 2.3f;
    g.solver->matter[2].m[2] = 4.0f;
    EXPECT_EQ(g.solver->getCurMatFR(), 4);
    g.solver->matter[3].m[2] = 4.01f;
    EXPECT_EQ(g.solver->getCurMatFR(), 5);
    g.setField(2, 0.5f);
    EXPECT_EQ(g.solver->getCurMatFR(), 1);
}

TEST(AStatePhases, GetCurMatFRKeepsAnyNeedWithinTheCap) {
    struct NeedCase {
        float need;
        int expected;
    };
    const NeedCase table[] = {
        {999.5f, 1000},
        {1000.0f, kMaxMatterSubFrames},
        {1000.5f, kMaxMatterSubFrames},
        {1e7f, kMaxMatterSubFrames},
        {3e9f, kMaxMatterSubFrames},
        {3.4e38f, kMaxMatterSubFrames},
        {INFINITY, kMaxMatterSubFrames},
        {NAN, 3},  // no need at all: the other nodes decide
    };
    for (const NeedCase& c : table) {
        SolverGel g(3, 3, 3);
        g.solver->matter[1].m[2] = 3.0f;
        g.solver->matter[2].m[2] = c.need;
        EXPECT_EQ(g.solver->getCurMatFR(), c.expected) << c.need;
    }
}

struct TimingCase {
    float interval;
    int fps, count;
    bool ok;
    float dt, invDt;
};

class AStateTiming : public testing::TestWithParam<TimingCase> {};

TEST_P(AStateTiming, FixedIntervalOrFrameRate) {
    const TimingCase c = GetParam();
    SolverGel g(2, 2, 2);
    g.gel->clock.timeInterval = c.interval;
    g.gel->clock.fps = c.fps;
    g.gel->clock.subFrameCount = c.count;
    const ZSubFrameStep step = g.solver->stepContext().time;
    EXPECT_EQ(step.timed, c.ok);
    EXPECT_EQ(step.dt, c.dt);
    EXPECT_EQ(step.invDt, c.invDt);
    // The gel reports the same time step inside a sub-frame.
    g.gel->clock.inSubFrame = 1;
    EXPECT_EQ(g.gel->getCurrentTimeInterval(), c.dt);
}

INSTANTIATE_TEST_SUITE_P(Cases, AStateTiming,
                         testing::Values(TimingCase{1e-5f, 30, 2, true, 1e-5f, 1.0f / 1e-5f},
                                         TimingCase{9.9e-6f, 30, 2, true, 1.0f / 60.0f, 60.0f},
                                         TimingCase{0.0f, 25, 4, true, 1.0f / 100.0f, 100.0f},
                                         TimingCase{0.0f, 0, 4, false, 0, 0},
                                         TimingCase{0.0f, 30, 0, false, 0, 0},
                                         TimingCase{0.0f, -30, 2, false, 0, 0},
                                         // the product is taken as an integer, then rounded once
                                         TimingCase{0.0f, 16777217, 3, true, 1.0f / 50331652.0f, 50331652.0f}));

TEST(AStatePhases, NoTimeStepMeansNoStep) {
    SolverGel g(3, 3, 3);
    g.gel->clock.fps = 0;
    const auto before = positions(g);
    g.subFrames(3);
    const auto after = positions(g);
    EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(ZVECTOR)), 0);
    for (int e = 1; e <= g.n(); ++e) EXPECT_TRUE(std::isfinite(g.solver->vel[e].y));
}

struct GuardCase {
    int first, last, computed;
    bool steps;
};

class AStateFrameGuard : public testing::TestWithParam<GuardCase> {};

TEST_P(AStateFrameGuard, StepsOnlyInsideFirstToLast) {
    const GuardCase c = GetParam();
    SolverGel g(3, 3, 3);
    g.gel->clock.firstFrame = c.first;
    g.gel->clock.lastFrame = c.last;
    g.gel->clock.computedFrame = c.computed;
    const auto before = positions(g);
    g.gel->clock.subFrame = 1;
    g.solver->stepForces();
    EXPECT_EQ(g.gel->clock.inSubFrame, 1);  // the flag moves in any case
    EXPECT_EQ(g.solver->dispY[5] != 0.0f, c.steps);
    g.solver->stepIntegrate();
    EXPECT_EQ(g.gel->clock.inSubFrame, 0);
    EXPECT_EQ(g.solver->pos[5].y != before[4].y, c.steps);
}

INSTANTIATE_TEST_SUITE_P(Cases, AStateFrameGuard,
                         testing::Values(GuardCase{5, 10, 4, false}, GuardCase{5, 10, 11, false},
                                         GuardCase{5, 10, 5, true}, GuardCase{5, 10, 10, true},
                                         GuardCase{5, 0, 1000, true}, GuardCase{5, 0, 4, false}));

TEST(AStatePhases, GelAtRestStaysExactly) {
    SolverGel g(4, 4, 4);
    g.setField(9, 0.0f);
    const auto before = positions(g);
    g.subFrames(50, 2);
    const auto after = positions(g);
    EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(ZVECTOR)), 0);
}

TEST(AStatePhases, FrameStartPositionsOnSubFrameOne) {
    SolverGel g(3, 3, 3);
    g.gel->clock.subFrameCount = 2;
    g.gel->clock.subFrame = 1;
    g.solver->stepForces();
    g.solver->stepIntegrate();
    const float y = g.solver->frameStartPos[1].y;
    EXPECT_NE(g.solver->pos[1].y, y);
    g.gel->clock.subFrame = 2;
    g.solver->stepForces();
    EXPECT_EQ(g.solver->frameStartPos[1].y, y);
}

class AStateMomentum : public testing::TestWithParam<float> {};

// A tiny density gives a total mass far below 1e-5, which must still give
// the right centre and mean displacement.
TEST_P(AStateMomentum, InternalStepKeepsMomentumAndCentre) {
    SolverGel g(5, 5, 5);
    g.setField(9, 0.0f);
    g.setField(6, GetParam());
    g.solver->initMatterCoefs();
    // Deform: stretch and shear.
    for (int e = 1; e <= g.n(); ++e) {
        g.solver->pos[e].x = g.solver->pos[e].x * 1.2f + 0.1f * g.solver->pos[e].y;
        g.solver->pos[e].z += 0.05f * g.solver->pos[e].x * g.solver->pos[e].x;
    }
    const ZVECTOR c0 = centreOfMass(g);
    g.subFrames(1, 4);  // measures the strains of the deformed shape
    g.gel->clock.subFrame = 2;
    g.solver->stepForces();
    // Without gravity the step is the internal one plus the velocity term.
    const float dt = 1.0f / 120.0f;
    double px = 0, py = 0, pz = 0, scale = 0, total = 0;
    for (int e = 1; e <= g.n(); ++e) {
        const float m = g.solver->mass[e];
        total += m;
        const double ix = g.solver->dispX[e] - g.solver->vel[e].x * dt;
        px += m * ix;
        py += m * (g.solver->dispY[e] - g.solver->vel[e].y * dt);
        pz += m * (g.solver->dispZ[e] - g.solver->vel[e].z * dt);
        scale += m * std::fabs(ix);
    }
    ASSERT_GT(scale, 1e-3 * total);
    EXPECT_LT(std::fabs(px), 1e-6 * scale);
    EXPECT_LT(std::fabs(py), 1e-6 * scale);
    EXPECT_LT(std::fabs(pz), 1e-6 * scale);
    g.solver->stepIntegrate();
    g.subFrames(400, 4);
    const ZVECTOR c1 = centreOfMass(g);
    EXPECT_NEAR(c1.x, c0.x, 1e-4f);
    EXPECT_NEAR(c1.y, c0.y, 1e-4f);
    EXPECT_NEAR(c1.z, c0.z, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Densities, AStateMomentum, testing::Values(1.0f, 1e-8f));

// A rigid step (translation plus small turn) of a gel away from the origin
// is taken out entirely, whatever the total mass.
TEST_P(AStateMomentum, RotationPassRemovesRigidStep) {
    SolverGel g(4, 4, 4);
    g.setField(6, GetParam());
    g.solver->initMatterCoefs();
    ZAState* s = g.solver;
    const ZVECTOR w = {1e-3f, -2e-3f, 1.5e-3f}, t = {0.01f, 0.02f, -0.03f};
    for (int e = 1; e <= g.n(); ++e) {
        s->pos[e].x += 5.0f;
        const ZVECTOR r = {s->pos[e].x - 5.0f, s->pos[e].y, s->pos[e].z};
        s->dispX[e] = t.x + w.y * r.z - w.z * r.y;
        s->dispY[e] = t.y + w.z * r.x - w.x * r.z;
        s->dispZ[e] = t.z + w.x * r.y - w.y * r.x;
    }
    // The whole-body pass of stepForces: the turn measured, then taken out.
    const ZNodeBlocks blocks = ZNodeBlocks::split(s->npts);
    const ZBodyTurn turn = s->measureBodyTurn(blocks);
    blocks.run([&](int first, int last) { s->removeBodyTurn(first, last, turn); });
    for (int e = 1; e <= g.n(); ++e) {
        EXPECT_NEAR(s->dispX[e], 0.0f, 2e-5f) << e;
        EXPECT_NEAR(s->dispY[e], 0.0f, 2e-5f) << e;
        EXPECT_NEAR(s->dispZ[e], 0.0f, 2e-5f) << e;
    }
}

TEST(AStatePhases, MasslessNodeIsNotAccelerated) {
    SolverGel g(3, 3, 3);
    stretch(g, 1.3f);
    g.solver->mass[5] = 0.0f;
    g.subFrames(30);
    for (int e = 1; e <= g.n(); ++e) {
        ASSERT_TRUE(std::isfinite(g.solver->pos[e].x)) << e;
        ASSERT_TRUE(std::isfinite(g.solver->vel[e].y)) << e;
    }
}

TEST(AStatePhases, RigidlyRotatedGelFeelsNoStrain) {
    SolverGel g(4, 4, 4);
    g.setField(9, 0.0f);
    ZAState* s = g.solver;
    // Turn positions and rest offsets by the same rotation about the origin.
    const float a = 0.7f, b = 0.3f;
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    auto turn = [&](float& x, float& y, float& z) {
        const float x1 = ca * x - sa * y, y1 = sa * x + ca * y;
        const float y2 = cb * y1 - sb * z, z2 = sb * y1 + cb * z;
        x = x1;
        y = y2;
        z = z2;
    };
    for (int e = 1; e <= g.n(); ++e) {
        turn(s->pos[e].x, s->pos[e].y, s->pos[e].z);
        for (int l = 0; l < 7; ++l) {
            const int k = s->linkSlot(l, e);
            turn(s->restOffsetX[k], s->restOffsetY[k], s->restOffsetZ[k]);
        }
    }
    s->updateDeformation();
    g.subFrames(20);
    for (int e = 1; e <= g.n(); ++e) {
        for (int l = 0; l < 7; ++l) {
            EXPECT_NEAR(s->linkStrainI[s->linkSlot(l, e)], 0.0f, 2e-6f);
            EXPECT_NEAR(s->linkStrainK[s->linkSlot(l, e)], 0.0f, 2e-6f);
        }
        EXPECT_NEAR(s->vel[e].x, 0.0f, 1e-4f);
    }
}

TEST(AStatePhases, FreeFallFollowsTheDiscreteParabola) {
    SolverGel g(3, 3, 3);
    g.gel->clock.fps = 30;
    const float y0 = g.solver->pos[7].y;
    const double dt = 1.0 / 30.0;
    for (int n = 1; n <= 30; ++n) {
        g.subFrames(1);
        const double expected = y0 - dt * dt * n * (n + 1) / 2.0;
        EXPECT_NEAR(g.solver->pos[7].y, expected, 1e-5 * n) << n;
    }
    EXPECT_NEAR(g.solver->vel[7].y, -30.0 * dt, 1e-4);
}

TEST(AStatePhases, FlatGelKeepsStressRowTwoZeroAndTurnsItsNormal) {
    SolverGel g(5, 5, 1);
    g.setField(9, 0.0f);
    ZAState* s = g.solver;
    // Tilt the sheet about x by a small angle (positions only).
    const float th = 0.2f, c = std::cos(th), sn = std::sin(th);
    for (int e = 1; e <= g.n(); ++e) {
        const float y = s->pos[e].y, z = s->pos[e].z;
        s->pos[e].y = c * y - sn * z;
        s->pos[e].z = sn * y + c * z;
    }
    g.subFrames(1);
    g.subFrames(1);
    for (int e = 1; e <= g.n(); ++e)
        for (int k = 6; k < 9; ++k) {
            EXPECT_EQ(s->cellStress[s->matrixSlot(k, e)], 0.0f);
            EXPECT_EQ(s->edgeStress[s->matrixSlot(k, e)], 0.0f);
        }
    g.subFrames(600, 4);
    // Link 6 of the centre node follows the sheet's normal, keeping its length.
    const int e = latticeNode(5, 5, 3, 3, 1);
    const ZVECTOR u = {s->pos[e + 1].x - s->pos[e - 1].x, s->pos[e + 1].y - s->pos[e - 1].y,
                       s->pos[e + 1].z - s->pos[e - 1].z};
    const ZVECTOR v = {s->pos[e + 5].x - s->pos[e - 5].x, s->pos[e + 5].y - s->pos[e - 5].y,
                       s->pos[e + 5].z - s->pos[e - 5].z};
    ZVECTOR nrm = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float len = std::sqrt(nrm.x * nrm.x + nrm.y * nrm.y + nrm.z * nrm.z);
    const int k6 = s->linkSlot(6, e);
    const ZVECTOR r6 = {s->restOffsetX[k6], s->restOffsetY[k6], s->restOffsetZ[k6]};
    EXPECT_NEAR(std::sqrt(r6.x * r6.x + r6.y * r6.y + r6.z * r6.z), 1.0f, 1e-4f);
    EXPECT_NEAR((r6.x * nrm.x + r6.y * nrm.y + r6.z * nrm.z) / len, 1.0f, 1e-3f);
    EXPECT_LT(r6.y, -0.05f);  // it has turned with the sheet
}

TEST(AStatePhases, StressesAndDeviationsAreKeptOnTheFramesLastSubFrame) {
    SolverGel g(4, 3, 5);
    DeformForSubFrames(g);
    g.subFrames(2, 3);  // sub-frames 1 and 2 of 3 keep nothing
    ZAState* s = g.solver;
    for (int k = 0; k < 9; ++k) EXPECT_EQ(s->cellStress[s->matrixSlot(k, 1)], 0.0f) << k;
    for (int k = 0; k < s->linkEntries; ++k) ASSERT_EQ(s->linkDevX[k], 0.0f) << k;
    g.gel->clock.subFrame = 3;
    s->stepForces();
    // The off-diagonal cell stress (r, c) is the cell strain (r, c) times the
    // shear coefficient of axis c (row 0 of column 1, row 1 of column 0).
    int moving = 0;
    for (int e = 1; e <= g.n(); ++e) {
        const float a01 = s->cellStrain[s->matrixSlot(1, e)], a10 = s->cellStrain[s->matrixSlot(3, e)];
        EXPECT_EQ(s->cellStress[s->matrixSlot(1, e)], s->cellMuJ[e] * a01) << e;
        EXPECT_EQ(s->cellStress[s->matrixSlot(3, e)], s->cellMuI[e] * a10) << e;
        moving += s->cellStress[s->matrixSlot(1, e)] != 0.0f ? 1 : 0;
    }
    EXPECT_GT(moving, g.n() / 4);
    // The deviation of link 2 (i+1) from its rest offset, before the turn.
    std::vector<ZVECTOR> offset(g.n() + 1);
    for (int e = 1; e <= g.n(); ++e) {
        const int k = s->linkSlot(2, e);
        offset[e] = ZVECTOR{s->restOffsetX[k], s->restOffsetY[k], s->restOffsetZ[k]};
    }
    s->stepIntegrate();
    int deviating = 0;
    for (int e = 1; e <= g.n(); ++e) {
        const int k = s->linkSlot(2, e), m = s->links[k];
        const float expected = m != 0 ? s->pos[m].x - (offset[e].x + s->pos[e].x) : 0.0f;
        EXPECT_EQ(s->linkDevX[k], expected) << e;
        deviating += expected != 0.0f ? 1 : 0;
    }
    EXPECT_GT(deviating, g.n() / 4);
}

struct SettleCase {
    float stiffness;
    double remaining;  // largest deviation left after 300 frames, relative
};

class AStateSettle : public testing::TestWithParam<SettleCase> {};

TEST_P(AStateSettle, DeformedCubeOscillatesAndSettles) {
    ZMATTER m;
    ZSetDefaultMatter(&m);
    m.m[3] = GetParam().stiffness;
    m.m[9] = 0.0f;
    SolverGel g(5, 5, 5, 1.0f, &m);
    const float frf = ZGetOptimumFr(30, 1.0f, &m);
    const int fr = static_cast<int>(std::ceil(frf));
    stretch(g, 1.2f);
    const double start = restDeviation(g);
    g.subFrames(2 * fr, fr);
    const double early = restDeviation(g);
    g.subFrames(150 * fr, fr);
    const double mid = restDeviation(g);
    g.subFrames(150 * fr, fr);
    const double late = restDeviation(g);
    EXPECT_LT(late, mid);
    for (int e = 1; e <= g.n(); ++e) ASSERT_TRUE(std::isfinite(g.solver->pos[e].x));
    EXPECT_GT(early, 0.05 * start);  // it moves back elastically, not instantly
    EXPECT_LT(late, GetParam().remaining * start) << "start " << start << " late " << late;
}

INSTANTIATE_TEST_SUITE_P(Cases, AStateSettle, testing::Values(SettleCase{1.0f, 1e-3}, SettleCase{100.0f, 1e-2}));

TEST(AStatePhases, SameInputsGiveBitIdenticalPositions) {
    auto run = [] {
        SolverGel g(4, 4, 4);
        stretch(g, 1.1f);
        g.subFrames(300, 3);
        return positions(g);
    };
    const auto a = run(), b = run();
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(ZVECTOR)), 0);
}

// Sets up a 3 x 3 x 3 gel (rest frames the identity) so that
// turnAndMeasureBlock measures the rotation vector (angle, 0, 0) at every
// node, exactly: the position copies at the origin but for z = 2 angle (j - 1),
// and the k links' rest offsets zero, so that only the j links' z deviations
// (+-2 angle) make a curl. The j links keep their offsets (0, +-1, 0).
void measureTurnAboutX(SolverGel& g, float angle) {
    ZAState* s = g.solver;
    for (int e = 1; e <= g.n(); ++e) {
        const int j = (e - 1) / 3 % 3 + 1;
        s->linkPosX[e] = s->linkPosY[e] = 0.0f;
        s->linkPosZ[e] = 2.0f * angle * static_cast<float>(j - 1);
        for (const int l : {5, 6}) {
            const int k = s->linkSlot(l, e);
            s->restOffsetX[k] = s->restOffsetY[k] = s->restOffsetZ[k] = 0.0f;
        }
    }
}

TEST(AStatePhases, RotationBelowThresholdLeavesOffsetsUnchanged) {
    SolverGel g(3, 3, 3);
    ZAState* s = g.solver;
    measureTurnAboutX(g, 5e-7f);
    const std::vector<float> x(s->restOffsetX, s->restOffsetX + s->linkEntries);
    const std::vector<float> y(s->restOffsetY, s->restOffsetY + s->linkEntries);
    const std::vector<float> z(s->restOffsetZ, s->restOffsetZ + s->linkEntries);
    s->turnAndMeasureBlock(1, g.n(), s->stepContext().invH, true);
    for (int e = 1; e <= g.n(); ++e) ASSERT_EQ(s->rotVec[e].x, 5e-7f) << e;
    EXPECT_EQ(std::memcmp(x.data(), s->restOffsetX, x.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(y.data(), s->restOffsetY, y.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(z.data(), s->restOffsetZ, z.size() * sizeof(float)), 0);
}

// The rest offsets turn by the correctly rounded sine and cosine of half the
// angle, whatever the C library gives: at these half angles glibc 2.36's
// float sine rounds up. About the x axis an offset (0, y, 0) becomes
// (0, (1 - 2 s s) y, 2 (s c) y).
TEST(AStatePhases, RotationUsesCorrectlyRoundedHalfAngleSineAndCosine) {
    for (const float h : {0x1.0a4032p-10f, 0x1.800002p-10f, 0x1.3bacd8p-10f}) {
        SolverGel g(3, 3, 3);
        ZAState* s = g.solver;
        const int n = g.n();
        measureTurnAboutX(g, 2.0f * h);
        const std::vector<float> oy(s->restOffsetY, s->restOffsetY + s->linkEntries);
        s->turnAndMeasureBlock(1, n, s->stepContext().invH, true);
        for (int e = 1; e <= n; ++e) {
            ASSERT_EQ(s->rotVec[e].x, 2.0f * h) << e;
            ASSERT_EQ(s->rotVec[e].y, 0.0f) << e;
            ASSERT_EQ(s->rotVec[e].z, 0.0f) << e;
        }
        const float sn = static_cast<float>(std::sin(static_cast<long double>(h)));
        const float qw = static_cast<float>(std::cos(static_cast<long double>(h)));
        int checked = 0;
        for (int e = 1; e <= n; ++e)
            for (const int l : {3, 4}) {  // the j-1 and j+1 links: offsets (0, y, 0)
                const int k = s->linkSlot(l, e);
                if (s->links[k] == 0) continue;
                ++checked;
                EXPECT_EQ(s->restOffsetY[k], (1.0f - 2.0f * (sn * sn + 0.0f)) * oy[k]) << std::hexfloat << h;
                EXPECT_EQ(s->restOffsetZ[k], 2.0f * (0.0f + sn * qw) * oy[k]) << std::hexfloat << h;
            }
        EXPECT_EQ(checked, 36);
    }
}

struct FitCase {
    const char* name;
    std::vector<ZVECTOR> nodes;  ///< A = B of the part's nodes 1, 2, ...
    bool singular;               ///< K' must then be zero (no turn)
};

class FitRotationCases : public testing::TestWithParam<FitCase> {};

// A singular K, exactly (one node) or within float rounding (nodes on one
// line that no float holds exactly), asks for no turn: K' = 0. A planar or
// solid part gets the inverse of K.
TEST_P(FitRotationCases, SingularKGivesNoTurnOtherwiseItsInverse) {
    const FitCase& c = GetParam();
    SolverGel g(2, 2, 2);
    ZAState* s = g.solver;
    for (int e = 1; e <= g.n(); ++e) s->motionMask[e] = 1u << 1;
    ZVECTOR A[9], C[9];
    for (int e = 0; e <= 8; ++e) {
        A[e] = ZVECTOR{0.0f, 0.0f, 0.0f};
        C[e] = ZVECTOR{0.0f, 0.0f, 1.0f};
    }
    ZVECTOR l = {0.0f, 0.0f, 0.0f};
    for (size_t k = 0; k < c.nodes.size(); ++k) {
        const int e = static_cast<int>(k) + 1;
        s->motionMask[e] |= 1u << 5;
        s->mass[e] = 1.0f;
        A[e] = c.nodes[k];
        l = ZVECTOR{l.x - A[e].y, l.y + A[e].x, l.z};  // C x A with C = (0, 0, 1)
    }
    ZVECTOR L;
    ZMATRIX Kp;
    s->fitRotation(5, A, A, C, &L, &Kp);
    const float n = static_cast<float>(c.nodes.size());
    EXPECT_FLOAT_EQ(L.x, l.x / n);
    EXPECT_FLOAT_EQ(L.y, l.y / n);
    EXPECT_EQ(L.z, 0.0f);
    if (c.singular) {
        for (int k = 0; k < 9; ++k) EXPECT_EQ(Kp.m[k], 0.0f) << k;
        return;
    }
    // K' K = E, with K = mean of |r|^2 E - r r^T.
    double K[9] = {};
    for (const ZVECTOR& r : c.nodes) {
        const double v[3] = {r.x, r.y, r.z};
        const double rr = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) K[3 * i + j] += ((i == j ? rr : 0.0) - v[i] * v[j]) / n;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double e = 0;
            for (int k = 0; k < 3; ++k) e += Kp.m[3 * i + k] * K[3 * k + j];
            EXPECT_NEAR(e, i == j ? 1.0 : 0.0, 1e-4) << i << j;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Parts, FitRotationCases,
    testing::Values(FitCase{"oneNode", {{1.0f, 2.0f, 0.0f}}, true},
                    FitCase{"line", {{-0.3f, -0.4f, 0.0f}, {0.06f, 0.08f, 0.0f}, {0.24f, 0.32f, 0.0f}}, true},
                    FitCase{"skewLine",
                            {{-0.7f, 0.3f, -1.1f}, {0.1f, -0.0428571f, 0.157143f}, {0.6f, -0.257143f, 0.942857f}},
                            true},
                    FitCase{"plane", {{-1.5f, -0.5f, 0.0f}, {1.5f, -0.5f, 0.0f}, {-1.5f, 0.5f, 0.0f}, {1.5f, 0.5f, 0.0f}},
                            false},
                    FitCase{"longStrip",
                            {{-50.0f, -0.5f, 0.0f}, {50.0f, -0.5f, 0.0f}, {-50.0f, 0.5f, 0.0f}, {50.0f, 0.5f, 0.0f}},
                            false},
                    FitCase{"solid",
                            {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}},
                            false}),
    [](const testing::TestParamInfo<FitCase>& i) { return std::string(i.param.name); });

}  // namespace
