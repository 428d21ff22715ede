// frame_clock.h - the twenty-word frame clock kept by every gel and group.
//
// The words are stored in gel records exactly as they lie, so the layout is
// fixed: nineteen 32-bit ints and the float timeInterval at word 4.
#ifndef ZELLOID_FRAME_CLOCK_H
#define ZELLOID_FRAME_CLOCK_H

#include <cstdint>

/// The time step of a sub-frame, by the one rule of the whole engine: the
/// fixed interval when it is at least 1e-5, else 1 / (fps x sub-frame count),
/// that product taken as an integer (64 bits) and converted to float; no time
/// step when the product is below 1.
struct ZSubFrameStep {
    int64_t perSecond = 0;  ///< fps x sub-frame count, whatever the interval (the collision rules use it)
    bool timed = false;     ///< a time step can be given
    float dt = 0.0f;        ///< time step (s); 0 when not timed
    float invDt = 0.0f;     ///< 1 / dt; 0 when not timed
};

// copyFields mask bits (bit -> word).
enum ZClockField : int {
    ZCLK_LOOPMODE = 0x1,
    ZCLK_RESERVED1 = 0x2,
    ZCLK_RECMODE = 0x4,
    ZCLK_FPS = 0x8,
    ZCLK_FIRSTFRAME = 0x10,
    ZCLK_LASTFRAME = 0x20,
    ZCLK_INITIALSTATUS = 0x40,
    ZCLK_SUBFRAME = 0x80,
    ZCLK_INITIALFRAME = 0x100,
    ZCLK_INITIALFRAME2 = 0x200,
    ZCLK_CURRENTFRAME = 0x400,
    ZCLK_COMPUTEDFRAME = 0x800,
    ZCLK_R3FRAME = 0x1000,
    ZCLK_TOUCHEDFRAME = 0x2000,
    ZCLK_SUBFRAMECOUNT = 0x4000,
    ZCLK_RESERVED18 = 0x8000,
    ZCLK_LOOPLENGTH = 0x10000,
    ZCLK_SAVEDSUBFRAMECOUNT = 0x20000,
};

/// Values of the recMode word.
enum ZRecMode : int32_t {
    ZREC_OFF = 0,        ///< no recording
    ZREC_RECORDING = 2,  ///< computed frames are recorded
    ZREC_PLAYING = 4,    ///< recorded frames are played back
};
/// Requests of editRecMode besides the three modes.
enum ZRecRequest : int {
    ZRECREQ_TOGGLE = 8,  ///< recording on (as ZREC_RECORDING) or off
    ZRECREQ_CUT = 16,    ///< the recording ends at the current frame
};
/// Values of the loopMode word, and the requests of editLoopMode.
enum ZLoopMode : int32_t { ZLOOP_OFF = 0, ZLOOP_ON = 1 };
enum ZLoopRequest : int { ZLOOPREQ_OFF = 0, ZLOOPREQ_ON = 1, ZLOOPREQ_TOGGLE = 2, ZLOOPREQ_QUERY = 4 };

class ZFrameClock {
public:
    int32_t loopMode;            ///< ZLOOP_ON: loop from initialFrame for loopLength frames
    int32_t reserved1;           ///< only copied and stored
    int32_t recMode;             ///< ZRecMode: off, recording, playing back
    int32_t inSubFrame;          ///< 1 while a sub-frame is being computed
    float timeInterval;          ///< fixed sub-frame time step (s), used when >= 1e-5
    int32_t fps;                 ///< frames per second
    int32_t firstFrame;
    int32_t lastFrame;           ///< 0 = no last frame
    int32_t initialStatus;       ///< -1 rest state, 0 first-frame state, n snapshot n
    int32_t subFrame;            ///< sub-frame in progress, 1..subFrameCount
    int32_t initialFrame;
    int32_t initialFrame2;       ///< second initial frame, read by groups
    int32_t currentFrame;        ///< the frame shown
    int32_t computedFrame;       ///< the last frame computed
    int32_t r3Frame;             ///< end of the recorded positions
    int32_t touchedFrame;        ///< earliest frame no longer valid
    int32_t savedSubFrameCount;
    int32_t subFrameCount;
    int32_t reserved18;          ///< only copied and stored
    int32_t loopLength;          ///< loop length in frames

    /// init(30, 0, 100).
    ZFrameClock();
    void init(int fps, int first, int last);
    /// Copies the words selected by mask (ZClockField bits) from src.
    void copyFields(const ZFrameClock* src, int mask);

    float getCurrentFrameF() const;
    float getCurrentTime() const;
    int getCurrentFrame() const;
    void getCurrentSubFrame(int* sub, int* count) const;
    int isCurrentTime(float t) const;
    int isCurrentFrame(float f) const;
    /// Bit 2: slot inside [t0, t1]; bit 1: range starts in the slot; bit 4: it ends there.
    int isInTimeRange(float t0, float t1) const;
    int isInFrameRange(float f0, float f1) const;
    int isLive(int f) const;
    /// The sub-frame's time step (ZSubFrameStep) from these words.
    ZSubFrameStep subFrameStep() const;
    /// Its dt: 0 when no time step can be given.
    float timeStep() const { return subFrameStep().dt; }
    /// fps x subFrameCount, in 64 bits (both words may hold any value).
    int64_t subFramesPerSecond() const { return int64_t{fps} * subFrameCount; }

private:
    void currentSlot(float* now, float* slot) const;
};

static_assert(sizeof(ZFrameClock) == 80, "ZFrameClock is twenty 4-byte words");

#endif  // ZELLOID_FRAME_CLOCK_H
