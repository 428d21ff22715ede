// pass_flow.h - several passes over the node blocks in one job of the worker
// pool, without a handover between two passes.
//
// Pass p of block b may start once pass p-1 is done on every block within
// `reach` blocks of b: the blocks of the nodes that pass p of b reads of
// what pass p-1 wrote. Each thread of the job (a lane) runs its own run of
// blocks, pass after pass, in order. A pass-(p-1) block that it needs and
// that nobody has taken yet it runs itself; one that another thread runs it
// waits for. A thread waits only for a block of an earlier pass that a
// running thread holds, so the job always ends, whether its lanes run side by
// side or one after another on one thread.
//
// Every pass of every block runs exactly once and reads only what is done,
// so the results are those of the passes run one after another.
#ifndef ZELLOID_PASS_FLOW_H
#define ZELLOID_PASS_FLOW_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "base/worker_pool.h"

class ZPassFlow {
public:
    static constexpr int kMaxPasses = 4;
    static constexpr int kMaxBlocks = 256;

    /// The flow of `passes` passes over `blocks` blocks (within the maxima).
    ZPassFlow(int passes, int blocks, int reach) : passes_(passes), blocks_(blocks), reach_(reach) {
        for (int p = 0; p < passes; ++p)
            for (int b = 0; b < blocks; ++b) state_[p][b].store(kFree, std::memory_order_relaxed);
    }

    /// Lane `lane` of `lanes`: its blocks, every pass. run(p, b) runs pass p
    /// of block b.
    template <class Run>
    void lane(int lane, int lanes, Run& run) {
        const int lo = static_cast<int>(int64_t{blocks_} * lane / lanes);
        const int hi = static_cast<int>(int64_t{blocks_} * (lane + 1) / lanes);
        for (int p = 0; p < passes_; ++p)
            for (int b = lo; b < hi; ++b) take(p, b, run, false);
    }

private:
    enum : uint8_t { kFree = 0, kRunning = 1, kDone = 2 };

    // Runs pass p of block b after its inputs, unless another thread took
    // it; with `wait`, returns only once it is done.
    template <class Run>
    void take(int p, int b, Run& run, bool wait) {
        std::atomic<uint8_t>& s = state_[p][b];
        uint8_t seen = s.load(std::memory_order_acquire);
        if (seen == kDone) return;
        if (seen == kFree && s.compare_exchange_strong(seen, kRunning, std::memory_order_acq_rel)) {
            if (p > 0) {
                const int first = b - reach_ > 0 ? b - reach_ : 0;
                const int last = b + reach_ < blocks_ - 1 ? b + reach_ : blocks_ - 1;
                for (int d = first; d <= last; ++d) take(p - 1, d, run, true);
            }
            run(p, b);
            s.store(kDone, std::memory_order_release);
            return;
        }
        if (!wait) return;
        std::chrono::steady_clock::time_point since;
        bool noted = false;
        for (int spins = 0; s.load(std::memory_order_acquire) != kDone; ++spins) {
            if (spins < kSpins) continue;
            // A holder that lost its processor gets it back sooner; one that
            // keeps the block far longer than a block takes stalls the job.
            std::this_thread::yield();
            const auto now = std::chrono::steady_clock::now();
            if (spins == kSpins) since = now;
            if (!noted && now - since > kLongWait) {
                zl::noteStall();
                noted = true;
            }
        }
    }

    static constexpr int kSpins = 256;
    static constexpr std::chrono::microseconds kLongWait{200};

    int passes_, blocks_, reach_;
    std::atomic<uint8_t> state_[kMaxPasses][kMaxBlocks];
};

#endif  // ZELLOID_PASS_FLOW_H
