// zgroup_drive.cpp - the gel group's frame drive: the group clock kept in
// step with the selected gels' clocks, and the group as the host of the one
// frame drive (gel/frame_drive.h): one frame of every selected gel in lock
// step (the first phase of every solver, one host callback, then mark merge
// and second phase gel by gel), rewinding, loops, replay and stepping.
//
// The drive's rules of time are the single gel's. What the group does
// differently are the drive's group hooks: an empty group moves only its
// clock, frames are stepped (and the callback called) even when no selected
// gel has a solver, animate's rewind to the frame shown calls back once, the
// clock is synchronised with the gels before a rewind, the clock words the
// drive sets are pushed to the selected gels, and a drive stops once the
// callbacks emptied the list.
#include <cstdint>
#include <vector>

#include "base/worker_pool.h"
#include "gel/frame_drive.h"
#include "groups/zgroup.h"
#include "solver/astate.h"

namespace {

/// The smallest-value searches' answer for a selection of no gel.
constexpr int kNoFrame = 100000;

/// The smallest value of a clock word over the selected gels of a list;
/// kNoFrame when no gel is selected. Frames beyond kNoFrame are frames too.
int lowestOver(ZObject* head, int sel, int32_t ZFrameClock::*word) {
    bool any = false;
    int low = kNoFrame;
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (!ZGroup::matches(g, sel)) continue;
        const int v = g->clock.*word;
        if (!any || v < low) low = v;
        any = true;
    }
    return low;
}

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
    const int low = lowestOver(head, sel, &ZFrameClock::r3Frame);
    clock.r3Frame = low;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->clock.r3Frame = low;
}

void ZGroup::syncTouchedFrame(int sel) {
    if (head == nullptr) {
        clock.touchedFrame = 0;
        return;
    }
    const int low = lowestOver(head, sel, &ZFrameClock::touchedFrame);
    clock.touchedFrame = low;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->clock.touchedFrame = low;
}

void ZGroup::checkSync(int sel) {
    // 1. Frame range and rate.
    if (head != nullptr) {
        const int lowFirst = lowestOver(head, sel, &ZFrameClock::firstFrame);
        const int lowLast = lowestOver(head, sel, &ZFrameClock::lastFrame);
        int highLast = 0;
        for (ZObject* g = head; g != nullptr; g = g->next)
            if (matches(g, sel) && g->clock.lastFrame > highLast) highLast = g->clock.lastFrame;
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

/// The group's selection as the frame drive sees it, with the host's
/// callbacks of the call.
class ZGroup::DriveHost final : public ZFrameDriveHost {
public:
    DriveHost(ZGroup& group, int selector, ZLGroupSubFrameCallback cb, ZLGroupFrameCallback cb2)
        : g(group), sel(selector), step(cb), frame(cb2) {}

    ZFrameClock& driveClock() override { return g.clock; }
    void syncClock() override { g.checkSync(sel); }
    void pushClock(int mask) override { g.copyClockFields(sel, &g.clock, mask); }
    int prevSnapshotFrame(int f) override { return g.prevDStateFrame(sel, f); }
    int nextSnapshotFrame(int f) override { return g.nextDStateFrame(sel, f); }
    void initialiseAt(int d) override {
        for (ZObject* o = g.head; o != nullptr; o = o->next)
            if (matches(o, sel)) o->initialiseAtSnapshot(d);
    }
    bool playRecorded(int f) override { return g.playR3Frame(sel, f); }
    void recordFrame(int f, int len) override {
        g.checkR3Rec(sel, f, len);
        g.recordR3Frame(sel, f);
    }
    void setRecordingEnd(int f) override { g.setR3Frame(sel, f); }
    // Frames are stepped, and the callback called, with or without solvers.
    bool canStep() override { return true; }
    int subFramesNeeded() override { return g.getCurMatFR(sel); }
    int askSubFrames() override { return step != nullptr ? step(nullptr, 0, g.userData) : 1; }
    // Each selected gel keeps its frame-start copy; a held gel is stepped
    // with the others and gets its kept state back at the frame's end.
    bool startSubFrames(int count) override {
        for (ZObject* o = g.head; o != nullptr; o = o->next)
            if (matches(o, sel)) o->holdsFiniteState(count);
        return true;
    }
    void endSubFrames(int count) override {
        for (ZObject* o = g.head; o != nullptr; o = o->next)
            if (matches(o, sel)) o->checkFiniteState(count);
    }
    bool runSubFrame() override {
        g.runSubFrame(sel, step);
        return true;
    }
    void advanceFrame() override {
        // With no gel selected nothing advances: the group stays at its
        // computed frame (a drive to a later frame ends at the drive's
        // no-progress check).
        for (ZObject* o = g.head; o != nullptr; o = o->next) {
            if (!matches(o, sel)) continue;
            if (o->clock.computedFrame != INT32_MAX) o->advanceFrameCounters();
            g.clock.computedFrame = o->clock.computedFrame;
            g.clock.touchedFrame = o->clock.touchedFrame;
        }
    }
    void finishFrame() override {
        for (ZObject* o = g.head; o != nullptr; o = o->next)
            if (matches(o, sel)) o->captureDStatesAtFrame();
        for (ZObject* o = g.head; o != nullptr; o = o->next)
            if (matches(o, sel)) o->preInterpolate();
    }
    void callStep() override {
        if (step != nullptr) step(g.owner, sel, g.userData);
    }
    void callFrame() override {
        if (frame != nullptr) frame(g.owner, sel, g.userData);
    }
    bool isEmpty() override { return g.head == nullptr; }
    bool callsBackAfterRewind() override { return true; }

private:
    ZGroup& g;
    int sel;
    ZLGroupSubFrameCallback step;
    ZLGroupFrameCallback frame;
};

void ZGroup::stepFrame(int sel, ZLGroupSubFrameCallback cb) {
    DriveHost h(*this, sel, cb, nullptr);
    zl::driveStepFrame(h);
}

int ZGroup::rewindTo(int sel, int f) {
    DriveHost h(*this, sel, nullptr, nullptr);
    return zl::driveRewindTo(h, f);
}

void ZGroup::animate(int sel, ZLGroupSubFrameCallback cb) {
    DriveHost h(*this, sel, cb, nullptr);
    zl::driveAnimate(h);
}

void ZGroup::evaluate(int sel, int f, ZLGroupSubFrameCallback cb, ZLGroupFrameCallback cb2) {
    DriveHost h(*this, sel, cb, cb2);
    zl::driveEvaluate(h, f);
}

int ZGroup::stepDSFrame(int sel, int f, int dir) {
    DriveHost h(*this, sel, nullptr, nullptr);
    return zl::driveStepSnapshotFrame(h, f, dir);
}
