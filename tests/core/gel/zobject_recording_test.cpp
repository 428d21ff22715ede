// zobject_recording_test.cpp - the position recording: covering frames,
// recording and playing them, the record mode, and exact replay.
#include <gtest/gtest.h>

#include <cstring>

#include "gel_drive_fixture.h"
#include "solver/astate.h"

using zltest::CallLog;
using zltest::CurrentPositions;
using zltest::MakeDriveGel;
using zltest::SameBits;

namespace {

const ZVECTOR* recState(ZObject& g, int i) { return ZStateElements<ZVECTOR>(g.recSet, ZSK_V, i); }

TEST(GelRecording, CheckCreatesStatesAndRecordFillsOne) {
    auto gel = MakeDriveGel(2, false);
    gel->checkR3Rec(5, 100);
    EXPECT_EQ(gel->getR3Length(), 100);
    // Nothing is recorded yet: no state holds positions.
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(recState(*gel, i), nullptr);
    gel->pos[3] = ZVECTOR{1.5f, -2.0f, 0.25f};
    gel->recordR3Frame(5);
    EXPECT_EQ(gel->getR3Frame(), 5);
    const ZVECTOR* s5 = recState(*gel, 5);
    ASSERT_NE(s5, nullptr);
    EXPECT_EQ(std::memcmp(s5 + 1, gel->pos + 1, sizeof(ZVECTOR) * gel->npts), 0);
    gel->recordR3Frame(1001);
    EXPECT_EQ(gel->getR3Frame(), 5);
    gel->recordR3Frame(101);  // beyond the recording's count
    EXPECT_EQ(gel->getR3Frame(), 5);
    EXPECT_EQ(recState(*gel, 6), nullptr);
}

TEST(GelRecording, NewRecordingCoversTheFrameAskedFor) {
    auto gel = MakeDriveGel(2, false);
    gel->checkR3Rec(150, 100);
    EXPECT_EQ(gel->getR3Length(), 150);
    gel->recordR3Frame(150);
    EXPECT_EQ(gel->getR3Frame(), 150);
    gel->checkR3Rec(151, 100);
    EXPECT_EQ(gel->getR3Length(), 151);
    gel->checkR3Rec(20, 100);  // never shrinks
    EXPECT_EQ(gel->getR3Length(), 151);
}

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
    EXPECT_EQ(gel->getR3Frame(), 0);
    // After the last frame the index is the last frame's.
    gel->clock.lastFrame = 40;
    gel->checkR3Rec(2000, 10);
    EXPECT_EQ(gel->getR3Length(), 40);
    gel->recordR3Frame(41);
    EXPECT_EQ(gel->getR3Frame(), 0);
}

TEST(GelRecording, UnrecordedFramesAreNeverPlayed) {
    auto gel = MakeDriveGel(2, false);
    gel->checkR3Rec(0, 20);
    gel->pos[1] = ZVECTOR{7.0f, 8.0f, 9.0f};
    gel->recordR3Frame(4);
    gel->pos[1] = ZVECTOR{1.0f, 1.0f, 1.0f};
    const auto before = CurrentPositions(*gel);
    gel->playR3Frame(3);  // created but never recorded
    EXPECT_TRUE(SameBits(before, CurrentPositions(*gel)));
    EXPECT_EQ(gel->clock.currentFrame, 3);
    gel->playR3Frame(4);
    EXPECT_EQ(gel->pos[1].x, 7.0f);
    EXPECT_EQ(gel->pos[1].z, 9.0f);
    EXPECT_EQ(gel->clock.subFrame, gel->clock.subFrameCount);
}

TEST(GelRecording, PlayingTheFirstFrameWithASolverShowsStoredStateZero) {
    auto gel = MakeDriveGel();
    gel->evaluate(3, nullptr, nullptr);
    gel->playR3Frame(0);
    const ZDYNREC* dyn = ZStateElements<ZDYNREC>(gel->mainSet, ZSK_DYN, 0);
    for (int e = 1; e <= gel->npts; ++e) EXPECT_EQ(gel->pos[e].y, dyn[e].pos.y);
    EXPECT_EQ(gel->clock.currentFrame, 0);
    EXPECT_EQ(gel->clock.computedFrame, 3);
}

TEST(GelRecording, DestroyFreesTheRecording) {
    auto gel = MakeDriveGel(2, false);
    gel->checkR3Rec(0, 10);
    gel->setR3Frame(6);
    gel->destroyR3Rec();
    EXPECT_EQ(gel->recSet, nullptr);
    EXPECT_EQ(gel->getR3Frame(), 0);
    EXPECT_EQ(gel->getR3Length(), 0);
}

struct RecModeCase {
    const char* name;
    int recBefore, r3Before, mode;
    int recAfter, loopAfter;
};

class GelRecMode : public testing::TestWithParam<RecModeCase> {};

TEST_P(GelRecMode, SwitchesRecordingAndTheLoop) {
    const RecModeCase& c = GetParam();
    auto gel = MakeDriveGel(2, false);
    gel->clock.currentFrame = gel->clock.computedFrame = 10;
    gel->clock.touchedFrame = 10;
    gel->clock.recMode = c.recBefore;
    gel->clock.r3Frame = c.r3Before;
    EXPECT_EQ(gel->editRecMode(c.mode), c.recAfter);
    EXPECT_EQ(gel->getRecMode(), c.recAfter);
    EXPECT_EQ(gel->clock.loopMode, c.loopAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GelRecMode,
    testing::Values(RecModeCase{"ToggleOnRecords", 0, 10, 8, 2, 1}, RecModeCase{"ToggleOnPlaysAhead", 0, 15, 8, 4, 1},
                    RecModeCase{"ToggleOff", 2, 10, 8, 0, 0}, RecModeCase{"Off", 4, 15, 0, 0, 0},
                    RecModeCase{"PlayBecomesRecordAtTheEnd", 0, 10, 4, 2, 1},
                    RecModeCase{"OtherModeKeeps", 2, 15, 3, 4, 1}),
    [](const testing::TestParamInfo<RecModeCase>& i) { return std::string(i.param.name); });

TEST(GelRecMode, CutAtTheFirstFrameFreesTheRecording) {
    auto gel = MakeDriveGel(2, false);
    gel->checkR3Rec(0, 10);
    gel->clock.recMode = 2;
    gel->clock.r3Frame = 7;
    EXPECT_EQ(gel->editRecMode(16), 2);
    EXPECT_EQ(gel->recSet, nullptr);
    EXPECT_EQ(gel->getR3Frame(), 0);
}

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

TEST(GelReplay, RecordingReplaysExactlyWithoutTheCallback) {
    auto gel = MakeDriveGel();
    gel->editRecMode(2);
    CallLog::reset(gel.get(), 2);
    gel->evaluate(20, &CallLog::subFrameCb, &CallLog::frameCb);
    const auto frames = CallLog::get().frames;  // [f] after frame f
    ASSERT_EQ(frames.size(), 21u);
    EXPECT_EQ(gel->getR3Frame(), 20);
    EXPECT_EQ(CallLog::get().calls.size(), 20u * 3u);

    CallLog::reset(gel.get(), 2);
    gel->evaluate(5, &CallLog::subFrameCb, &CallLog::frameCb);
    EXPECT_EQ(gel->getRecMode(), 4);
    EXPECT_EQ(gel->clock.currentFrame, 5);
    EXPECT_EQ(gel->clock.computedFrame, 20);
    EXPECT_TRUE(SameBits(frames[5], CurrentPositions(*gel)));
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

}  // namespace
