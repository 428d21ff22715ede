// zgroup_drive_test.cpp - the gel group's frame drive: sub-frame counts, the
// callback pattern, the group clock kept in step with the gels, loops, touch,
// checkSync, the lock step against gels driven one by one, list edits from
// inside the callback, a drive of an empty selection that ends where it is,
// the first frame as the earliest frame, frames at the int range's ends, and
// one table of drives run against a gel and against a one-gel group.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/worker_pool.h"
#include "form/form.h"
#include "gel_group_fixture.h"
#include "groups/zgroup.h"
#include "handles/gel_group_access.h"

namespace {

using zltest::CurrentPositions;
using zltest::Gel;
using zltest::NewBareGel;
using zltest::NewGroupGel;
using zltest::SameBits;

/// One call of the group callbacks.
struct GroupCall {
    CZLGelGroup* owner;
    int sel;
    unsigned long userData;
    bool frameCallback;
};

/// Log of the group callbacks, with hooks a test sets (one drive at a time).
struct GroupHost {
    std::vector<GroupCall> calls;
    int answer = 1;
    ZGroup* group = nullptr;
    int limit = 1000;  ///< after this many calls the callback empties the group
    std::vector<float> intervals;  ///< the group's time step seen in each sub-frame
    std::vector<std::vector<int>> inSubFrame;  ///< each listed gel's flag seen in each sub-frame
    void (*onSubFrame)(GroupHost&, int subFrameCall) = nullptr;

    int subFrameCalls() const {
        int n = 0;
        for (const GroupCall& c : calls) n += (!c.frameCallback && c.owner != nullptr) ? 1 : 0;
        return n;
    }

    static GroupHost& get() {
        static GroupHost h;
        return h;
    }
    static void reset(ZGroup* g, int answer = 1) {
        get() = GroupHost{};
        get().group = g;
        get().answer = answer;
    }
    static int stepCb(CZLGelGroup* owner, int sel, unsigned long data) {
        GroupHost& h = get();
        h.calls.push_back({owner, sel, data, false});
        if (static_cast<int>(h.calls.size()) > h.limit && h.group != nullptr) h.group->destroy(-1);
        if (owner == nullptr) return h.answer;
        if (h.group != nullptr) {
            h.intervals.push_back(h.group->getCurrentTimeInterval(-1));
            std::vector<int> flags;
            for (ZObject* o = h.group->head; o != nullptr; o = o->next) flags.push_back(o->clock.inSubFrame);
            h.inSubFrame.push_back(flags);
        }
        if (h.onSubFrame != nullptr) h.onSubFrame(h, h.subFrameCalls());
        return 0;
    }
    static void frameCb(CZLGelGroup* owner, int sel, unsigned long data) {
        get().calls.push_back({owner, sel, data, true});
    }
};

TEST(GelGroupDrive, CurMatFRTable) {
    struct Case {
        std::vector<float> needs;  // sub-frames of each gel; 0 = no solver
        int expected;
    };
    const Case cases[] = {{{2, 5}, 5}, {{5, 2}, 5}, {{0, 0}, 1}, {{}, 1}, {{1.5f}, 2}, {{0, 3}, 3}};
    for (const Case& c : cases) {
        ZGroup g;
        int k = 1;
        for (float need : c.needs) g.addToZList(NewBareGel(k++, 2, need > 0, need > 0 ? need : 1.0f));
        EXPECT_EQ(g.getCurMatFR(-1), c.expected);
    }
}

TEST(GelGroupDrive, EmptyGroupAnimateAndEvaluate) {
    CZLGelGroup handle;
    ZGroup* g = ZGelGroupAccess::get(&handle);
    handle.setUserData(-1, 42);
    GroupHost::reset(g);
    handle.animate(-3, &GroupHost::stepCb);
    EXPECT_EQ(handle.getCurrentFrame(-3), 1);
    ASSERT_EQ(GroupHost::get().calls.size(), 1u);  // no call asking for the sub-frame count
    EXPECT_EQ(GroupHost::get().calls[0].owner, &handle);
    EXPECT_EQ(GroupHost::get().calls[0].sel, -3);
    EXPECT_EQ(GroupHost::get().calls[0].userData, 42u);

    GroupHost::reset(g);
    handle.evaluate(2, 12, &GroupHost::stepCb, &GroupHost::frameCb);
    EXPECT_EQ(handle.getCurrentFrame(2), 12);
    const auto& calls = GroupHost::get().calls;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[0].frameCallback);
    EXPECT_TRUE(calls[1].frameCallback);
    EXPECT_EQ(calls[1].owner, &handle);
    EXPECT_EQ(calls[1].sel, 2);
}

TEST(GelGroupDrive, SubFramesOfTwoAndThreeWithACallbackAnsweringOne) {
    CZLGelGroup handle;
    ZGroup* g = ZGelGroupAccess::get(&handle);
    g->addToZList(NewBareGel(1, 2, true, 2.0f));
    g->addToZList(NewBareGel(2, 2, true, 3.0f));
    g->checkSync(-1);
    EXPECT_EQ(g->getCurrentTimeInterval(-1), 0.0f);
    GroupHost::reset(g, 1);
    handle.animate(-1, &GroupHost::stepCb);
    const GroupHost& h = GroupHost::get();
    ASSERT_EQ(h.calls.size(), 4u);
    EXPECT_EQ(h.calls[0].owner, nullptr);
    EXPECT_EQ(h.calls[0].sel, 0);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(h.calls[i].owner, &handle);
        EXPECT_EQ(h.calls[i].sel, -1);
    }
    EXPECT_EQ(g->clock.subFrameCount, 3);
    // Both first phases ran before each callback.
    for (const auto& flags : h.inSubFrame) EXPECT_EQ(flags, (std::vector<int>{1, 1}));
    for (float dt : h.intervals) EXPECT_FLOAT_EQ(dt, 1.0f / 90.0f);
    EXPECT_EQ(g->getCurrentTimeInterval(-1), 0.0f);
    EXPECT_EQ(g->clock.currentFrame, 1);
    for (ZObject* o = g->head; o != nullptr; o = o->next) {
        EXPECT_EQ(o->clock.computedFrame, 1);
        EXPECT_EQ(o->clock.inSubFrame, 0);
    }
}

TEST(GelGroupDrive, GelsWithoutSolversAdvance) {
    CZLGelGroup handle;
    ZGroup& g = *ZGelGroupAccess::get(&handle);
    g.addToZList(NewBareGel(1, 2, false));
    g.addToZList(NewBareGel(2, 2, false));
    GroupHost::reset(&g, 2);
    g.animate(-1, &GroupHost::stepCb);
    EXPECT_EQ(GroupHost::get().subFrameCalls(), 2);
    for (ZObject* o = g.head; o != nullptr; o = o->next) {
        EXPECT_EQ(o->clock.computedFrame, 1);
        EXPECT_EQ(o->clock.currentFrame, 1);
    }
    EXPECT_EQ(g.clock.currentFrame, 1);
}

TEST(GelGroupDrive, GroupComputedFrameIsTheLastSelectedGels) {
    ZGroup g;
    g.addToZList(NewBareGel(1, 2, false));
    g.addToZList(NewBareGel(2, 2, false));
    g.getZObject(1)->clock.computedFrame = 5;
    g.getZObject(2)->clock.computedFrame = 2;
    g.stepFrame(-1, nullptr);
    EXPECT_EQ(g.clock.computedFrame, 3);
    EXPECT_EQ(g.clock.currentFrame, 3);
    EXPECT_EQ(g.getZObject(1)->clock.computedFrame, 6);
}

TEST(GelGroupDrive, NoTimeStepDoesNothing) {
    ZGroup g;
    g.addToZList(NewBareGel(1, 2, true));
    g.clock.fps = 0;
    g.clock.timeInterval = 0.0f;
    GroupHost::reset(&g);
    g.animate(-1, &GroupHost::stepCb);
    EXPECT_TRUE(GroupHost::get().calls.empty());
    EXPECT_EQ(g.clock.currentFrame, 0);
    EXPECT_EQ(g.head->clock.computedFrame, 0);
}

TEST(GelGroupDrive, LoopWrapsBackToTheInitialFrame) {
    ZGroup g;
    g.addToZList(NewBareGel(1, 2, true));
    g.checkSync(-1);
    g.clock.loopMode = 1;
    g.clock.loopLength = 10;
    for (int f = 1; f <= 10; ++f) g.animate(-1, nullptr);
    EXPECT_EQ(g.clock.currentFrame, 10);
    g.animate(-1, nullptr);
    EXPECT_EQ(g.clock.currentFrame, 0);
    EXPECT_EQ(g.head->clock.currentFrame, 0);
    EXPECT_EQ(g.head->clock.computedFrame, 0);
}

TEST(GelGroupDrive, EvaluateGrowsTheLoopLength) {
    ZGroup g;
    g.addToZList(NewBareGel(1, 2, true));
    g.addToZList(NewBareGel(2, 2, false));
    g.checkSync(-1);
    g.clock.loopLength = 20;
    GroupHost::reset(&g);
    g.evaluate(-1, 35, nullptr, &GroupHost::frameCb);
    EXPECT_EQ(g.clock.loopLength, 40);
    for (ZObject* o = g.head; o != nullptr; o = o->next) {
        EXPECT_EQ(o->clock.loopLength, 40);
        EXPECT_EQ(o->clock.computedFrame, 35);
    }
    EXPECT_EQ(g.clock.currentFrame, 35);
    EXPECT_EQ(GroupHost::get().calls.size(), 36u);  // once on the way, once per frame
}

TEST(GelGroupDrive, CheckSyncTable) {
    struct Case {
        std::vector<int> lastFrames;
        int groupLast, expected;
    };
    const Case cases[] = {{{50, 0}, 100, 0}, {{50, 80}, 100, 100}, {{50, 80}, 60, 80}, {{0}, 100, 0}};
    for (const Case& c : cases) {
        ZGroup g;
        int k = 1;
        for (int last : c.lastFrames) {
            ZObject* o = NewBareGel(k++, 2, false);
            o->clock.lastFrame = last;
            g.addToZList(o);
        }
        g.clock.lastFrame = c.groupLast;
        g.checkSync(-1);
        EXPECT_EQ(g.clock.lastFrame, c.expected);
    }

    ZGroup g;
    ZObject* a = NewBareGel(1, 2, false);
    ZObject* b = NewBareGel(2, 2, false);
    a->clock.fps = 24;
    a->clock.firstFrame = -5;
    a->clock.r3Frame = 7;
    b->clock.r3Frame = 3;
    a->clock.touchedFrame = 9;
    b->clock.touchedFrame = 4;
    a->clock.computedFrame = b->clock.computedFrame = 6;
    g.addToZList(a);
    g.addToZList(b);
    g.clock.initialStatus = 2;
    g.clock.loopLength = 33;
    g.checkSync(-1);
    EXPECT_EQ(g.clock.fps, 24);
    EXPECT_EQ(g.clock.firstFrame, -5);
    EXPECT_EQ(g.clock.r3Frame, 3);
    EXPECT_EQ(a->clock.r3Frame, 3);
    EXPECT_EQ(g.clock.touchedFrame, 4);
    EXPECT_EQ(a->clock.touchedFrame, 4);
    EXPECT_EQ(g.clock.computedFrame, 6);
    EXPECT_EQ(b->clock.initialStatus, 2);
    EXPECT_EQ(b->clock.loopLength, 33);
    b->clock.computedFrame = 5;
    g.checkSync(-1);
    EXPECT_EQ(g.clock.computedFrame, 0);  // the gels disagree
    // A selection of no gel: the smallest-value searches keep their start.
    g.checkSync(9);
    EXPECT_EQ(g.clock.r3Frame, 100000);
    EXPECT_EQ(g.clock.touchedFrame, 100000);
    EXPECT_EQ(g.clock.computedFrame, 0);
    ZGroup empty;
    empty.clock.r3Frame = 8;
    empty.checkSync(-1);
    EXPECT_EQ(empty.clock.r3Frame, 0);
    EXPECT_EQ(empty.clock.touchedFrame, 0);
}

// Frames beyond 100000 are frames like any other: the smallest first frame,
// recording end and touched frame over the selection are the gels' own.
TEST(GelGroupDrive, CheckSyncKeepsFarFrames) {
    struct Case {
        int first, r3, touched;
    };
    const Case cases[] = {{200000, 200004, 200007}, {INT_MAX - 3, INT_MAX - 1, INT_MAX}, {-7, 99999, 100001}};
    for (const Case& c : cases) {
        ZGroup g;
        ZObject* o = NewBareGel(1, 2, false);
        o->clock.firstFrame = c.first;
        o->clock.r3Frame = c.r3;
        o->clock.touchedFrame = c.touched;
        g.addToZList(o);
        g.clock.firstFrame = c.first;
        g.checkSync(-1);
        EXPECT_EQ(g.clock.firstFrame, c.first);
        EXPECT_EQ(g.clock.r3Frame, c.r3);
        EXPECT_EQ(g.clock.touchedFrame, c.touched);
        EXPECT_EQ(o->clock.r3Frame, c.r3);
        EXPECT_EQ(o->clock.touchedFrame, c.touched);
    }
}

TEST(GelGroupDrive, EditLoopModeLengthOnly) {
    ZGroup g;
    g.addToZList(NewBareGel(1, 2, false));
    g.checkSync(-1);
    g.clock.loopMode = 1;
    g.clock.recMode = 2;
    EXPECT_EQ(g.editLoopMode(-1, 0, 4), 1);
    EXPECT_EQ(g.clock.loopLength, 0);
    EXPECT_EQ(g.head->clock.loopLength, 0);
    EXPECT_EQ(g.clock.loopMode, 1);
    EXPECT_EQ(g.clock.recMode, 2);
    struct Case {
        int before, mode, after;
    };
    const Case cases[] = {{0, 2, 1}, {1, 2, 0}, {0, 1, 1}, {1, 0, 0}, {1, 7, 1}};
    for (const Case& c : cases) {
        g.clock.loopMode = c.before;
        EXPECT_EQ(g.editLoopMode(-1, 12, c.mode), c.after);
        EXPECT_EQ(g.head->clock.loopMode, c.after);
        EXPECT_EQ(g.clock.loopLength, 12);
        EXPECT_EQ(g.clock.recMode, 0);
    }
}

TEST(GelGroupDrive, TouchRewindsAtTheNextAnimate) {
    ZGroup g;
    g.addToZList(NewBareGel(1, 2, true));
    g.addToZList(NewBareGel(2, 2, true));
    g.checkSync(-1);
    for (int f = 1; f <= 6; ++f) g.animate(-1, nullptr);
    g.touch(-1, 3);
    EXPECT_EQ(g.clock.touchedFrame, 3);
    EXPECT_EQ(g.getZObject(2)->clock.touchedFrame, 3);
    g.animate(-1, nullptr);  // back to the snapshot at frame 0, then one frame
    EXPECT_EQ(g.clock.currentFrame, 1);
    EXPECT_EQ(g.getZObject(1)->clock.computedFrame, 1);
}

// The group of two gels and the same two gels driven one by one, with the
// same work in every sub-frame, hold the same bits after every frame.
struct LockStep {
    static constexpr int kSubFrames = 3;
    static ZWALLS floorWalls() { return ZWALLS{1, -1e6f, 1e6f, -1.2f, 1e6f, -1e6f, 1e6f}; }
    static int single(CZLGelObject* owner, int, unsigned long) {
        if (owner == nullptr) return kSubFrames;
        ZWALLS w = floorWalls();
        Gel(owner)->sustainWalls(1, ZWALL_YMIN, &w);
        return 0;
    }
    static int group(CZLGelGroup* owner, int sel, unsigned long) {
        if (owner == nullptr) return kSubFrames;
        ZWALLS w = floorWalls();
        for (ZObject* o = ZGelGroupAccess::get(owner)->head; o != nullptr; o = o->next)
            if (ZGroup::matches(o, sel)) o->sustainWalls(1, ZWALL_YMIN, &w);
        return 0;
    }
};

TEST(GelGroupDrive, LockStepEqualsGelsDrivenOneByOne) {
    CZLGelGroup handle;
    ZGroup* g = ZGelGroupAccess::get(&handle);
    CZLGelObject* a1 = NewGroupGel(1, 2, true, 2.0f);
    CZLGelObject* b1 = NewGroupGel(2, 3, true, 1.0f);
    CZLGelObject* a2 = NewGroupGel(1, 2, true, 2.0f);
    CZLGelObject* b2 = NewGroupGel(2, 3, true, 1.0f);
    ZObject* still = NewBareGel(3, 2, false);
    handle.addToZList(a1);
    handle.addToZList(b1);
    g->addToZList(still);
    handle.checkSync(-1);
    for (int f = 1; f <= 30; ++f) {
        handle.animate(-1, &LockStep::group);
        a2->animate(&LockStep::single);
        b2->animate(&LockStep::single);
        ASSERT_TRUE(SameBits(CurrentPositions(*Gel(a1)), CurrentPositions(*Gel(a2)))) << "frame " << f;
        ASSERT_TRUE(SameBits(CurrentPositions(*Gel(b1)), CurrentPositions(*Gel(b2)))) << "frame " << f;
    }
    EXPECT_EQ(handle.getCurrentFrame(-1), 30);
    EXPECT_EQ(still->clock.computedFrame, 30);
    EXPECT_EQ(still->clock.currentFrame, 30);
    // The larger gel fell onto the floor.
    EXPECT_LT(Gel(b1)->pos[1].y, -1.1f);
    EXPECT_GT(Gel(b1)->pos[1].y, -1.25f);
    delete a2;
    delete b2;
}

// The group's phases on the worker pool: small gels step side by side, a
// large one splits its own passes; the positions keep every bit for every
// thread count, and the callback always runs on the host's thread.
struct PoolDrive {
    static std::thread::id& host() {
        static std::thread::id id;
        return id;
    }
    static int& strayCalls() {
        static int n = 0;
        return n;
    }
    static int group(CZLGelGroup* owner, int sel, unsigned long data) {
        if (std::this_thread::get_id() != host()) ++strayCalls();
        return LockStep::group(owner, sel, data);
    }
    // Positions of every gel after 20 frames on `threads` threads.
    static std::vector<std::vector<ZVECTOR>> run(int threads, const std::vector<int>& sizes) {
        zl::setWorkerThreadsForTesting(threads);
        host() = std::this_thread::get_id();
        CZLGelGroup handle;
        std::vector<CZLGelObject*> gels;
        for (size_t i = 0; i < sizes.size(); ++i) {
            gels.push_back(NewGroupGel(static_cast<int>(i) + 1, sizes[i], true, 2.0f));
            handle.addToZList(gels.back());
        }
        handle.checkSync(-1);
        for (int f = 1; f <= 20; ++f) handle.animate(-1, &PoolDrive::group);
        std::vector<std::vector<ZVECTOR>> out;
        for (CZLGelObject* g : gels) out.push_back(CurrentPositions(*Gel(g)));
        return out;
    }
};

TEST(GelGroupDrive, EveryThreadCountGivesTheSameBits) {
    const std::vector<int> small = {3, 4, 5, 4, 3};  // side by side
    const std::vector<int> large = {3, 12};          // the large gel splits its passes
    for (const std::vector<int>* sizes : {&small, &large}) {
        PoolDrive::strayCalls() = 0;
        const auto one = PoolDrive::run(1, *sizes);
        for (int threads : {2, 3, 8}) {
            const auto many = PoolDrive::run(threads, *sizes);
            ASSERT_EQ(many.size(), one.size());
            for (size_t g = 0; g < one.size(); ++g)
                EXPECT_TRUE(SameBits(one[g], many[g])) << "gel " << g + 1 << ", " << threads << " threads";
        }
        EXPECT_EQ(PoolDrive::strayCalls(), 0) << "a callback ran off the host's thread";
        // The gels fell onto the floor.
        EXPECT_LT(one[0][0].y, -1.1f);
    }
    zl::setWorkerThreadsForTesting(1);
}

// A selector that matches no gel of a non-empty group steps no gel: the
// callback is asked and called, and the group stays at its computed frame.
TEST(GelGroupDrive, StepOfAnEmptySelectionKeepsTheFrame) {
    for (int sel : {9, 3, 0}) {
        ZGroup g;
        g.addToZList(NewBareGel(1, 2, true));
        g.addToZList(NewBareGel(2, 2, true));
        g.checkSync(-1);
        for (int f = 1; f <= 3; ++f) g.animate(-1, nullptr);
        GroupHost::reset(&g, 1);
        g.stepFrame(sel, &GroupHost::stepCb);
        EXPECT_EQ(GroupHost::get().calls.size(), 2u) << sel;  // asked, then one sub-frame
        EXPECT_EQ(g.clock.computedFrame, 3) << sel;
        EXPECT_EQ(g.clock.currentFrame, 3) << sel;
        for (ZObject* o = g.head; o != nullptr; o = o->next) EXPECT_EQ(o->clock.computedFrame, 3) << sel;
    }
}

// The drive of an empty selection to a later frame ends at once (no frame
// makes progress) without moving the group's frame.
TEST(GelGroupDrive, EvaluateOfAnEmptySelectionEnds) {
    ZGroup g;
    g.addToZList(NewBareGel(1, 2, true));
    g.addToZList(NewBareGel(2, 2, true));
    GroupHost::reset(&g, 1);
    GroupHost::get().limit = 200;  // a drive that would not end empties the group
    g.evaluate(9, 5, &GroupHost::stepCb, &GroupHost::frameCb);
    EXPECT_EQ(g.getNumGels(), 2);
    EXPECT_EQ(g.clock.computedFrame, 0);
    EXPECT_EQ(g.clock.currentFrame, 0);
    EXPECT_EQ(GroupHost::get().calls.size(), 4u);  // frame callback on the way, one frame (ask, sub-frame, frame)
    for (ZObject* o = g.head; o != nullptr; o = o->next) EXPECT_EQ(o->clock.computedFrame, 0);
    GroupHost::reset(&g, 1);
    g.animate(0, &GroupHost::stepCb);
    EXPECT_EQ(g.clock.currentFrame, 0);
    EXPECT_EQ(GroupHost::get().calls.size(), 2u);
}

/// Every gel's current positions, in list order.
std::vector<std::vector<ZVECTOR>> GroupPositions(const ZGroup& g) {
    std::vector<std::vector<ZVECTOR>> out;
    for (const ZObject* o = g.head; o != nullptr; o = o->next) out.push_back(CurrentPositions(*o));
    return out;
}

bool SameGroupBits(const std::vector<std::vector<ZVECTOR>>& a, const std::vector<std::vector<ZVECTOR>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameBits(a[i], b[i])) return false;
    return true;
}

/// A group of two physical gels at frame 0.
void TwoGels(ZGroup& g) {
    g.addToZList(NewBareGel(1, 2, true));
    g.addToZList(NewBareGel(2, 3, true));
    g.checkSync(-1);
}

// Time never runs before the group's first frame: a target or a touched
// frame below it counts as the first frame, for the group and its gels.
TEST(GelGroupDrive, NothingRunsBeforeTheFirstFrame) {
    ZGroup ref;
    TwoGels(ref);
    const auto frame0 = GroupPositions(ref);
    ref.animate(-1, nullptr);
    const auto frame1 = GroupPositions(ref);
    ASSERT_FALSE(SameGroupBits(frame0, frame1));

    struct Case {
        bool touch;  // touch the frame (then animate) instead of evaluating it
        int frame;
    };
    const Case cases[] = {{false, -5}, {false, INT_MIN}, {false, -1}, {true, -9}, {true, INT_MIN}};
    for (const Case& c : cases) {
        ZGroup g;
        TwoGels(g);
        for (int f = 1; f <= 4; ++f) g.animate(-1, nullptr);
        if (c.touch) {
            g.touch(-1, c.frame);
        } else {
            g.evaluate(-1, c.frame, nullptr, nullptr);
            EXPECT_EQ(g.clock.currentFrame, 0) << c.frame;
            EXPECT_EQ(g.clock.computedFrame, 0) << c.frame;
            for (ZObject* o = g.head; o != nullptr; o = o->next) {
                EXPECT_EQ(o->clock.currentFrame, 0) << c.frame;
                EXPECT_EQ(o->clock.computedFrame, 0) << c.frame;
            }
            EXPECT_TRUE(SameGroupBits(GroupPositions(g), frame0)) << c.frame;
        }
        // The next frame is frame 1, computed from the state at frame 0.
        g.animate(-1, nullptr);
        EXPECT_EQ(g.clock.currentFrame, 1) << c.touch << " " << c.frame;
        for (ZObject* o = g.head; o != nullptr; o = o->next) EXPECT_EQ(o->clock.currentFrame, 1) << c.frame;
        EXPECT_TRUE(SameGroupBits(GroupPositions(g), frame1)) << c.touch << " " << c.frame;
    }
}

// The loop end of a loop as long as a clock holds lies beyond the largest
// frame number: evaluating a frame inside it neither wraps nor shrinks it.
TEST(GelGroupDrive, LoopEndBeyondTheLargestFrameKeepsTheLoop) {
    ZGroup g;
    for (int geln : {1, 2}) {
        ZObject* o = NewBareGel(geln, 2, true);
        o->setDState(5);
        g.addToZList(o);
    }
    g.checkSync(-1);
    for (int f = 1; f <= 5; ++f) g.animate(-1, nullptr);
    g.setInitialFrame(-1, 5);
    ASSERT_EQ(g.clock.initialFrame, 5);
    g.editLoopMode(-1, INT_MAX - 2, 1);
    GroupHost::reset(&g, 1);
    g.evaluate(-1, 8, &GroupHost::stepCb, nullptr);
    EXPECT_EQ(g.clock.currentFrame, 8);
    EXPECT_EQ(g.clock.loopLength, INT_MAX - 2);
    for (ZObject* o = g.head; o != nullptr; o = o->next) EXPECT_EQ(o->clock.loopLength, INT_MAX - 2);
    EXPECT_EQ(GroupHost::get().calls.size(), 3u * 2u);  // frames 6 to 8
    g.animate(-1, nullptr);
    EXPECT_EQ(g.clock.currentFrame, 9);
}

// The largest frame number has no next frame: a frame step there changes
// nothing and asks the host nothing.
TEST(GelGroupDrive, NoFrameAfterTheLargestFrame) {
    ZGroup g;
    g.addToZList(NewBareGel(1, 2, true));
    g.addToZList(NewBareGel(2, 2, false));
    g.clock.computedFrame = g.clock.currentFrame = INT_MAX;
    for (ZObject* o = g.head; o != nullptr; o = o->next)
        o->clock.computedFrame = o->clock.currentFrame = o->clock.touchedFrame = INT_MAX;
    GroupHost::reset(&g, 1);
    g.stepFrame(-1, &GroupHost::stepCb);
    EXPECT_TRUE(GroupHost::get().calls.empty());
    EXPECT_EQ(g.clock.computedFrame, INT_MAX);
    EXPECT_EQ(g.clock.currentFrame, INT_MAX);
    for (ZObject* o = g.head; o != nullptr; o = o->next) {
        EXPECT_EQ(o->clock.computedFrame, INT_MAX);
        EXPECT_EQ(o->clock.currentFrame, INT_MAX);
    }
}

// A loop grown from a far initial frame is the longest loop a clock holds.
TEST(GelGroupDrive, EvaluateGrowsALoopFromAFarInitialFrameWithoutOverflow) {
    ZGroup g;
    g.addToZList(NewBareGel(1, 2, true));
    g.checkSync(-1);
    g.clock.initialFrame = INT_MIN + 5;
    g.editLoopMode(-1, 10, 0);
    g.evaluate(-1, 3, nullptr, nullptr);
    EXPECT_EQ(g.clock.computedFrame, 3);
    EXPECT_EQ(g.clock.loopLength, INT_MAX);
    EXPECT_EQ(g.head->clock.loopLength, INT_MAX);
}

// List edits from inside the callback: a gel destroyed leaves the set at
// once, a gel removed still finishes the sub-frame, a gel added joins from
// the next sub-frame.
TEST(GelGroupDrive, ListEditsInsideTheCallback) {
    {
        CZLGelGroup handle;
        ZGroup& g = *ZGelGroupAccess::get(&handle);
        g.addToZList(Gel(NewGroupGel(1, 2, true)));
        g.addToZList(Gel(NewGroupGel(2, 2, true)));
        GroupHost::reset(&g, 2);
        GroupHost::get().onSubFrame = [](GroupHost& h, int call) {
            if (call == 1) delete h.group->getZObject(2)->owner;
        };
        g.animate(-1, &GroupHost::stepCb);
        EXPECT_EQ(g.getNumGels(), 1);
        EXPECT_EQ(g.head->clock.computedFrame, 1);
        EXPECT_EQ(GroupHost::get().subFrameCalls(), 2);
        g.destroy(-1);
    }
    {
        CZLGelGroup handle;
        ZGroup& g = *ZGelGroupAccess::get(&handle);
        g.addToZList(NewBareGel(1, 2, true));
        ZObject* removed = NewBareGel(2, 2, true);
        g.addToZList(removed);
        GroupHost::reset(&g, 2);
        GroupHost::get().onSubFrame = [](GroupHost& h, int call) {
            if (call == 1) h.group->removeFromZList(h.group->getZObject(2));
        };
        g.animate(-1, &GroupHost::stepCb);
        EXPECT_EQ(g.getNumGels(), 1);
        EXPECT_EQ(removed->clock.inSubFrame, 0);  // its second phase ran
        EXPECT_EQ(removed->clock.computedFrame, 0);
        delete removed;
    }
    {
        CZLGelGroup handle;
        ZGroup& g = *ZGelGroupAccess::get(&handle);
        g.addToZList(NewBareGel(1, 2, true));
        static ZObject* added;
        added = NewBareGel(2, 2, true);
        GroupHost::reset(&g, 2);
        GroupHost::get().onSubFrame = [](GroupHost& h, int call) {
            if (call == 1) h.group->addToZList(added);
        };
        g.animate(-1, &GroupHost::stepCb);
        const auto& flags = GroupHost::get().inSubFrame;
        ASSERT_EQ(flags.size(), 2u);
        EXPECT_EQ(flags[0], (std::vector<int>{1}));
        EXPECT_EQ(flags[1], (std::vector<int>{1, 1}));
        EXPECT_EQ(added->clock.inSubFrame, 0);
        EXPECT_EQ(added->clock.computedFrame, 1);
    }
}

// ---- One drive for a gel and for a group ----
//
// The same script of drive calls runs against a gel and against a one-gel
// group holding an identical gel. After every call both show the same
// frames and the same bits; the callbacks are called as often, except where
// the group calls its step callback once more (after animate's rewind to the
// frame shown).

/// Calls of the drive callbacks of one driver, and the gel they act on.
struct DriveCalls {
    int asks = 0;       ///< the first call of a frame (null handle)
    int subFrames = 0;  ///< one per sub-frame (and the group's extra calls)
    int frames = 0;     ///< frame callbacks
    ZObject* target = nullptr;

    static DriveCalls& get() {
        static DriveCalls c;
        return c;
    }
    /// Two sub-frames per frame; each sub-frame holds the gel above a floor.
    static int step() {
        DriveCalls& c = get();
        ++c.subFrames;
        ZWALLS w = LockStep::floorWalls();
        if (c.target != nullptr) c.target->sustainWalls(1, ZWALL_YMIN, &w);
        return 0;
    }
    static int gelStep(CZLGelObject* owner, int, unsigned long) {
        if (owner == nullptr) return ++get().asks, 2;
        return step();
    }
    static void gelFrame(CZLGelObject*, int, unsigned long) { ++get().frames; }
    static int groupStep(CZLGelGroup* owner, int, unsigned long) {
        if (owner == nullptr) return ++get().asks, 2;
        return step();
    }
    static void groupFrame(CZLGelGroup*, int, unsigned long) { ++get().frames; }
};

/// The drive calls of a row's script, on a gel or on a group.
struct Driver {
    virtual ~Driver() = default;
    virtual void animate() = 0;
    virtual void evaluate(int f) = 0;
    virtual void touch(int f) = 0;
    virtual void loop(int len, int mode) = 0;
    virtual void record(int mode) = 0;
    virtual void snapshot(int f) = 0;
    virtual void recordingEnd(int f) = 0;
    virtual void lastFrame(int f) = 0;
    /// The clock of the drive: the gel's, or the group's.
    virtual const ZFrameClock& clock() const = 0;
    /// The gel stepped.
    virtual ZObject& gel() = 0;
    DriveCalls calls;  ///< this driver's callback counts
};

CZLGelObject* const kGelOwner = reinterpret_cast<CZLGelObject*>(0x4321);

struct GelDriver : Driver {
    std::unique_ptr<ZObject> g;
    explicit GelDriver(int first) : g(zltest::MakeDriveGel(3, true, 1.0f, first)) {
        g->owner = kGelOwner;
        calls.target = g.get();
    }
    ~GelDriver() override { g->owner = nullptr; }
    void animate() override { g->animate(&DriveCalls::gelStep); }
    void evaluate(int f) override { g->evaluate(f, &DriveCalls::gelStep, &DriveCalls::gelFrame); }
    void touch(int f) override { g->touch(f); }
    void loop(int len, int mode) override { g->editLoopMode(len, mode); }
    void record(int mode) override { g->editRecMode(mode); }
    void snapshot(int f) override { g->setDState(f); }
    void recordingEnd(int f) override { g->setR3Frame(f); }
    void lastFrame(int f) override { g->setLastFrame(f); }
    const ZFrameClock& clock() const override { return g->clock; }
    ZObject& gel() override { return *g; }
};

struct GroupDriver : Driver {
    CZLGelGroup handle;
    ZGroup& g;
    explicit GroupDriver(int first) : g(*ZGelGroupAccess::get(&handle)) {
        ZObject* o = zltest::MakeDriveGel(3, true, 1.0f, first).release();
        g.addToZList(o);
        g.setFirstFrame(-1, first);
        g.setInitialFrame(-1, first);
        g.checkSync(-1);
        g.clock.currentFrame = o->clock.currentFrame;  // a new group shows its gel's frame
        calls.target = o;
    }
    void animate() override { g.animate(-1, &DriveCalls::groupStep); }
    void evaluate(int f) override { g.evaluate(-1, f, &DriveCalls::groupStep, &DriveCalls::groupFrame); }
    void touch(int f) override { g.touch(-1, f); }
    void loop(int len, int mode) override { g.editLoopMode(-1, len, mode); }
    void record(int mode) override { g.editRecMode(-1, mode); }
    void snapshot(int f) override { g.setDState(-1, f); }
    void recordingEnd(int f) override { g.setR3Frame(-1, f); }
    void lastFrame(int f) override { g.setLastFrame(-1, f); }
    const ZFrameClock& clock() const override { return g.clock; }
    ZObject& gel() override { return *g.head; }
};

/// One drive call of a script.
struct Call {
    const char* what;
    std::function<void(Driver&)> run;
};

Call Animate(int times = 1) {
    return {"animate", [times](Driver& d) {
                for (int i = 0; i < times; ++i) d.animate();
            }};
}
Call Evaluate(int f) { return {"evaluate", [f](Driver& d) { d.evaluate(f); }}; }
Call Touch(int f) { return {"touch", [f](Driver& d) { d.touch(f); }}; }
Call Loop(int len, int mode) { return {"loop", [len, mode](Driver& d) { d.loop(len, mode); }}; }
Call Record(int mode) { return {"record", [mode](Driver& d) { d.record(mode); }}; }
Call Snapshot(int f) { return {"snapshot", [f](Driver& d) { d.snapshot(f); }}; }
Call RecordingEnd(int f) { return {"recording end", [f](Driver& d) { d.recordingEnd(f); }}; }
Call LastFrame(int f) { return {"last frame", [f](Driver& d) { d.lastFrame(f); }}; }

struct DriveRow {
    const char* name;
    int first;                    ///< the gels' first frame
    std::vector<Call> script;
    int groupExtraCalls;          ///< the group's step callbacks after animate's rewind
    int finalFrame;               ///< the frame shown at the end
};

/// Runs the script against d, after each call once through `each`.
template <class F>
void RunScript(Driver& d, const DriveRow& row, F each) {
    DriveCalls::get() = d.calls;
    for (size_t i = 0; i < row.script.size(); ++i) {
        row.script[i].run(d);
        d.calls = DriveCalls::get();
        each(i);
        DriveCalls::get() = d.calls;
    }
}

TEST(GelGroupDrive, OneGelGroupDrivesAsTheGel) {
    const DriveRow rows[] = {
        {"animate", 0, {Animate(6)}, 0, 6},
        {"evaluate to a frame, back and on", 0, {Evaluate(12), Evaluate(5), Evaluate(14)}, 0, 14},
        {"touch then animate", 0, {Evaluate(4), Snapshot(4), Evaluate(10), Touch(6), Animate(), Animate()}, 0, 6},
        {"loop wrap", 0, {Loop(5, ZLOOPREQ_ON), Animate(8)}, 0, 2},
        {"last-frame wrap", 0, {LastFrame(6), Animate(8), Evaluate(9)}, 0, 6},
        {"recording on and replay", 0,
         {Record(ZREC_RECORDING), Animate(6), Evaluate(2), Animate(2), Evaluate(9), Evaluate(3), Animate()}, 0, 4},
        {"a recording hole is computed", 0,
         {Record(ZREC_RECORDING), Animate(4), RecordingEnd(8), Evaluate(2), Animate(4), Evaluate(8)}, 0, 8},
        {"a hole reached by evaluate", 0, {Record(ZREC_RECORDING), Animate(4), RecordingEnd(8), Evaluate(7)}, 0, 7},
        {"a frame past INT32_MAX - 1", INT_MAX - 3, {Animate(), Evaluate(INT_MAX), Animate(), Animate()}, 0,
         INT_MAX},
        {"a touched frame below the first frame", 40, {Animate(3), Touch(5), Animate(), Evaluate(2), Animate()}, 0,
         41},
        {"rewind to the frame shown after a replay", 0,
         {Record(ZREC_RECORDING), Animate(6), Evaluate(2), RecordingEnd(2), Animate(), Animate()}, 1, 1},
    };
    for (const DriveRow& row : rows) {
        SCOPED_TRACE(row.name);
        GelDriver gel(row.first);
        GroupDriver group(row.first);
        ASSERT_TRUE(SameBits(CurrentPositions(gel.gel()), CurrentPositions(group.gel())));
        struct Seen {
            int current, computed, touched, r3;
            std::vector<ZVECTOR> pos;
            int frames, asks;
        };
        std::vector<Seen> seen;
        auto see = [](Driver& d) {
            const ZFrameClock& c = d.clock();
            return Seen{c.currentFrame, c.computedFrame, c.touchedFrame, c.r3Frame,
                        CurrentPositions(d.gel()), d.calls.frames, d.calls.asks};
        };
        RunScript(gel, row, [&](size_t) { seen.push_back(see(gel)); });
        RunScript(group, row, [&](size_t i) {
            const Seen a = seen[i], b = see(group);
            const ZFrameClock& inner = group.gel().clock;
            SCOPED_TRACE(testing::Message() << "after call " << i + 1 << " (" << row.script[i].what << ")");
            EXPECT_EQ(a.current, b.current);
            EXPECT_EQ(a.computed, b.computed);
            EXPECT_EQ(a.touched, b.touched);
            EXPECT_EQ(a.r3, b.r3);
            EXPECT_EQ(a.current, inner.currentFrame);
            EXPECT_EQ(a.computed, inner.computedFrame);
            EXPECT_EQ(a.touched, inner.touchedFrame);
            EXPECT_EQ(a.r3, inner.r3Frame);
            EXPECT_EQ(a.frames, b.frames);
            EXPECT_EQ(a.asks, b.asks);
            EXPECT_TRUE(SameBits(a.pos, b.pos));
        });
        EXPECT_EQ(gel.clock().currentFrame, row.finalFrame);
        EXPECT_EQ(group.calls.subFrames, gel.calls.subFrames + row.groupExtraCalls);
        EXPECT_GT(gel.calls.subFrames, 0);
    }
}

TEST(GelGroupDrive, GelThatFailsIsHeldWhileTheOthersStepOn) {
    // Gel 1: default matter at spacing 0.1 and rest in the form's shape,
    // which one sub-frame per frame cannot step (it asks for 1, is advised
    // 10); gel 2 at spacing 1 steps well at 1 and says nothing.
    ZCUBE cube = {4, 4, 4, 0.1f, 1.0f, 1.0f, 1.0f};
    ZForm form(&cube);
    form.fill();
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    ZObject* fine = form.createGel(1, 30, 0, 0, &matter);
    ASSERT_NE(fine, nullptr);
    fine->createAState(0);
    fine->initialise(ZSTATE_REST);
    fine->setState(0);
    ZGroup g;
    g.addToZList(fine);
    g.addToZList(NewBareGel(2, 3));
    GroupHost::reset(&g, 0);
    std::vector<std::vector<ZVECTOR>> first, second;
    testing::internal::CaptureStderr();
    for (int f = 1; f <= 60; ++f) {
        g.animate(-1, &GroupHost::stepCb);
        first.push_back(CurrentPositions(*g.getZObject(1)));
        second.push_back(CurrentPositions(*g.getZObject(2)));
    }
    std::string said = testing::internal::GetCapturedStderr();
    int held = 0;
    for (size_t f = 1; f < first.size() && held == 0; ++f)
        if (SameBits(first[f], first[f - 1])) held = static_cast<int>(f) + 1;
    ASSERT_GE(held, 2) << "gel 1 never stopped moving";
    for (size_t f = 0; f < first.size(); ++f) {
        for (const ZVECTOR& p : first[f]) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        if (static_cast<int>(f) + 1 >= held) {
            EXPECT_TRUE(SameBits(first[f], first[held - 2])) << "frame " << f + 1;
        }
        if (f > 0) {
            EXPECT_FALSE(SameBits(second[f], second[f - 1])) << "gel 2 stopped at frame " << f + 1;
        }
    }
    // Gel 2 is the fixture's bare gel, stepped without a rest shape: said
    // once, at its first frame.
    const std::string restLine =
        "ZObject::stepFrame: gel 2 has no rest shape (every rest offset is 0) and flattens; "
        "initialise(ZSTATE_REST) after makePhysical starts it at rest in its built shape\n";
    const size_t restAt = said.find(restLine);
    ASSERT_NE(restAt, std::string::npos) << said;
    said.erase(restAt, restLine.size());
    // Gel 1's matter is beyond its limits at 1 sub-frame (said at the first
    // frame); a link of it swings over at the frame it is held from.
    const std::string matterLine =
        "ZObject::stepFrame: gel 1 is stepped at 1 sub-frames per frame with matter beyond its stability limits "
        "(node 1: stiffness 1, damping 1; the limits at 1 sub-frames 0.1 and 0.1); its matter is advised 10 "
        "sub-frames per frame\n";
    const std::string swing = "ZObject::stepFrame: gel 1 swung a link of node ";
    ASSERT_EQ(said.compare(0, matterLine.size(), matterLine), 0) << said;
    ASSERT_EQ(said.compare(matterLine.size(), swing.size(), swing), 0) << said;
    const std::string rest = said.substr(matterLine.size() + swing.size());
    const std::string tail = " over by more than its length within one sub-frame in frame " + std::to_string(held) +
                             " with 1 sub-frames per frame (a step too long for its matter) and keeps its state "
                             "from before that frame; its matter is advised 10 sub-frames per frame\n";
    const size_t digits = rest.find_first_not_of("0123456789");
    ASSERT_NE(digits, 0u) << said;
    ASSERT_NE(digits, std::string::npos) << said;
    const int node = std::stoi(rest.substr(0, digits));
    EXPECT_GE(node, 1);
    EXPECT_LE(node, g.getZObject(1)->npts);
    EXPECT_EQ(rest.substr(digits), tail) << said;
}

}  // namespace
