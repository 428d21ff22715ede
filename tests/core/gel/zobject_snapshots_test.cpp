// zobject_snapshots_test.cpp - snapshot slots of a gel object: insertion in frame
// order, queries, removal, the full table, the first-frame case and the
// used-slot rule across a file round trip.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <vector>

#include "gel_drive_fixture.h"
#include "solver/astate.h"

using zltest::MakeDriveGel;

namespace {

/// Frames of slots 1..used.
std::vector<int> usedFrames(ZObject& g) {
    std::vector<int> out;
    // Reads the frame stamps of the dynamic kind of the main set, in slot order. Slot 0 is
    // skipped, so the list holds only slots 1 to usedDStateSlots().
    for (int k = 1; k <= g.usedDStateSlots(); ++k) out.push_back(g.mainSet->kind[ZSK_DYN].states[k].frame);
    return out;
}

/// Takes a snapshot of frame f whose node 1 carries x = f, so that slot
/// contents can be matched to their frames.
int markedSnapshot(ZObject& g, int f) {
    // Node 1's x is set to the frame number before the snapshot is taken. A slot whose
    // dyn[1].pos.x equals its stamp therefore holds that frame's own contents. The result is
    // setDState's answer: the slot taken, or -1 when refused.
    g.pos[1].x = static_cast<float>(f);
    return g.setDState(f);
}

/// Every used slot's contents belong to its frame, in all seven sets.
void expectSlotsMatchFrames(ZObject& g) {
    // The top and matter kinds, and every ref and coll set, must carry the same stamp as the
    // dynamic kind. This catches an insertion or removal that shifts one set's slots but not
    // another's.
    for (int k = 1; k <= g.usedDStateSlots(); ++k) {
        const int f = g.mainSet->kind[ZSK_DYN].states[k].frame;
        const ZDYNREC* dyn = ZStateElements<ZDYNREC>(g.mainSet, ZSK_DYN, k);
        ASSERT_NE(dyn, nullptr);
        EXPECT_EQ(dyn[1].pos.x, static_cast<float>(f)) << "slot " << k;
        EXPECT_EQ(g.mainSet->kind[ZSK_TOP].states[k].frame, f);
        EXPECT_EQ(g.mainSet->kind[ZSK_MAT].states[k].frame, f);
        for (ZSTAS* s : g.refSets) EXPECT_EQ(s->kind[ZSK_V].states[k].frame, f);
        for (ZSTAS* s : g.collSets) EXPECT_EQ(s->kind[ZSK_I].states[k].frame, f);
    }
}

// Frame 30 first goes to slot 2. Frame 20 is then inserted at slot 2 and pushes 30 up to slot 3,
// so slots stay sorted by frame.
TEST(GelSnapshots, InsertKeepsFrameOrderAndQueriesFollowIt) {
    auto gel = MakeDriveGel();
    EXPECT_EQ(markedSnapshot(*gel, 10), 1);
    EXPECT_EQ(markedSnapshot(*gel, 30), 2);
    EXPECT_EQ(markedSnapshot(*gel, 20), 2);
    EXPECT_EQ(usedFrames(*gel), (std::vector<int>{10, 20, 30}));
    expectSlotsMatchFrames(*gel);
    EXPECT_EQ(gel->getNumDStates(), 3);

    struct Query {
        int f, toN, prev, next, stepBack, stepFwd;
    };
    // With slots 10, 20 and 30 in use, frameToDStateN gives the last slot at or before f, so 25
    // gives 2 and 5 gives 0. prev and next include f itself, while stepDSFrame moves strictly past
    // it (20 steps back to 10). Every "none" answers 0.
    const Query table[] = {
        {25, 2, 20, 30, 20, 30}, {20, 2, 20, 20, 10, 30}, {5, 0, 0, 10, 0, 10},
        {30, 3, 30, 30, 20, 0},  {40, 3, 30, 0, 30, 0},   {0, 0, 0, 0, 0, 10},
    };
    for (const Query& q : table) {
        SCOPED_TRACE(q.f);
        EXPECT_EQ(gel->frameToDStateN(q.f), q.toN);
        EXPECT_EQ(gel->prevDStateFrame(q.f), q.prev);
        EXPECT_EQ(gel->nextDStateFrame(q.f), q.next);
        EXPECT_EQ(gel->stepDSFrame(q.f, -1), q.stepBack);
        EXPECT_EQ(gel->stepDSFrame(q.f, 1), q.stepFwd);
    }
    // A step of 0 finds nothing and answers 0.
    EXPECT_EQ(gel->stepDSFrame(20, 0), 0);
    // The same frame again refreshes its slot.
    EXPECT_EQ(markedSnapshot(*gel, 20), 2);
    EXPECT_EQ(gel->getNumDStates(), 3);

    // Every snapshot from frame 15 on goes, so 20 and 30 are dropped and 10 is kept.
    gel->destroyDStates(15);
    EXPECT_EQ(usedFrames(*gel), (std::vector<int>{10}));
    EXPECT_EQ(gel->getNumDStates(), 1);
}

TEST(GelSnapshots, StepBackFromFrameZeroStartsAfterTheLastFrame) {
    auto gel = MakeDriveGel();
    // Stepping back from frame 0 searches from after lastFrame, 50 here, so it finds the latest
    // snapshot, 40.
    gel->clock.lastFrame = 50;
    markedSnapshot(*gel, 40);
    EXPECT_EQ(gel->stepDSFrame(0, -1), 40);
}

TEST(GelSnapshots, StepsAtTheEndsOfTheFrameRange) {
    auto gel = MakeDriveGel();
    // Frame -5 becomes the first frame, and a forward step from -6 reaches it with no snapshot
    // there. The INT_MIN and INT_MAX steps must answer 0 without overflowing.
    gel->setFirstFrame(-5);
    markedSnapshot(*gel, 40);
    gel->clock.lastFrame = INT_MAX;
    EXPECT_EQ(gel->stepDSFrame(0, -1), 40) << "back from after the largest last frame";
    EXPECT_EQ(gel->stepDSFrame(INT_MIN, -1), 0) << "nothing lies before the smallest frame";
    EXPECT_EQ(gel->stepDSFrame(INT_MAX, 1), 0) << "nothing lies after the largest frame";
    EXPECT_EQ(gel->stepDSFrame(-6, 1), -5);
}

// A snapshot at the first frame (0) takes slot 1 ahead of 10 and 20 rather than overwriting slot
// 0. Frame 30 then lands in slot 4, and frame 5 slots in at 2. Frame 7 maps to slot 2, the slot of
// frame 5.
TEST(GelSnapshots, FirstFrameSnapshotNeverReordersSlots) {
    auto gel = MakeDriveGel();
    ASSERT_EQ(gel->clock.firstFrame, 0);
    markedSnapshot(*gel, 10);
    markedSnapshot(*gel, 20);
    EXPECT_EQ(markedSnapshot(*gel, 0), 1);
    EXPECT_EQ(markedSnapshot(*gel, 30), 4);
    EXPECT_EQ(markedSnapshot(*gel, 5), 2);
    EXPECT_EQ(usedFrames(*gel), (std::vector<int>{0, 5, 10, 20, 30}));
    expectSlotsMatchFrames(*gel);
    EXPECT_EQ(gel->frameToDStateN(7), 2);

    // The same holds when the first-frame snapshot is the gel's first snapshot.
    auto lone = MakeDriveGel();
    EXPECT_EQ(markedSnapshot(*lone, 0), 1);
    EXPECT_EQ(markedSnapshot(*lone, 10), 2);
    EXPECT_EQ(usedFrames(*lone), (std::vector<int>{0, 10}));
    expectSlotsMatchFrames(*lone);
}

// This gel holds 30 snapshots, shown by the loop filling slots 1 to 30 at frames 10 to 300.
TEST(GelSnapshots, FullTableRefusesInsertsAndReplacesTheLast) {
    auto gel = MakeDriveGel(2);
    for (int k = 1; k <= 30; ++k) ASSERT_EQ(markedSnapshot(*gel, 10 * k), k);
    EXPECT_EQ(gel->getNumDStates(), 30);
    // When the table is full, an insertion between frames is refused, frame 0 included.
    EXPECT_EQ(markedSnapshot(*gel, 15), -1);
    EXPECT_EQ(markedSnapshot(*gel, 0), -1);
    // An existing frame (150) still refreshes its slot. A frame past the last one (450) replaces
    // slot 30 and drops frame 300.
    EXPECT_EQ(markedSnapshot(*gel, 150), 15);
    EXPECT_EQ(markedSnapshot(*gel, 300), 30);
    EXPECT_EQ(markedSnapshot(*gel, 450), 30);
    EXPECT_EQ(gel->dStateNToFrame(30, 0), 450);
    EXPECT_EQ(gel->dStateNToFrame(29, 0), 290);
    expectSlotsMatchFrames(*gel);
}

TEST(GelSnapshots, RefusalsAnswerMinusOne) {
    // This gel has no solver, so setDState refuses.
    auto still = MakeDriveGel(2, false);
    EXPECT_EQ(still->setDState(10), -1);
    auto gel = MakeDriveGel(2);
    gel->clock.firstFrame = 5;
    gel->clock.lastFrame = 50;
    // Frames outside firstFrame to lastFrame (5 to 50) are refused. Frame 5 is inserted before 50,
    // so both answers are 1.
    EXPECT_EQ(gel->setDState(4), -1);
    EXPECT_EQ(gel->setDState(51), -1);
    EXPECT_EQ(gel->setDState(50), 1);
    EXPECT_EQ(gel->setDState(5), 1);
    EXPECT_EQ(gel->getNumDStates(), 2);
}

TEST(GelSnapshots, IsDStateAndSlotFrames) {
    auto gel = MakeDriveGel(2);
    gel->clock.firstFrame = 5;
    // Slot 0 is stamped with the first frame, which isDState then counts.
    gel->mainSet->kind[ZSK_DYN].states[0].frame = 5;
    gel->clock.lastFrame = 50;
    markedSnapshot(*gel, 20);
    // isDState answers 1 outside the range (-3, 4, 51, 1000), at the first frame, and at a
    // snapshot (20). Other frames inside the range answer 0.
    const int yes[] = {-3, 4, 5, 20, 51, 1000};
    const int no[] = {6, 19, 21, 50};
    for (int f : yes) EXPECT_EQ(gel->isDState(f), 1) << f;
    for (int f : no) EXPECT_EQ(gel->isDState(f), 0) << f;
    // Slot 0 answers the given default. A slot past the used ones, or a negative slot, answers -1.
    EXPECT_EQ(gel->dStateNToFrame(0, 99), 99);
    EXPECT_EQ(gel->dStateNToFrame(1, 99), 20);
    EXPECT_EQ(gel->dStateNToFrame(2, 99), -1);
    EXPECT_EQ(gel->dStateNToFrame(-1, 99), -1);
    EXPECT_EQ(gel->dStateNToFrame(-1000, 99), -1);

    // On an object built without the drive fixture, the queries give their defaults, setDState
    // refuses, and both destroy calls must return quietly.
    ZObject bare(-1, 4, 1, 30, 0, 0);
    EXPECT_EQ(bare.dStateNToFrame(3, 7), 7);
    EXPECT_EQ(bare.isDState(-5), 0);
    EXPECT_EQ(bare.getNumDStates(), 0);
    EXPECT_EQ(bare.setDState(3), -1);
    bare.destroyDState(3);
    bare.destroyDStates(0);
}

TEST(GelSnapshots, DestroyKeepsOrderAndLastSlotNeedsNoShift) {
    auto gel = MakeDriveGel();
    for (int f : {10, 20, 30, 40}) markedSnapshot(*gel, f);
    // Removing the last slot must write nothing to stderr, because no later slots need shifting.
    testing::internal::CaptureStderr();
    gel->destroyDState(40);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(usedFrames(*gel), (std::vector<int>{10, 20, 30}));
    // Removing 20 shifts 30 down to slot 2, and the frame stamps and contents must still match.
    gel->destroyDState(20);
    EXPECT_EQ(usedFrames(*gel), (std::vector<int>{10, 30}));
    EXPECT_EQ(gel->getNumDStates(), 2);
    expectSlotsMatchFrames(*gel);
    gel->destroyDState(25);  // no such snapshot
    EXPECT_EQ(gel->getNumDStates(), 2);
    gel->destroyDState(0);  // slot 0 is never removed
    EXPECT_EQ(gel->getNumDStates(), 2);
    EXPECT_EQ(markedSnapshot(*gel, 20), 2);
    expectSlotsMatchFrames(*gel);
}

// Computing frame 2 overwrites slot 1, whose frame is 2, with the computed positions. No new slot
// is added.
TEST(GelSnapshots, CaptureRefreshesTheSlotOfTheComputedFrame) {
    auto gel = MakeDriveGel();
    markedSnapshot(*gel, 2);
    gel->evaluate(2, nullptr, nullptr);  // stepping frame 2 refreshes slot 1
    const ZDYNREC* dyn = ZStateElements<ZDYNREC>(gel->mainSet, ZSK_DYN, 1);
    for (int e = 1; e <= gel->npts; ++e) EXPECT_EQ(dyn[e].pos.y, gel->pos[e].y);
    EXPECT_EQ(gel->getNumDStates(), 1);
}

TEST(GelSnapshots, FreeSlotsAreTakenInOrder) {
    // A gel made with spare states has free slots (frame 0) from the start.
    auto gel = MakeDriveGel();
    // Each set grows to three created slots stamped 0, with no snapshot taken.
    ReallocAst(gel->mainSet, ZST_TOP | ZST_DYN | ZST_MAT, 3);
    for (ZSTAS* s : gel->refSets) ReallocAst(s, ZST_V, 3);
    for (ZSTAS* s : gel->collSets) ReallocAst(s, ZST_I, 3);
    for (int k = 1; k <= 3; ++k) {
        CreateSt(gel->mainSet, ZST_TOP | ZST_DYN | ZST_MAT, k);
        for (ZSTAS* s : gel->refSets) CreateSt(s, ZST_V, k);
        for (ZSTAS* s : gel->collSets) CreateSt(s, ZST_I, k);
    }
    // With dsUsed at -1, usedDStateSlots answers 0 for these slots. The inserts then each answer
    // slot 1 and fill the free slots until three are used, so frame 30 needs a fourth.
    gel->dsUsed = -1;
    EXPECT_EQ(gel->usedDStateSlots(), 0);
    EXPECT_EQ(markedSnapshot(*gel, 20), 1);
    EXPECT_EQ(markedSnapshot(*gel, 10), 1);
    EXPECT_EQ(markedSnapshot(*gel, 0), 1);
    EXPECT_EQ(gel->getNumDStates(), 3);
    EXPECT_EQ(usedFrames(*gel), (std::vector<int>{0, 10, 20}));
    expectSlotsMatchFrames(*gel);
    EXPECT_EQ(markedSnapshot(*gel, 30), 4);
}

// One saved table of slot frames and the used count expected after reload.
struct DerivedCase {
    const char* name;
    int firstFrame;
    std::vector<int> frames;  // frames of slots 1..n as a file holds them
    int used;
};

class GelSnapshotLoad : public testing::TestWithParam<DerivedCase> {};

// Only the main set's slots are stamped. The object is written to a temporary file and read back,
// and the used count is rebuilt from the frames. Used slots run in rising order from slot 1: the
// run stops at a frame that is out of order, or at a 0 after a nonzero frame. A leading frame
// below firstFrame (0 when first is 5) leaves none used.
TEST_P(GelSnapshotLoad, UsedSlotsAreRebuiltFromTheFrames) {
    const DerivedCase& c = GetParam();
    auto gel = MakeDriveGel(2, false);
    const int n = static_cast<int>(c.frames.size());
    ReallocAst(gel->mainSet, ZST_TOP | ZST_DYN | ZST_MAT, n);
    for (int k = 1; k <= n; ++k) {
        CreateSt(gel->mainSet, ZST_TOP | ZST_DYN | ZST_MAT, k);
        for (int kind : {ZSK_TOP, ZSK_DYN, ZSK_MAT}) gel->mainSet->kind[kind].states[k].frame = c.frames[k - 1];
    }
    gel->clock.firstFrame = c.firstFrame;
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    gel->write(f);
    std::rewind(f);
    ZObject back(f);
    std::fclose(f);
    ASSERT_TRUE(back.isValid());
    EXPECT_EQ(back.getNumDStates(), n);
    EXPECT_EQ(back.usedDStateSlots(), c.used);
}

// Each case is named after its own name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, GelSnapshotLoad,
    testing::Values(DerivedCase{"InOrder", 0, {10, 20, 30}, 3}, DerivedCase{"FirstFrameSnapshot", 0, {0, 10, 20}, 3},
                    DerivedCase{"FreeSlotsAtTheEnd", 0, {10, 20, 0, 0}, 2}, DerivedCase{"AllFree", 0, {0, 0, 0}, 0},
                    DerivedCase{"OutOfOrderStopsTheRun", 0, {10, 30, 20}, 2},
                    DerivedCase{"BeforeTheFirstFrame", 5, {0, 10}, 0},
                    DerivedCase{"AtTheFirstFrame", 5, {5, 10}, 2}),
    [](const testing::TestParamInfo<DerivedCase>& i) { return std::string(i.param.name); });

// After reload, setDState needs a solver, so the foundation is built and state 0 attached first.
// The reloaded order {0, 10} must accept 20 at slot 3 and 5 at slot 2.
TEST(GelSnapshotLoad, RoundTripOfAFirstFrameSnapshotKeepsTheOrder) {
    auto gel = MakeDriveGel();
    markedSnapshot(*gel, 10);
    markedSnapshot(*gel, 0);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    gel->write(f);
    std::rewind(f);
    ZObject back(f);
    std::fclose(f);
    ASSERT_TRUE(back.isValid());
    back.buildFoundation();
    back.createAState(0);
    ASSERT_NE(back.solver, nullptr);
    EXPECT_EQ(usedFrames(back), (std::vector<int>{0, 10}));
    EXPECT_EQ(markedSnapshot(back, 20), 3);
    EXPECT_EQ(markedSnapshot(back, 5), 2);
    EXPECT_EQ(usedFrames(back), (std::vector<int>{0, 5, 10, 20}));
}

}  // namespace
