// zobject_rigid_edits_test.cpp - metric change, floor, translation, rotation of
// states, restoring a turned snapshot and velocities from positions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "gel_drive_fixture.h"
#include "lattice_fixture.h"
#include "solver/astate.h"

using zltest::CurrentPositions;
using zltest::MakeDriveGel;
using zltest::SameBits;

namespace {

/// A 2 x 3 x 2 box gel (not symmetric about its centre) with two stored
/// states, velocities and rest offsets filled with distinct values.
std::unique_ptr<ZObject> MakeEditGel(int states = 1) {
    zltest::LatticeSpec spec;
    spec.ni = 3;
    spec.nj = 3;
    spec.nk = 2;
    spec.cells = {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}};
    spec.states = states;
    auto gel = zltest::MakeLatticeGel(spec);
    // Every stored state gets pos.x raised by 0.125 times e, distinct velocities and rest offsets
    // of (1 + c + 3l) times 0.0625, so each scaled or turned value can be traced. For e = 2 this
    // gives pos.x + 0.25 and vel.x = 1.0; for c = 1 and l = 2 the offset is 0.5.
    for (int s = 0; s <= states; ++s) {
        ZDYNREC* dyn = ZStateElements<ZDYNREC>(gel->mainSet, ZSK_DYN, s);
        for (int e = 1; e <= gel->npts; ++e) {
            dyn[e].pos.x += 0.125f * static_cast<float>(e);
            dyn[e].vel = ZVECTOR{0.5f * static_cast<float>(e), -0.25f, 1.0f};
            for (int c = 0; c < 3; ++c)
                for (int l = 0; l < 7; ++l) dyn[e].restOffset[c][l] = static_cast<float>(1 + c + 3 * l) * 0.0625f;
        }
    }
    // The current positions are copied from stored state 0, so current and stored state start out
    // equal.
    for (int e = 1; e <= gel->npts; ++e) gel->pos[e] = ZStateElements<ZDYNREC>(gel->mainSet, ZSK_DYN, 0)[e].pos;
    return gel;
}

// Returns the dynamic records of stored state s, which the tests index from 1 to npts.
ZDYNREC* dynOf(ZObject& g, int s) { return ZStateElements<ZDYNREC>(g.mainSet, ZSK_DYN, s); }

// Only elements 1 to npts are copied, so index e - 1 of the copy holds node e.
std::vector<ZDYNREC> copyDyn(ZObject& g, int s) {
    const ZDYNREC* d = dynOf(g, s);
    return std::vector<ZDYNREC>(d + 1, d + 1 + g.npts);
}

// getPos writes the centre into c. The metric test uses state 0 for the stored centre and -1 for
// the centre of the reference positions.
ZVECTOR centre(ZObject& g, int s) {
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    g.getPos(1, s, ZAXIS_ALL, &c, nullptr, nullptr);
    return c;
}

/// A quarter turn about z: (x, y, z) -> (-y, x, z) for row vectors.
ZMATRIX quarterZ() { return ZMATRIX{{0, 1, 0, -1, 0, 0, 0, 0, 1}}; }

// Only state 0 is scaled. Positions scale about the state-0 centre and references about the
// reference centre, and velocities double, for example -0.25 to -0.5.
TEST(GelSetMetric, DoublingScalesStateZeroAboutItsMassCentres) {
    auto gel = MakeEditGel();
    const auto before = copyDyn(*gel, 0);
    const auto state1 = copyDyn(*gel, 1);
    ZMATTER* mat = ZStateElements<ZMATTER>(gel->mainSet, ZSK_MAT, 0);
    // mat[1] is changed to 1.5 so that its doubling to 3.0 can be told apart from the other entry,
    // which ends at 2.0.
    mat[1].m[0] = 1.5f;
    const ZVECTOR c0 = centre(*gel, 0), cr = centre(*gel, -1);
    gel->setMetric(2.0f);
    EXPECT_EQ(gel->metric, 2.0f);
    const ZDYNREC* d = dynOf(*gel, 0);
    const ZTOPREC* top = ZStateElements<ZTOPREC>(gel->mainSet, ZSK_TOP, 0);
    for (int e = 1; e <= gel->npts; ++e) {
        const ZDYNREC& b = before[e - 1];
        EXPECT_EQ(d[e].pos.x, c0.x + (b.pos.x - c0.x) * 2.0f);
        EXPECT_EQ(d[e].pos.y, c0.y + (b.pos.y - c0.y) * 2.0f);
        EXPECT_EQ(d[e].refPos.z, cr.z + (b.refPos.z - cr.z) * 2.0f);
        EXPECT_EQ(d[e].vel.x, 2.0f * b.vel.x);
        EXPECT_EQ(d[e].vel.y, -0.5f);
        for (int l = 0; l < 7; ++l) {
            // Slot 0 always scales, and slot l above 0 scales only when neighbour l - 1 exists.
            // Offsets on missing links keep their values.
            const bool linked = l == 0 || top[e].nb[l - 1] != 0;
            EXPECT_EQ(d[e].restOffset[1][l], linked ? 2.0f * b.restOffset[1][l] : b.restOffset[1][l]) << e << " " << l;
        }
    }
    EXPECT_EQ(mat[1].m[0], 3.0f);
    EXPECT_EQ(mat[2].m[0], 2.0f);
    // Only stored state 0 is rescaled.
    const ZDYNREC* d1 = dynOf(*gel, 1);
    for (int e = 1; e <= gel->npts; ++e) EXPECT_EQ(d1[e].pos.x, state1[e - 1].pos.x);
}

// The lattice has a single layer (nk = 1). Node 1's z offsets scale by 3 in all seven slots,
// including those with no link.
TEST(GelSetMetric, OneLayerNodesScaleTheirMissingLinksToo) {
    zltest::LatticeSpec spec;
    spec.ni = 3;
    spec.nj = 2;
    spec.nk = 1;
    spec.cells = zltest::AllCells(3, 2, 1);
    auto gel = zltest::MakeLatticeGel(spec);
    ZDYNREC* d = dynOf(*gel, 0);
    for (int l = 0; l < 7; ++l) d[1].restOffset[2][l] = 1.0f;
    gel->setMetric(3.0f);
    for (int l = 0; l < 7; ++l) EXPECT_EQ(d[1].restOffset[2][l], 3.0f);
}

class GelSetMetricRefused : public testing::TestWithParam<float> {};

// A new metric below 0.01, NaN or infinite changes nothing.
TEST_P(GelSetMetricRefused, NewMetricChangesNothing) {
    auto gel = MakeEditGel();
    const auto before = copyDyn(*gel, 0);
    gel->setMetric(GetParam());
    // The metric keeps its starting value of 1.0.
    EXPECT_EQ(gel->metric, 1.0f);
    const ZDYNREC* d = dynOf(*gel, 0);
    for (int e = 1; e <= gel->npts; ++e) {
        EXPECT_TRUE(SameBits(std::vector<ZVECTOR>{d[e].pos}, {before[e - 1].pos})) << e;
        EXPECT_TRUE(SameBits(std::vector<ZVECTOR>{d[e].refPos}, {before[e - 1].refPos})) << e;
        EXPECT_TRUE(SameBits(std::vector<ZVECTOR>{d[e].vel}, {before[e - 1].vel})) << e;
        EXPECT_EQ(d[e].restOffset[0][1], before[e - 1].restOffset[0][1]) << e;
    }
}

// The values are below 0.01, zero, negative, NaN of both signs, and both infinities.
INSTANTIATE_TEST_SUITE_P(Metrics, GelSetMetricRefused,
                         testing::Values(0.005f, 0.0f, -2.0f, std::nanf(""), -std::nanf(""),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity()));

class GelSetMetricBadCurrent : public testing::TestWithParam<float> {};

// A gel whose own metric is below 0.01, NaN or infinite is not rescaled.
TEST_P(GelSetMetricBadCurrent, ReportsAndChangesNothing) {
    auto gel = MakeEditGel();
    const auto before = copyDyn(*gel, 0);
    gel->metric = GetParam();
    // geln is set so that the expected stderr message can name the gel.
    gel->geln = 7;
    testing::internal::CaptureStderr();
    gel->setMetric(2.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "geln 7, setMetric: gel has bad metric\n");
    // The metric is compared with memcmp because a NaN never compares equal to itself.
    EXPECT_EQ(std::memcmp(&gel->metric, &GetParam(), sizeof(float)), 0);
    const ZDYNREC* d = dynOf(*gel, 0);
    for (int e = 1; e <= gel->npts; ++e) EXPECT_TRUE(SameBits(std::vector<ZVECTOR>{d[e].pos}, {before[e - 1].pos})) << e;
}

INSTANTIATE_TEST_SUITE_P(Metrics, GelSetMetricBadCurrent,
                         testing::Values(0.001f, std::nanf(""), std::numeric_limits<float>::infinity()));

TEST(GelPutOnFloor, LowestNodeLandsExactlyOnTheFloor) {
    auto gel = MakeEditGel();
    // The same gel is floored three times. Each time the lowest y lands exactly on the floor and x
    // is untouched, so the move is purely vertical.
    for (float y0 : {0.0f, 1.75f, -3.1f}) {
        const auto before = CurrentPositions(*gel);
        gel->putOnFloor(y0);
        // 9e30 starts above any position in this gel, so the first node replaces it.
        float lowest = 9e30f;
        for (int e = 1; e <= gel->npts; ++e) lowest = std::fmin(lowest, gel->pos[e].y);
        EXPECT_EQ(lowest, y0);
        for (int e = 1; e <= gel->npts; ++e) EXPECT_EQ(gel->pos[e].x, before[e - 1].x);
    }
    // This gel, built from these constructor arguments, must accept putOnFloor without failing.
    ZObject none(0, 0, 1, 30, 0, 0);
    none.putOnFloor(1.0f);
}

// Each row gives a state number and whether the reference, stored state 0 and the current
// positions should move.
struct TranslateCase {
    const char* name;
    int state;
    bool refMoves, state0Moves, currentMoves;
};

class GelTranslate : public testing::TestWithParam<TranslateCase> {};

TEST_P(GelTranslate, MovesOnlyTheNamedState) {
    const TranslateCase& c = GetParam();
    auto gel = MakeEditGel();
    const auto d0 = copyDyn(*gel, 0);
    const auto cur = CurrentPositions(*gel);
    ZVECTOR v{1.0f, -2.0f, 0.5f};
    // The vector's components are distinct, so each check reads one component: y for the
    // reference, x for state 0 and z for the current positions.
    gel->translate(c.state, &v);
    const ZDYNREC* d = dynOf(*gel, 0);
    for (int e = 1; e <= gel->npts; ++e) {
        EXPECT_EQ(d[e].refPos.y, d0[e - 1].refPos.y + (c.refMoves ? -2.0f : 0.0f));
        EXPECT_EQ(d[e].pos.x, d0[e - 1].pos.x + (c.state0Moves ? 1.0f : 0.0f));
        EXPECT_EQ(gel->pos[e].z, cur[e - 1].z + (c.currentMoves ? 0.5f : 0.0f));
    }
    gel->translate(c.state, nullptr);  // a null vector does nothing
    EXPECT_EQ(dynOf(*gel, 0)[1].pos.x, d[1].pos.x);
}

// -1 is the reference, 0 is stored state 0 and -2 is the current positions. -3 and state 9, which
// this gel does not have, move none of the three.
INSTANTIATE_TEST_SUITE_P(Cases, GelTranslate,
                         testing::Values(TranslateCase{"Rest", -1, true, false, false},
                                         TranslateCase{"StateZero", 0, false, true, false},
                                         TranslateCase{"Current", -2, false, false, true},
                                         TranslateCase{"Predicted", -3, false, false, false},
                                         TranslateCase{"MissingState", 9, false, false, false}),
                         [](const testing::TestParamInfo<TranslateCase>& i) { return std::string(i.param.name); });

// Stored state 1 turns about (1, 2, 0), so a position (x, y) becomes (c.x - (y - c.y), c.y + (x -
// c.x)); for example (3, 2) becomes (1, 4). Velocities turn without the centre, references stay
// fixed, and linked rest offsets take x from minus the old y.
TEST(GelRotate, StoredStateTurnsAboutTheCentreButNotItsReference) {
    auto gel = MakeEditGel();
    const auto before = copyDyn(*gel, 1);
    ZVECTOR c{1.0f, 2.0f, 0.0f};
    ZMATRIX M = quarterZ();
    gel->rotate(1, &c, &M);
    const ZDYNREC* d = dynOf(*gel, 1);
    const ZTOPREC* top = ZStateElements<ZTOPREC>(gel->mainSet, ZSK_TOP, 1);
    for (int e = 1; e <= gel->npts; ++e) {
        const ZDYNREC& b = before[e - 1];
        EXPECT_EQ(d[e].pos.x, c.x - (b.pos.y - c.y));
        EXPECT_EQ(d[e].pos.y, c.y + (b.pos.x - c.x));
        EXPECT_EQ(d[e].vel.x, -b.vel.y);
        EXPECT_EQ(d[e].vel.y, b.vel.x);
        EXPECT_EQ(d[e].refPos.x, b.refPos.x);
        for (int l = 0; l < 7; ++l) {
            const bool linked = l == 0 || top[e].nb[l - 1] != 0;
            EXPECT_EQ(d[e].restOffset[0][l], linked ? -b.restOffset[1][l] : b.restOffset[0][l]);
        }
    }
}

// Without a solver, turning the current state (-2) does nothing. States -1 and -3, a null centre
// and a null matrix do nothing either.
TEST(GelRotate, CurrentStateNeedsASolverAndOtherStatesDoNothing) {
    auto gel = MakeDriveGel(3, false);
    const auto cur = CurrentPositions(*gel);
    const auto d0 = copyDyn(*gel, 0);
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    ZMATRIX M = quarterZ();
    gel->rotate(-2, &c, &M);
    gel->rotate(-1, &c, &M);
    gel->rotate(-3, &c, &M);
    gel->rotate(0, nullptr, &M);
    gel->rotate(0, &c, nullptr);
    EXPECT_TRUE(SameBits(cur, CurrentPositions(*gel)));
    for (int e = 1; e <= gel->npts; ++e) EXPECT_EQ(dynOf(*gel, 0)[e].pos.x, d0[e - 1].pos.x);

    gel->createAState(0);
    ZAState* a = gel->solver;
    // The solver's rest offsets are copied before the turn so that the swap of x and y can be
    // checked afterwards.
    const std::vector<float> offY(a->restOffsetY, a->restOffsetY + a->linkEntries);
    const std::vector<float> offX(a->restOffsetX, a->restOffsetX + a->linkEntries);
    const auto now = CurrentPositions(*gel);
    gel->rotate(-2, &c, &M);
    for (int e = 1; e <= gel->npts; ++e) {
        EXPECT_EQ(gel->pos[e].x, -now[e - 1].y);
        EXPECT_EQ(gel->pos[e].y, now[e - 1].x);
        for (int l = 0; l < 7; ++l) {
            // linkSlot maps slot l of node e to an index into the solver's per-link arrays.
            const int k = a->linkSlot(l, e);
            EXPECT_EQ(a->restOffsetX[k], -offY[k]);
            EXPECT_EQ(a->restOffsetY[k], offX[k]);
        }
    }
}

TEST(GelRotateRDS, NegativeStateIsReported) {
    auto gel = MakeEditGel();
    const auto cur = CurrentPositions(*gel);
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    ZMATRIX M = quarterZ();
    testing::internal::CaptureStderr();
    // A negative state is reported on stderr. State 5 lies above the stored states and leaves the
    // positions as they were.
    gel->rotateRDS(-1, &c, &M);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "rotateRDS Bad istat arg\n");
    gel->rotateRDS(5, &c, &M);  // above the stored states
    EXPECT_TRUE(SameBits(cur, CurrentPositions(*gel)));
}

TEST(GelRotateRDS, WithoutSolverSetsPositionsAndVelocitiesOnly) {
    auto gel = MakeEditGel();
    const auto before = copyDyn(*gel, 1);
    ZVECTOR c{0.5f, 0.0f, 0.0f};
    ZMATRIX M = quarterZ();
    // Without a solver, stored state 1 is turned about (0.5, 0, 0) and loaded into the current
    // positions and velocities.
    gel->rotateRDS(1, &c, &M);
    for (int e = 1; e <= gel->npts; ++e) {
        EXPECT_EQ(gel->pos[e].x, c.x - (before[e - 1].pos.y - c.y));
        EXPECT_EQ(gel->pos[e].y, c.y + (before[e - 1].pos.x - c.x));
        EXPECT_EQ(gel->vel[e].x, -before[e - 1].vel.y);
    }
    // The stored state itself is unchanged.
    for (int e = 1; e <= gel->npts; ++e) EXPECT_EQ(dynOf(*gel, 1)[e].pos.x, before[e - 1].pos.x);
}

TEST(GelRotateRDS, WithSolverTurnsTheStoredRestOffsets) {
    auto gel = MakeDriveGel();
    // The snapshot of frame 3 is saved, and the solver then moves on to frame 8, so the turned
    // snapshot must replace the later state.
    gel->evaluate(3, nullptr, nullptr);
    ASSERT_EQ(gel->setDState(3), 1);
    const auto stored = copyDyn(*gel, 1);
    gel->evaluate(8, nullptr, nullptr);
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    ZMATRIX M = quarterZ();
    gel->rotateRDS(1, &c, &M);
    ZAState* a = gel->solver;
    for (int e = 1; e <= gel->npts; ++e) {
        EXPECT_EQ(gel->pos[e].x, -stored[e - 1].pos.y);
        for (int l = 1; l < 7; ++l) {
            const int k = a->linkSlot(l, e);
            // Slots with no link are skipped. For the others, the solver's x offset is minus the
            // stored y offset, and z is kept.
            if (a->links[k] == 0) continue;
            EXPECT_EQ(a->restOffsetX[k], -stored[e - 1].restOffset[1][l]);
            EXPECT_EQ(a->restOffsetZ[k], stored[e - 1].restOffset[2][l]);
        }
    }
}

TEST(GelVelocities, FromPositionsWriteStateZeroOnly) {
    auto gel = MakeEditGel();
    const auto d1 = copyDyn(*gel, 1);
    // Raising every position by 0.5 with a factor of 4 gives vel.y = 2 and vel.x = 0 in stored
    // state 0. State 1's velocities stay unchanged.
    for (int e = 1; e <= gel->npts; ++e) gel->pos[e].y += 0.5f;
    gel->velocitiesFromPositions(1, 4.0f);
    for (int e = 1; e <= gel->npts; ++e) {
        const ZDYNREC& d = dynOf(*gel, 0)[e];
        EXPECT_EQ(d.vel.y, (gel->pos[e].y - d.pos.y) * 4.0f);
        EXPECT_EQ(d.vel.x, 0.0f);
        EXPECT_EQ(dynOf(*gel, 1)[e].vel.x, d1[e - 1].vel.x);
    }
    // With -2 the call is refused, so state 0's vel.x stays at the 0 just written.
    gel->velocitiesFromPositions(-2, 9.0f);  // refused
    EXPECT_EQ(dynOf(*gel, 0)[1].vel.x, 0.0f);
}

}  // namespace
