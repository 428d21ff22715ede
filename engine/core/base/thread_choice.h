// thread_choice.h - how many threads a gel's sub-frames run on, chosen from
// what its own sub-frames take.
//
// More threads pay only when a gel is large enough, the processors are free
// and the memory keeps up; on a busy machine a thread that loses its
// processor holds back a whole pass. No rule tells in advance, so the choice
// times the gel's sub-frames. It starts at one thread and tries 2, 4, 8, ...
// up to the most the gel may use, each for a few sub-frames, while each is
// faster than the best before it by kGain; it keeps the fastest. Then it runs
// the chosen count, following its time (the median of its last kTrial
// sub-frames), and now and then tries a
// neighbouring count (fewer and more in turn) for a few sub-frames: one
// that is faster is chosen, and the tries come sooner; one that is not makes
// the next try wait twice as long (up to a bound). A chosen count that has
// become kDrift times slower than when it was chosen (the machine got busy)
// tries fewer threads at once, and fewer again while that pays. A count's time is the median of its sub-frames,
// so that a sub-frame held up by something else of the machine does not
// decide; a try's second sub-frame that takes kAbort times the chosen count's
// time ends the try: a bad count costs two or three sub-frames.
//
// The count changes only which threads run the blocks, never the blocks'
// results, so the states do not depend on it.
#ifndef ZELLOID_THREAD_CHOICE_H
#define ZELLOID_THREAD_CHOICE_H

class ZThreadChoice {
public:
    /// Sub-frames a count is timed for, after one that only warms it.
    static constexpr int kTrial = 5;
    /// Sub-frames on the chosen count before the first try of another, and
    /// the bound of that wait.
    static constexpr int kFirstProbe = 128;
    static constexpr int kLongestProbe = 1 << 14;
    /// A count is chosen over the best when it is this much faster.
    static constexpr double kGain = 0.05;
    static constexpr double kAbort = 1.5;
    static constexpr double kDrift = 1.5;

    /// Threads for the next sub-frame, 1..most (`most` the gel may use); the
    /// same until took() is told of it.
    int threads(int most) {
        if (most != most_) restart(most);
        return count_[current_];
    }

    /// The sub-frame run on threads() threads took `seconds`.
    void took(double seconds) {
        if (most_ <= 1) return;
        if (mode_ == kRun) {
            recent_[recentNext_] = seconds;
            recentNext_ = (recentNext_ + 1) % kTrial;
            if (recentCount_ < kTrial) ++recentCount_;
            if (recentCount_ == kTrial) estimate_[best_] = median(recent_);
            if (estimate_[best_] > kDrift * chosenAt_) {
                startTry(true);
            } else if (++calm_ >= probeWait_) {
                startTry(false);
            }
            return;
        }
        if (warm_) {
            warm_ = false;
            return;
        }
        const bool measuredBest = estimate_[best_] > 0.0 && current_ != best_;
        if (measuredBest && seconds > kAbort * estimate_[best_] && ++slow_ >= 2) {
            endTry(false, 0.0);
            return;
        }
        trial_[samples_] = seconds;
        if (++samples_ < kTrial) return;
        const double time = median(trial_);
        endTry(current_ == best_ || time < estimate_[best_] * (1.0 - kGain), time);
    }

    /// Tries of a count other than the chosen one so far (for tests).
    int tries() const { return tries_; }
    /// Sub-frames the chosen count now runs before the next try (for tests).
    int probeWait() const { return probeWait_; }

private:
    static constexpr int kMaxCandidates = 8;
    enum Mode { kExplore, kRun, kTry };

    // The median of kTrial times.
    static double median(const double (&t)[kTrial]) {
        double v[kTrial];
        for (int i = 0; i < kTrial; ++i) v[i] = t[i];
        for (int i = 1; i < kTrial; ++i)
            for (int j = i; j > 0 && v[j] < v[j - 1]; --j) {
                const double x = v[j];
                v[j] = v[j - 1];
                v[j - 1] = x;
            }
        return v[kTrial / 2];
    }

    void restart(int most) {
        most_ = most < 1 ? 1 : most;
        candidates_ = 0;
        for (int t = 1; t < most_ && candidates_ < kMaxCandidates - 1; t *= 2) count_[candidates_++] = t;
        count_[candidates_++] = most_;
        for (double& e : estimate_) e = 0.0;
        best_ = current_ = 0;
        probeWait_ = kFirstProbe;
        down_ = true;
        begin(most_ > 1 ? kExplore : kRun, 0);
    }

    void begin(Mode mode, int candidate) {
        mode_ = mode;
        current_ = candidate;
        warm_ = true;
        samples_ = 0;
        slow_ = 0;
        calm_ = 0;
        if (mode == kRun) {
            chosenAt_ = estimate_[best_];
            recentCount_ = 0;
            recentNext_ = 0;
        }
    }

    void startTry(bool fewer) {
        int next = -1;
        if (fewer || down_) next = best_ > 0 ? best_ - 1 : (best_ + 1 < candidates_ ? best_ + 1 : -1);
        else next = best_ + 1 < candidates_ ? best_ + 1 : (best_ > 0 ? best_ - 1 : -1);
        down_ = !down_;
        tryingFewer_ = next >= 0 && next < best_;
        if (next < 0) {
            begin(kRun, best_);
            return;
        }
        ++tries_;
        begin(kTry, next);
    }

    void endTry(bool better, double mean) {
        if (mode_ == kExplore) {
            if (better) {
                best_ = current_;
                estimate_[best_] = mean;
                if (current_ + 1 < candidates_) {
                    begin(kExplore, current_ + 1);
                    return;
                }
            }
            begin(kRun, best_);
            return;
        }
        if (better) {
            best_ = current_;
            estimate_[best_] = mean;
            probeWait_ = kFirstProbe;
            // Fewer threads paid: fewer still may pay more.
            if (tryingFewer_ && best_ > 0) {
                startTry(true);
                return;
            }
        } else {
            probeWait_ = probeWait_ * 2 < kLongestProbe ? probeWait_ * 2 : kLongestProbe;
        }
        begin(kRun, best_);
    }

    int most_ = 0;
    int count_[kMaxCandidates] = {1};
    double estimate_[kMaxCandidates] = {};  // seconds per sub-frame; 0: not timed
    int candidates_ = 1;
    int best_ = 0, current_ = 0;
    Mode mode_ = kRun;
    bool warm_ = true;
    bool down_ = true;  // the next try is of fewer threads
    bool tryingFewer_ = false;  // the try under way is of fewer threads than the chosen
    double trial_[kTrial] = {};   // the try's times so far
    int samples_ = 0;
    int slow_ = 0;                 // the try's sub-frames beyond kAbort times the chosen count's
    double recent_[kTrial] = {};  // the chosen count's last times
    int recentCount_ = 0, recentNext_ = 0;
    int calm_ = 0;
    int probeWait_ = kFirstProbe;
    double chosenAt_ = 0.0;
    int tries_ = 0;
};

#endif  // ZELLOID_THREAD_CHOICE_H
