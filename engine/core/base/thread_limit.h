// thread_limit.h - how many threads the worker pool's next job engages.
//
// On a machine busier than it has processors, a thread may lose its processor
// in the middle of a block, and the whole job then waits for that thread's
// next turn, far longer than the block takes. Fewer threads than that lose
// less than they win. The limit starts at all threads; a second stalled job
// within kStallWindow jobs halves it (one stall may be a passing hiccup), and after a run of jobs without a stall it grows by one to probe
// whether the machine has calmed down. A probe that stalls takes the limit
// back and makes the next probe wait twice as long (up to a bound); a probe
// that holds halves the wait.
//
// The limit changes only which threads run the blocks, never the blocks, so
// results do not depend on it.
#ifndef ZELLOID_THREAD_LIMIT_H
#define ZELLOID_THREAD_LIMIT_H

class ZThreadLimit {
public:
    /// Jobs without a stall before the first probe, and the bounds of that wait.
    static constexpr int kFirstProbe = 64;
    static constexpr int kLongestProbe = 1 << 14;
    /// Jobs within which a second stall counts.
    static constexpr int kStallWindow = 16;

    explicit ZThreadLimit(int threads) : most_(threads < 1 ? 1 : threads), limit_(most_) {}

    /// Threads that the next job may engage, 1..threads.
    int threads() const { return limit_; }
    /// Jobs the limit waits without a stall before it grows by one.
    int probeWait() const { return probeWait_; }

    /// After a job that engaged `engaged` threads: whether it stalled.
    void jobEnded(int engaged, bool stalled) {
        if (stalled) {
            const bool again = sinceStall_ < kStallWindow;
            sinceStall_ = 0;
            // A probe is judged by its first stall.
            if (!again && !probing_) return;
            int lower = engaged / 2;
            if (probing_) {
                lower = engaged - 1;
                probeWait_ = probeWait_ * 2 < kLongestProbe ? probeWait_ * 2 : kLongestProbe;
            }
            if (lower < 1) lower = 1;
            if (lower < limit_) limit_ = lower;
            probing_ = false;
            calm_ = 0;
            return;
        }
        if (sinceStall_ < kStallWindow) ++sinceStall_;
        if (!probing_ && limit_ >= most_) return;
        if (++calm_ < probeWait_) return;
        calm_ = 0;
        // A probe that held: the next comes sooner.
        if (probing_) probeWait_ = probeWait_ / 2 > kFirstProbe ? probeWait_ / 2 : kFirstProbe;
        probing_ = limit_ < most_;
        if (probing_) ++limit_;
    }

private:
    int most_;
    int limit_;
    int probeWait_ = kFirstProbe;
    int calm_ = 0;                  // jobs without a stall since the last change
    int sinceStall_ = kStallWindow;  // jobs since the last stall, up to the window
    bool probing_ = false;          // the limit was raised and has not yet held for a wait
};

#endif  // ZELLOID_THREAD_LIMIT_H
