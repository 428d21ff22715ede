// zgroup_snapshots_test.cpp - snapshots and recording across a group's
// selection: common snapshot frames, the union checks and their repair, the
// record mode, a group snapshot rewound and replayed bit for bit, and a
// recording played back without the callback.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "gel_group_fixture.h"
#include "groups/zgroup.h"
#include "handles/gel_group_access.h"

namespace {

using zltest::CurrentPositions;
using zltest::NewBareGel;
using zltest::SameBits;

/// A physical gel numbered geln with snapshots at the given frames (each
/// holding the present state).
ZObject* GelWithSnapshots(int geln, const std::vector<int>& frames, int n = 2) {
    ZObject* g = NewBareGel(geln, n, true);
    for (int f : frames) g->setDState(f);
    return g;
}

/// Floor under the gels, applied to every selected gel in every sub-frame.
int FloorCallback(CZLGelGroup* owner, int sel, unsigned long) {
    static int calls = 0;
    if (owner == nullptr) return 2;
    ++calls;
    ZWALLS w{1, -1e6f, 1e6f, -1.1f, 1e6f, -1e6f, 1e6f};
    for (ZObject* o = ZGelGroupAccess::get(owner)->head; o != nullptr; o = o->next)
        if (ZGroup::matches(o, sel)) o->sustainWalls(1, ZWALL_YMIN, &w);
    return 0;
}

int g_subFrameCalls = 0;
int CountingFloorCallback(CZLGelGroup* owner, int sel, unsigned long data) {
    if (owner != nullptr) ++g_subFrameCalls;
    return FloorCallback(owner, sel, data);
}

/// Every gel's current positions, in list order.
std::vector<std::vector<ZVECTOR>> Snapshot(const ZGroup& g) {
    std::vector<std::vector<ZVECTOR>> out;
    for (const ZObject* o = g.head; o != nullptr; o = o->next) out.push_back(CurrentPositions(*o));
    return out;
}

bool Same(const std::vector<std::vector<ZVECTOR>>& a, const std::vector<std::vector<ZVECTOR>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameBits(a[i], b[i])) return false;
    return true;
}

// Stepping from the ends of the int range: no frame lies after the largest
// frame number or before the smallest. The gels' frames start at the
// smallest, so every frame is in their live range.
TEST(GelGroupSnapshots, StepDSFrameAtTheIntRangeEnds) {
    ZGroup g;
    for (int geln : {1, 2}) {
        ZObject* o = zltest::MakeDriveGel(2, true, 1.0f, INT_MIN).release();
        o->setGeln(geln);
        o->setFirstFrame(INT_MIN);  // slot 0 holds the first frame
        o->setDState(10);
        o->setDState(20);
        g.addToZList(o);
    }
    struct Case {
        int f, dir, expected;
    };
    // A result of 0 means no frame in that direction. INT_MAX forward and INT_MIN backward find
    // nothing, INT_MAX backward lands on 20, INT_MIN forward on 10, and INT_MIN + 1 backward
    // returns INT_MIN itself, the frame held in slot 0.
    const Case cases[] = {
        {INT_MAX, 1, 0},        {INT_MIN, -1, 0},       {INT_MAX, -1, 20},      {INT_MIN, 1, 10},
        {INT_MAX - 1, 1, 0},    {INT_MIN + 1, -1, INT_MIN}, {15, 1, 20},        {15, -1, 10},
    };
    // Selection -1 takes both gels; their snapshot frames agree here, so each answer is the common
    // one.
    for (const Case& c : cases) EXPECT_EQ(g.stepDSFrame(-1, c.f, c.dir), c.expected) << c.f << " " << c.dir;
}

TEST(GelGroupSnapshots, CommonFramesOfTwoGels) {
    ZGroup g;
    g.addToZList(GelWithSnapshots(1, {10, 20}));
    g.addToZList(GelWithSnapshots(2, {20}));
    // The per-slot answers read the last selected gel, gel 2. frameToDStateN(-1, 25) gives its
    // slot 1, not gel 1's slot 2, and dStateNToFrame(-1, 1, 0) gives its 20, not gel 1's 10.
    struct Case {
        const char* what;
        int got, expected;
    };
    // Gel 1 holds 10 and 20, gel 2 only 20, so 20 is the one common frame. 10 is incomplete, 30 is
    // held by neither gel, and prevDStateFrame from 15 gives 0 because 10 is not common. Frame 0
    // and frames before the first count as held.
    const Case cases[] = {
        {"isDState 10", g.isDState(-1, 10), 0},
        {"isDStateIncomplete 10", g.isDStateIncomplete(-1, 10), 1},
        {"isDState 20", g.isDState(-1, 20), 1},
        {"isDStateIncomplete 20", g.isDStateIncomplete(-1, 20), 0},
        {"isDStateIncomplete 30", g.isDStateIncomplete(-1, 30), 0},
        {"isDState 0", g.isDState(-1, 0), 1},
        {"isDState before the first frame", g.isDState(-1, -3), 1},
        {"isDState 10, gel 1 alone", g.isDState(1, 10), 1},
        {"prevDStateFrame 15", g.prevDStateFrame(-1, 15), 0},
        {"prevDStateFrame 25", g.prevDStateFrame(-1, 25), 20},
        {"prevDStateFrame 15, gel 1", g.prevDStateFrame(1, 15), 10},
        {"nextDStateFrame 5", g.nextDStateFrame(-1, 5), 20},
        {"nextDStateFrame 21", g.nextDStateFrame(-1, 21), 0},
        {"stepDSFrame 20 back", g.stepDSFrame(-1, 20, -1), 0},
        {"stepDSFrame 0 forward", g.stepDSFrame(-1, 0, 1), 20},
        {"stepDSFrame 0 back, from the last frame", g.stepDSFrame(-1, 0, -1), 20},
        {"stepDSFrame other dir", g.stepDSFrame(-1, 10, 2), 0},
        {"getNumDStates", g.getNumDStates(-1), 2},
        {"getNumDStates gel 2", g.getNumDStates(2), 1},
        {"frameToDStateN last selected", g.frameToDStateN(-1, 25), 1},
        {"frameToDStateN none selected", g.frameToDStateN(9, 25), 0},
        {"dStateNToFrame", g.dStateNToFrame(-1, 1, 0), 20},
        {"isDStateUnion 0", g.isDStateUnion(-1, 0), 1},
        {"isDStateUnion 1", g.isDStateUnion(-1, 1), 0},
        {"isDStateUnion 2", g.isDStateUnion(-1, 2), 0},
        {"isDStateUnion 2, gel 1", g.isDStateUnion(1, 2), 1},
        {"isDStateUnion 3", g.isDStateUnion(-1, 3), 0},
        {"isDStateUnion -1", g.isDStateUnion(-1, -1), 0},
    };
    // isDStateUnion compares slot n across gels. Slot 0 agrees. Slot 1 holds 10 in gel 1 and 20 in
    // gel 2. Slot 2 exists only in gel 1, so it holds for gel 1 alone, and slots 3 and -1 exist in
    // neither gel.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // A backward step from 0 starts at the clock's last frame. With that at 15, the common frame
    // 20 lies beyond it and nothing common lies below, so 0 comes back where 20 did.
    g.clock.lastFrame = 15;
    EXPECT_EQ(g.stepDSFrame(-1, 0, -1), 0);
}

TEST(GelGroupSnapshots, AGelPastItsLastFrameDoesNotConstrain) {
    ZGroup g;
    // With no snapshots and a last frame of 30, gel 1 rules out frame 20, but not frame 40, where
    // gel 2's snapshot stands alone.
    ZObject* shortLived = GelWithSnapshots(1, {});
    shortLived->setLastFrame(30);
    g.addToZList(shortLived);
    g.addToZList(GelWithSnapshots(2, {40}));
    EXPECT_EQ(g.isDState(-1, 40), 1);
    EXPECT_EQ(g.isDState(-1, 20), 0);
    EXPECT_EQ(g.prevDStateFrame(-1, 45), 40);
    EXPECT_EQ(g.nextDStateFrame(-1, 35), 40);
}

TEST(GelGroupSnapshots, EmptyListsAndSelections) {
    ZGroup g;
    // On an empty list, setDState reports -1, isDState answers 1 with no gel to lack the frame,
    // and the union check passes, while isDStateUnion still answers 0.
    EXPECT_EQ(g.setDState(-1, 5), -1);
    EXPECT_EQ(g.isDState(-1, 5), 1);
    EXPECT_EQ(g.checkDStateUnion(nullptr), 1);
    EXPECT_EQ(g.isDStateUnion(-1, 0), 0);
    g.addToZList(GelWithSnapshots(1, {}));
    // Selection 9 names no gel. setDState gives -1 again, and both slot lookups give 0, not the 7
    // passed to dStateNToFrame.
    EXPECT_EQ(g.setDState(9, 5), -1);
    EXPECT_EQ(g.setDState(-1, 5), 1);
    EXPECT_EQ(g.frameToDStateN(9, 5), 0);
    EXPECT_EQ(g.dStateNToFrame(9, 1, 7), 0);
}

TEST(GelGroupSnapshots, CheckDStateUnionTable) {
    struct Case {
        std::vector<std::vector<int>> frames;
        int excluded;  // list position of the excluded gel, -1 none
        int expected;
    };
    const Case cases[] = {
        {{{10, 20}, {10, 20}}, -1, 1},
        {{{10, 20}, {10, 20, 30}}, -1, 0},  // one gel with one more
        {{{10, 20}, {10, 20, 30}}, 1, 0},   // even excluded, it sets the count
        {{{10, 20}, {10, 30}}, -1, 0},
        {{{10, 20}, {10, 30}}, 1, 1},
        {{{}, {}}, -1, 1},
        // The first gel holds fewer slots than the count: a mismatch, never
        // a read past its slots.
        {{{10}, {10, 20, 30}}, 1, 0},
        {{{10}, {10, 20}, {10, 20}}, 0, 0},
    };
    for (const Case& c : cases) {
        ZGroup g;
        std::vector<ZObject*> gels;
        // Gels are numbered from 1 in list order, and excluded indexes this vector, not a gel
        // number.
        int k = 1;
        for (const auto& f : c.frames) {
            gels.push_back(GelWithSnapshots(k++, f));
            g.addToZList(gels.back());
        }
        EXPECT_EQ(g.checkDStateUnion(c.excluded >= 0 ? gels[c.excluded] : nullptr), c.expected)
            << "case with " << c.frames.size() << " gels, excluded " << c.excluded;
    }
}

TEST(GelGroupSnapshots, UnifyDStates) {
    // The first gel: nothing happens.
    {
        ZGroup g;
        g.addToZList(GelWithSnapshots(1, {10}));
        g.addToZList(GelWithSnapshots(2, {10, 20}));
        testing::internal::CaptureStderr();
        // Gel 1 is the one the others are repaired against, and 0 and 7 name no gel. All three
        // calls leave both counts as they were and print nothing.
        g.unifyDStates(1);
        g.unifyDStates(0);
        g.unifyDStates(7);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(g.getNumDStates(1), 1);
        EXPECT_EQ(g.getNumDStates(2), 2);
    }
    // Agreeing frames: every slot gets the gel's present state, silently.
    {
        ZGroup g;
        g.addToZList(GelWithSnapshots(1, {5}));
        ZObject* b = GelWithSnapshots(2, {5});
        g.addToZList(b);
        g.checkSync(-1);
        const std::vector<ZVECTOR> atStart = CurrentPositions(*b);  // what slot 1 holds
        for (int f = 0; f < 3; ++f) g.animate(-1, &FloorCallback);
        const std::vector<ZVECTOR> now = CurrentPositions(*b);
        // Without this the comparison after initialise could pass even if slot 1 were left
        // untouched.
        ASSERT_FALSE(SameBits(atStart, now));
        testing::internal::CaptureStderr();
        g.unifyDStates(2);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // Restoring slot 1 shows what unifyDStates wrote there: the positions after the three
        // frames, while the slot's frame stays 5.
        b->initialise(1);
        EXPECT_TRUE(SameBits(CurrentPositions(*b), now));
        EXPECT_EQ(b->dStateNToFrame(1, 0), 5);
    }
    // The repaired gel has more slots than the first gel: it is cleared and
    // keeps the first gel's slots only.
    {
        ZGroup g;
        g.addToZList(GelWithSnapshots(1, {10}));
        ZObject* b = GelWithSnapshots(2, {10, 20, 30});
        g.addToZList(b);
        testing::internal::CaptureStderr();
        g.unifyDStates(2);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZUnifyDStates: bad DStates, clearing...\n");
        EXPECT_EQ(b->getNumDStates(), 1);
        EXPECT_EQ(b->dStateNToFrame(1, 0), 10);
        EXPECT_EQ(b->isDState(20), 0);
        EXPECT_EQ(g.checkDStateUnion(nullptr), 1);
    }
    // Different frames with equal counts, no third gel to disagree with:
    // the check passes and the slots take the first gel's frames.
    {
        ZGroup g;
        g.addToZList(GelWithSnapshots(1, {10, 20}));
        ZObject* b = GelWithSnapshots(2, {15, 25});
        g.addToZList(b);
        testing::internal::CaptureStderr();
        // With only two gels there is no third for gel 2 to disagree with, so nothing is printed.
        // Its frames 15 and 25 become 10 and 20, and 20 is then common.
        g.unifyDStates(2);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(b->getNumDStates(), 2);
        EXPECT_EQ(b->dStateNToFrame(1, 0), 10);
        EXPECT_EQ(b->dStateNToFrame(2, 0), 20);
        EXPECT_EQ(g.isDState(-1, 20), 1);
    }
}

TEST(GelGroupSnapshots, RecordModeEdits) {
    ZGroup g;
    g.addToZList(NewBareGel(1, 2, true));
    g.addToZList(NewBareGel(2, 2, true));
    struct Case {
        int before, r3Frame, mode, after;
    };
    // Mode 8 turns recording on from 0, giving 2, or 4 when the gels' r3Frame is already 5, and
    // turns 2 or 4 off. Asking for 4 with r3Frame 0 gives 2, and 0 turns recording off.
    const Case cases[] = {{0, 0, 8, 2}, {2, 0, 8, 0}, {4, 0, 8, 0}, {0, 5, 8, 4}, {0, 0, 2, 2}, {0, 0, 4, 2}, {2, 0, 0, 0}};
    for (const Case& c : cases) {
        g.clock.recMode = c.before;
        // loopMode is cleared each round, so the check below sees it set anew by each edit that
        // turns recording on.
        g.clock.loopMode = 0;
        for (ZObject* o = g.head; o != nullptr; o = o->next) o->clock.r3Frame = c.r3Frame;
        EXPECT_EQ(g.editRecMode(-1, c.mode), c.after) << c.before << " " << c.mode;
        // The group's new mode reaches every gel.
        for (ZObject* o = g.head; o != nullptr; o = o->next) EXPECT_EQ(o->clock.recMode, c.after);
        if (c.after != 0) {
            EXPECT_EQ(g.head->clock.loopMode, 1);
        }
    }
    // Cutting at the first frame frees every selected gel's recording.
    g.checkR3Rec(-1, 0, 10);
    EXPECT_EQ(g.getR3Length(-1), 10);
    EXPECT_EQ(g.getR3Length(2), 10);
    g.clock.recMode = 2;
    EXPECT_EQ(g.editRecMode(-1, 16), 2);
    for (ZObject* o = g.head; o != nullptr; o = o->next) EXPECT_EQ(o->getR3Length(), 0);
    // setR3Frame reaches every selected gel; moving the head gel alone to 2 then changes what the
    // group reports.
    g.setR3Frame(-1, 6);
    EXPECT_EQ(g.getR3Frame(-1), 6);
    g.head->setR3Frame(2);
    EXPECT_EQ(g.getR3Frame(-1), 2);
    EXPECT_EQ(g.getZObject(2)->getR3Frame(), 2);
}

TEST(GelGroupSnapshots, GroupSnapshotRewindAndReplayAreBitIdentical) {
    CZLGelGroup handle;
    ZGroup& g = *ZGelGroupAccess::get(&handle);
    g.addToZList(NewBareGel(1, 2, true));
    g.addToZList(NewBareGel(2, 3, true));
    g.checkSync(-1);
    // Indexed by frame, from 1 to 20; entry 0 stays empty.
    std::vector<std::vector<std::vector<ZVECTOR>>> run(21);
    for (int f = 1; f <= 20; ++f) {
        g.animate(-1, &FloorCallback);
        run[f] = Snapshot(g);
        if (f == 10) {
            // The snapshot is taken after frame 10 is computed, so it holds run[10].
            EXPECT_EQ(g.setDState(-1, 10), 1);
        }
    }
    EXPECT_EQ(g.isDState(-1, 10), 1);
    // Rewinding to the snapshot frame restores the state without stepping. The ten frames replayed
    // from there must then match the first run bit for bit.
    g.evaluate(-1, 10, &FloorCallback, nullptr);
    EXPECT_EQ(g.clock.currentFrame, 10);
    EXPECT_TRUE(Same(Snapshot(g), run[10]));
    for (int f = 11; f <= 20; ++f) {
        g.animate(-1, &FloorCallback);
        ASSERT_EQ(g.clock.currentFrame, f);
        // ASSERT stops at the first frame that drifts, since every later frame would differ too.
        ASSERT_TRUE(Same(Snapshot(g), run[f])) << "frame " << f;
    }
}

TEST(GelGroupSnapshots, RecordingPlaysBackWithoutTheCallback) {
    CZLGelGroup handle;
    ZGroup& g = *ZGelGroupAccess::get(&handle);
    g.addToZList(NewBareGel(1, 2, true));
    g.addToZList(NewBareGel(2, 3, true));
    g.checkSync(-1);
    // Mode 2 records each animated frame, so after eight frames the recording reaches frame 8.
    EXPECT_EQ(g.editRecMode(-1, 2), 2);
    std::vector<std::vector<std::vector<ZVECTOR>>> run(9);
    for (int f = 1; f <= 8; ++f) {
        g.animate(-1, &CountingFloorCallback);
        run[f] = Snapshot(g);
    }
    EXPECT_EQ(g.getR3Frame(-1), 8);
    EXPECT_EQ(g.head->getR3Frame(), 8);
    // The counter is global and carries over from earlier tests, so only its change is checked.
    const int calls = g_subFrameCalls;
    // Evaluating to a recorded frame switches the mode to 4 and takes frame 3 from the recording.
    g.evaluate(-1, 3, &CountingFloorCallback, nullptr);
    EXPECT_EQ(g.clock.recMode, 4);
    EXPECT_EQ(g.clock.currentFrame, 3);
    EXPECT_TRUE(Same(Snapshot(g), run[3]));
    for (int f = 4; f <= 8; ++f) {
        g.animate(-1, &CountingFloorCallback);
        EXPECT_EQ(g.clock.currentFrame, f);
        EXPECT_TRUE(Same(Snapshot(g), run[f])) << "frame " << f;
    }
    // Frames 4 to 8 came from the recording: the callback was not called once.
    EXPECT_EQ(g_subFrameCalls, calls);
    // Past the recording the drive computes and records again.
    g.animate(-1, &CountingFloorCallback);
    EXPECT_EQ(g.clock.currentFrame, 9);
    EXPECT_EQ(g.clock.recMode, 2);
    EXPECT_GT(g_subFrameCalls, calls);
    EXPECT_EQ(g.getR3Frame(-1), 9);
}

}  // namespace
