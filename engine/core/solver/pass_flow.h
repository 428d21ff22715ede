// pass_flow.h - several passes over the node blocks in one job of the worker
// pool, without a handover between two passes.
//
// Pass p of block b may start once pass p-1 is done on every block within
// `reach` blocks of b: the blocks of the nodes that pass p of b reads of
// what pass p-1 wrote. The tasks (pass p of block b) are taken in order,
// pass after pass, from one counter by every thread of the job, so a thread
// held up elsewhere holds back the one task it took, never a run of them. A
// task waits only for tasks taken before it, each held by a thread that runs
// it or waits in turn for tasks before that one: the earliest task not done
// always has its inputs, and the job always ends, whether its threads run
// side by side or one after another on one thread (which never waits).
//
// A task that waits spins for a short while, then sleeps until the task it
// waits for is done.
//
// Every pass of every block runs exactly once and reads only what is done,
// so the results are those of the passes run one after another.
#ifndef ZELLOID_PASS_FLOW_H
#define ZELLOID_PASS_FLOW_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class ZPassFlow {
public:
    static constexpr int kMaxPasses = 4;
    static constexpr int kMaxBlocks = 256;

    /// The flow of `passes` passes over `blocks` blocks (within the maxima).
    ZPassFlow(int passes, int blocks, int reach) : passes_(passes), blocks_(blocks), reach_(reach) {
        for (int p = 0; p < passes; ++p)
            for (int b = 0; b < blocks; ++b) done_[p][b].store(false, std::memory_order_relaxed);
    }

    /// Takes tasks until none is left; every thread of the job calls it.
    /// run(p, b) runs pass p of block b.
    template <class Run>
    void takeTasks(Run& run) {
        const int tasks = passes_ * blocks_;
        for (int k = next_.fetch_add(1, std::memory_order_relaxed); k < tasks;
             k = next_.fetch_add(1, std::memory_order_relaxed)) {
            const int p = k / blocks_, b = k - p * blocks_;
            if (p > 0) {
                const int first = b - reach_ > 0 ? b - reach_ : 0;
                const int last = b + reach_ < blocks_ - 1 ? b + reach_ : blocks_ - 1;
                for (int d = first; d <= last; ++d) waitFor(p - 1, d);
            }
            run(p, b);
            finish(p, b);
        }
    }

private:
    // Returns once pass p of block b is done.
    void waitFor(int p, int b) {
        std::atomic<bool>& d = done_[p][b];
        if (d.load(std::memory_order_acquire)) return;
        const auto end = std::chrono::steady_clock::now() + kSpin;
        for (;;) {
            for (int i = 0; i < kPausesPerLook; ++i) {
                if (d.load(std::memory_order_acquire)) return;
                pause();
            }
            if (std::chrono::steady_clock::now() >= end) break;
        }
        std::unique_lock<std::mutex> hold(lock_);
        sleepers_.fetch_add(1);
        wake_.wait(hold, [&] { return d.load(); });
        sleepers_.fetch_sub(1);
    }

    void finish(int p, int b) {
        done_[p][b].store(true);
        // A sleeper counted itself before its last look at the flag, under
        // the lock: it either saw the flag or is woken here.
        if (sleepers_.load() > 0) {
            { std::lock_guard<std::mutex> hold(lock_); }
            wake_.notify_all();
        }
    }

    static void pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    // How long a task spins for its inputs before it sleeps; pauses between
    // two looks at the clock.
    static constexpr std::chrono::microseconds kSpin{30};
    static constexpr int kPausesPerLook = 32;

    int passes_, blocks_, reach_;
    alignas(64) std::atomic<int> next_{0};
    alignas(64) std::atomic<int> sleepers_{0};
    std::mutex lock_;
    std::condition_variable wake_;
    std::atomic<bool> done_[kMaxPasses][kMaxBlocks];
};

#endif  // ZELLOID_PASS_FLOW_H
