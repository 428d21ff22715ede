// zobject_recording_test.cpp - the position recording: covering frames,
// recording and playing them, the record mode, and exact replay.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gel_drive_fixture.h"
#include "solver/astate.h"

using zltest::CallLog;
using zltest::CurrentPositions;
using zltest::MakeDriveGel;
using zltest::SameBits;

namespace {

const ZVECTOR* recState(ZObject& g, int i) { return ZStateElements<ZVECTOR>(g.recSet, ZSK_V, i); }

// The call asks for a recording that covers frame 5 with room for 100 frames. The states come to
// exist, but each stays empty until recordR3Frame fills it.
TEST(GelRecording, CheckCreatesStatesAndRecordFillsOne) {
    auto gel = MakeDriveGel(2, false);
    gel->checkR3Rec(5, 100);
    EXPECT_EQ(gel->getR3Length(), 100);
    // Nothing is recorded yet: no state holds positions.
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(recState(*gel, i), nullptr);
    // The position is set before recording so the stored copy can be compared byte for byte with
    // gel->pos.
    gel->pos[3] = ZVECTOR{1.5f, -2.0f, 0.25f};
    gel->recordR3Frame(5);
    // getR3Frame reports the end of the recorded range, which is the frame just stored.
    EXPECT_EQ(gel->getR3Frame(), 5);
    const ZVECTOR* s5 = recState(*gel, 5);
    ASSERT_NE(s5, nullptr);
    // Both arrays are compared from element 1 over npts elements, so element 0 takes no part in
    // the comparison.
    EXPECT_EQ(std::memcmp(s5 + 1, gel->pos + 1, sizeof(ZVECTOR) * gel->npts), 0);
    // Frame 1001 lies outside the recording, so nothing is stored and the end stays at 5.
    gel->recordR3Frame(1001);
    EXPECT_EQ(gel->getR3Frame(), 5);
    gel->recordR3Frame(101);  // beyond the recording's count
    EXPECT_EQ(gel->getR3Frame(), 5);
    // Neither refused frame filled the state after frame 5.
    EXPECT_EQ(recState(*gel, 6), nullptr);
}

// The frame asked for (150) is larger than the count (100), and the length becomes 150, so the new
// recording reaches that frame.
TEST(GelRecording, NewRecordingCoversTheFrameAskedFor) {
    auto gel = MakeDriveGel(2, false);
    gel->checkR3Rec(150, 100);
    EXPECT_EQ(gel->getR3Length(), 150);
    gel->recordR3Frame(150);
    EXPECT_EQ(gel->getR3Frame(), 150);
    // Asking for one frame past the end grows the length by exactly one.
    gel->checkR3Rec(151, 100);
    EXPECT_EQ(gel->getR3Length(), 151);
    gel->checkR3Rec(20, 100);  // never shrinks
    EXPECT_EQ(gel->getR3Length(), 151);
}

// A negative count, a count of 1001 and a frame of 1001 with count 10 each leave recSet null.
TEST(GelRecording, RefusedArgumentsChangeNothing) {
    auto gel = MakeDriveGel(2, false);
    gel->checkR3Rec(5, -1);
    EXPECT_EQ(gel->recSet, nullptr);
    gel->checkR3Rec(5, 1001);
    EXPECT_EQ(gel->recSet, nullptr);
    gel->checkR3Rec(1001, 10);
    EXPECT_EQ(gel->recSet, nullptr);
    // Without a recording nothing is recorded and the end does not move.
    gel->recordR3Frame(3);
    // The end stays 0 because there is no recording to store into.
    EXPECT_EQ(gel->getR3Frame(), 0);
    // After the last frame the index is the last frame's.
    gel->clock.lastFrame = 40;
    // With lastFrame at 40, a request for frame 2000 is not refused. Instead it gives a recording
    // 40 frames long.
    gel->checkR3Rec(2000, 10);
    EXPECT_EQ(gel->getR3Length(), 40);
    // Frame 41 is past both the last frame and the length, so the end does not move.
    gel->recordR3Frame(41);
    EXPECT_EQ(gel->getR3Frame(), 0);
}

TEST(GelRecording, UnrecordedFramesAreNeverPlayed) {
    auto gel = MakeDriveGel(2, false);
    // Only frame 4 of a 20-frame recording is filled. Changing the position afterwards makes a
    // successful play of frame 4 visible.
    gel->checkR3Rec(0, 20);
    gel->pos[1] = ZVECTOR{7.0f, 8.0f, 9.0f};
    gel->recordR3Frame(4);
    gel->pos[1] = ZVECTOR{1.0f, 1.0f, 1.0f};
    const auto before = CurrentPositions(*gel);
    // The sub-frame starts at 0 of 3 so that a successful play can be seen setting it to
    // subFrameCount.
    gel->clock.subFrame = 0;
    gel->clock.subFrameCount = 3;
    // Created but never recorded: nothing is shown, not even the frame number.
    EXPECT_FALSE(gel->playR3Frame(3));
    EXPECT_TRUE(SameBits(before, CurrentPositions(*gel)));
    EXPECT_EQ(gel->clock.currentFrame, 0);
    EXPECT_EQ(gel->clock.subFrame, 0);
    // Frame 25 lies past the 20-frame recording, so it is refused like an empty state.
    EXPECT_FALSE(gel->playR3Frame(25));  // beyond the recording
    EXPECT_EQ(gel->clock.currentFrame, 0);
    // Playing a filled state copies its positions, sets currentFrame and marks the sub-frame as
    // complete.
    EXPECT_TRUE(gel->playR3Frame(4));
    EXPECT_EQ(gel->clock.currentFrame, 4);
    EXPECT_EQ(gel->pos[1].x, 7.0f);
    EXPECT_EQ(gel->pos[1].z, 9.0f);
    EXPECT_EQ(gel->clock.subFrame, gel->clock.subFrameCount);
}

// After the solver reaches frame 3, playing frame 0 shows the y positions of stored dynamic state
// 0. computedFrame stays at 3, so playback does not move the solver.
TEST(GelRecording, PlayingTheFirstFrameWithASolverShowsStoredStateZero) {
    auto gel = MakeDriveGel();
    gel->evaluate(3, nullptr, nullptr);
    gel->playR3Frame(0);
    const ZDYNREC* dyn = ZStateElements<ZDYNREC>(gel->mainSet, ZSK_DYN, 0);
    for (int e = 1; e <= gel->npts; ++e) EXPECT_EQ(gel->pos[e].y, dyn[e].pos.y);
    EXPECT_EQ(gel->clock.currentFrame, 0);
    EXPECT_EQ(gel->clock.computedFrame, 3);
}

// destroyR3Rec frees the states and resets both the recorded end and the length to 0.
TEST(GelRecording, DestroyFreesTheRecording) {
    auto gel = MakeDriveGel(2, false);
    gel->checkR3Rec(0, 10);
    gel->setR3Frame(6);
    gel->destroyR3Rec();
    EXPECT_EQ(gel->recSet, nullptr);
    EXPECT_EQ(gel->getR3Frame(), 0);
    EXPECT_EQ(gel->getR3Length(), 0);
}

// Each row gives one editRecMode call: the record mode and recorded end before it, the mode
// argument, and the expected record mode and loop mode after it.
struct RecModeCase {
    const char* name;
    int recBefore, r3Before, mode;
    int recAfter, loopAfter;
};

class GelRecMode : public testing::TestWithParam<RecModeCase> {};

TEST_P(GelRecMode, SwitchesRecordingAndTheLoop) {
    const RecModeCase& c = GetParam();
    auto gel = MakeDriveGel(2, false);
    // Every clock counter stands at 10. An r3Before of 10 means the recording ends at the shown
    // frame; 15 means it reaches past it.
    gel->clock.currentFrame = gel->clock.computedFrame = 10;
    gel->clock.touchedFrame = 10;
    gel->clock.recMode = c.recBefore;
    gel->clock.r3Frame = c.r3Before;
    EXPECT_EQ(gel->editRecMode(c.mode), c.recAfter);
    EXPECT_EQ(gel->getRecMode(), c.recAfter);
    EXPECT_EQ(gel->clock.loopMode, c.loopAfter);
}

// Mode 8 from 0 gives 2 when the recording ends at frame 10 and 4 when it reaches 15, and from 2
// it gives 0. Mode 0 gives 0, mode 4 at the end gives 2, and mode 3 from 2 with recording ahead
// gives 4. In these rows the loop mode is 1 exactly when the result is nonzero, and each instance
// is named after its row.
INSTANTIATE_TEST_SUITE_P(
    Cases, GelRecMode,
    testing::Values(RecModeCase{"ToggleOnRecords", 0, 10, 8, 2, 1}, RecModeCase{"ToggleOnPlaysAhead", 0, 15, 8, 4, 1},
                    RecModeCase{"ToggleOff", 2, 10, 8, 0, 0}, RecModeCase{"Off", 4, 15, 0, 0, 0},
                    RecModeCase{"PlayBecomesRecordAtTheEnd", 0, 10, 4, 2, 1},
                    RecModeCase{"OtherModeKeeps", 2, 15, 3, 4, 1}),
    [](const testing::TestParamInfo<RecModeCase>& i) { return std::string(i.param.name); });

// Mode 16 cuts the recording at the current frame. At frame 0 nothing remains, so the recording is
// freed and the end reset, while the mode stays 2.
TEST(GelRecMode, CutAtTheFirstFrameFreesTheRecording) {
    auto gel = MakeDriveGel(2, false);
    gel->checkR3Rec(0, 10);
    gel->clock.recMode = 2;
    gel->clock.r3Frame = 7;
    EXPECT_EQ(gel->editRecMode(16), 2);
    EXPECT_EQ(gel->recSet, nullptr);
    EXPECT_EQ(gel->getR3Frame(), 0);
}

// Recording frames up to 12 and then going back to 6 switches to playback (4). The cut keeps the
// recording, ends it at the shown frame and returns to recording.
TEST(GelRecMode, CutWhilePlayingReturnsToRecording) {
    auto gel = MakeDriveGel();
    gel->editRecMode(2);
    gel->evaluate(12, nullptr, nullptr);
    gel->evaluate(6, nullptr, nullptr);  // plays back
    ASSERT_EQ(gel->getRecMode(), 4);
    EXPECT_EQ(gel->editRecMode(16), 2);
    EXPECT_EQ(gel->getR3Frame(), gel->clock.currentFrame);
    EXPECT_EQ(gel->recSet != nullptr, true);
}

// The first run records 20 computed frames while the callbacks log every frame's positions and
// every call.
TEST(GelReplay, RecordingReplaysExactlyWithoutTheCallback) {
    auto gel = MakeDriveGel();
    gel->editRecMode(2);
    CallLog::reset(gel.get(), 2);
    gel->evaluate(20, &CallLog::subFrameCb, &CallLog::frameCb);
    const auto frames = CallLog::get().frames;  // [f] after frame f
    // There are 21 snapshots: frame 0 plus one after each of the 20 computed frames.
    ASSERT_EQ(frames.size(), 21u);
    EXPECT_EQ(gel->getR3Frame(), 20);
    // 20 computed frames produce 60 logged calls.
    EXPECT_EQ(CallLog::get().calls.size(), 20u * 3u);

    CallLog::reset(gel.get(), 2);
    // Going back to frame 5 plays from the recording, so the solver stays at frame 20.
    gel->evaluate(5, &CallLog::subFrameCb, &CallLog::frameCb);
    EXPECT_EQ(gel->getRecMode(), 4);
    EXPECT_EQ(gel->clock.currentFrame, 5);
    EXPECT_EQ(gel->clock.computedFrame, 20);
    EXPECT_TRUE(SameBits(frames[5], CurrentPositions(*gel)));
    // Each animate shows the next recorded frame, bit-identical to the first run. The empty call
    // log at the end shows that playback never invokes the callback.
    for (int f = 6; f <= 20; ++f) {
        gel->animate(&CallLog::subFrameCb);
        EXPECT_EQ(gel->clock.currentFrame, f);
        EXPECT_TRUE(SameBits(frames[f], CurrentPositions(*gel))) << f;
    }
    EXPECT_TRUE(CallLog::get().calls.empty());
    // Past the recording the gel computes again and records on.
    gel->animate(&CallLog::subFrameCb);
    EXPECT_EQ(gel->clock.currentFrame, 21);
    EXPECT_EQ(gel->getR3Frame(), 21);
    EXPECT_FALSE(CallLog::get().calls.empty());
}

// Every frame 0..last of an undisturbed run of the drive gel, as a reference.
std::vector<std::vector<ZVECTOR>> ReferenceFrames(int last) {
    // Only the frame callback is passed, so the log receives one snapshot per frame.
    auto ref = MakeDriveGel();
    CallLog::reset(ref.get());
    ref->evaluate(last, nullptr, &CallLog::frameCb);
    // [0] on the way (still frame 0), [f] after frame f.
    std::vector<std::vector<ZVECTOR>> frames = CallLog::get().frames;
    EXPECT_EQ(frames.size(), static_cast<size_t>(last) + 1);
    return frames;
}

TEST(GelRecordingRange, AJumpToALaterSnapshotEndsTheRecordedRange) {
    const auto ref = ReferenceFrames(15);
    auto gel = MakeDriveGel();
    gel->evaluate(10, nullptr, nullptr);
    // The state at frame 10 is saved as a snapshot, and a later evaluate resumes from it.
    ASSERT_EQ(gel->setDState(10), 1);
    // Evaluating back to frame 0 puts the solver at frame 0. Recording is switched on only after
    // this.
    gel->evaluate(0, nullptr, nullptr);
    ASSERT_EQ(gel->clock.computedFrame, 0);
    gel->editRecMode(2);
    // From frame 0 evaluate resumes from the snapshot at frame 10: frames 1..10
    // are never recorded, so the recorded range still ends at frame 0.
    gel->evaluate(15, nullptr, nullptr);
    EXPECT_EQ(gel->clock.computedFrame, 15);
    EXPECT_EQ(gel->getR3Frame(), 0);
    EXPECT_TRUE(SameBits(ref[15], CurrentPositions(*gel)));
    // Another computed frame is stored past the gap, yet the end still reads 0.
    gel->animate(nullptr);
    EXPECT_EQ(gel->getR3Frame(), 0) << "frames after the jump do not close the gap";
    // Frame 5 is computed, not played from a recording that does not hold it.
    gel->evaluate(5, nullptr, nullptr);
    EXPECT_EQ(gel->clock.currentFrame, 5);
    EXPECT_EQ(gel->clock.computedFrame, 5);
    EXPECT_EQ(gel->getR3Frame(), 5);
    EXPECT_TRUE(SameBits(ref[5], CurrentPositions(*gel)));
    // Now 1..5 are recorded and play back exactly.
    gel->evaluate(3, nullptr, nullptr);
    EXPECT_EQ(gel->getRecMode(), 4);
    EXPECT_EQ(gel->clock.computedFrame, 5);
    EXPECT_TRUE(SameBits(ref[3], CurrentPositions(*gel)));
}

// The gel is written to a temporary file, rewound and read into a new ZObject. The file is closed
// as soon as the new object has been built.
std::unique_ptr<ZObject> WrittenAndReadBack(ZObject& g) {
    FILE* f = std::tmpfile();
    g.write(f);
    std::rewind(f);
    auto back = std::make_unique<ZObject>(f);
    std::fclose(f);
    return back;
}

TEST(GelRecordingRange, PlaybackStopsAtTheFirstFrameNeverRecorded) {
    const auto ref = ReferenceFrames(7);
    auto gel = MakeDriveGel();
    gel->editRecMode(2);
    gel->evaluate(5, nullptr, nullptr);
    ASSERT_EQ(gel->getR3Frame(), 5);
    ASSERT_GT(gel->getR3Length(), 5);  // states 6 and up exist but hold nothing
    // A record read back ends its recording at the recording's highest state.
    auto back = WrittenAndReadBack(*gel);
    ASSERT_TRUE(back->isValid());
    // The read-back gel needs a solver built from stored state 0 before it can play or compute.
    back->createAState(0);
    ASSERT_EQ(back->editRecMode(4), 4);
    // Frames 1 to 5 come from the recording. Frames 6 and 7 find empty states, so they are
    // computed, and recording resumes from there.
    for (int f = 1; f <= 7; ++f) {
        back->animate(nullptr);
        EXPECT_EQ(back->clock.currentFrame, f);
        EXPECT_TRUE(SameBits(ref[f], CurrentPositions(*back))) << "frame " << f;
    }
    EXPECT_EQ(back->clock.computedFrame, 7) << "frames 6 and 7 are computed";
    EXPECT_EQ(back->getR3Frame(), 7);
    // Running past the recorded range switches the mode from playback (4) back to recording (2).
    EXPECT_EQ(back->getRecMode(), 2);
}

TEST(GelRecordingRange, EvaluateComputesAFrameTheRecordingDoesNotHold) {
    const auto ref = ReferenceFrames(10);
    auto gel = MakeDriveGel();
    gel->editRecMode(2);
    gel->evaluate(5, nullptr, nullptr);
    // Toggling with 8 while recording switches recording off, so frames 6 to 10 are computed but
    // not stored.
    gel->editRecMode(8);
    gel->evaluate(10, nullptr, nullptr);  // not recorded
    auto back = WrittenAndReadBack(*gel);
    ASSERT_TRUE(back->isValid());
    back->createAState(0);
    ASSERT_EQ(back->editRecMode(4), 4);
    // Frame 3 lies inside the recorded range 0 to 5 and is played back.
    back->evaluate(3, nullptr, nullptr);
    EXPECT_TRUE(SameBits(ref[3], CurrentPositions(*back)));
    CallLog::reset(back.get());
    // Frame 8 is beyond the recording, so it is computed from the solver and recorded, which moves
    // the end to 8.
    back->evaluate(8, nullptr, &CallLog::frameCb);
    EXPECT_EQ(back->clock.currentFrame, 8);
    EXPECT_EQ(back->clock.computedFrame, 8);
    EXPECT_TRUE(SameBits(ref[8], CurrentPositions(*back)));
    EXPECT_EQ(back->getR3Frame(), 8);
}

// Each row is one way of switching recording off. The function returns the mode-edit call's
// result.
struct SwitchOffCase {
    const char* name;
    int (*switchOff)(ZObject*);
};

class GelRecordingOffAfterPlayback : public testing::TestWithParam<SwitchOffCase> {};

TEST_P(GelRecordingOffAfterPlayback, ReloadsTheSnapshotBeforeTheFrameShown) {
    const auto ref = ReferenceFrames(20);
    auto gel = MakeDriveGel();
    gel->editRecMode(2);
    gel->evaluate(5, nullptr, nullptr);
    // This snapshot at frame 5 is the one that switching off reloads later.
    ASSERT_EQ(gel->setDState(5), 1);
    gel->evaluate(20, nullptr, nullptr);
    ASSERT_EQ(gel->getR3Frame(), 20);
    // Recording off, back to frame 7 by computing, then on again: frames 8..12
    // are played back while the solver stays at frame 7.
    gel->editRecMode(8);
    gel->evaluate(7, nullptr, nullptr);
    ASSERT_EQ(gel->clock.computedFrame, 7);
    // Toggling on at frame 7, with the recording reaching frame 20, starts playback (4) rather
    // than recording.
    ASSERT_EQ(gel->editRecMode(8), 4);
    for (int f = 8; f <= 12; ++f) gel->animate(nullptr);
    ASSERT_EQ(gel->clock.currentFrame, 12);
    ASSERT_EQ(gel->clock.computedFrame, 7);
    ASSERT_TRUE(SameBits(ref[12], CurrentPositions(*gel)));

    GetParam().switchOff(gel.get());
    EXPECT_EQ(gel->getRecMode(), 0);
    // The played-back positions are no solver state: the gel is back at the
    // snapshot of frame 5 and computes on from there.
    EXPECT_EQ(gel->clock.currentFrame, 5);
    EXPECT_EQ(gel->clock.computedFrame, 5);
    EXPECT_TRUE(SameBits(ref[5], CurrentPositions(*gel)));
    gel->animate(nullptr);
    EXPECT_EQ(gel->clock.currentFrame, 6);
    EXPECT_TRUE(SameBits(ref[6], CurrentPositions(*gel)));
}

// The third way, editLoopMode(100, 1), switches recording off as well, as the expected mode 0
// shows.
INSTANTIATE_TEST_SUITE_P(
    Ways, GelRecordingOffAfterPlayback,
    testing::Values(SwitchOffCase{"Toggle", [](ZObject* g) { return g->editRecMode(8); }},
                    SwitchOffCase{"Off", [](ZObject* g) { return g->editRecMode(0); }},
                    SwitchOffCase{"LoopEdit", [](ZObject* g) { return g->editLoopMode(100, 1); }}),
    [](const testing::TestParamInfo<SwitchOffCase>& i) { return std::string(i.param.name); });

TEST(GelRecordingRange, PlaybackAheadOfTheSolverEndsInComputedFrames) {
    const auto ref = ReferenceFrames(24);
    auto gel = MakeDriveGel();
    gel->editRecMode(2);
    gel->evaluate(5, nullptr, nullptr);
    ASSERT_EQ(gel->setDState(5), 1);
    gel->evaluate(20, nullptr, nullptr);
    gel->editRecMode(8);
    gel->evaluate(7, nullptr, nullptr);
    ASSERT_EQ(gel->editRecMode(8), 4);
    // Frames 8..20 play back while the solver stays at frame 7; at the end of
    // the recording the gel goes on computing. Every frame shown is right.
    int shown = 0;
    // The cap of 60 calls stops the loop even if frame 24 is never reached.
    for (int call = 0; call < 60 && gel->clock.currentFrame < 24; ++call) {
        gel->animate(nullptr);
        // Each shown frame is compared with the reference at its own frame number, so played
        // frames and computed frames must both match.
        ASSERT_TRUE(SameBits(ref[gel->clock.currentFrame], CurrentPositions(*gel)))
            << "frame " << gel->clock.currentFrame << " at call " << call;
        ++shown;
    }
    EXPECT_EQ(gel->clock.currentFrame, 24) << "after " << shown << " calls";
    EXPECT_EQ(gel->clock.computedFrame, 24);
    EXPECT_EQ(gel->getR3Frame(), 24);
}

// Each row gives a first frame for the clock and a frame whose difference from it overflows int.
struct FarFrameCase {
    const char* name;
    int first, f;
};

class GelRecordingFarFrames : public testing::TestWithParam<FarFrameCase> {};

// A frame and a first frame whose difference does not fit 32 bits lie far
// outside the recording.
TEST_P(GelRecordingFarFrames, AreNeitherRecordedNorPlayed) {
    const FarFrameCase& c = GetParam();
    auto gel = MakeDriveGel(2, false);
    gel->clock.firstFrame = c.first;
    // The recording starts at c.first with 10 states.
    gel->checkR3Rec(c.first, 10);
    ASSERT_EQ(gel->getR3Length(), 10);
    gel->pos[1] = ZVECTOR{3.0f, 4.0f, 5.0f};
    // For FrameFarBelow, INT_MIN minus (INT_MAX - 2) is -4294967293. Wrapped to 32 bits this would
    // be 3, a valid state, yet no state may be filled.
    gel->recordR3Frame(c.f);
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(recState(*gel, i), nullptr) << i;
    EXPECT_EQ(gel->getR3Frame(), 0);
    // Asking for the far frame does not grow the length.
    gel->checkR3Rec(c.f, 10);
    EXPECT_EQ(gel->getR3Length(), 10);
    // c.first + 1 maps to state 1, which shows that a frame's state is its distance from
    // firstFrame.
    gel->recordR3Frame(c.first + 1);
    ASSERT_NE(recState(*gel, 1), nullptr);
    gel->pos[1] = ZVECTOR{0.0f, 0.0f, 0.0f};
    // Playing the far frame is refused, so the zeroed position stays.
    EXPECT_FALSE(gel->playR3Frame(c.f));
    EXPECT_EQ(gel->pos[1].x, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, GelRecordingFarFrames,
                         testing::Values(FarFrameCase{"FrameFarBelow", INT_MAX - 2, INT_MIN},
                                         FarFrameCase{"FrameFarAbove", INT_MIN, INT_MAX - 20}),
                         [](const testing::TestParamInfo<FarFrameCase>& i) { return std::string(i.param.name); });

}  // namespace
