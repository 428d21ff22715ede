// pass_flow_test.cpp - passes in one job: every pass of every block runs
// once, and only after the pass before is done on the blocks within reach,
// for any number of threads taking the tasks, side by side on the pool or
// one after another on one thread, also when a task outlasts every spin so
// that the tasks waiting for it sleep.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/worker_pool.h"
#include "worker_pool_fixture.h"
#include "solver/pass_flow.h"

namespace {

struct Case {
    int passes, blocks, reach, lanes;
};

// Runs the flow of a case; counts the runs of each pass and block, and the
// runs that started before an input was done.
void runFlow(const Case& c, bool onPool, bool slowTask, std::vector<int>* runs, int* early) {
    std::vector<std::atomic<int>> done(static_cast<size_t>(c.passes * c.blocks));
    for (auto& d : done) d.store(0);
    std::atomic<int> before{0};
    ZPassFlow flow(c.passes, c.blocks, c.reach);
    auto run = [&](int p, int b) {
        if (p > 0)
            for (int d = b - c.reach; d <= b + c.reach; ++d)
                if (d >= 0 && d < c.blocks && done[static_cast<size_t>((p - 1) * c.blocks + d)].load() == 0)
                    before.fetch_add(1);
        // Some work, so that the lanes overlap.
        volatile float x = 0.0f;
        for (int i = 0; i < 200 * (1 + (b % 3)); ++i) x = x + 1.0f;
        if (slowTask && p == 0 && b == c.blocks / 2) std::this_thread::sleep_for(std::chrono::microseconds(300));
        done[static_cast<size_t>(p * c.blocks + b)].fetch_add(1);
    };
    if (onPool) {
        zl::runBlocks(c.lanes, [&](int) { flow.takeTasks(run); });
    } else {
        for (int lane = 0; lane < c.lanes; ++lane) flow.takeTasks(run);
    }
    runs->clear();
    for (auto& d : done) runs->push_back(d.load());
    *early = before.load();
}

class PassFlowOnTheWorkerPool : public WorkerPoolThreads {};

TEST_P(PassFlowOnTheWorkerPool, EveryPassOfEveryBlockRunsOnceAfterItsInputs) {
    const Case cases[] = {{1, 1, 0, 1},  {3, 8, 1, 2},   {4, 32, 2, 8},  {4, 33, 3, 8},  {2, 5, 0, 3},
                          {4, 7, 10, 4}, {3, 256, 4, 64}, {4, 40, 1, 40}, {2, 12, 1, 5}};
    for (const Case& c : cases) {
        for (bool onPool : {true, false}) {
            for (int repeat = 0; repeat < 10; ++repeat) {
                std::vector<int> runs;
                int early = -1;
                runFlow(c, onPool, repeat % 3 == 2, &runs, &early);
                for (size_t i = 0; i < runs.size(); ++i)
                    ASSERT_EQ(runs[i], 1) << c.passes << " passes, " << c.blocks << " blocks, reach " << c.reach
                                          << ", " << c.lanes << " lanes: pass " << i / c.blocks << ", block "
                                          << i % c.blocks;
                ASSERT_EQ(early, 0) << c.passes << " passes, " << c.blocks << " blocks, reach " << c.reach << ", "
                                    << c.lanes << " lanes" << (onPool ? "" : ", one thread");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, PassFlowOnTheWorkerPool, ::testing::Values(1, 2, 3, 8));

}  // namespace
