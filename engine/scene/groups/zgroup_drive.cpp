// zgroup_drive.cpp - the gel group's frame drive: the group clock kept in
// step with the selected gels' clocks, one frame of every selected gel in
// lock step (the first phase of every solver, one host callback, then mark
// merge and second phase gel by gel), rewinding, loops, replay and stepping.
//
// The group keeps the single gel's rules of time: it never runs before the
// group's first frame (a touched frame or a target below it counts as the
// first frame, and a rewind never goes below it), and sums of frame numbers
// are taken in 64 bits, since clock words may hold any 32-bit value.
#include <cstdint>
#include <vector>

#include "base/worker_pool.h"
#include "groups/zgroup.h"
#include "solver/astate.h"

namespace {

/// Start of the smallest-value searches over a selection.
constexpr int kNoFrame = 100000;

/// The earliest frame that is no longer valid, never before the first frame.
int touchedFrom(const ZFrameClock& c) { return c.touchedFrame > c.firstFrame ? c.touchedFrame : c.firstFrame; }

/// True when the loop that starts at the initial frame ends before frame f.
bool loopEndsBefore(const ZFrameClock& c, int64_t f) { return int64_t{c.initialFrame} + c.loopLength < f; }

/// One gel of the sub-frame in progress with the solver that ran its first
/// phase (null when it has none, or once the gel is destroyed).
struct SteppedGel {
    ZObject* gel;
    ZAState* solver;
};

/// Watcher of a gel of the running sub-frame: a gel destroyed inside the
/// callback leaves the set at once.
void steppedGelDestroyed(void* set, ZObject* gel) {
    for (SteppedGel& s : *static_cast<std::vector<SteppedGel>*>(set))
        if (s.gel == gel) s = SteppedGel{nullptr, nullptr};
}

}  // namespace

int ZGroup::getCurMatFR(int sel) {
    int m = 1;
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (!matches(g, sel)) continue;
        const int v = g->solver != nullptr ? g->solver->getCurMatFR() : 1;
        if (v > m) m = v;
    }
    return m;
}

// ---- Clock setters and queries ----

void ZGroup::setFirstFrame(int sel, int f) {
    clock.firstFrame = f;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->setFirstFrame(f);
}

void ZGroup::setLastFrame(int sel, int f) {
    clock.lastFrame = f;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->setLastFrame(f);
}

float ZGroup::getCurrentTimeInterval(int) {
    if (clock.inSubFrame == 0) return 0.0f;
    return clock.timeStep();
}

void ZGroup::setInitialFrame(int sel, int f) {
    const int v = prevDStateFrame(sel, f);
    clock.initialFrame = v;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->setInitialFrame(v);
}

int ZGroup::getInitialFrame(int sel) {
    checkSync(sel);
    return clock.initialFrame;
}

void ZGroup::setInitialStatus(int sel, int s) {
    clock.initialStatus = s;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->setInitialStatus(s);
}

int ZGroup::getInitialStatus(int sel) {
    checkSync(sel);
    return clock.initialStatus;
}

// ---- Solvers and states ----

void ZGroup::makePhysical(int sel, int state) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->createAState(state);
}

void ZGroup::makeNonPhysical(int sel) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->destroyAState();
}

void ZGroup::initialise(int sel, int state) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->initialise(state);
    checkSync(sel);
}

void ZGroup::setState(int sel, int state) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->setState(state);
}

void ZGroup::touch(int sel, int f) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->touch(f);
    syncTouchedFrame(sel);
}

// ---- Loop and synchronisation ----

int ZGroup::editLoopMode(int sel, int length, int mode) {
    checkSync(sel);
    clock.loopLength = length >= 1 ? length : 0;
    if (head != nullptr) copyClockFields(sel, &clock, ZCLK_LOOPLENGTH);
    if (mode == ZLOOPREQ_QUERY) return clock.loopMode;
    if (mode == ZLOOPREQ_TOGGLE)
        clock.loopMode = clock.loopMode != ZLOOP_OFF ? ZLOOP_OFF : ZLOOP_ON;
    else if (mode == ZLOOPREQ_ON)
        clock.loopMode = ZLOOP_ON;
    else if (mode == ZLOOPREQ_OFF)
        clock.loopMode = ZLOOP_OFF;
    clock.recMode = ZREC_OFF;
    if (head != nullptr) copyClockFields(sel, &clock, ZCLK_LOOPMODE);
    editRecMode(sel, 0);
    return clock.loopMode;
}

void ZGroup::syncR3Frame(int sel) {
    if (head == nullptr) {
        clock.r3Frame = 0;
        return;
    }
    int low = kNoFrame;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel) && g->clock.r3Frame < low) low = g->clock.r3Frame;
    clock.r3Frame = low;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->clock.r3Frame = low;
}

void ZGroup::syncTouchedFrame(int sel) {
    if (head == nullptr) {
        clock.touchedFrame = 0;
        return;
    }
    int low = kNoFrame;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel) && g->clock.touchedFrame < low) low = g->clock.touchedFrame;
    clock.touchedFrame = low;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->clock.touchedFrame = low;
}

void ZGroup::checkSync(int sel) {
    // 1. Frame range and rate.
    if (head != nullptr) {
        int lowFirst = kNoFrame, lowLast = kNoFrame, highLast = 0;
        for (ZObject* g = head; g != nullptr; g = g->next) {
            if (!matches(g, sel)) continue;
            if (g->clock.firstFrame < lowFirst) lowFirst = g->clock.firstFrame;
            if (g->clock.lastFrame < lowLast) lowLast = g->clock.lastFrame;
            if (g->clock.lastFrame > highLast) highLast = g->clock.lastFrame;
        }
        if (lowFirst < clock.firstFrame) clock.firstFrame = lowFirst;
        if (highLast > clock.lastFrame) clock.lastFrame = highLast;
        if (lowLast == 0) clock.lastFrame = 0;
        clock.fps = head->clock.fps;
    }
    // 2. Recording end.
    syncR3Frame(sel);
    // 3. The selection's common computed frame.
    int computed = 0;
    bool any = false, agree = true;
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (!matches(g, sel)) continue;
        if (!any) {
            computed = g->clock.computedFrame;
            any = true;
        } else if (g->clock.computedFrame != computed) {
            agree = false;
        }
    }
    clock.computedFrame = (any && agree) ? computed : 0;
    // 4. Touched frame.
    syncTouchedFrame(sel);
    // 5. Initial frames snapped to common snapshot frames.
    if (isDState(sel, clock.initialFrame) == 0) {
        clock.initialFrame = prevDStateFrame(sel, clock.initialFrame);
        copyClockFields(sel, &clock, ZCLK_INITIALFRAME);
    }
    if (isDState(sel, clock.initialFrame2) == 0) {
        clock.initialFrame2 = prevDStateFrame(sel, clock.initialFrame2);
        copyClockFields(sel, &clock, ZCLK_INITIALFRAME2);
    }
    // 6. The group's start and loop settings reach every selected gel.
    copyClockFields(sel, &clock, ZCLK_INITIALSTATUS | ZCLK_LOOPMODE | ZCLK_LOOPLENGTH);
}

// ---- Frame step ----

namespace {

// True when two or more gels step and none of them splits its own passes.
bool gelsSideBySide(const std::vector<SteppedGel>& set) {
    int solvers = 0;
    for (const SteppedGel& s : set) {
        if (s.solver == nullptr) continue;
        if (ZNodeBlocks::split(s.solver->npts).count > 1) return false;
        ++solvers;
    }
    return solvers > 1;
}

// f(s) for every gel of the set: in list order, or on the pool's threads.
template <class F>
void forEachStepped(std::vector<SteppedGel>& set, bool sideBySide, F f) {
    if (!sideBySide) {
        for (SteppedGel& s : set) f(s);
        return;
    }
    zl::runBlocks(static_cast<int>(set.size()), [&](int i) { f(set[static_cast<size_t>(i)]); });
}

}  // namespace

void ZGroup::runSubFrame(int sel, ZLGroupSubFrameCallback cb) {
    copyClockFields(sel, &clock, ZCLK_SUBFRAME | ZCLK_SUBFRAMECOUNT);
    // The set of this sub-frame: gels the callback adds join from the next
    // one; gels it removes from the list still finish this one; gels it
    // destroys leave at once.
    std::vector<SteppedGel> set;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) set.push_back(SteppedGel{g, g->solver});
    for (SteppedGel& s : set) s.gel->addWatcher(&set, &steppedGelDestroyed);
    // The phases of different gels share nothing; small gels run them side
    // by side on the worker pool (base/worker_pool.h), a large gel splits its
    // own passes. The callback runs here, on the caller's thread.
    const bool sideBySide = gelsSideBySide(set);
    forEachStepped(set, sideBySide, [](SteppedGel& s) {
        if (s.solver != nullptr) s.solver->stepForces();
    });
    clock.inSubFrame = 1;
    if (cb != nullptr) cb(owner, sel, userData);
    clock.inSubFrame = 0;
    forEachStepped(set, sideBySide, [](SteppedGel& s) {
        // A solver that the callback removed or replaced gets no second phase.
        if (s.gel == nullptr || s.solver == nullptr || s.gel->solver != s.solver) return;
        s.solver->mergeCollideMasks();
        s.solver->stepIntegrate();
    });
    for (SteppedGel& s : set)
        if (s.gel != nullptr) s.gel->removeWatcher(&set, &steppedGelDestroyed);
}

void ZGroup::stepFrame(int sel, ZLGroupSubFrameCallback cb) {
    // The largest frame number has no next frame.
    if (clock.computedFrame == INT32_MAX) return;
    const int need = getCurMatFR(sel);
    const int want = cb != nullptr ? cb(nullptr, 0, userData) : 1;
    const int n = want > need ? want : need;
    clock.subFrameCount = n;
    clock.subFrame = 1;
    while (clock.subFrame <= n) {
        runSubFrame(sel, cb);
        clock.subFrame += 1;
    }
    // With no gel selected nothing advances: the group stays at its computed
    // frame (a drive to a later frame ends at evaluate's no-progress check).
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (!matches(g, sel)) continue;
        if (g->clock.computedFrame != INT32_MAX) g->advanceFrameCounters();
        clock.computedFrame = g->clock.computedFrame;
        clock.touchedFrame = g->clock.touchedFrame;
    }
    clock.currentFrame = clock.computedFrame;
    clock.subFrame = 1;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->captureDStatesAtFrame();
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->preInterpolate();
}

// ---- Rewind, animate, evaluate ----

int ZGroup::rewindTo(int sel, int f) {
    checkSync(sel);
    const int touched = touchedFrom(clock);
    int t = touched < f ? touched : f;
    if (t < clock.firstFrame) t = clock.firstFrame;
    int d = prevDStateFrame(sel, t);
    // Slot 0 holds the state at the first frame, stamped or not yet.
    if (d < clock.firstFrame) d = clock.firstFrame;
    if (t >= 1 && t >= clock.computedFrame && clock.computedFrame > d) {
        // The solvers already hold the latest valid state.
        if (clock.recMode != ZREC_OFF && clock.computedFrame <= clock.r3Frame) playR3Frame(sel, clock.computedFrame);
    } else {
        for (ZObject* g = head; g != nullptr; g = g->next) {
            if (!matches(g, sel)) continue;
            int k = g->frameToDStateN(d);
            if (k == 0 && g->clock.initialStatus == -1) k = -1;
            g->initialise(k);
        }
        clock.currentFrame = clock.computedFrame = t < d ? t : d;
        copyClockFields(sel, &clock, ZCLK_INITIALSTATUS | ZCLK_INITIALFRAME | ZCLK_CURRENTFRAME | ZCLK_COMPUTEDFRAME);
    }
    if (clock.recMode != ZREC_OFF && d <= clock.r3Frame) setR3Frame(sel, d);
    return clock.currentFrame;
}

void ZGroup::animate(int sel, ZLGroupSubFrameCallback cb) {
    if (clock.timeInterval < 1e-5f && clock.fps == 0) return;
    const int touched = touchedFrom(clock);
    if (touched < clock.computedFrame) rewindTo(sel, touched);
    const int64_t next = int64_t{clock.currentFrame} + 1;
    if (clock.loopMode != ZLOOP_OFF && clock.loopLength > 0 && loopEndsBefore(clock, next)) {
        evaluate(sel, clock.initialFrame, cb, nullptr);
        return;
    }
    if (clock.lastFrame != 0 && clock.lastFrame < next) {
        evaluate(sel, clock.initialFrame, cb, nullptr);
        return;
    }
    if (head == nullptr) {
        clock.currentFrame += 1;
        if (cb != nullptr) cb(owner, sel, userData);
        return;
    }
    if (clock.currentFrame != clock.computedFrame && clock.r3Frame <= clock.currentFrame) {
        rewindTo(sel, clock.currentFrame);
        if (cb != nullptr) cb(owner, sel, userData);
        return;
    }
    if (clock.recMode != ZREC_OFF && clock.currentFrame < clock.r3Frame) {
        clock.recMode = ZREC_PLAYING;
        copyClockFields(sel, &clock, ZCLK_RECMODE);
        clock.currentFrame += 1;
        playR3Frame(sel, clock.currentFrame);
        return;
    }
    stepFrame(sel, cb);
    if (clock.recMode != ZREC_OFF) {
        clock.recMode = ZREC_RECORDING;
        copyClockFields(sel, &clock, ZCLK_RECMODE);
        checkR3Rec(sel, clock.currentFrame, clock.loopLength);
        recordR3Frame(sel, clock.currentFrame);
    }
}

void ZGroup::evaluate(int sel, int f, ZLGroupSubFrameCallback cb, ZLGroupFrameCallback cb2) {
    if (head == nullptr) {
        clock.currentFrame = f;
        if (cb != nullptr) cb(owner, sel, userData);
        if (cb2 != nullptr) cb2(owner, sel, userData);
        return;
    }
    if (f == 0 || f == clock.initialFrame) checkSync(sel);
    const int touched = touchedFrom(clock);
    if (touched < f) rewindTo(sel, touched);
    if (clock.recMode != ZREC_OFF) clock.recMode = f > clock.r3Frame ? ZREC_RECORDING : ZREC_PLAYING;
    copyClockFields(sel, &clock, ZCLK_RECMODE);
    if (f == clock.currentFrame && clock.initialFrame < f) {
        if (cb2 != nullptr) cb2(owner, sel, userData);
        return;
    }
    if (clock.recMode == ZREC_PLAYING && f <= clock.r3Frame) {
        playR3Frame(sel, f);
        if (cb2 != nullptr) cb2(owner, sel, userData);
        return;
    }
    rewindTo(sel, f);
    if (f != int64_t{clock.computedFrame} + 1 && cb2 != nullptr) cb2(owner, sel, userData);
    if (loopEndsBefore(clock, f)) {
        const int64_t len = ((int64_t{f} - clock.initialFrame) / 10 + 1) * 10;
        clock.loopLength = len < INT32_MAX ? static_cast<int32_t>(len) : INT32_MAX;
        copyClockFields(sel, &clock, ZCLK_LOOPLENGTH);
    }
    while (clock.computedFrame < f) {
        if (clock.lastFrame != 0 && clock.computedFrame >= clock.lastFrame) break;
        const int before = clock.computedFrame;
        stepFrame(sel, cb);
        if (clock.recMode != ZREC_OFF) {
            checkR3Rec(sel, clock.currentFrame, clock.loopLength);
            recordR3Frame(sel, clock.currentFrame);
        }
        if (cb2 != nullptr) cb2(owner, sel, userData);
        if (head == nullptr) {
            // The callbacks removed every gel.
            clock.currentFrame = f;
            break;
        }
        // A frame that moved nothing forward would be repeated for ever.
        if (clock.computedFrame == before) break;
    }
}
