// Identity, groups, parts, lattice size and clock queries of a gel object.
#include <gtest/gtest.h>

#include <cstring>

#include "gel/zobject.h"
#include "lattice_fixture.h"

using zltest::AllCells;
using zltest::LatticeSpec;
using zltest::MakeLatticeGel;

namespace {

// Checks the identity, group, part, lattice and clock queries of a gel object. Box builds a fully
// filled ni by nj by nk lattice gel through the shared fixture, and other tests construct ZObject
// directly from six integers, which the first test ties to groups, node count, geln, fps, first
// frame and last frame. Each test builds its own gel, so no state carries between them.
std::unique_ptr<ZObject> Box(int ni, int nj, int nk) {
    LatticeSpec s;
    s.ni = ni;
    s.nj = nj;
    s.nk = nk;
    s.cells = AllCells(ni, nj, nk);
    return MakeLatticeGel(s);
}

TEST(GelIdentity, NewGelHasTheDocumentedStart) {
    ZObject g(2, 8, 4, 25, 10, 50);
    EXPECT_TRUE(g.isValid());
    EXPECT_EQ(g.getGeln(), 4);
    EXPECT_EQ(g.getNPts(), 8);
    EXPECT_FLOAT_EQ(g.getMetric(), 1.0f);
    EXPECT_EQ(g.groups, 2u);
    EXPECT_EQ(g.mainSet->kind[ZSK_DYN].count, 2);
    EXPECT_EQ(g.mainSet->kind[ZSK_MAT].count, 2);
    for (ZSTAS* s : g.refSets) EXPECT_EQ(s->kind[ZSK_V].count, 2);
    for (ZSTAS* s : g.collSets) EXPECT_EQ(s->kind[ZSK_I].count, 2);
    EXPECT_NE(ZStateElements<ZTOPREC>(g.mainSet, ZSK_TOP, 2), nullptr);
    EXPECT_EQ(g.recSet, nullptr);
    EXPECT_EQ(g.solver, nullptr);
    EXPECT_EQ(g.owner, nullptr);
    EXPECT_EQ(g.getFirstFrame(), 10);
    EXPECT_EQ(g.getLastFrame(), 50);
    EXPECT_EQ(g.clock.fps, 25);
    EXPECT_NE(g.viewRecords, nullptr);
    EXPECT_EQ(g.drawMasks[2], 0u);
}

TEST(GelIdentity, NodeCountsTheEngineCannotHoldGiveAnEmptyGel) {
    // Capture must start before the constructor runs, or the size message reaches the console
    // instead of the check.
    testing::internal::CaptureStderr();
    ZObject g(1, -5, 1, 30, 0, 100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZObject: bad gel size\n");
    EXPECT_FALSE(g.isValid());
    EXPECT_EQ(g.npts, 0);
    EXPECT_EQ(g.mainSet, nullptr);
}

TEST(GelIdentity, NameKeepsNineteenCharacters) {
    ZObject g(0, 1, 1, 30, 0, 100);
    g.setName("abcdefghijklmnopqrstuvwxyz0123");
    char out[32];
    // Filling with 'X' shows any overrun: a 30-character name keeps 19 characters plus the
    // terminator, 20 bytes, so out[20] must stay untouched.
    std::memset(out, 'X', sizeof out);
    g.getName(out);
    EXPECT_STREQ(out, "abcdefghijklmnopqrs");
    EXPECT_EQ(out[20], 'X');  // at most 20 bytes written
    // Every bit of the word is kept (64 of them where unsigned long has 64).
    g.setUserData(static_cast<unsigned long>(0xFEDCBA9876543210ull));
    EXPECT_EQ(g.getUserData(), static_cast<unsigned long>(0xFEDCBA9876543210ull));
}

TEST(GelIdentity, GroupsAndSelectors) {
    ZObject g(0, 1, 3, 30, 0, 100);
    // isInGroup answers with the group's bit, group -n giving 1 << n: -1 gives 2, and -5 below
    // gives 32. isInGel accepts the gel's own number 3 and the groups it is in.
    EXPECT_EQ(g.isInGroup(-1), 2);
    EXPECT_EQ(g.isInGel(-1), 1);
    EXPECT_EQ(g.isInGel(3), 1);
    EXPECT_EQ(g.isInGel(4), 0);
    EXPECT_EQ(g.isInGel(-2), 0);
    // Op 1 adds the group and op -1 removes it.
    g.editGroup(-5, 1);
    EXPECT_EQ(g.isInGel(-5), 1);
    EXPECT_EQ(g.isInGroup(-5), 32);
    g.editGroup(-5, 2);  // other ops change nothing
    EXPECT_EQ(g.isInGroup(-5), 32);
    g.editGroup(-5, -1);
    EXPECT_EQ(g.isInGroup(-5), 0);
    // -32 and 0 both lie outside -31..-1, so the groups value must stay 2 with nothing added.
    g.editGroup(-32, 1);  // outside -31..-1
    g.editGroup(0, 1);
    EXPECT_EQ(g.groups, 2u);
    g.editGroup(-31, 1);
    EXPECT_EQ(g.isInGel(-31), 1);
    EXPECT_EQ(g.isInGel(-32), 0);
    // After clearing, isInGroup(-1) is 0, yet isInGel(-1) is still expected to match, and groups
    // becomes 1.
    g.clearGroups();
    EXPECT_EQ(g.isInGroup(-1), 0);
    EXPECT_EQ(g.isInGel(-1), 1);
    EXPECT_EQ(g.groups, 1u);
}

TEST(GelIdentity, EditPartRefusesEngineAndOutOfRangeParts) {
    auto g = Box(2, 2, 2);
    // Node 4's masks are kept so the seven refused edits below can be shown to change nothing.
    const uint32_t motion = g->motionMask[4], collision = g->collisionMask[4];
    g->editPart(2, 2, 4, 1);
    g->editPart(3, 10, 4, 1);
    g->editPart(32, 10, 4, 1);  // would alias part 0 if shifted modulo 32
    g->editPart(33, 10, 4, 1);  // would alias part 1
    g->editPart(-1, 8, 4, 1);
    g->editPart(5, 10, 0, 1);   // node 0 is no node
    g->editPart(5, 10, 9, 1);
    EXPECT_EQ(g->motionMask[4], motion);
    EXPECT_EQ(g->collisionMask[4], collision);
    EXPECT_EQ(g->motionMask[0], 0u);
    // Kind 10 is 2 plus 8, so one call sets both kinds, which isInPart then reports separately.
    g->editPart(5, 10, 4, 1);
    EXPECT_EQ(g->isInPart(5, 2, 4), 1);
    EXPECT_EQ(g->isInPart(5, 8, 4), 1);
    g->editPart(1, 8, 4, -1);
    EXPECT_EQ(g->isInPart(1, 8, 4), 0);
    g->editPart(1, 8, 4, 1);
    EXPECT_EQ(g->isInPart(1, 8, 4), 1);
    g->editPart(5, 2, 4, -1);
    EXPECT_EQ(g->isInPart(5, 2, 4), 0);
    EXPECT_EQ(g->isInPart(5, 8, 4), 1);
    EXPECT_EQ(g->isInPart(5, 4, 4), 0);  // neither kind
    EXPECT_EQ(g->isInPart(32, 2, 4), 0);
    EXPECT_EQ(g->isInPart(1, 2, 9), 0);
}

TEST(GelIdentity, NextAndPrevPartWalkTheUsedParts) {
    // Both walks wrap around the used parts: after 7 comes 1 and before 1 comes 7, and
    // out-of-range starts such as 0, 31 and 40 still land on a used part.
    auto g = Box(3, 3, 3);  // motion parts 1, 2 and 3
    g->editPart(7, 2, 5, 1);
    EXPECT_EQ(g->nextPart(3, 2), 7);
    EXPECT_EQ(g->nextPart(7, 2), 1);
    EXPECT_EQ(g->prevPart(7, 2), 3);
    EXPECT_EQ(g->prevPart(1, 2), 7);
    EXPECT_EQ(g->nextPart(31, 2), 1);
    EXPECT_EQ(g->nextPart(0, 2), 1);
    EXPECT_EQ(g->prevPart(40, 2), 7);
    // With every collision mask cleared, nextPart and prevPart disagree (1 and 0) on a kind with
    // no parts.
    for (int n = 0; n <= g->npts; ++n) g->collisionMask[n] = 0;
    EXPECT_EQ(g->nextPart(2, 8), 1);
    EXPECT_EQ(g->prevPart(2, 8), 0);
    g->editPart(31, 8, 1, 1);
    EXPECT_EQ(g->prevPart(2, 8), 31);
    EXPECT_EQ(g->nextPart(30, 8), 31);
}

TEST(GelIdentity, FacesEdgesAndLatticeSize) {
    auto g = Box(3, 4, 2);
    // The face starts at -1 so the refused requests 0 and numFaces + 1 show as untouched.
    ZFACE4 f{{-1, -1, -1, -1}};
    g->getFace(0, &f);
    g->getFace(g->getNumFaces() + 1, &f);
    EXPECT_EQ(f.node[0], -1);
    g->getFace(1, &f);
    EXPECT_EQ(f.node[0], g->faceList[1].node[0]);
    ZLINE2 e{{-1, -1}};
    // edges is the last valid edge number, so edges + 1 is refused and edges itself is answered.
    g->getEdge(g->edges + 1, &e);
    EXPECT_EQ(e.node[1], -1);
    g->getEdge(g->edges, &e);
    EXPECT_EQ(e.node[1], g->edgeList[g->edges].node[1]);
    ZCUBE c{};
    g->getCubeStruct(&c);
    EXPECT_EQ(c.ni, 3);
    EXPECT_EQ(c.nj, 4);
    EXPECT_EQ(c.nk, 2);
    EXPECT_FLOAT_EQ(c.metric, 1.0f);
    EXPECT_FLOAT_EQ(c.sx, 1.0f);
    EXPECT_EQ(g->isFlat(), 0);
    EXPECT_EQ(Box(3, 3, 1)->isFlat(), 1);
    // A gel of zero nodes reports a lattice size of 0 and counts as not flat, although nk is 1.
    ZObject none(0, 0, 1, 30, 0, 100);
    none.getCubeStruct(&c);
    EXPECT_EQ(c.ni, 0);
    EXPECT_EQ(none.isFlat(), 0);
}

TEST(GelIdentity, ClockQueries) {
    auto g = Box(2, 2, 2);
    g->setFirstFrame(7);
    EXPECT_EQ(g->getFirstFrame(), 7);
    // Setting the first frame also stamps the frame of dynamic state 0.
    EXPECT_EQ(g->mainSet->kind[ZSK_DYN].states[0].frame, 7);
    g->setLastFrame(20);
    // The last frame itself is still live.
    EXPECT_EQ(g->isLive(20), 1);
    EXPECT_EQ(g->isLive(21), 0);
    g->setInitialFrame(9);
    g->setInitialStatus(-1);
    EXPECT_EQ(g->getInitialFrame(), 9);
    EXPECT_EQ(g->getInitialStatus(), -1);
    EXPECT_FLOAT_EQ(g->getCurrentTimeInterval(), 0.0f);  // outside a sub-frame
    g->clock.inSubFrame = 1;
    g->clock.subFrameCount = 3;
    g->clock.subFrame = 1;
    // Sub-frame 1 of 3 gives 1/90, a third of a 1/30 frame. A nonzero timeInterval then overrides
    // the derived value.
    EXPECT_FLOAT_EQ(g->getCurrentTimeInterval(), 1.0f / 90.0f);
    g->clock.timeInterval = 0.01f;
    EXPECT_FLOAT_EQ(g->getCurrentTimeInterval(), 0.01f);
    for (float f : {0.0f, 0.3f, 0.34f, 1.0f, 2.0f})
        EXPECT_EQ(g->isCurrentFrame(f), g->clock.isCurrentFrame(f)) << f;
    int sub = 0, count = 0;
    g->getCurrentSubFrame(&sub, &count);
    EXPECT_EQ(sub, 1);
    EXPECT_EQ(count, 3);
    ZFrameClock other;
    other.lastFrame = 77;
    // Only the field named by ZCLK_LASTFRAME is copied from the other clock.
    g->copyClockFields(&other, ZCLK_LASTFRAME);
    EXPECT_EQ(g->getLastFrame(), 77);
}

}  // namespace
