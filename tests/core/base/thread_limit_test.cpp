// thread_limit_test.cpp - the worker pool's thread limit: one stall is let
// pass, a second within the window halves the limit, calm jobs raise it one
// by one, a probe that stalls takes it back and waits twice as long, a probe
// that holds waits half as long, and the limit stays within 1..threads.
#include <gtest/gtest.h>

#include "base/thread_limit.h"

namespace {

constexpr int kProbe = ZThreadLimit::kFirstProbe;

// `count` jobs on the limit's threads, without a stall.
void calmJobs(ZThreadLimit* limit, int count) {
    for (int j = 0; j < count; ++j) limit->jobEnded(limit->threads(), false);
}

TEST(ThreadLimit, StallsWithinTheWindowHalveTheLimit) {
    const struct {
        const char* name;
        int threads;
        int calmBetween;  // calm jobs between the two stalls
        int limit;        // after the second stall
    } cases[] = {
        {"8, back to back", 8, 0, 4},
        {"8, at the window's end", 8, ZThreadLimit::kStallWindow - 1, 4},
        {"8, past the window", 8, ZThreadLimit::kStallWindow, 8},
        {"3", 3, 2, 1},
        {"2", 2, 0, 1},
        {"1 stays 1", 1, 0, 1},
    };
    for (const auto& c : cases) {
        ZThreadLimit limit(c.threads);
        EXPECT_EQ(limit.threads(), c.threads) << c.name;
        limit.jobEnded(c.threads, true);
        EXPECT_EQ(limit.threads(), c.threads) << c.name << ": one stall is let pass";
        calmJobs(&limit, c.calmBetween);
        limit.jobEnded(c.threads, true);
        EXPECT_EQ(limit.threads(), c.limit) << c.name;
    }
}

TEST(ThreadLimit, CalmJobsRaiseTheLimitOneByOneUpToTheThreads) {
    ZThreadLimit limit(8);
    limit.jobEnded(8, true);
    limit.jobEnded(8, true);
    ASSERT_EQ(limit.threads(), 4);
    calmJobs(&limit, kProbe - 1);
    EXPECT_EQ(limit.threads(), 4);
    calmJobs(&limit, 1);
    EXPECT_EQ(limit.threads(), 5);
    EXPECT_EQ(limit.probeWait(), kProbe);
    // Each probe that holds keeps the wait at its shortest.
    calmJobs(&limit, 3 * kProbe);
    EXPECT_EQ(limit.threads(), 8);
    calmJobs(&limit, 10 * kProbe);
    EXPECT_EQ(limit.threads(), 8);
    EXPECT_EQ(limit.probeWait(), kProbe);
}

TEST(ThreadLimit, AProbeThatStallsGoesBackAndWaitsTwiceAsLong) {
    ZThreadLimit limit(8);
    limit.jobEnded(8, true);
    limit.jobEnded(8, true);
    calmJobs(&limit, kProbe);
    ASSERT_EQ(limit.threads(), 5);
    // The probe's first stall counts, even outside the window.
    limit.jobEnded(5, true);
    EXPECT_EQ(limit.threads(), 4);
    EXPECT_EQ(limit.probeWait(), 2 * kProbe);
    calmJobs(&limit, 2 * kProbe - 1);
    EXPECT_EQ(limit.threads(), 4);
    calmJobs(&limit, 1);
    EXPECT_EQ(limit.threads(), 5);
    // This probe holds: the next comes after half the wait.
    calmJobs(&limit, 2 * kProbe);
    EXPECT_EQ(limit.threads(), 6);
    EXPECT_EQ(limit.probeWait(), kProbe);
}

TEST(ThreadLimit, TheWaitBetweenProbesHasABound) {
    ZThreadLimit limit(2);
    limit.jobEnded(2, true);
    limit.jobEnded(2, true);
    ASSERT_EQ(limit.threads(), 1);
    for (int probe = 0; probe < 20; ++probe) {
        calmJobs(&limit, limit.probeWait());
        ASSERT_EQ(limit.threads(), 2) << "probe " << probe;
        limit.jobEnded(2, true);
        ASSERT_EQ(limit.threads(), 1) << "probe " << probe;
    }
    EXPECT_EQ(limit.probeWait(), ZThreadLimit::kLongestProbe);
}

TEST(ThreadLimit, AStallOfASmallJobLowersToHalfItsThreads) {
    // A job of three blocks engaged three of eight threads.
    ZThreadLimit limit(8);
    limit.jobEnded(3, true);
    limit.jobEnded(3, true);
    EXPECT_EQ(limit.threads(), 1);
    // Never raised past the threads by calm jobs.
    calmJobs(&limit, 1000 * kProbe);
    EXPECT_EQ(limit.threads(), 8);
}

}  // namespace
