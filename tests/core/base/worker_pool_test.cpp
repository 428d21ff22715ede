// worker_pool_test.cpp - the worker pool: every block of a job runs exactly
// once whatever the thread count, also after the threads fell asleep and when
// one block outlasts every spin; a job engages no more threads than it has
// blocks or asks for; jobs inside a block run inline, two host threads may
// run jobs at once, the setting's text, and the pool's threads exist only
// while it has users.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/worker_pool.h"
#include "worker_pool_fixture.h"

namespace {

class WorkerPool : public WorkerPoolThreads {};

TEST_P(WorkerPool, EveryBlockRunsExactlyOnce) {
    for (int blocks : {0, 1, 2, 3, 7, 64, 1000}) {
        for (int repeat = 0; repeat < 20; ++repeat) {
            std::vector<std::atomic<int>> runs(static_cast<size_t>(blocks));
            for (auto& r : runs) r.store(0);
            zl::runBlocks(blocks, [&](int b) { runs[static_cast<size_t>(b)].fetch_add(1); });
            for (int b = 0; b < blocks; ++b) ASSERT_EQ(runs[static_cast<size_t>(b)].load(), 1) << blocks << " blocks, block " << b;
        }
    }
}

TEST_P(WorkerPool, AtMostTheSettingsThreadsRunAJob) {
    std::mutex lock;
    std::set<std::thread::id> seen;
    zl::runBlocks(400, [&](int) {
        volatile float x = 0.0f;
        for (int i = 0; i < 2000; ++i) x = x + 1.0f;
        std::lock_guard<std::mutex> hold(lock);
        seen.insert(std::this_thread::get_id());
    });
    EXPECT_GE(seen.size(), 1u);
    EXPECT_LE(seen.size(), static_cast<size_t>(GetParam()));
    if (GetParam() == 1) {
        EXPECT_EQ(seen.count(std::this_thread::get_id()), 1u);
    }
}

// The threads that ran a job of `blocks` blocks, each long enough for every
// engaged thread to join.
std::set<std::thread::id> threadsOfJob(int threads, int blocks) {
    std::mutex lock;
    std::set<std::thread::id> seen;
    zl::runBlocksOn(threads, blocks, [&](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard<std::mutex> hold(lock);
        seen.insert(std::this_thread::get_id());
    });
    return seen;
}

TEST_P(WorkerPool, AJobEngagesAtMostOneThreadPerBlockAndTheThreadsAsked) {
    const int setting = GetParam();
    const struct {
        int threads, blocks;
    } cases[] = {{64, 2}, {64, 3}, {2, 40}, {3, 40}, {1, 40}, {64, 40}};
    for (const auto& c : cases) {
        const std::set<std::thread::id> seen = threadsOfJob(c.threads, c.blocks);
        int most = setting < c.threads ? setting : c.threads;
        if (most > c.blocks) most = c.blocks;
        EXPECT_GE(seen.size(), 1u) << c.threads << " threads, " << c.blocks << " blocks";
        EXPECT_LE(seen.size(), static_cast<size_t>(most)) << c.threads << " threads, " << c.blocks << " blocks";
        if (most == 1) {
            EXPECT_EQ(seen.count(std::this_thread::get_id()), 1u) << "one thread is the caller's";
        }
    }
}

TEST_P(WorkerPool, JobsRunWholeAfterTheThreadsSleptAndPastEverySpin) {
    constexpr int kBlocks = 24;
    for (int round = 0; round < 6; ++round) {
        std::vector<std::atomic<int>> runs(kBlocks);
        for (auto& r : runs) r.store(0);
        // Odd rounds: one block holds its thread far beyond the spin, so the
        // caller sleeps until it ends; even rounds start on sleeping threads.
        zl::runBlocks(kBlocks, [&](int b) {
            if (round % 2 == 1 && b == kBlocks - 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            runs[static_cast<size_t>(b)].fetch_add(1);
        });
        for (int b = 0; b < kBlocks; ++b) ASSERT_EQ(runs[static_cast<size_t>(b)].load(), 1) << "round " << round << ", block " << b;
        if (round % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST_P(WorkerPool, AJobInsideABlockRunsInlineInOrder) {
    std::vector<std::vector<int>> order(8);
    std::vector<std::thread::id> outer(8), inner(8 * 5);
    zl::runBlocks(8, [&](int b) {
        outer[static_cast<size_t>(b)] = std::this_thread::get_id();
        zl::runBlocks(5, [&](int c) {
            order[static_cast<size_t>(b)].push_back(c);
            inner[static_cast<size_t>(5 * b + c)] = std::this_thread::get_id();
        });
    });
    for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(order[static_cast<size_t>(b)], (std::vector<int>{0, 1, 2, 3, 4}));
        for (int c = 0; c < 5; ++c) EXPECT_EQ(inner[static_cast<size_t>(5 * b + c)], outer[static_cast<size_t>(b)]);
    }
}

TEST_P(WorkerPool, TwoHostThreadsRunJobsAtOnce) {
    constexpr int kJobs = 200, kBlocks = 37;
    std::vector<std::atomic<int>> runs(2 * kBlocks);
    for (auto& r : runs) r.store(0);
    auto host = [&](int which) {
        for (int j = 0; j < kJobs; ++j)
            zl::runBlocks(kBlocks, [&](int b) { runs[static_cast<size_t>(which * kBlocks + b)].fetch_add(1); });
    };
    std::thread other(host, 1);
    host(0);
    other.join();
    for (int b = 0; b < 2 * kBlocks; ++b) EXPECT_EQ(runs[static_cast<size_t>(b)].load(), kJobs) << b;
}

INSTANTIATE_TEST_SUITE_P(Threads, WorkerPool, ::testing::Values(1, 2, 3, 8));

TEST(WorkerPoolSetting, TextToThreadCount) {
    const struct {
        const char* text;
        int threads;
    } cases[] = {{nullptr, 1}, {"", 1},    {"1", 1},  {"2", 2},    {"8", 8},  {"64", 64}, {"65", 1},
                 {"0", 1},     {"-3", 1},  {"4x", 1}, {"abc", 1},  {" 4", 4}, {"4 ", 1},  {"99999999999999999999", 1}};
    for (const auto& c : cases) EXPECT_EQ(zl::threadSetting(c.text), c.threads) << (c.text ? c.text : "(null)");
}

TEST(WorkerPoolLife, ThreadsExistOnlyWhileThePoolHasUsers) {
    zl::setWorkerThreadsForTesting(4);
    // Without a user a job runs inline and makes no threads.
    zl::runBlocks(10, [](int) {});
    EXPECT_FALSE(zl::poolRunning());
    zl::addPoolUser();
    zl::addPoolUser();
    EXPECT_FALSE(zl::poolRunning()) << "made only by a job";
    zl::runBlocks(10, [](int) {});
    EXPECT_TRUE(zl::poolRunning());
    zl::removePoolUser();
    EXPECT_TRUE(zl::poolRunning());
    zl::removePoolUser();
    EXPECT_FALSE(zl::poolRunning()) << "the last user ends the threads";
    // One thread never makes a pool.
    zl::setWorkerThreadsForTesting(1);
    zl::addPoolUser();
    zl::runBlocks(10, [](int) {});
    EXPECT_FALSE(zl::poolRunning());
    zl::removePoolUser();
}

}  // namespace
