// zobject_stepping.cpp - the gel object's frame driver: loop settings,
// rewinding to snapshots, and computing frames in sub-frames around the
// host's callback.
//
// A gel's time never runs before its first frame: a touched frame below it
// (a new gel's touched frame is 0, and a record or a touch may hold any
// frame) counts as the first frame, and a rewind never goes below it.
// Clock words may hold any 32-bit value (they are read from records), so
// sums of frame numbers are taken in 64 bits.
#include <cstdint>

#include "gel/zobject.h"
#include "solver/astate.h"

namespace {

/// True when the clock can give no time step (no fixed interval, no rate).
bool noTimeStep(const ZFrameClock& c) { return c.timeInterval < 1e-5f && c.fps == 0; }

/// The earliest frame that is no longer valid, never before the first frame.
int touchedFrom(const ZFrameClock& c) { return c.touchedFrame > c.firstFrame ? c.touchedFrame : c.firstFrame; }

/// True when the loop that starts at the initial frame ends before frame f.
bool loopEndsBefore(const ZFrameClock& c, int64_t f) { return int64_t{c.initialFrame} + c.loopLength < f; }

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

int ZObject::rewindTo(int f) {
    const int touched = touchedFrom(clock);
    int g = f < touched ? f : touched;
    if (g < clock.firstFrame) g = clock.firstFrame;
    int d = prevDStateFrame(g);
    // Slot 0 is the state at the first frame, stamped or not yet.
    if (d < clock.firstFrame) d = clock.firstFrame;
    bool kept = false;
    if (g >= 1 && g >= clock.computedFrame && clock.computedFrame > d) {
        // The solver holds the latest valid state. The positions shown are
        // its own unless frames were played back since; then the recording
        // must give back the computed frame's, or the state is reloaded.
        kept = clock.currentFrame == clock.computedFrame;
        if (clock.recMode != ZREC_OFF && clock.computedFrame <= clock.r3Frame && playR3Frame(clock.computedFrame))
            kept = true;
        // The frames after the computed one are computed (and recorded) again.
        if (kept && clock.recMode != ZREC_OFF && clock.computedFrame < clock.r3Frame) clock.r3Frame = clock.computedFrame;
    }
    if (!kept) {
        const int keep = clock.initialFrame;
        clock.initialFrame = clock.currentFrame = clock.computedFrame = d;
        int s = frameToDStateN(d);
        if (s == 0 && clock.initialStatus == ZSTATE_REST) s = ZSTATE_REST;
        initialise(s);
        clock.initialFrame = keep;
        clock.currentFrame = clock.computedFrame = g < d ? g : d;
        // The frames after d are computed (and recorded) again. A snapshot
        // after the recorded range leaves the range as it is: the frames in
        // between were never recorded.
        if (clock.recMode != ZREC_OFF && d <= clock.r3Frame) clock.r3Frame = d;
    }
    return clock.currentFrame;
}

void ZObject::stepFrame(ZLSubFrameCallback cb) {
    // The largest frame number has no next frame.
    if (clock.computedFrame == INT32_MAX) return;
    if (ZAState* a = solver) {
        // At most kMaxMatterSubFrames; the host's answer may ask for more.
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
    const int touched = touchedFrom(clock);
    if (touched < clock.computedFrame) rewindTo(touched);
    const int64_t next = int64_t{clock.currentFrame} + 1;
    if (clock.loopMode != ZLOOP_OFF && clock.loopLength > 0 && loopEndsBefore(clock, next)) {
        evaluate(clock.initialFrame, cb, nullptr);
        return;
    }
    if (clock.lastFrame != 0 && clock.lastFrame < next) {
        evaluate(clock.initialFrame, cb, nullptr);
        return;
    }
    if (clock.currentFrame != clock.computedFrame && clock.r3Frame <= clock.currentFrame) {
        rewindTo(clock.currentFrame);
        return;
    }
    if (clock.recMode != ZREC_OFF && clock.currentFrame < clock.r3Frame) {
        if (playR3Frame(clock.currentFrame + 1)) {
            clock.recMode = ZREC_PLAYING;
            return;
        }
        // The next frame was never recorded: the recorded range ends at the
        // frame shown, and the next frame is computed instead.
        clock.r3Frame = clock.currentFrame;
        evaluate(clock.currentFrame + 1, cb, nullptr);
        return;
    }
    if (solver == nullptr) return;
    stepFrame(cb);
    if (clock.recMode != ZREC_OFF) {
        clock.recMode = ZREC_RECORDING;
        recordComputedFrame();
    }
}

void ZObject::evaluate(int f, ZLSubFrameCallback cb, ZLFrameCallback cb2) {
    // Without a time step the phases compute nothing; the rewinds, the frame
    // counters and the callbacks go on as with one.
    const int touched = touchedFrom(clock);
    if (touched < f) rewindTo(touched);
    if (clock.recMode != ZREC_OFF) clock.recMode = f <= clock.r3Frame ? ZREC_PLAYING : ZREC_RECORDING;
    if (f == clock.currentFrame && clock.initialFrame < f) {
        if (cb2 != nullptr) cb2(owner, geln, userData);
        return;
    }
    if (clock.recMode == ZREC_PLAYING && f <= clock.r3Frame) {
        if (playR3Frame(f)) {
            if (cb2 != nullptr) cb2(owner, geln, userData);
            return;
        }
        // Frame f was never recorded: it is computed.
        clock.recMode = ZREC_RECORDING;
    }
    // The next step re-initialises (the first frame stands for "no frame computed").
    if (clock.currentFrame != clock.computedFrame && clock.r3Frame < clock.computedFrame)
        clock.computedFrame = clock.firstFrame;
    rewindTo(f);
    if (f != int64_t{clock.computedFrame} + 1 && cb2 != nullptr) cb2(owner, geln, userData);
    if (loopEndsBefore(clock, f)) {
        const int64_t len = ((int64_t{f} - clock.initialFrame) / 10 + 1) * 10;
        clock.loopLength = len < INT32_MAX ? static_cast<int32_t>(len) : INT32_MAX;
    }
    while (clock.computedFrame < f) {
        if (clock.lastFrame != 0 && clock.computedFrame >= clock.lastFrame) break;
        if (solver == nullptr) break;
        stepFrame(cb);
        if (clock.recMode != ZREC_OFF) recordComputedFrame();
        if (cb2 != nullptr) cb2(owner, geln, userData);
    }
}
