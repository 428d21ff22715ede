// worker_pool_stress_test.cpp - the worker pool under a scheduler that holds
// threads up at the worst moments: thousands of jobs of varying block and
// thread counts, with the caller and the workers delayed now and then between
// the steps of the pool's protocol (base/worker_pool_seams.h). Every block
// checks that it runs inside its own job and counts its runs: each block of
// each job runs exactly once, and no block runs with another job's number
// or context.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "base/worker_pool.h"
#include "base/worker_pool_seams.h"

namespace {

// A job's own record; every record outlives the test's jobs, so that a
// block run with a stale context is counted, not a crash.
struct JobRecord {
    int blocks = 0;
    std::atomic<bool> running{false};
    std::unique_ptr<std::atomic<int>[]> runs;
    std::atomic<int> faults{0};  // blocks run outside the job's range or time
};

void runJobBlock(void* context, int block) {
    JobRecord& job = *static_cast<JobRecord*>(context);
    if (!job.running.load() || block < 0 || block >= job.blocks) {
        job.faults.fetch_add(1);
        return;
    }
    job.runs[block].fetch_add(1);
    // A little work, so that the threads overlap.
    volatile int x = 0;
    for (int i = 0; i < 50 * (1 + block % 4); ++i) x = x + 1;
}

// A small, fast random sequence per thread.
uint32_t nextRandom() {
    thread_local uint32_t state = 0x9e3779b9u ^ static_cast<uint32_t>(std::hash<std::thread::id>()(std::this_thread::get_id()));
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Holds the thread up at about one seam in six: mostly a short spin, at
// times long enough for the others to go through a whole job.
void delayAtSeam(zl::PoolSeam) {
    const uint32_t r = nextRandom();
    if (r % 6 != 0) return;
    if ((r >> 8) % 4 == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(20 + (r >> 12) % 300));
    } else {
        std::this_thread::yield();
    }
}

class WorkerPoolStress : public ::testing::Test {
protected:
    void SetUp() override {
        zl::setWorkerThreadsForTesting(8);
        zl::addPoolUser();
        zl::setPoolSeamHook(&delayAtSeam);
    }
    void TearDown() override {
        zl::setPoolSeamHook(nullptr);
        zl::removePoolUser();
        zl::setWorkerThreadsForTesting(1);
    }
};

TEST_F(WorkerPoolStress, EveryBlockRunsOnceInItsOwnJobWhenThreadsAreHeldUp) {
    constexpr int kJobs = 3000;
    std::vector<JobRecord> jobs(kJobs);
    for (int j = 0; j < kJobs; ++j) {
        JobRecord& job = jobs[static_cast<size_t>(j)];
        // Block counts from 2 to 70 and thread counts from 2 to 8, changing
        // from job to job.
        job.blocks = 2 + (j * 37) % 69;
        job.runs.reset(new std::atomic<int>[static_cast<size_t>(job.blocks)]);
        for (int b = 0; b < job.blocks; ++b) job.runs[b].store(0);
    }
    int faulty = 0, outside = 0, twice = 0, missed = 0;
    for (int j = 0; j < kJobs; ++j) {
        JobRecord& job = jobs[static_cast<size_t>(j)];
        const int threads = 2 + (j * 5) % 7;
        job.running.store(true);
        zl::runBlocksOn(threads, job.blocks, &runJobBlock, &job);
        job.running.store(false);
        bool bad = false;
        for (int b = 0; b < job.blocks; ++b) {
            const int runs = job.runs[b].load();
            if (runs > 1) ++twice;
            if (runs == 0) ++missed;
            bad = bad || runs != 1;
        }
        bad = bad || job.faults.load() != 0;
        if (bad) ++faulty;
    }
    // Blocks that ran after their job ended, counted in the job they ran in.
    for (const JobRecord& job : jobs) outside += job.faults.load();
    EXPECT_EQ(faulty, 0) << "of " << kJobs << " jobs";
    EXPECT_EQ(outside, 0) << "block runs outside their job";
    EXPECT_EQ(twice, 0) << "blocks run more than once";
    EXPECT_EQ(missed, 0) << "blocks never run";
}

}  // namespace
