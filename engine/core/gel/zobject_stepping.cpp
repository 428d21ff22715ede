// zobject_stepping.cpp - the gel object's frame driver: loop settings,
// rewinding to snapshots, and computing frames in sub-frames around the
// host's callback.
#include "gel/zobject.h"
#include "solver/astate.h"

namespace {

/// True when the clock can give no time step (no fixed interval, no rate).
bool noTimeStep(const ZFrameClock& c) { return c.timeInterval < 1e-5f && c.fps == 0; }

}  // namespace

int ZObject::editLoopMode(int len, int mode) {
    clock.loopLength = len >= 1 ? len : 0;
    if (mode == 4) return clock.loopMode;
    if (mode == 2)
        clock.loopMode = clock.loopMode == 0 ? 1 : 0;
    else if (mode == 1)
        clock.loopMode = 1;
    else if (mode == 0)
        clock.loopMode = 0;
    clock.recMode = 0;
    editRecMode(0);
    return clock.loopMode;
}

void ZObject::touch(int f) {
    if (f < clock.touchedFrame) clock.touchedFrame = f;
    if (f < clock.r3Frame) clock.r3Frame = f;
}

int ZObject::rewindTo(int f) {
    const int g = f < clock.touchedFrame ? f : clock.touchedFrame;
    const int d = prevDStateFrame(g);
    if (g >= 1 && g >= clock.computedFrame && clock.computedFrame > d) {
        // The solver already holds the latest valid state.
        if (clock.recMode != 0 && clock.computedFrame <= clock.r3Frame) playR3Frame(clock.computedFrame);
    } else {
        const int keep = clock.initialFrame;
        clock.initialFrame = clock.currentFrame = clock.computedFrame = d;
        int s = frameToDStateN(d);
        if (s == 0 && clock.initialStatus == -1) s = -1;
        initialise(s);
        clock.initialFrame = keep;
        clock.currentFrame = clock.computedFrame = g < d ? g : d;
    }
    if (clock.recMode != 0 && d <= clock.r3Frame) clock.r3Frame = d;
    return clock.currentFrame;
}

void ZObject::stepFrame(ZLSubFrameCallback cb) {
    if (ZAState* a = solver) {
        int need = a->getCurMatFR();
        if (need < 1) need = 1;
        const int want = cb != nullptr ? cb(nullptr, 0, userData) : 1;
        clock.subFrameCount = want > need ? want : need;
        clock.subFrame = 1;
        do {
            a->stepForces();
            clock.inSubFrame = 1;
            if (cb != nullptr) cb(owner, geln, userData);
            clock.inSubFrame = 0;
            // A callback that removed or replaced the solver ends the frame.
            if (solver != a) break;
            a->mergeCollideMasks();
            a->stepIntegrate();
            clock.subFrame += 1;
        } while (clock.subFrame <= clock.subFrameCount);
    }
    advanceFrameCounters();
    clock.subFrame = 1;
    captureDStatesAtFrame();
    preInterpolate();
}

void ZObject::advanceFrameCounters() {
    clock.computedFrame += 1;
    if (clock.computedFrame > clock.touchedFrame) clock.touchedFrame = clock.computedFrame;
    clock.currentFrame = clock.computedFrame;
}

void ZObject::animate(ZLSubFrameCallback cb) {
    if (noTimeStep(clock)) return;
    if (clock.touchedFrame < clock.computedFrame) rewindTo(clock.touchedFrame);
    if (clock.loopMode != 0 && clock.loopLength > 0 &&
        clock.initialFrame + clock.loopLength < clock.currentFrame + 1) {
        evaluate(clock.initialFrame, cb, nullptr);
        return;
    }
    if (clock.lastFrame != 0 && clock.lastFrame < clock.currentFrame + 1) {
        evaluate(clock.initialFrame, cb, nullptr);
        return;
    }
    if (clock.currentFrame != clock.computedFrame && clock.r3Frame <= clock.currentFrame) {
        rewindTo(clock.currentFrame);
        return;
    }
    if (clock.recMode != 0 && clock.currentFrame < clock.r3Frame) {
        clock.recMode = 4;
        clock.currentFrame += 1;
        playR3Frame(clock.currentFrame);
        return;
    }
    if (solver == nullptr) return;
    stepFrame(cb);
    if (clock.recMode != 0) {
        clock.recMode = 2;
        checkR3Rec(clock.currentFrame, clock.loopLength);
        recordR3Frame(clock.currentFrame);
    }
}

void ZObject::evaluate(int f, ZLSubFrameCallback cb, ZLFrameCallback cb2) {
    // Without a time step a computed frame would divide by zero.
    if (noTimeStep(clock)) return;
    if (clock.touchedFrame < f) rewindTo(clock.touchedFrame);
    if (clock.recMode != 0) clock.recMode = f <= clock.r3Frame ? 4 : 2;
    if (f == clock.currentFrame && clock.initialFrame < f) {
        if (cb2 != nullptr) cb2(owner, geln, userData);
        return;
    }
    if (clock.recMode == 4 && f <= clock.r3Frame) {
        playR3Frame(f);
        if (cb2 != nullptr) cb2(owner, geln, userData);
        return;
    }
    if (clock.currentFrame != clock.computedFrame && clock.r3Frame < clock.computedFrame)
        clock.computedFrame = 0;
    rewindTo(f);
    if (f != clock.computedFrame + 1 && cb2 != nullptr) cb2(owner, geln, userData);
    if (clock.initialFrame + clock.loopLength < f)
        clock.loopLength = ((f - clock.initialFrame) / 10 + 1) * 10;
    while (clock.computedFrame < f) {
        if (clock.lastFrame != 0 && clock.computedFrame >= clock.lastFrame) break;
        if (solver == nullptr) break;
        stepFrame(cb);
        if (clock.recMode != 0) {
            checkR3Rec(clock.currentFrame, clock.loopLength);
            recordR3Frame(clock.currentFrame);
        }
        if (cb2 != nullptr) cb2(owner, geln, userData);
    }
}
