// zobject_stepping_test.cpp - the gel object's solver attachment and frame driver:
// callback protocol, sub-frame counts, frame advance, loops, rewinds, touch
// and the bit-identical recomputation of frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "form/form.h"
#include "gel_drive_fixture.h"
#include "solver/astate.h"

using zltest::CallLog;
using zltest::CurrentPositions;
using zltest::MakeDriveGel;
using zltest::SameBits;

namespace {

CZLGelObject* const kOwner = reinterpret_cast<CZLGelObject*>(0x1234);

TEST(GelSolverAttach, CreateBuildsSolverAndStoresStateZero) {
    auto gel = MakeDriveGel(3, false);
    ASSERT_NE(gel, nullptr);
    EXPECT_EQ(gel->solver, nullptr);
    gel->createAState(0);
    ASSERT_NE(gel->solver, nullptr);
    EXPECT_EQ(gel->solver->npts, gel->npts);
    // The solver's current positions are those of stored state 0.
    const ZDYNREC* dyn = ZStateElements<ZDYNREC>(gel->mainSet, ZSK_DYN, 0);
    for (int e = 1; e <= gel->npts; ++e) EXPECT_EQ(gel->pos[e].y, dyn[e].pos.y);

    testing::internal::CaptureStderr();
    gel->createAState(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZObject::createAState ..already exists:-\nZObject::createAState ..replacing old:-\n");
    EXPECT_NE(gel->solver, nullptr);
    gel->destroyAState();
    EXPECT_EQ(gel->solver, nullptr);
}

TEST(GelSolverAttach, GelWithoutNodesStaysNonPhysical) {
    ZObject empty(0, 0, 1, 30, 0, 0);
    empty.createAState(0);
    EXPECT_EQ(empty.solver, nullptr);
}

// A gel stepped without a rest shape flattens: its first stepped frame says
// so in one line, whatever the frames after it; a gel with its rest shape
// (initialise(ZSTATE_REST) or setState(ZSTATE_REST)) steps without a word.
struct RestShapeCase {
    const char* name;
    int restCall;  // 0: none; else the state of initialise (ZSTATE_REST) or -10 for setState(ZSTATE_REST)
    int frames;
    int lines;     // diagnostic lines expected
};

class GelRestShapeLine : public testing::TestWithParam<RestShapeCase> {};

TEST_P(GelRestShapeLine, FirstFrameWithoutRestShapeSaysSoOnce) {
    const RestShapeCase c = GetParam();
    auto gel = MakeDriveGel(3, true);
    ASSERT_NE(gel, nullptr);
    ASSERT_NE(gel->solver, nullptr);
    if (c.restCall == ZSTATE_REST) gel->initialise(ZSTATE_REST);
    if (c.restCall == -10) gel->setState(ZSTATE_REST);
    EXPECT_EQ(gel->solver->hasRestShape(), c.restCall != 0);
    testing::internal::CaptureStderr();
    for (int f = 0; f < c.frames; ++f) gel->animate(nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line =
        "ZObject::stepFrame: gel 1 has no rest shape (every rest offset is 0) and flattens; "
        "initialise(ZSTATE_REST) after makePhysical starts it at rest in its built shape\n";
    std::string expected;
    for (int n = 0; n < c.lines; ++n) expected += line;
    EXPECT_EQ(said, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GelRestShapeLine,
                         testing::Values(RestShapeCase{"NoRestShapeOneFrame", 0, 1, 1},
                                         RestShapeCase{"NoRestShapeTenFrames", 0, 10, 1},
                                         RestShapeCase{"InitialisedAtRest", ZSTATE_REST, 10, 0},
                                         RestShapeCase{"RestShapeSetFromCurrent", -10, 10, 0}),
                         [](const testing::TestParamInfo<RestShapeCase>& i) { return i.param.name; });

TEST(GelRestShapeLine, ANewSolverChecksAgain) {
    auto gel = MakeDriveGel(3, true);
    ASSERT_NE(gel, nullptr);
    testing::internal::CaptureStderr();
    gel->animate(nullptr);
    gel->destroyAState();
    gel->createAState(0);  // rest offsets of stored state 0: none again
    gel->animate(nullptr);
    gel->animate(nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = said.find("has no rest shape"); at != std::string::npos; at = said.find("has no rest shape", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << said;
}

struct SubFrameCase {
    const char* name;
    int answer;        // the callback's answer to the first call; -1: no callback
    float matterFR;    // sub-frames the matter asks for
    int expectedSubFrames;
};

class GelStepFrame : public testing::TestWithParam<SubFrameCase> {};

TEST_P(GelStepFrame, CallsCallbackInOrderAroundEverySubFrame) {
    const SubFrameCase& c = GetParam();
    auto gel = MakeDriveGel(3, true, c.matterFR);
    gel->owner = kOwner;
    gel->userData = 77;
    CallLog::reset(gel.get(), c.answer);
    gel->animate(c.answer < 0 ? nullptr : &CallLog::subFrameCb);
    const auto& calls = CallLog::get().calls;
    EXPECT_EQ(gel->clock.subFrameCount, c.expectedSubFrames);
    if (c.answer >= 0) {
        ASSERT_EQ(static_cast<int>(calls.size()), c.expectedSubFrames + 1);
        EXPECT_EQ(calls[0].owner, nullptr);
        EXPECT_EQ(calls[0].geln, 0);
        EXPECT_EQ(calls[0].userData, 77u);
        EXPECT_EQ(calls[0].inSubFrame, 0);
        for (int s = 1; s <= c.expectedSubFrames; ++s) {
            EXPECT_EQ(calls[s].owner, kOwner);
            EXPECT_EQ(calls[s].geln, 1);
            EXPECT_EQ(calls[s].userData, 77u);
            EXPECT_EQ(calls[s].inSubFrame, 1);
            EXPECT_EQ(calls[s].subFrame, s);
        }
    }
    EXPECT_EQ(gel->clock.computedFrame, 1);
    EXPECT_EQ(gel->clock.currentFrame, 1);
    EXPECT_EQ(gel->clock.touchedFrame, 1);
    EXPECT_EQ(gel->clock.subFrame, 1);
    EXPECT_EQ(gel->clock.inSubFrame, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GelStepFrame,
    testing::Values(SubFrameCase{"AnswerAboveNeed", 3, 2.0f, 3}, SubFrameCase{"NeedAboveAnswer", 1, 2.0f, 2},
                    SubFrameCase{"FractionalNeedRoundsUp", 2, 3.5f, 4}, SubFrameCase{"ZeroAnswer", 0, 1.0f, 1},
                    SubFrameCase{"NoCallback", -1, 2.0f, 2}),
    [](const testing::TestParamInfo<SubFrameCase>& i) { return std::string(i.param.name); });

TEST(GelAnimate, FramesAdvanceOneByOneAndGravityMovesTheGel) {
    auto gel = MakeDriveGel();
    const auto start = CurrentPositions(*gel);
    for (int f = 1; f <= 3; ++f) {
        gel->animate(nullptr);
        EXPECT_EQ(gel->clock.currentFrame, f);
        EXPECT_EQ(gel->clock.computedFrame, f);
    }
    EXPECT_LT(gel->pos[1].y, start[0].y);
}

TEST(GelAnimate, NoTimeStepMeansNothingAtAll) {
    auto gel = MakeDriveGel();
    gel->clock.fps = 0;
    gel->clock.timeInterval = 0.0f;
    const auto start = CurrentPositions(*gel);
    CallLog::reset(gel.get());
    gel->animate(&CallLog::subFrameCb);
    EXPECT_TRUE(CallLog::get().calls.empty());
    EXPECT_EQ(gel->clock.currentFrame, 0);
    EXPECT_EQ(gel->clock.computedFrame, 0);
    EXPECT_TRUE(SameBits(start, CurrentPositions(*gel)));
}

TEST(GelEvaluate, WithoutATimeStepRewindsAndCallsBackButNothingMoves) {
    auto gel = MakeDriveGel();
    const auto start = CurrentPositions(*gel);
    gel->evaluate(6, nullptr, nullptr);
    ASSERT_FALSE(SameBits(start, CurrentPositions(*gel)));
    gel->clock.fps = 0;
    gel->clock.timeInterval = 0.0f;
    CallLog::reset(gel.get());
    gel->evaluate(2, &CallLog::subFrameCb, &CallLog::frameCb);
    // Back to frame 0, then frames 1 and 2 in which the phases compute nothing.
    EXPECT_EQ(gel->clock.currentFrame, 2);
    EXPECT_EQ(gel->clock.computedFrame, 2);
    EXPECT_TRUE(SameBits(start, CurrentPositions(*gel)));
    EXPECT_EQ(CallLog::get().frameCalls, 3);  // on the way, then after each frame
    EXPECT_EQ(CallLog::get().calls.size(), 2u * 2u);
}

TEST(GelAnimate, FixedIntervalStepsWithoutFrameRate) {
    auto gel = MakeDriveGel();
    gel->clock.fps = 0;
    gel->clock.timeInterval = 0.01f;
    gel->evaluate(2, nullptr, nullptr);
    EXPECT_EQ(gel->clock.computedFrame, 2);
}

TEST(GelAnimate, WithoutSolverFramesStayPut) {
    auto gel = MakeDriveGel(3, false);
    gel->animate(nullptr);
    EXPECT_EQ(gel->clock.computedFrame, 0);
    gel->evaluate(4, nullptr, nullptr);
    EXPECT_EQ(gel->clock.computedFrame, 0);
}

TEST(GelAnimate, LoopReturnsToTheInitialFrameAfterItsLength) {
    auto gel = MakeDriveGel();
    const auto start = CurrentPositions(*gel);
    gel->editLoopMode(10, 1);
    for (int f = 1; f <= 10; ++f) gel->animate(nullptr);
    EXPECT_EQ(gel->clock.computedFrame, 10);
    gel->animate(nullptr);
    EXPECT_EQ(gel->clock.currentFrame, 0);
    EXPECT_EQ(gel->clock.computedFrame, 0);
    EXPECT_TRUE(SameBits(start, CurrentPositions(*gel)));
    gel->animate(nullptr);
    EXPECT_EQ(gel->clock.currentFrame, 1);
}

TEST(GelAnimate, LastFrameReturnsToTheInitialFrame) {
    auto gel = MakeDriveGel(2);
    gel->clock.lastFrame = 100;
    gel->evaluate(100, nullptr, nullptr);
    ASSERT_EQ(gel->clock.currentFrame, 100);
    gel->animate(nullptr);
    EXPECT_EQ(gel->clock.currentFrame, 0);
    // evaluate never computes past the last frame.
    gel->evaluate(120, nullptr, nullptr);
    EXPECT_EQ(gel->clock.computedFrame, 100);
}

TEST(GelEvaluate, GrowsTheLoopAndCallsTheFrameCallbackAfterEveryFrame) {
    auto gel = MakeDriveGel(2);
    gel->editLoopMode(10, 0);
    CallLog::reset(gel.get());
    gel->evaluate(25, nullptr, &CallLog::frameCb);
    EXPECT_EQ(gel->clock.loopLength, 30);
    EXPECT_EQ(gel->clock.computedFrame, 25);
    // Once on the way (25 is not the next frame), then after each of 25 frames.
    EXPECT_EQ(CallLog::get().frameCalls, 26);
    CallLog::reset(gel.get());
    gel->evaluate(25, nullptr, &CallLog::frameCb);
    EXPECT_EQ(CallLog::get().frameCalls, 1);
    EXPECT_EQ(gel->clock.computedFrame, 25);
}

TEST(GelEvaluate, RecomputedFramesAreBitIdentical) {
    auto gel = MakeDriveGel();
    CallLog::reset(gel.get());
    gel->evaluate(20, nullptr, &CallLog::frameCb);
    const auto frames = CallLog::get().frames;  // [0] on the way, [f] after frame f
    ASSERT_EQ(frames.size(), 21u);
    const auto at20 = CurrentPositions(*gel);
    gel->evaluate(10, nullptr, nullptr);
    EXPECT_EQ(gel->clock.currentFrame, 10);
    EXPECT_TRUE(SameBits(frames[10], CurrentPositions(*gel)));
    gel->evaluate(20, nullptr, nullptr);
    EXPECT_TRUE(SameBits(at20, CurrentPositions(*gel)));
}

TEST(GelRewind, TouchRecomputesFromTheLatestSnapshotBeforeIt) {
    auto gel = MakeDriveGel();
    CallLog::reset(gel.get());
    gel->evaluate(3, nullptr, nullptr);
    ASSERT_EQ(gel->setDState(3), 1);
    gel->evaluate(20, nullptr, &CallLog::frameCb);
    const auto frames = CallLog::get().frames;  // frames 4..20
    gel->touch(5);
    EXPECT_EQ(gel->clock.touchedFrame, 5);
    gel->animate(nullptr);
    EXPECT_EQ(gel->clock.currentFrame, 4);
    EXPECT_EQ(gel->clock.computedFrame, 4);
    EXPECT_TRUE(SameBits(frames[1], CurrentPositions(*gel)));
}

TEST(GelRewind, RewindToRestartsFromTheSnapshotFrame) {
    auto gel = MakeDriveGel();
    gel->evaluate(6, nullptr, nullptr);
    ASSERT_EQ(gel->setDState(6), 1);
    const auto at6 = CurrentPositions(*gel);
    gel->evaluate(12, nullptr, nullptr);
    EXPECT_EQ(gel->rewindTo(9), 6);
    EXPECT_EQ(gel->clock.computedFrame, 6);
    EXPECT_TRUE(SameBits(at6, CurrentPositions(*gel)));
    // Ahead of the computed frame nothing is re-initialised.
    EXPECT_EQ(gel->rewindTo(30), 6);
    EXPECT_TRUE(SameBits(at6, CurrentPositions(*gel)));
}

TEST(GelTouch, KeepsTheEarliestFrame) {
    auto gel = MakeDriveGel(2);
    gel->clock.touchedFrame = 20;
    gel->clock.r3Frame = 8;
    gel->touch(12);
    EXPECT_EQ(gel->clock.touchedFrame, 12);
    EXPECT_EQ(gel->clock.r3Frame, 8);
    gel->touch(30);
    EXPECT_EQ(gel->clock.touchedFrame, 12);
    gel->touch(4);
    EXPECT_EQ(gel->clock.touchedFrame, 4);
    EXPECT_EQ(gel->clock.r3Frame, 4);
}

struct LoopCase {
    int len, mode, loopBefore, loopAfter, lengthAfter, recAfter;
};

class GelLoopMode : public testing::TestWithParam<LoopCase> {};

TEST_P(GelLoopMode, SetsLengthModeAndRecording) {
    const LoopCase& c = GetParam();
    auto gel = MakeDriveGel(2, false);
    gel->clock.loopMode = c.loopBefore;
    gel->clock.recMode = 2;
    EXPECT_EQ(gel->editLoopMode(c.len, c.mode), c.loopAfter);
    EXPECT_EQ(gel->getLoopMode(), c.loopAfter);
    EXPECT_EQ(gel->clock.loopLength, c.lengthAfter);
    EXPECT_EQ(gel->clock.recMode, c.recAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, GelLoopMode,
                         testing::Values(LoopCase{5, 4, 1, 1, 5, 2}, LoopCase{0, 4, 0, 0, 0, 2},
                                         LoopCase{10, 1, 0, 1, 10, 0}, LoopCase{-3, 0, 1, 0, 0, 0},
                                         LoopCase{7, 2, 0, 1, 7, 0}, LoopCase{7, 2, 1, 0, 7, 0},
                                         LoopCase{7, 9, 1, 1, 7, 0}));

TEST(GelSetState, ZeroDropsEarlierSnapshotsAndResetsTheInitialFrame) {
    auto gel = MakeDriveGel();
    for (int f : {5, 10, 15}) {
        gel->evaluate(f, nullptr, nullptr);
        gel->setDState(f);
    }
    gel->evaluate(12, nullptr, nullptr);
    gel->clock.initialFrame = 3;
    gel->setState(0);
    EXPECT_EQ(gel->usedDStateSlots(), 1);
    EXPECT_EQ(gel->dStateNToFrame(1, -5), 15);
    EXPECT_EQ(gel->clock.initialStatus, 0);
    EXPECT_EQ(gel->clock.initialFrame, 0);
    EXPECT_EQ(gel->clock.subFrame, 0);
    EXPECT_EQ(gel->clock.subFrameCount, 1);
    // Stored state 0 now holds the state of frame 12.
    const ZDYNREC* dyn = ZStateElements<ZDYNREC>(gel->mainSet, ZSK_DYN, 0);
    for (int e = 1; e <= gel->npts; ++e) EXPECT_EQ(dyn[e].pos.y, gel->pos[e].y);
}

TEST(GelSetState, SnapshotSlotKeepsTheClockWords) {
    auto gel = MakeDriveGel();
    gel->evaluate(4, nullptr, nullptr);
    gel->setDState(4);
    gel->evaluate(7, nullptr, nullptr);
    gel->clock.subFrameCount = 3;
    gel->setState(1);
    EXPECT_EQ(gel->clock.initialStatus, 1);
    EXPECT_EQ(gel->clock.initialFrame, 7);
    EXPECT_EQ(gel->clock.initialFrame2, 7);
    EXPECT_EQ(gel->clock.savedSubFrameCount, 3);
    // Above the snapshot count nothing happens.
    gel->setState(5);
    EXPECT_EQ(gel->clock.initialStatus, 1);
}

TEST(GelInitialise, StampsStateZeroWithTheFirstFrame) {
    auto gel = MakeDriveGel();
    gel->clock.firstFrame = 4;
    gel->initialise(0);
    EXPECT_EQ(gel->mainSet->kind[ZSK_DYN].states[0].frame, 4);
    EXPECT_EQ(gel->clock.currentFrame, 4);
}

TEST(GelStepFrameSafety, CallbackThatRemovesTheSolverEndsTheFrame) {
    auto gel = MakeDriveGel(3, true, 3.0f);
    static ZObject* target = nullptr;
    target = gel.get();
    gel->stepFrame([](CZLGelObject* owner, int, unsigned long) -> int {
        if (owner != nullptr || target->clock.inSubFrame) target->destroyAState();
        return 1;
    });
    EXPECT_EQ(gel->solver, nullptr);
    EXPECT_EQ(gel->clock.computedFrame, 1);
}

// The first call, asking for the sub-frame count, may remove or replace the
// solver too: no phase of the freed solver runs.
TEST(GelStepFrameSafety, SolverRemovedOrReplacedAtTheFirstCall) {
    for (bool replace : {false, true}) {
        auto gel = MakeDriveGel(3, true, 2.0f);
        static ZObject* target = nullptr;
        static bool replaceIt = false;
        static int subFrameCalls = 0;
        target = gel.get();
        replaceIt = replace;
        subFrameCalls = 0;
        gel->stepFrame([](CZLGelObject* owner, int, unsigned long) -> int {
            if (owner == nullptr && !target->clock.inSubFrame) {
                target->destroyAState();
                if (replaceIt) target->createAState(0);
            } else {
                ++subFrameCalls;
            }
            return 1;
        });
        EXPECT_EQ(gel->solver != nullptr, replace);
        EXPECT_EQ(gel->clock.computedFrame, 1);
        // A solver put in its place steps the frame's sub-frames; without
        // one the frame has none.
        EXPECT_EQ(subFrameCalls, replace ? 2 : 0);
    }
}

// --- Frame clock limits: first frames, far frames, sub-frame needs ---

/// Counts the host's sub-frame calls and ends the run (by removing the
/// solver) once more than the limit were made, so that a run that would go
/// on for millions of frames fails at once instead of hanging.
struct Watchdog {
    static ZObject*& gel() {
        static ZObject* g = nullptr;
        return g;
    }
    static long& calls() {
        static long n = 0;
        return n;
    }
    static long& limit() {
        static long n = 0;
        return n;
    }
    static int& answer() {
        static int a = 1;
        return a;
    }
    static void arm(ZObject* g, long lim, int ans = 1) {
        gel() = g;
        calls() = 0;
        limit() = lim;
        answer() = ans;
    }
    static int cb(CZLGelObject*, int, unsigned long) {
        if (++calls() > limit() && gel() != nullptr && gel()->clock.inSubFrame != 0) gel()->destroyAState();
        return answer();
    }
};

/// Positions of frames 0..last of the drive gel started at frame 0.
std::vector<std::vector<ZVECTOR>> FramesFromZero(int last) {
    auto ref = MakeDriveGel();
    std::vector<std::vector<ZVECTOR>> out{CurrentPositions(*ref)};
    for (int f = 1; f <= last; ++f) {
        ref->animate(nullptr);
        out.push_back(CurrentPositions(*ref));
    }
    return out;
}

TEST(GelFirstFrame, TimeNeverRunsBeforeTheFirstFrame) {
    constexpr int kFirst = 1000;
    const auto ref = FramesFromZero(3);
    auto gel = MakeDriveGel(3, true, 1.0f, kFirst);
    ASSERT_EQ(gel->clock.touchedFrame, 0);
    Watchdog::arm(gel.get(), 100);
    gel->animate(&Watchdog::cb);
    EXPECT_EQ(gel->clock.currentFrame, kFirst + 1);
    EXPECT_EQ(gel->clock.computedFrame, kFirst + 1);
    EXPECT_EQ(Watchdog::calls(), 2);  // one frame of one sub-frame
    EXPECT_TRUE(SameBits(ref[1], CurrentPositions(*gel)));

    Watchdog::arm(gel.get(), 100);
    gel->evaluate(kFirst + 3, &Watchdog::cb, nullptr);
    EXPECT_EQ(gel->clock.computedFrame, kFirst + 3);
    EXPECT_EQ(Watchdog::calls(), 2 * 2) << "only the two frames after the one shown";
    EXPECT_TRUE(SameBits(ref[3], CurrentPositions(*gel)));

    // A touched frame before the first frame counts as the first frame.
    gel->touch(5);
    gel->animate(nullptr);
    EXPECT_EQ(gel->clock.currentFrame, kFirst + 1);
    EXPECT_TRUE(SameBits(ref[1], CurrentPositions(*gel)));
    // A frame before the first frame is the first frame.
    gel->evaluate(7, nullptr, nullptr);
    EXPECT_EQ(gel->clock.currentFrame, kFirst);
    EXPECT_EQ(gel->clock.computedFrame, kFirst);
    EXPECT_TRUE(SameBits(ref[0], CurrentPositions(*gel)));
}

TEST(GelFirstFrame, FarFirstFrameFromARecordComputesOnlyTheFramesAskedFor) {
    constexpr int kFirst = 1 << 24;
    auto gel = MakeDriveGel(2, false);
    FILE* f = std::tmpfile();
    gel->write(f);
    const long size = std::ftell(f);
    // The clock closes the record: its first frame is word 6, its last frame word 7.
    const int32_t words[2] = {kFirst, 0};
    std::fseek(f, size - 80 + 4 * 6, SEEK_SET);
    std::fwrite(words, 4, 2, f);
    std::rewind(f);
    ZObject back(f);
    std::fclose(f);
    ASSERT_TRUE(back.isValid());
    ASSERT_EQ(back.clock.firstFrame, kFirst);
    back.createAState(0);

    Watchdog::arm(&back, 100);
    back.animate(&Watchdog::cb);
    EXPECT_EQ(back.clock.currentFrame, kFirst + 1);
    Watchdog::arm(&back, 100);
    CallLog::reset(&back);
    back.evaluate(kFirst + 4, &Watchdog::cb, &CallLog::frameCb);
    ASSERT_NE(back.solver, nullptr) << "ran on past the frames asked for";
    EXPECT_EQ(back.clock.computedFrame, kFirst + 4);
    EXPECT_EQ(Watchdog::calls(), 3 * 2);
    EXPECT_EQ(CallLog::get().frameCalls, 1 + 3);
}

struct NeedCase {
    const char* name;
    float matterFR;
    int answer;
    int expectedSubFrames;
};

class GelSubFrameNeed : public testing::TestWithParam<NeedCase> {};

TEST_P(GelSubFrameNeed, MatterNeedIsCappedTheHostAnswerIsNot) {
    const NeedCase& c = GetParam();
    auto gel = MakeDriveGel(2, true, c.matterFR);
    Watchdog::arm(gel.get(), 5000, c.answer);
    gel->animate(&Watchdog::cb);
    ASSERT_NE(gel->solver, nullptr) << "more sub-frames than any frame should take";
    EXPECT_EQ(gel->clock.subFrameCount, c.expectedSubFrames);
    EXPECT_EQ(Watchdog::calls(), c.expectedSubFrames + 1);
    EXPECT_EQ(gel->clock.computedFrame, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GelSubFrameNeed,
    testing::Values(NeedCase{"AtTheCap", 1000.0f, 1, 1000}, NeedCase{"TenMillion", 1e7f, 1, kMaxMatterSubFrames},
                    NeedCase{"BeyondInt", 3e9f, 1, kMaxMatterSubFrames},
                    NeedCase{"Infinite", std::numeric_limits<float>::infinity(), 1, kMaxMatterSubFrames},
                    NeedCase{"NotANumber", std::nanf(""), 1, 1},
                    NeedCase{"HostAnswerAboveTheCap", 1e7f, 1500, 1500}),
    [](const testing::TestParamInfo<NeedCase>& i) { return std::string(i.param.name); });

TEST(GelLoop, LoopEndBeyondTheLargestFrameDoesNotWrap) {
    constexpr int kFirst = INT_MAX - 10;
    auto gel = MakeDriveGel(2, true, 1.0f, kFirst);
    gel->editLoopMode(100, 1);
    Watchdog::arm(gel.get(), 100);
    for (int f = 1; f <= 3; ++f) {
        gel->animate(&Watchdog::cb);
        EXPECT_EQ(gel->clock.currentFrame, kFirst + f);
    }
    gel->evaluate(kFirst + 6, &Watchdog::cb, nullptr);
    EXPECT_EQ(gel->clock.currentFrame, kFirst + 6);
    EXPECT_EQ(gel->clock.loopLength, 100) << "the loop already reaches past frame " << kFirst + 6;
    // The largest frame number has no next frame.
    gel->evaluate(INT_MAX, &Watchdog::cb, nullptr);
    EXPECT_EQ(gel->clock.computedFrame, INT_MAX);
    gel->animate(&Watchdog::cb);
    EXPECT_EQ(gel->clock.computedFrame, INT_MAX);
    EXPECT_EQ(gel->clock.currentFrame, INT_MAX);
    EXPECT_EQ(Watchdog::calls(), 10 * 2);
    EXPECT_NE(gel->solver, nullptr);
}

TEST(GelLoop, EvaluateGrowsALoopFromAFarInitialFrameWithoutOverflow) {
    auto gel = MakeDriveGel(2);
    gel->clock.initialFrame = INT_MIN + 5;
    gel->editLoopMode(10, 0);
    gel->evaluate(3, nullptr, nullptr);
    EXPECT_EQ(gel->clock.computedFrame, 3);
    EXPECT_EQ(gel->clock.loopLength, INT_MAX) << "the longest loop a clock can hold";
}

// ---- The hold at the last finite state ----

/// A gel of default matter at spacing 0.1 and 30 fps, started at rest in
/// the form's shape: the matter asks for 1 sub-frame, far too few (its
/// advice is 10), and one sub-frame per frame overflows into non-finite
/// values within a second. Other stiffness, damping and rates on request.
std::unique_ptr<ZObject> MakeFineGel(int n = 4, float stiffness = 1.0f, float damping = 1.0f, int fps = 30) {
    ZCUBE cube = {n, n, n, 0.1f, 1.0f, 1.0f, 1.0f};
    ZForm form(&cube);
    form.fill();
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[3] = stiffness;
    matter.m[5] = damping;
    std::unique_ptr<ZObject> gel(form.createGel(1, fps, 0, 0, &matter));
    if (!gel) return gel;
    gel->createAState(0);
    gel->initialise(ZSTATE_REST);
    gel->setState(0);
    gel->owner = kOwner;
    return gel;
}

/// Sub-frames the host asks for; its sub-frame calls do nothing.
int g_answer = 0;
int AnswerCb(CZLGelObject*, int, unsigned long) { return g_answer; }

std::vector<ZVECTOR> CurrentVelocities(const ZObject& g) { return std::vector<ZVECTOR>(g.vel + 1, g.vel + 1 + g.npts); }

bool AllFinite(const std::vector<ZVECTOR>& v) {
    for (const ZVECTOR& p : v)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return true;
}

/// The line of a gel of default matter at spacing 0.1 and 30 fps stepped
/// at subFrames sub-frames, beyond its limits (those of subFrames + 1).
std::string MatterLine(int subFrames) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", static_cast<double>(0.1f * static_cast<float>(subFrames)));
    return "ZObject::stepFrame: gel 1 is stepped at " + std::to_string(subFrames) +
           " sub-frames per frame with matter beyond its stability limits (node 1: stiffness 1, damping 1; the "
           "limits at " + std::to_string(subFrames) + " sub-frames " + limit + " and " + limit +
           "); its matter is advised 10 sub-frames per frame\n";
}

/// The line of a frame held because a link of node swung over.
std::string SwingLine(int node, int frame, int subFrames) {
    return "ZObject::stepFrame: gel 1 swung a link of node " + std::to_string(node) +
           " over by more than its length within one sub-frame in frame " + std::to_string(frame) + " with " +
           std::to_string(subFrames) +
           " sub-frames per frame (a step too long for its matter) and keeps its state from before that frame; "
           "its matter is advised 10 sub-frames per frame\n";
}

/// The node and frame that a swing line names; 0 and 0 when said has none.
void SwungAt(const std::string& said, int* node, int* frame) {
    *node = *frame = 0;
    const size_t at = said.find("swung a link of node ");
    if (at == std::string::npos ||
        std::sscanf(said.c_str() + at, "swung a link of node %d over by more than its length within one sub-frame "
                                       "in frame %d", node, frame) != 2)
        *node = *frame = 0;
}

/// What the fine gel says when stepped at subFrames from its first frame
/// and held at frame: the matter's line, then the swing's.
std::string HoldMessage(const std::string& said, int frame, int subFrames) {
    int node = 0, at = 0;
    SwungAt(said, &node, &at);
    return MatterLine(subFrames) + SwingLine(node, frame, subFrames);
}

/// Positions and velocities after each of frames 1..frames (entry 0: the start).
struct FrameRun {
    std::vector<std::vector<ZVECTOR>> pos, vel;
};

FrameRun Animate(ZObject& gel, int frames) {
    FrameRun r;
    r.pos.push_back(CurrentPositions(gel));
    r.vel.push_back(CurrentVelocities(gel));
    for (int f = 1; f <= frames; ++f) {
        gel.animate(&AnswerCb);
        r.pos.push_back(CurrentPositions(gel));
        r.vel.push_back(CurrentVelocities(gel));
    }
    return r;
}

/// The first frame whose positions are those of the frame before it; 0 when none.
int FirstStillFrame(const FrameRun& r) {
    for (size_t f = 1; f < r.pos.size(); ++f)
        if (SameBits(r.pos[f], r.pos[f - 1])) return static_cast<int>(f);
    return 0;
}

/// Runs the fine gel at 1 sub-frame until it is held (at most a second);
/// the frame that failed, 0 when none did.
int RunUntilHeld(ZObject& gel) {
    g_answer = 0;
    const FrameRun r = Animate(gel, 30);
    return FirstStillFrame(r);
}

TEST(GelFiniteHold, TooFewSubFramesKeepTheLastFiniteStateAndSaySoOnce) {
    auto gel = MakeFineGel();
    ASSERT_NE(gel, nullptr);
    ASSERT_NE(gel->solver, nullptr);
    EXPECT_EQ(gel->solver->getCurMatFR(), 1);
    g_answer = 0;
    testing::internal::CaptureStderr();
    const FrameRun r = Animate(*gel, 60);  // two seconds
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gel->clock.computedFrame, 60);
    const int held = FirstStillFrame(r);
    ASSERT_GE(held, 2) << "the gel never stopped moving";
    EXPECT_LE(held, 20) << "the step was expected to fail within two thirds of a second";
    // Frame held failed: it and every later frame show frame held - 1, the
    // last finite state, positions and velocities alike.
    for (int f = 0; f <= 60; ++f) {
        EXPECT_TRUE(AllFinite(r.pos[f])) << "frame " << f;
        EXPECT_TRUE(AllFinite(r.vel[f])) << "frame " << f;
    }
    EXPECT_FALSE(SameBits(r.pos[held - 1], r.pos[held - 2]));
    for (int f = held; f <= 60; ++f) {
        EXPECT_TRUE(SameBits(r.pos[f], r.pos[held - 1])) << "frame " << f;
        EXPECT_TRUE(SameBits(r.vel[f], r.vel[held - 1])) << "frame " << f;
    }
    EXPECT_EQ(said, HoldMessage(said, held, 1));
    int node = 0, frame = 0;
    SwungAt(said, &node, &frame);
    EXPECT_GE(node, 1);
    EXPECT_LE(node, gel->npts);
}

TEST(GelFiniteHold, AdvisedSubFramesLiftTheHold) {
    auto gel = MakeFineGel();
    ASSERT_NE(gel, nullptr);
    testing::internal::CaptureStderr();
    const int held = RunUntilHeld(*gel);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_GE(held, 2);
    EXPECT_EQ(said, HoldMessage(said, held, 1));
    const std::vector<ZVECTOR> kept = CurrentPositions(*gel);
    // Held: the callback is only asked for the count.
    CallLog::reset(gel.get(), 0);
    gel->animate(&CallLog::subFrameCb);
    EXPECT_EQ(CallLog::get().calls.size(), 1u);
    // The advised answer lifts the hold: the frame runs its ten sub-frames
    // again, from the state kept before the swing (within the limits now:
    // no line about the matter).
    testing::internal::CaptureStderr();
    CallLog::reset(gel.get(), 10);
    gel->animate(&CallLog::subFrameCb);
    const std::string again = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CallLog::get().calls.size(), 11u);
    EXPECT_TRUE(AllFinite(CurrentPositions(*gel)));
    EXPECT_EQ(again.find("beyond its stability limits"), std::string::npos) << again;
    // With the advised count from the first frame on, two seconds step finitely.
    testing::internal::CaptureStderr();
    gel->touch(0);
    g_answer = 10;
    const FrameRun mended = Animate(*gel, 60);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(FirstStillFrame(mended), 0);
    EXPECT_FALSE(SameBits(mended.pos[1], kept));
    for (int f = 0; f <= 60; ++f) {
        EXPECT_TRUE(AllFinite(mended.pos[f])) << "frame " << f;
        EXPECT_TRUE(AllFinite(mended.vel[f])) << "frame " << f;
    }
}

struct LiftCase {
    const char* name;
    void (*change)(ZObject& gel);  // what the host changes while the gel is held
    int subFrameCalls;             // sub-frames of the next frame
};

class GelFiniteHoldLift : public testing::TestWithParam<LiftCase> {};

TEST_P(GelFiniteHoldLift, ChangeOfTheHostStepsTheGelAgain) {
    const LiftCase& c = GetParam();
    auto gel = MakeFineGel();
    ASSERT_NE(gel, nullptr);
    testing::internal::CaptureStderr();
    const int held = RunUntilHeld(*gel);
    ASSERT_GE(held, 2);
    // Unchanged, the hold goes on: the callback is only asked for the count.
    ASSERT_TRUE(AllFinite(CurrentPositions(*gel)));
    CallLog::reset(gel.get(), 0);
    gel->animate(&CallLog::subFrameCb);
    EXPECT_EQ(CallLog::get().calls.size(), 1u);
    c.change(*gel);
    CallLog::reset(gel.get(), 0);
    gel->animate(&CallLog::subFrameCb);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(static_cast<int>(CallLog::get().calls.size()), 1 + c.subFrameCalls);
    EXPECT_TRUE(AllFinite(CurrentPositions(*gel)));
    EXPECT_TRUE(AllFinite(CurrentVelocities(*gel)));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, GelFiniteHoldLift,
    testing::Values(LiftCase{"MatterTakesItsAdvice", [](ZObject& g) { g.optimizeFR(1, ZSTATE_CURRENT); }, 10},
                    LiftCase{"RewindToTheFirstFrame", [](ZObject& g) { g.touch(0); }, 1},
                    LiftCase{"StateSetFromStoredStateZero", [](ZObject& g) { g.initialise(0); }, 1}),
    [](const testing::TestParamInfo<LiftCase>& info) { return std::string(info.param.name); });

// A frame that starts from a non-finite value the host set has no finite
// state to keep: the gel keeps the host's state, bit for bit, and says so
// once, without advice about sub-frames (the line said it kept its last
// finite state).
struct HostValueCase {
    const char* name;
    bool velocity;  // the host's non-finite value is a velocity, else a position
    float value;
};

class GelFiniteHoldHostValue : public testing::TestWithParam<HostValueCase> {};

TEST_P(GelFiniteHoldHostValue, KeepsTheHostsStateAndSaysSo) {
    const HostValueCase& c = GetParam();
    auto gel = MakeFineGel();
    ASSERT_NE(gel, nullptr);
    g_answer = 10;
    Animate(*gel, 2);
    (c.velocity ? gel->vel : gel->pos)[3].y = c.value;
    const std::vector<ZVECTOR> pos = CurrentPositions(*gel), vel = CurrentVelocities(*gel);
    testing::internal::CaptureStderr();
    const FrameRun r = Animate(*gel, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZObject::stepFrame: gel 1 started frame 3 with non-finite positions or velocities and keeps them\n");
    EXPECT_EQ(gel->clock.computedFrame, 5);
    for (int f = 1; f <= 3; ++f) {
        EXPECT_TRUE(SameBits(r.pos[f], pos)) << "frame " << f;
        EXPECT_TRUE(SameBits(r.vel[f], vel)) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, GelFiniteHoldHostValue,
                         testing::Values(HostValueCase{"positionNaN", false, std::nanf("")},
                                         HostValueCase{"positionInfinity", false, INFINITY},
                                         HostValueCase{"velocityNaN", true, std::nanf("")},
                                         HostValueCase{"velocityInfinity", true, -INFINITY}),
                         [](const testing::TestParamInfo<HostValueCase>& i) { return std::string(i.param.name); });

TEST(GelFiniteHold, FiniteFramesAreThoseOfThePlainPhases) {
    // The drive's frames against the two phases run by hand: the copy and
    // the check of every frame change no bit of a finite run.
    auto driven = MakeFineGel();
    auto plain = MakeFineGel();
    ASSERT_NE(driven, nullptr);
    ASSERT_NE(plain, nullptr);
    g_answer = 10;
    ZAState* a = plain->solver;
    for (int f = 1; f <= 30; ++f) {
        driven->animate(&AnswerCb);
        plain->clock.subFrameCount = 10;
        for (plain->clock.subFrame = 1; plain->clock.subFrame <= 10; ++plain->clock.subFrame) {
            a->stepForces();
            a->mergeCollideMasks();
            a->stepIntegrate();
        }
        plain->advanceFrameCounters();
        plain->clock.subFrame = 1;
        ASSERT_TRUE(SameBits(CurrentPositions(*driven), CurrentPositions(*plain))) << "frame " << f;
        ASSERT_TRUE(SameBits(CurrentVelocities(*driven), CurrentVelocities(*plain))) << "frame " << f;
    }
}

// ---- A blow-up told before it shows ----

/// Positions of frames 0..frames of the gel stepped at subFrames through
/// the two phases by hand: the drive's guard never looks at them.
std::vector<std::vector<ZVECTOR>> PlainFrames(ZObject& gel, int subFrames, int frames) {
    std::vector<std::vector<ZVECTOR>> out{CurrentPositions(gel)};
    ZAState* a = gel.solver;
    for (int f = 1; f <= frames; ++f) {
        gel.clock.subFrameCount = subFrames;
        for (gel.clock.subFrame = 1; gel.clock.subFrame <= subFrames; ++gel.clock.subFrame) {
            a->stepForces();
            a->mergeCollideMasks();
            a->stepIntegrate();
        }
        gel.advanceFrameCounters();
        gel.clock.subFrame = 1;
        out.push_back(CurrentPositions(gel));
    }
    return out;
}

/// The largest distance between the nodes of a and b (infinite when one is not finite).
double LargestGap(const std::vector<ZVECTOR>& a, const std::vector<ZVECTOR>& b) {
    double most = 0.0;
    for (size_t e = 0; e < a.size(); ++e) {
        const double dx = double(a[e].x) - b[e].x, dy = double(a[e].y) - b[e].y, dz = double(a[e].z) - b[e].z;
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!(d <= most)) most = std::isnan(d) ? INFINITY : d;
    }
    return most;
}

struct SwingCase {
    int n;          // nodes along each lattice axis
    int subFrames;  // the host's answer (the matter asks 1, is advised 10)
};

class GelFiniteHoldSwing : public testing::TestWithParam<SwingCase> {};

TEST_P(GelFiniteHoldSwing, IsToldWithinTwoFramesOfTheFirstDepartureAndHeldNearTheStart) {
    const SwingCase& c = GetParam();
    constexpr int kFrames = 20;
    constexpr double kSpacing = 0.1;
    auto stable = MakeFineGel(c.n);
    auto plain = MakeFineGel(c.n);
    auto driven = MakeFineGel(c.n);
    ASSERT_NE(stable, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(driven, nullptr);
    // Where the stable run (the advised 10 sub-frames) puts every node, and
    // the first frame at which the unguarded run leaves it by a spacing.
    const auto reference = PlainFrames(*stable, 10, kFrames);
    const auto unguarded = PlainFrames(*plain, c.subFrames, kFrames);
    int departure = 0;
    for (int f = 1; f <= kFrames && departure == 0; ++f)
        if (LargestGap(unguarded[f], reference[f]) > kSpacing) departure = f;
    ASSERT_GE(departure, 1) << "the unguarded run was expected to blow up";

    g_answer = c.subFrames;
    testing::internal::CaptureStderr();
    const FrameRun r = Animate(*driven, kFrames);
    const std::string said = testing::internal::GetCapturedStderr();
    int node = 0, line = 0;
    SwungAt(said, &node, &line);
    ASSERT_GE(line, 1) << said;
    EXPECT_EQ(said, MatterLine(c.subFrames) + SwingLine(node, line, c.subFrames));
    EXPECT_LE(std::abs(line - departure), 2) << "departure at frame " << departure << ", line at " << line;
    // The frame of the line and every later one keep the state before it,
    // which has no node a metre from its start.
    EXPECT_EQ(FirstStillFrame(r), line);
    for (int f = line; f <= kFrames; ++f) EXPECT_TRUE(SameBits(r.pos[f], r.pos[line - 1])) << "frame " << f;
    EXPECT_LE(LargestGap(r.pos[line - 1], r.pos[0]), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Lattices, GelFiniteHoldSwing,
                         testing::Values(SwingCase{4, 1}, SwingCase{4, 2}, SwingCase{4, 3}, SwingCase{4, 4},
                                         SwingCase{5, 1}, SwingCase{5, 2}, SwingCase{5, 3}, SwingCase{5, 4},
                                         SwingCase{8, 1}, SwingCase{8, 2}, SwingCase{8, 3}, SwingCase{8, 4}),
                         [](const testing::TestParamInfo<SwingCase>& i) {
                             return std::to_string(i.param.n) + "Cubed" + std::to_string(i.param.subFrames) +
                                    "SubFrames";
                         });

// ---- Matter beyond its stability limits ----

struct LimitCase {
    const char* name;
    float stiffness, damping;
    int fps, subFrames;
    const char* said;  // the line, or "" for none
};

class GelMatterLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(GelMatterLimits, OneLineWhenTheMatterIsBeyondTheLimitsOfOneSubFrameMore) {
    const LimitCase& c = GetParam();
    auto gel = MakeFineGel(5, c.stiffness, c.damping, c.fps);
    ASSERT_NE(gel, nullptr);
    g_answer = c.subFrames;
    testing::internal::CaptureStderr();
    Animate(*gel, 30);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
}

INSTANTIATE_TEST_SUITE_P(
    Matters, GelMatterLimits,
    testing::Values(
        // ZGetMatRange's stiffness limit at 0.1 m, 60 fps: 1.0 at 5 sub-frames, 1.2 at 6, 1.4 at 7.
        LimitCase{"StiffAtFive", 1.25f, 1.0f, 60, 5,
                  "ZObject::stepFrame: gel 1 is stepped at 5 sub-frames per frame with matter beyond its stability "
                  "limits (node 1: stiffness 1.25, damping 1; the limits at 5 sub-frames 1 and 1); its matter is "
                  "advised 7 sub-frames per frame\n"},
        LimitCase{"StiffAtSix", 1.25f, 1.0f, 60, 6, ""}, LimitCase{"StiffAtSeven", 1.25f, 1.0f, 60, 7, ""},
        LimitCase{"DampedAtFive", 1.0f, 1.25f, 60, 5,
                  "ZObject::stepFrame: gel 1 is stepped at 5 sub-frames per frame with matter beyond its stability "
                  "limits (node 1: stiffness 1, damping 1.25; the limits at 5 sub-frames 1 and 1); its matter is "
                  "advised 7 sub-frames per frame\n"},
        LimitCase{"DampedAtSix", 1.0f, 1.25f, 60, 6, ""},
        // The default matter at 0.1 m and 30 fps is advised 10.
        LimitCase{"DefaultAtNine", 1.0f, 1.0f, 30, 9, ""}, LimitCase{"DefaultAtTen", 1.0f, 1.0f, 30, 10, ""}),
    [](const testing::TestParamInfo<LimitCase>& i) { return std::string(i.param.name); });

/// Sets the stiffness of every node of the gel's current matter.
void SetStiffness(ZObject& gel, float s) {
    ZMATTER m;
    ZSetDefaultMatter(&m);
    m.m[3] = s;
    gel.setMatter(ZPART_ALL, ZSTATE_CURRENT, ZMASK_STIFFNESS, &m);
}

/// Lines said over the next frames of the gel.
int LinesOver(ZObject& gel, int frames) {
    testing::internal::CaptureStderr();
    Animate(gel, frames);
    const std::string said = testing::internal::GetCapturedStderr();
    return static_cast<int>(std::count(said.begin(), said.end(), '\n'));
}

TEST(GelMatterLimits, SaidOncePerChangeOfTheMatterOrTheCount) {
    auto gel = MakeFineGel(5, 1.25f, 1.0f, 60);
    ASSERT_NE(gel, nullptr);
    g_answer = 5;
    EXPECT_EQ(LinesOver(*gel, 10), 1);
    EXPECT_EQ(LinesOver(*gel, 10), 0) << "the same matter and count say nothing more";
    SetStiffness(*gel, 1.3f);
    EXPECT_EQ(LinesOver(*gel, 5), 1) << "another stiffness beyond the limits";
    SetStiffness(*gel, 1.0f);
    EXPECT_EQ(LinesOver(*gel, 5), 0) << "within the limits";
    SetStiffness(*gel, 1.25f);
    EXPECT_EQ(LinesOver(*gel, 5), 1) << "beyond them again";
    g_answer = 4;
    EXPECT_EQ(LinesOver(*gel, 1), 1) << "another count";
    g_answer = 7;
    EXPECT_EQ(LinesOver(*gel, 5), 0);
}

}  // namespace
