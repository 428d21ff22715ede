// astate_transfer_test.cpp - save and load of stored states: every
// transferred word round-trips, and bad topology is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "solver/astate.h"
#include "solver_fixture.h"

namespace {

// Fills every transferred solver word with a distinct pattern derived from seed.
void fillPattern(ZAState* s, float seed) {
    // Every value is derived from f = seed + e, so each node and each seed gives different words:
    // seed 1, node 1 gives f = 2 and pos {2, 2.1, 2.2}.
    const int n = s->npts;
    for (int e = 1; e <= n; ++e) {
        const float f = seed + static_cast<float>(e);
        s->pos[e] = ZVECTOR{f, f + 0.1f, f + 0.2f};
        s->vel[e] = ZVECTOR{f + 0.3f, f + 0.4f, f + 0.5f};
        // Each node has seven link slots, found through linkSlot. With g = 10f + l, seed 1, node
        // 1, link 3 gives g = 23, so prevLinkStrainI holds 23.01.
        for (int l = 0; l < 7; ++l) {
            const int k = s->linkSlot(l, e);
            const float g = f * 10.0f + static_cast<float>(l);
            s->prevLinkStrainI[k] = g + 0.01f;
            s->prevLinkStrainJ[k] = g + 0.02f;
            s->prevLinkStrainK[k] = g + 0.03f;
            s->linkStrainI[k] = g + 0.04f;
            s->linkStrainJ[k] = g + 0.05f;
            s->linkStrainK[k] = g + 0.06f;
            s->restOffsetX[k] = g + 0.07f;
            s->restOffsetY[k] = g + 0.08f;
            s->restOffsetZ[k] = g + 0.09f;
        }
        for (int m = 0; m < 12; ++m) s->matter[e].m[m] = f + 0.001f * static_cast<float>(m);
        s->oriRef[e] = ZVECTOR{f, -f, 2 * f};
        s->rigRef[e] = ZVECTOR{-f, f, 3 * f};
        s->lfixRef[e] = ZVECTOR{f, f, -4 * f};
        // The integer pattern is seed * 1000 + e. Seed 4, node 1 gives 4001, so collHit holds
        // 4002, which the short-set test expects.
        const uint32_t b = static_cast<uint32_t>(seed) * 1000u + static_cast<uint32_t>(e);
        s->collActive[e] = b;
        s->collHit[e] = b + 1;
        s->collHistory[e] = b + 2;
        s->collExclude[e] = b + 3;
        s->latticeI[e] = e + 1;
        s->latticeJ[e] = e + 2;
        s->latticeK[e] = e + 3;
        s->fixed[e] = e & 1;
        s->gluePartner[e] = static_cast<int>(seed) + e;
        s->topWord16[e] = e * 3;
        s->topWord17[e] = e * 5;
        s->topWord18[e] = e * 7;
        // Set to 9 rather than 0, so that the zeroing a load performs can be seen in the
        // round-trip test.
        s->dispX[e] = s->dispY[e] = s->dispZ[e] = 9.0f;
    }
}

// Every word that travels with a stored state, as bytes.
std::vector<unsigned char> snapshot(const ZAState* s) {
    // Builds a flat byte list in a fixed order, so two snapshots compare with one ==. Per-node
    // arrays start at index 1, which skips entry 0. Each link array is taken as seven runs of n
    // floats, starting at node 1's slot for that link. collExclude and the displacements are left
    // out because the round-trip test checks them on their own.
    std::vector<unsigned char> out;
    const int n = s->npts;
    auto put = [&](const void* p, size_t bytes) {
        const auto* c = static_cast<const unsigned char*>(p);
        out.insert(out.end(), c, c + bytes);
    };
    put(s->pos + 1, n * sizeof(ZVECTOR));
    put(s->vel + 1, n * sizeof(ZVECTOR));
    for (const float* a : {s->prevLinkStrainI, s->prevLinkStrainJ, s->prevLinkStrainK, s->linkStrainI,
                           s->linkStrainJ, s->linkStrainK, s->restOffsetX, s->restOffsetY, s->restOffsetZ})
        for (int l = 0; l < 7; ++l) put(a + s->linkSlot(l, 1), n * sizeof(float));
    put(s->matter + 1, n * sizeof(ZMATTER));
    for (const ZVECTOR* v : {s->oriRef, s->rigRef, s->lfixRef}) put(v + 1, n * sizeof(ZVECTOR));
    for (const uint32_t* m : {s->collActive, s->collHit, s->collHistory}) put(m + 1, n * sizeof(uint32_t));
    for (const int* t : {s->latticeI, s->latticeJ, s->latticeK, s->fixed, s->gluePartner, s->topWord16,
                         s->topWord17, s->topWord18, s->cellFill, s->nbIm, s->nbIp, s->nbJm, s->nbJp,
                         s->nbKm, s->nbKp})
        put(t + 1, n * sizeof(int));
    return out;
}

TEST(AStateTransfer, SaveLoadRoundTripsEveryWord) {
    SolverGel g(3, 3, 3, 1.0f, nullptr, 2);
    ZAState* s = g.solver;
    // These are state 1's record words that the solver does not hold. They get sentinel values so
    // the test can show that saving and loading leave them alone.
    ZTOPREC* top = ZStateElements<ZTOPREC>(g.gel->mainSet, ZSK_TOP, 1);
    ZDYNREC* dyn = ZStateElements<ZDYNREC>(g.gel->mainSet, ZSK_DYN, 1);
    for (int e = 1; e <= g.n(); ++e) {
        top[e].reserved0 = 11;
        top[e].motionMask = 12;
        top[e].reserved2 = 13;
        top[e].collisionMask = 14;
        dyn[e].refPos = ZVECTOR{5, 6, 7};
    }
    fillPattern(s, 1.0f);
    const auto saved = snapshot(s);
    s->saveState(1);
    // Saving twice must not change what the later load brings back.
    s->saveState(1);  // saving again overwrites with the same values
    fillPattern(s, 50.0f);
    // The neighbour tables themselves are lattice data: change them too.
    const std::vector<int> nb(s->nbIp, s->nbIp + 28);
    // Zeroes every node's nbIp entry, so only a load of the saved topology can restore the table
    // compared below.
    for (int e = 1; e <= g.n(); ++e) s->nbIp[e] = 0;
    s->loadState(1);
    EXPECT_EQ(snapshot(s), saved);
    // Compares all 28 ints, entry 0 plus the 27 nodes.
    EXPECT_EQ(std::vector<int>(s->nbIp, s->nbIp + 28), nb);
    for (int e = 1; e <= g.n(); ++e) {
        // A load zeroes the displacements and collExclude rather than restoring them.
        EXPECT_EQ(s->dispX[e], 0.0f);
        EXPECT_EQ(s->dispZ[e], 0.0f);
        EXPECT_EQ(s->collExclude[e], 0u);
        // Words the solver does not hold survive any save.
        EXPECT_EQ(top[e].reserved0, 11);
        EXPECT_EQ(top[e].collisionMask, 14);
        EXPECT_EQ(dyn[e].refPos.y, 6.0f);
    }
    // The rest frames follow the loaded rest offsets.
    float frame[9];
    // Copies node 14's nine frame words taken right after the load. If updateDeformation leaves
    // their bits as they are, the load already rebuilt the frames from the loaded offsets.
    for (int k = 0; k < 9; ++k) frame[k] = s->nodeFrame[s->matrixSlot(k, 14)];
    s->updateDeformation();
    for (int k = 0; k < 9; ++k) EXPECT_EQ(std::memcmp(&frame[k], &s->nodeFrame[s->matrixSlot(k, 14)], 4), 0) << k;
}

TEST(AStateTransfer, StateNumberRange) {
    SolverGel g(2, 2, 2, 1.0f, nullptr, 2);
    ZAState* s = g.solver;
    fillPattern(s, 3.0f);
    s->saveState(2);  // the highest state is accepted
    // Node 1 with seed 3 has pos.x = 3 + 1 = 4. Here that value is read straight from state 2's
    // dynamic record.
    EXPECT_EQ(ZStateElements<ZDYNREC>(g.gel->mainSet, ZSK_DYN, 2)[1].pos.x, 4.0f);
    // States beyond the range and negative states are ignored by both save and load, so the
    // snapshot stays the same.
    s->saveState(3);  // one more is ignored
    s->saveState(-1);
    const auto before = snapshot(s);
    s->loadState(3);
    s->loadState(-2);
    EXPECT_EQ(snapshot(s), before);
    // Zeroed so that loading state 2 visibly puts back the 4.
    s->pos[1].x = 0.0f;
    s->loadState(2);
    EXPECT_EQ(s->pos[1].x, 4.0f);
}

struct BadTopology {
    int field;  // 0 neighbour, 1 cell flag, 2 fixed flag
    int value;
};

class AStateBadTopology : public testing::TestWithParam<BadTopology> {};

// Saves a good state, corrupts record 9 of its topology, then overwrites the solver with seed 7.
// The load must print one line naming the record and change nothing, not even positions.
// loadTopology on the same records must return false, again with no change.
TEST_P(AStateBadTopology, IsRefusedAndNothingLoads) {
    SolverGel g(3, 3, 3, 1.0f, nullptr, 1);
    ZAState* s = g.solver;
    fillPattern(s, 2.0f);
    s->saveState(1);
    ZTOPREC* top = ZStateElements<ZTOPREC>(g.gel->mainSet, ZSK_TOP, 1);
    const BadTopology c = GetParam();
    if (c.field == 0) top[9].nb[3] = c.value;
    if (c.field == 1) top[9].cellFilled = c.value;
    if (c.field == 2) top[9].fixed = c.value;
    fillPattern(s, 7.0f);
    const auto before = snapshot(s);
    testing::internal::CaptureStderr();
    s->loadState(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZAState::loadTopology: bad topology record 9\n");
    EXPECT_EQ(snapshot(s), before);
    EXPECT_FALSE(s->loadTopology(top));
    EXPECT_EQ(snapshot(s), before);
}

// Neighbour 28 is one past the 27 nodes, and -1 is below every node. The cell flags 2 and -1 and
// the fixed flag 5 are the other bad values.
INSTANTIATE_TEST_SUITE_P(Cases, AStateBadTopology,
                         testing::Values(BadTopology{0, 28}, BadTopology{0, -1}, BadTopology{1, 2},
                                         BadTopology{1, -1}, BadTopology{2, 5}));

TEST(AStateTransfer, MissingOrShortSetsAreSkipped) {
    SolverGel g(2, 2, 2, 1.0f, nullptr, 2);
    ZAState* s = g.solver;
    // The second reference-shape set keeps fewer states, the first
    // collision-mask set loses its kind.
    ReallocAst(g.gel->refSets[1], ZST_V, 1);
    // The load skips these sets and keeps the solver's values. Sets that are still whole load as
    // usual.
    DestroyAst(g.gel->collSets[0], ZST_I);
    fillPattern(s, 4.0f);
    s->saveState(2);
    fillPattern(s, 8.0f);
    const ZVECTOR rig = s->rigRef[1];
    const uint32_t active = s->collActive[1];
    s->loadState(2);
    // Seed 4, node 1 gives f = 5 for both pos and oriRef, so the full sets came back.
    EXPECT_EQ(s->pos[1].x, 5.0f);
    EXPECT_EQ(s->oriRef[1].x, 5.0f);
    EXPECT_EQ(s->rigRef[1].x, rig.x);        // absent: kept
    EXPECT_EQ(s->collActive[1], active);     // absent: kept
    // Seed 4's pattern for node 1 is 4001, and collHit stores that plus one.
    EXPECT_EQ(s->collHit[1], 4001u + 1u);
}

TEST(AStateInit, RestStateAndRestReset) {
    SolverGel g(3, 3, 3);
    ZAState* s = g.solver;
    const ZDYNREC* dyn = ZStateElements<ZDYNREC>(g.gel->mainSet, ZSK_DYN, 0);
    for (int e = 1; e <= g.n(); ++e) {
        s->pos[e].x += 0.3f;
        s->vel[e].y = 2.0f;
    }
    // A rest initialise moves every node back to state 0's reference position and zeroes the
    // velocity.
    s->initialise(ZSTATE_REST);
    for (int e = 1; e <= g.n(); ++e) {
        EXPECT_EQ(s->pos[e].x, dyn[e].refPos.x);
        EXPECT_EQ(s->vel[e].y, 0.0f);
    }
    // The current shape becomes the rest shape; starting from it, nothing moves.
    for (int e = 1; e <= g.n(); ++e) s->pos[e].x *= 1.5f;
    // After the rest state is taken from the scaled shape, ten sub-frames must leave all 27
    // positions bit for bit the same.
    s->setState(ZSTATE_REST);
    s->initialise(0);
    g.setField(9, 0.0f);
    const std::vector<ZVECTOR> before(s->pos + 1, s->pos + 28);
    g.subFrames(10);
    EXPECT_EQ(std::memcmp(before.data(), s->pos + 1, 27 * sizeof(ZVECTOR)), 0);
}

TEST(AStateInit, MissingMainSetIsReported) {
    SolverGel g(2, 2, 2);
    ZSTAS* main = g.solver->mainSet;
    g.solver->mainSet = nullptr;
    testing::internal::CaptureStderr();
    // With no main set, initNState reports the missing dynamic record on stderr.
    g.solver->initNState();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "initNState bad dyn\n");
    // Puts the set back so the gel is left as it was built.
    g.solver->mainSet = main;
}

}  // namespace
