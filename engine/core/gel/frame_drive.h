// frame_drive.h - the frame drive: one state machine that brings "the gels
// it steps" through time, for one gel (ZObject) and for the gels a group
// selects (ZGroup, in the scene).
//
// The drive decides per call between rewinding to a snapshot, wrapping a
// loop, replaying recorded positions and computing a frame in sub-frames
// around the host's callback. What it steps is reached through
// ZFrameDriveHost: the clock, the snapshots, the recording, one sub-frame,
// the callbacks. Its rules hold for every host alike:
//   - time never runs before the first frame: a touched frame or a target
//     below it counts as the first frame, and a rewind never goes below it;
//   - the largest frame number has no next frame;
//   - sums of frame numbers are taken in 64 bits (clock words come from
//     records and may hold any 32-bit value);
//   - a recorded frame that cannot be played (a hole) is computed, and a
//     frame is recorded only when it continues the recorded range.
// Where a group drives differently, the host says so through a named hook
// (isEmpty, stepsWithoutSolver, callsBackAfterRewind, syncClock, pushClock).
#ifndef ZELLOID_FRAME_DRIVE_H
#define ZELLOID_FRAME_DRIVE_H

#include "base/frame_clock.h"

/// What the frame drive steps: one gel, or the gels of a group's selection.
class ZFrameDriveHost {
public:
    virtual ~ZFrameDriveHost() = default;

    // --- Clock ---
    /// The clock of what is driven.
    virtual ZFrameClock& driveClock() = 0;
    /// Brings the clock in step with the gels' clocks before a rewind (a
    /// group's checkSync); nothing for a gel.
    virtual void syncClock() {}
    /// Hands the clock words selected by mask to the gels (a group's push);
    /// nothing for a gel, whose clock is the drive's.
    virtual void pushClock(int /*mask*/) {}

    // --- Snapshots ---
    /// Latest snapshot frame at or before f (the first frame's state
    /// included); 0 when none.
    virtual int prevSnapshotFrame(int f) = 0;
    /// Earliest snapshot frame at or after f; 0 when none.
    virtual int nextSnapshotFrame(int f) = 0;
    /// Re-initialises the gels from their state at snapshot frame d; the
    /// drive then sets the frames.
    virtual void initialiseAt(int d) = 0;

    // --- Recording ---
    /// Shows frame f from the recording; false, with nothing changed, when
    /// the recording does not hold it.
    virtual bool playRecorded(int f) = 0;
    /// Makes the recording cover frame f (a new one covers at least 0..len)
    /// and records the positions shown as frame f.
    virtual void recordFrame(int f, int len) = 0;
    /// Sets the end of the recorded frames.
    virtual void setRecordingEnd(int f) = 0;

    // --- One frame ---
    /// True when a frame step runs sub-frames: a gel needs its solver; a
    /// group steps (and calls back) even when no selected gel has one.
    virtual bool canStep() = 0;
    /// Sub-frames the matter needs, at least 1.
    virtual int subFramesNeeded() = 0;
    /// The sub-frames the host's callback wants (its first call); 1 without one.
    virtual int askSubFrames() = 0;
    /// Called before the sub-frames of a frame of count sub-frames; false
    /// when the frame runs none (a gel held at its last finite state).
    virtual bool startSubFrames(int /*count*/) { return true; }
    /// Called after the sub-frames of a frame that ran them (count: the
    /// frame's sub-frame count when they started).
    virtual void endSubFrames(int /*count*/) {}
    /// Runs one sub-frame (both phases around the host's callback); false
    /// when the callback took the solver away and the frame ends there.
    virtual bool runSubFrame() = 0;
    /// Advances the frame counters of the gels after a frame; the drive
    /// then shows the computed frame.
    virtual void advanceFrame() = 0;
    /// Refreshes the snapshot stamped with the new frame and the
    /// interpolation data.
    virtual void finishFrame() = 0;

    // --- Callbacks ---
    /// The host's step callback once, outside a frame step (the group's
    /// calls of an empty group and after animate's rewind).
    virtual void callStep() {}
    /// The frame callback, when one was given.
    virtual void callFrame() = 0;

    // --- What only a group does ---
    /// True for a group with no gel in its list: the drive moves only the
    /// clock and calls back once.
    virtual bool isEmpty() { return false; }
    /// True when animate's rewind to the frame shown calls the step
    /// callback once (a group does, a gel does not).
    virtual bool callsBackAfterRewind() { return false; }
};

namespace zl {

/// Goes back to the latest snapshot at or before f (never before the first
/// frame); returns the current frame.
int driveRewindTo(ZFrameDriveHost& h, int f);
/// Computes one frame in sub-frames around the host's callback.
void driveStepFrame(ZFrameDriveHost& h);
/// Advances by one frame: rewinds, wraps, plays back or computes.
void driveAnimate(ZFrameDriveHost& h);
/// Brings what is driven to frame f; the frame callback follows every frame
/// computed or reached.
void driveEvaluate(ZFrameDriveHost& h, int f);
/// dir 1: the next snapshot frame after f; dir -1: the previous one before
/// f (before the end for f 0); 0 for any other dir.
int driveStepSnapshotFrame(ZFrameDriveHost& h, int f, int dir);

}  // namespace zl

#endif  // ZELLOID_FRAME_DRIVE_H
