/*
 * Implements the frame clock: init sets every word, copyFields moves selected words by their fixed
 * 4-byte positions, and the queries turn currentFrame plus any sub-frame in progress into a frame
 * number, a time in seconds, or a slot [now, now + 1/(fps x count)) used to test whether a time or
 * a range falls in the current step. subFrameStep derives the sub-frame time step from
 * timeInterval or from fps x subFrameCount.
 */
#include "base/frame_clock.h"

#include <cstring>

namespace {

struct ClockFieldWord {
    int bit;
    int word;
};

// Maps each ZClockField bit to its word index in the header's field order, so bits 0x4000 and
// 0x20000 land on words 17 and 16; word 3 (inSubFrame) has no bit either, so copyFields never
// copies it.
constexpr ClockFieldWord kCopyFields[] = {
    {0x1, 0},     {0x2, 1},     {0x4, 2},     {0x8, 5},      {0x10, 6},     {0x20, 7},
    {0x40, 8},    {0x80, 9},    {0x100, 10},  {0x200, 11},   {0x400, 12},   {0x800, 13},
    {0x1000, 14}, {0x2000, 15}, {0x4000, 17}, {0x8000, 18},  {0x10000, 19}, {0x20000, 16},
};

}  // namespace

ZFrameClock::ZFrameClock() { init(30, 0, 100); }

void ZFrameClock::init(int fpsValue, int first, int last) {
    loopMode = 0;
    reserved1 = 0;
    recMode = 0;
    inSubFrame = 0;
    timeInterval = 0.0f;
    fps = fpsValue;
    firstFrame = first;
    lastFrame = last;
    initialStatus = 0;
    subFrame = 1;
    initialFrame = first;
    initialFrame2 = first;
    currentFrame = first;
    computedFrame = first;
    r3Frame = 0;
    touchedFrame = 0;
    savedSubFrameCount = 1;
    subFrameCount = 1;
    reserved18 = 0;
    loopLength = 100;
}

void ZFrameClock::copyFields(const ZFrameClock* src, int mask) {
    // Words are copied as raw 4-byte images (word 4, a float, is never copied).
    int32_t srcWords[20];
    int32_t dstWords[20];
    std::memcpy(srcWords, src, sizeof srcWords);
    std::memcpy(dstWords, this, sizeof dstWords);
    for (const ClockFieldWord& f : kCopyFields)
        if (mask & f.bit) dstWords[f.word] = srcWords[f.word];
    // Writes all twenty words back; unselected words get their own prior images, so word 4 keeps
    // its bits.
    std::memcpy(static_cast<void*>(this), dstWords, sizeof dstWords);
}

float ZFrameClock::getCurrentFrameF() const {
    if (inSubFrame != 0 && subFrameCount >= 1)
        return static_cast<float>(currentFrame) + static_cast<float>(subFrame) / static_cast<float>(subFrameCount);
    return static_cast<float>(currentFrame);
}

float ZFrameClock::getCurrentTime() const {
    if (fps == 0) return 0.0f;
    float t = static_cast<float>(currentFrame);
    if (inSubFrame != 0 && subFrameCount > 0)
        t += static_cast<float>(subFrame) / static_cast<float>(subFrameCount);
    return t / static_cast<float>(fps);
}

int ZFrameClock::getCurrentFrame() const {
    // At the last sub-frame the step has reached the next frame: currentFrame 10 at sub-frame 4 of
    // 4 reports 11.
    if (inSubFrame != 0 && subFrameCount >= 1 && subFrame == subFrameCount) return currentFrame + 1;
    return currentFrame;
}

void ZFrameClock::getCurrentSubFrame(int* sub, int* count) const {
    if (sub) *sub = subFrame;
    if (count) *count = subFrameCount;
}

void ZFrameClock::currentSlot(float* now, float* slot) const {
    // With fps 30, count 4, frame 10, sub-frame 2: now = 10.5/30 = 0.35 s and slot = 1/120 s.
    // Callers check fps first; a count below 1 is taken as 1.
    const int n = subFrameCount >= 1 ? subFrameCount : 1;
    float f = static_cast<float>(currentFrame);
    if (inSubFrame != 0) f += static_cast<float>(subFrame) / static_cast<float>(n);
    *now = f / static_cast<float>(fps);
    *slot = 1.0f / (static_cast<float>(n) * static_cast<float>(fps));
}

int ZFrameClock::isCurrentTime(float t) const {
    if (fps == 0) return 0;
    float now, slot;
    currentSlot(&now, &slot);
    return (now <= t && t < now + slot) ? 1 : 0;
}

int ZFrameClock::isCurrentFrame(float f) const {
    if (fps < 1) return 0;
    return isCurrentTime(f / static_cast<float>(fps));
}

int ZFrameClock::isInTimeRange(float t0, float t1) const {
    if (fps == 0) return 0;
    float now, slot;
    currentSlot(&now, &slot);
    // A range starting in the slot reports 3 (bits 1 and 2) and is checked before its end, so a
    // range both starting and ending here reports 3.
    if (now <= t0 && t0 < now + slot) return 3;
    if (now <= t1 && t1 < now + slot) return 6;
    // A t0 below one slot has started from the beginning of time; a t1 below
    // one slot has no end.
    if ((t0 <= now || t0 < slot) && (now < t1 || t1 < slot)) return 2;
    return 0;
}

int ZFrameClock::isInFrameRange(float f0, float f1) const {
    const float s = fps < 1 ? 0.0f : 1.0f / static_cast<float>(fps);
    return isInTimeRange(s * f0, s * f1);
}

int ZFrameClock::isLive(int f) const {
    return (f >= firstFrame && (lastFrame == 0 || f <= lastFrame)) ? 1 : 0;
}

ZSubFrameStep ZFrameClock::subFrameStep() const {
    ZSubFrameStep step;
    step.perSecond = subFramesPerSecond();
    // With timeInterval 0, fps 30 and count 4: perSecond is 120, dt is 1/120 s, and the step is
    // timed.
    if (timeInterval >= 1e-5f) {
        step.dt = timeInterval;
        step.invDt = 1.0f / timeInterval;
    } else if (step.perSecond >= 1) {
        step.invDt = static_cast<float>(step.perSecond);
        step.dt = 1.0f / step.invDt;
    } else {
        return step;  // no fixed interval and under one step per second
    }
    step.timed = true;
    return step;
}
