// zobject_stepping.cpp - the gel object's frame driver: loop settings, and
// the gel as the host of the frame drive (gel/frame_drive.h), which rewinds
// to snapshots, wraps loops, replays recordings and computes frames in
// sub-frames around the host's callback. The guard of each computed frame
// (the hold at the last sane state) is gel/zobject_finite_hold.cpp.
#include "gel/frame_drive.h"
#include "gel/zobject.h"
#include "solver/astate.h"

namespace {

/// One gel as the frame drive sees it, with the host's callbacks of the call.
class GelDrive final : public ZFrameDriveHost {
public:
    GelDrive(ZObject& gel, ZLSubFrameCallback cb, ZLFrameCallback cb2) : g(gel), step(cb), frame(cb2) {}

    ZFrameClock& driveClock() override { return g.clock; }
    int prevSnapshotFrame(int f) override { return g.prevDStateFrame(f); }
    int nextSnapshotFrame(int f) override { return g.nextDStateFrame(f); }
    void initialiseAt(int d) override { g.initialiseAtSnapshot(d); }
    bool playRecorded(int f) override { return g.playR3Frame(f); }
    void recordFrame(int f, int len) override {
        g.checkR3Rec(f, len);
        g.recordR3Frame(f);
    }
    void setRecordingEnd(int f) override { g.clock.r3Frame = f; }
    bool canStep() override { return g.solver != nullptr; }
    bool startSubFrames(int count) override { return !g.holdsFiniteState(count); }
    void endSubFrames(int count) override { g.checkFiniteState(count); }
    int subFramesNeeded() override {
        // At most kMaxMatterSubFrames; the host's answer may ask for more.
        const int need = g.solver->getCurMatFR();
        return need < 1 ? 1 : need;
    }
    int askSubFrames() override { return step != nullptr ? step(nullptr, 0, g.userData) : 1; }
    bool runSubFrame() override {
        // The first call of the callback may already have removed the solver.
        ZAState* a = g.solver;
        if (a == nullptr) return false;
        a->stepForces();
        g.clock.inSubFrame = 1;
        if (step != nullptr) step(g.owner, g.geln, g.userData);
        g.clock.inSubFrame = 0;
        // A callback that removed or replaced the solver ends the frame.
        if (g.solver != a) return false;
        a->mergeCollideMasks();
        a->stepIntegrate();
        return true;
    }
    void advanceFrame() override { g.advanceFrameCounters(); }
    void finishFrame() override {
        g.captureDStatesAtFrame();
        g.preInterpolate();
    }
    void callFrame() override {
        if (frame != nullptr) frame(g.owner, g.geln, g.userData);
    }

private:
    ZObject& g;
    ZLSubFrameCallback step;
    ZLFrameCallback frame;
};

}  // namespace

int ZObject::editLoopMode(int len, int mode) {
    clock.loopLength = len >= 1 ? len : 0;
    if (mode == ZLOOPREQ_QUERY) return clock.loopMode;
    if (mode == ZLOOPREQ_TOGGLE)
        clock.loopMode = clock.loopMode == ZLOOP_OFF ? ZLOOP_ON : ZLOOP_OFF;
    else if (mode == ZLOOPREQ_ON)
        clock.loopMode = ZLOOP_ON;
    else if (mode == ZLOOPREQ_OFF)
        clock.loopMode = ZLOOP_OFF;
    clock.recMode = ZREC_OFF;
    editRecMode(ZREC_OFF);
    return clock.loopMode;
}

void ZObject::touch(int f) {
    if (f < clock.touchedFrame) clock.touchedFrame = f;
    if (f < clock.r3Frame) clock.r3Frame = f;
}

void ZObject::initialiseAtSnapshot(int d) {
    // The solver's initialise sets the frames from the state it loads; the
    // initial frame stays the gel's.
    const int keep = clock.initialFrame;
    clock.initialFrame = clock.currentFrame = clock.computedFrame = d;
    int s = frameToDStateN(d);
    if (s == 0 && clock.initialStatus == ZSTATE_REST) s = ZSTATE_REST;
    initialise(s);
    clock.initialFrame = keep;
}

int ZObject::rewindTo(int f) {
    GelDrive h(*this, nullptr, nullptr);
    return zl::driveRewindTo(h, f);
}

void ZObject::stepFrame(ZLSubFrameCallback cb) {
    GelDrive h(*this, cb, nullptr);
    zl::driveStepFrame(h);
}

void ZObject::advanceFrameCounters() {
    clock.computedFrame += 1;
    if (clock.computedFrame > clock.touchedFrame) clock.touchedFrame = clock.computedFrame;
    clock.currentFrame = clock.computedFrame;
}

void ZObject::animate(ZLSubFrameCallback cb) {
    GelDrive h(*this, cb, nullptr);
    zl::driveAnimate(h);
}

void ZObject::evaluate(int f, ZLSubFrameCallback cb, ZLFrameCallback cb2) {
    GelDrive h(*this, cb, cb2);
    zl::driveEvaluate(h, f);
}

int ZObject::stepDSFrame(int f, int dir) {
    GelDrive h(*this, nullptr, nullptr);
    return zl::driveStepSnapshotFrame(h, f, dir);
}
