// frame_drive.cpp - the frame drive's state machine, written once for a gel
// and for a group's selection (see frame_drive.h).
#include "gel/frame_drive.h"

#include <cstdint>

#include "zelloid_types.h"

namespace {

/// True when the clock can give no time step (no fixed interval, no rate).
bool noTimeStep(const ZFrameClock& c) { return c.timeInterval < 1e-5f && c.fps == 0; }

/// The earliest frame that is no longer valid, never before the first frame.
int touchedFrom(const ZFrameClock& c) { return c.touchedFrame > c.firstFrame ? c.touchedFrame : c.firstFrame; }

/// True when the loop that starts at the initial frame ends before frame f.
bool loopEndsBefore(const ZFrameClock& c, int64_t f) { return int64_t{c.initialFrame} + c.loopLength < f; }

/// True when recording the frame shown continues the recorded range (every
/// frame from the first one to r3Frame is recorded). A later frame (the
/// drive resumed from a snapshot after the recorded range) would leave a gap.
bool recordsFrameShown(const ZFrameClock& c) {
    const int64_t end = c.r3Frame > c.firstFrame ? c.r3Frame : c.firstFrame;
    return int64_t{c.currentFrame} <= end + 1;
}

/// Records the frame just computed when it continues the recorded range; a
/// frame after a gap is left unrecorded, so r3Frame never passes a gap.
void recordComputedFrame(ZFrameDriveHost& h) {
    const ZFrameClock& c = h.driveClock();
    if (recordsFrameShown(c)) h.recordFrame(c.currentFrame, c.loopLength);
}

}  // namespace

namespace zl {

int driveRewindTo(ZFrameDriveHost& h, int f) {
    h.syncClock();
    ZFrameClock& c = h.driveClock();
    const int touched = touchedFrom(c);
    int g = f < touched ? f : touched;
    if (g < c.firstFrame) g = c.firstFrame;
    int d = h.prevSnapshotFrame(g);
    // Slot 0 is the state at the first frame, stamped or not yet.
    if (d < c.firstFrame) d = c.firstFrame;
    bool kept = false;
    if (g >= 1 && g >= c.computedFrame && c.computedFrame > d) {
        // The solvers hold the latest valid state. The positions shown are
        // theirs unless frames were played back since; then the recording
        // must give back the computed frame's, or the state is reloaded.
        kept = c.currentFrame == c.computedFrame;
        if (c.recMode != ZREC_OFF && c.computedFrame <= c.r3Frame && h.playRecorded(c.computedFrame)) kept = true;
        // The frames after the computed one are computed (and recorded) again.
        if (kept && c.recMode != ZREC_OFF && c.computedFrame < c.r3Frame) h.setRecordingEnd(c.computedFrame);
    }
    if (!kept) {
        h.initialiseAt(d);
        c.currentFrame = c.computedFrame = g < d ? g : d;
        h.pushClock(ZCLK_INITIALSTATUS | ZCLK_INITIALFRAME | ZCLK_CURRENTFRAME | ZCLK_COMPUTEDFRAME);
        // The frames after d are computed (and recorded) again. A snapshot
        // after the recorded range leaves the range as it is: the frames in
        // between were never recorded.
        if (c.recMode != ZREC_OFF && d <= c.r3Frame) h.setRecordingEnd(d);
    }
    return c.currentFrame;
}

void driveStepFrame(ZFrameDriveHost& h) {
    ZFrameClock& c = h.driveClock();
    // The largest frame number has no next frame.
    if (c.computedFrame == INT32_MAX) return;
    if (h.canStep()) {
        const int need = h.subFramesNeeded();
        const int want = h.askSubFrames();
        c.subFrameCount = want > need ? want : need;
        c.subFrame = 1;
        if (h.startSubFrames(c.subFrameCount)) {
            const int count = c.subFrameCount;
            do {
                if (!h.runSubFrame()) break;
                c.subFrame += 1;
            } while (c.subFrame <= c.subFrameCount);
            h.endSubFrames(count);
        }
    }
    h.advanceFrame();
    c.currentFrame = c.computedFrame;
    c.subFrame = 1;
    h.finishFrame();
}

void driveAnimate(ZFrameDriveHost& h) {
    ZFrameClock& c = h.driveClock();
    if (noTimeStep(c)) return;
    const int touched = touchedFrom(c);
    if (touched < c.computedFrame) driveRewindTo(h, touched);
    const int64_t next = int64_t{c.currentFrame} + 1;
    if (c.loopMode != ZLOOP_OFF && c.loopLength > 0 && loopEndsBefore(c, next)) {
        driveEvaluate(h, c.initialFrame);
        return;
    }
    if (c.lastFrame != 0 && c.lastFrame < next) {
        driveEvaluate(h, c.initialFrame);
        return;
    }
    if (h.isEmpty()) {
        // Nothing to step: the group's clock moves on and the host is called once.
        if (c.currentFrame < INT32_MAX) c.currentFrame += 1;
        h.callStep();
        return;
    }
    if (c.currentFrame != c.computedFrame && c.r3Frame <= c.currentFrame) {
        driveRewindTo(h, c.currentFrame);
        if (h.callsBackAfterRewind()) h.callStep();
        return;
    }
    if (c.recMode != ZREC_OFF && c.currentFrame < c.r3Frame) {
        if (h.playRecorded(c.currentFrame + 1)) {
            c.recMode = ZREC_PLAYING;
            h.pushClock(ZCLK_RECMODE);
            return;
        }
        // The next frame was never recorded: the recorded range ends at the
        // frame shown, and the next frame is computed instead.
        h.setRecordingEnd(c.currentFrame);
        driveEvaluate(h, c.currentFrame + 1);
        return;
    }
    if (!h.canStep()) return;
    driveStepFrame(h);
    if (c.recMode != ZREC_OFF) {
        c.recMode = ZREC_RECORDING;
        h.pushClock(ZCLK_RECMODE);
        recordComputedFrame(h);
    }
}

void driveEvaluate(ZFrameDriveHost& h, int f) {
    ZFrameClock& c = h.driveClock();
    if (h.isEmpty()) {
        // Nothing to step: the group's clock shows f and the host is called once.
        c.currentFrame = f;
        h.callStep();
        h.callFrame();
        return;
    }
    if (f == 0 || f == c.initialFrame) h.syncClock();
    // Without a time step the phases compute nothing; the rewinds, the frame
    // counters and the callbacks go on as with one.
    const int touched = touchedFrom(c);
    if (touched < f) driveRewindTo(h, touched);
    if (c.recMode != ZREC_OFF) c.recMode = f <= c.r3Frame ? ZREC_PLAYING : ZREC_RECORDING;
    h.pushClock(ZCLK_RECMODE);
    if (f == c.currentFrame && c.initialFrame < f) {
        h.callFrame();
        return;
    }
    if (c.recMode == ZREC_PLAYING && f <= c.r3Frame) {
        if (h.playRecorded(f)) {
            h.callFrame();
            return;
        }
        // Frame f was never recorded: it is computed.
        c.recMode = ZREC_RECORDING;
        h.pushClock(ZCLK_RECMODE);
    }
    // The next step re-initialises (the first frame stands for "no frame computed").
    if (c.currentFrame != c.computedFrame && c.r3Frame < c.computedFrame) {
        c.computedFrame = c.firstFrame;
        h.pushClock(ZCLK_COMPUTEDFRAME);
    }
    driveRewindTo(h, f);
    if (f != int64_t{c.computedFrame} + 1) h.callFrame();
    if (loopEndsBefore(c, f)) {
        const int64_t len = ((int64_t{f} - c.initialFrame) / 10 + 1) * 10;
        c.loopLength = len < INT32_MAX ? static_cast<int32_t>(len) : INT32_MAX;
        h.pushClock(ZCLK_LOOPLENGTH);
    }
    while (c.computedFrame < f) {
        if (c.lastFrame != 0 && c.computedFrame >= c.lastFrame) break;
        if (!h.canStep()) break;
        const int before = c.computedFrame;
        driveStepFrame(h);
        if (c.recMode != ZREC_OFF) recordComputedFrame(h);
        h.callFrame();
        if (h.isEmpty()) {
            // The callbacks removed every gel.
            c.currentFrame = f;
            break;
        }
        // A frame that moved nothing forward would be repeated for ever.
        if (c.computedFrame == before) break;
    }
}

int driveStepSnapshotFrame(ZFrameDriveHost& h, int f, int dir) {
    // No frame lies after the largest frame number or before the smallest.
    if (dir == 1) return f < INT32_MAX ? h.nextSnapshotFrame(f + 1) : 0;
    if (dir == -1) {
        if (f == 0) return h.prevSnapshotFrame(h.driveClock().lastFrame);  // before lastFrame + 1
        return f > INT32_MIN ? h.prevSnapshotFrame(f - 1) : 0;
    }
    return 0;
}

}  // namespace zl
