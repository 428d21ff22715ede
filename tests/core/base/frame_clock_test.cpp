/*
 * Exercises ZFrameClock, which keeps an integer frame at a set fps, can split a frame into
 * sub-frames, and answers time and frame queries from those fields. Most cases set public fields
 * directly instead of calling init, so each query is checked against only the fields it reads.
 * Parameterised tables carry inputs and expected results, and PrintTo overloads name each case in
 * failure output. copyFields is checked by treating the clock as twenty 32-bit words.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <cstring>

#include "base/frame_clock.h"

namespace {

TEST(FrameClock, InitialValues) {
    ZFrameClock c;
    EXPECT_EQ(c.fps, 30);
    EXPECT_EQ(c.lastFrame, 100);
    EXPECT_EQ(c.subFrame, 1);
    EXPECT_EQ(c.subFrameCount, 1);
    EXPECT_EQ(c.savedSubFrameCount, 1);
    EXPECT_EQ(c.loopLength, 100);
    EXPECT_EQ(c.getCurrentTime(), 0.0f);
    EXPECT_EQ(c.getCurrentFrame(), 0);
    // init(25, 7, 0) seeds all four frame counters with the start frame 7.
    c.init(25, 7, 0);
    EXPECT_EQ(c.initialFrame, 7);
    EXPECT_EQ(c.initialFrame2, 7);
    EXPECT_EQ(c.currentFrame, 7);
    EXPECT_EQ(c.computedFrame, 7);
    EXPECT_EQ(c.r3Frame, 0);
}

TEST(FrameClock, SubFramesPerSecondHoldsAnyProductOfItsWords) {
    ZFrameClock c;
    const struct {
        int fps, count;
        int64_t product;
    } table[] = {{30, 4, 120}, {0, 7, 0}, {(1 << 27) + 1, 32, (int64_t{1} << 32) + 32},
                 {INT32_MAX, INT32_MAX, int64_t{INT32_MAX} * INT32_MAX}, {INT32_MIN, 2, -(int64_t{1} << 32)}};
    for (const auto& t : table) {
        c.fps = t.fps;
        c.subFrameCount = t.count;
        EXPECT_EQ(c.subFramesPerSecond(), t.product) << t.fps << " x " << t.count;
    }
}

// live is the expected result of isLive(frame) after last has been passed to init.
struct LiveCase {
    int last;
    int frame;
    int live;
};

// gtest finds this overload by argument-dependent lookup and uses it to name a failing case.
void PrintTo(const LiveCase& c, std::ostream* os) { *os << "last " << c.last << " frame " << c.frame; }


class LiveTable : public ::testing::TestWithParam<LiveCase> {};

TEST_P(LiveTable, IsLive) {
    ZFrameClock c;
    c.init(30, 0, GetParam().last);
    EXPECT_EQ(c.isLive(GetParam().frame), GetParam().live);
}

// With last 100, a frame is live when it lies in 0..100. With last 0, every non-negative frame is
// live, 100000 included. Frame -1 is never live.
INSTANTIATE_TEST_SUITE_P(Frames, LiveTable,
                         ::testing::Values(LiveCase{100, 100, 1}, LiveCase{100, 101, 0}, LiveCase{100, -1, 0},
                                           LiveCase{100, 0, 1}, LiveCase{0, 100000, 1}, LiveCase{0, -1, 0}));

struct SubFrameCase {
    int sub;
    int count;
    int inSub;
    int frame;
    float frameF;
};

void PrintTo(const SubFrameCase& c, std::ostream* os) { *os << c.sub << "/" << c.count << " in " << c.inSub; }


class SubFrameTable : public ::testing::TestWithParam<SubFrameCase> {};

TEST_P(SubFrameTable, CurrentFrameDuringSubFrames) {
    const SubFrameCase s = GetParam();
    ZFrameClock c;
    c.currentFrame = 7;
    c.inSubFrame = s.inSub;
    c.subFrame = s.sub;
    c.subFrameCount = s.count;
    EXPECT_EQ(c.getCurrentFrame(), s.frame);
    EXPECT_FLOAT_EQ(c.getCurrentFrameF(), s.frameF);
}

// At frame 7 inside a sub-frame, the frame advances by sub/count: 2/4 gives 7.5, and 4/4 gives 8,
// which getCurrentFrame reports too. Outside a sub-frame, or with count 0, it stays at 7.
INSTANTIATE_TEST_SUITE_P(Frame7, SubFrameTable,
                         ::testing::Values(SubFrameCase{4, 4, 1, 8, 8.0f}, SubFrameCase{2, 4, 1, 7, 7.5f},
                                           SubFrameCase{4, 4, 0, 7, 7.0f}, SubFrameCase{3, 0, 1, 7, 7.0f}));

TEST(FrameClock, ZeroSubFrameCountCountsSubFrameOverOne) {
    ZFrameClock c;
    c.fps = 10;
    c.currentFrame = 7;
    c.inSubFrame = 1;
    c.subFrame = 1;
    c.subFrameCount = 0;
    EXPECT_EQ(c.getCurrentFrameF(), 7.0f);
    // now = (7 + 1/1) / 10 = 0.8, slot = 0.1
    EXPECT_EQ(c.isCurrentTime(0.85f), 1);
    // 0.75 falls before the slot that starts at 0.8, so it is not current, while 0.85 lies inside
    // 0.8..0.9.
    EXPECT_EQ(c.isCurrentTime(0.75f), 0);
}

struct RangeCase {
    float t0;
    float t1;
    int expected;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.t0 << ".." << c.t1; }


class TimeRangeTable : public ::testing::TestWithParam<RangeCase> {};

TEST_P(TimeRangeTable, ClassifiesTheCurrentSlot) {
    ZFrameClock c;
    c.fps = 32;
    c.currentFrame = 8;
    c.subFrameCount = 2;
    EXPECT_EQ(c.isInTimeRange(GetParam().t0, GetParam().t1), GetParam().expected);
}

// The current time is 8/32 = 0.25 s. The rows fix the code isInTimeRange returns for ranges that
// start at it, before it, after it (0.5..2 gives 0), end before it (0..0.2 gives 0), or run
// backwards (0.125..0).
INSTANTIATE_TEST_SUITE_P(At32Fps, TimeRangeTable,
                         ::testing::Values(RangeCase{0.25f, 2.0f, 3}, RangeCase{0.0f, 0.25f + 1.0f / 128, 6},
                                           RangeCase{0.125f, 2.0f, 2}, RangeCase{0.5f, 2.0f, 0},
                                           RangeCase{0.125f, 0.0f, 2}, RangeCase{0.0f, 0.2f, 0}));

// With fps 0, the time reads as 0 and every query answers 0. The second half then checks the frame
// queries at frame 8 with 2 sub-frames.
TEST(FrameClock, FrameQueriesWithoutFps) {
    ZFrameClock c;
    c.fps = 0;
    EXPECT_EQ(c.getCurrentTime(), 0.0f);
    EXPECT_EQ(c.isCurrentTime(0.0f), 0);
    EXPECT_EQ(c.isCurrentFrame(0.0f), 0);
    EXPECT_EQ(c.isInTimeRange(0.0f, 1.0f), 0);
    c.fps = 32;
    c.currentFrame = 8;
    c.subFrameCount = 2;
    EXPECT_EQ(c.isCurrentFrame(8.0f), 1);
    EXPECT_EQ(c.isCurrentFrame(9.0f), 0);
    EXPECT_EQ(c.isInFrameRange(4.0f, 64.0f), 2);
}

TEST(FrameClock, CopyFieldsCopiesOnlySelectedWords) {
    ZFrameClock src, dst;
    int32_t words[20];
    for (int i = 0; i < 20; ++i) words[i] = 1000 + i;
    // src is filled with 1000+i word by word, so any copied word shows its own index. This relies
    // on the clock being twenty int32 words laid out in order.
    std::memcpy(static_cast<void*>(&src), words, sizeof words);
    const ZFrameClock before = dst;
    // Mask 0x4080 sets bits 7 and 14, which select word 9 (subFrame) and word 17 (subFrameCount),
    // so mask bit numbers do not equal word numbers.
    dst.copyFields(&src, 0x4080);
    EXPECT_EQ(dst.subFrame, 1009);
    EXPECT_EQ(dst.subFrameCount, 1017);
    EXPECT_EQ(dst.currentFrame, before.currentFrame);
    // Every bit together: all words but inSubFrame and timeInterval.
    dst = before;
    // 0x3FFFF sets the low 18 bits.
    dst.copyFields(&src, 0x3FFFF);
    int32_t out[20];
    std::memcpy(out, &dst, sizeof out);
    for (int i = 0; i < 20; ++i) {
        if (i == 3 || i == 4) {
            int32_t orig[20];
            std::memcpy(orig, &before, sizeof orig);
            EXPECT_EQ(out[i], orig[i]) << "word " << i;
        } else {
            EXPECT_EQ(out[i], 1000 + i) << "word " << i;
        }
    }
}

struct StepCase {
    float interval;
    int fps;
    int count;
    float step;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.interval << " " << c.fps << "x" << c.count; }


class TimeStepTable : public ::testing::TestWithParam<StepCase> {};

TEST_P(TimeStepTable, FixedIntervalOrFpsTimesSubFrames) {
    ZFrameClock c;
    c.timeInterval = GetParam().interval;
    c.fps = GetParam().fps;
    c.subFrameCount = GetParam().count;
    EXPECT_FLOAT_EQ(c.timeStep(), GetParam().step);
}

// A timeInterval of at least 1e-5 is used as it stands. Anything smaller, 9.9e-6 included, gives
// 1/(fps·count), e.g. 1/(25·4) = 0.01 and 1/(30·2) = 1/60. The step is 0 when fps or count is 0.
INSTANTIATE_TEST_SUITE_P(Rule, TimeStepTable,
                         ::testing::Values(StepCase{1e-5f, 30, 2, 1e-5f}, StepCase{9.9e-6f, 30, 2, 1.0f / 60},
                                           StepCase{0.0f, 25, 4, 0.01f}, StepCase{0.0f, 0, 4, 0.0f},
                                           StepCase{0.0f, 30, 0, 0.0f}));

}  // namespace
