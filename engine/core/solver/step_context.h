// step_context.h - what the routines of one sub-frame derive from the clock
// and the lattice spacing, computed once where a routine starts and handed
// to the passes it runs. It is the one place that turns clock words into time
// steps: the phases' step, the contacts' step and the hit threshold.
#ifndef ZELLOID_STEP_CONTEXT_H
#define ZELLOID_STEP_CONTEXT_H

#include <cfloat>
#include <cstdint>

#include "base/frame_clock.h"

struct ZStepContext {
    ZSubFrameStep time;   ///< the sub-frame's time step and rate
    float invH = 0.0f;    ///< 1 / metric for the frame derivatives; 0 below a metric of 0.01
    /// The contact searches' and relaxation's time step (s): 1 / (fps x
    /// sub-frame count), whatever the fixed interval; 0 without a sub-frame rate.
    float contactDt = 0.0f;
    /// A correction longer than this along an axis is a hit, not numerical
    /// noise: metric x 0.0012 / (fps x sub-frame count); FLT_MAX without a
    /// positive sub-frame rate (no correction counts).
    float hitThreshold = FLT_MAX;
    bool rated = false;      ///< frames per second and sub-frame count both positive: walls and plane act
    int subFrame = 0;        ///< the sub-frame in progress, 1..subFrameCount
    int subFrameCount = 0;   ///< sub-frames of the frame in progress

    /// The frame's last sub-frame (or a clock without a count): the solver
    /// keeps its stresses and link deviations, which nothing inside a frame
    /// reads, only then.
    bool lastSubFrame() const { return subFrame >= subFrameCount; }
};

/// The context of a clock (null: no time step) and a lattice spacing.
inline ZStepContext ZMakeStepContext(const ZFrameClock* clock, float metric) {
    ZStepContext c;
    c.invH = metric >= 0.01f ? 1.0f / metric : 0.0f;
    if (clock == nullptr) return c;
    c.time = clock->subFrameStep();
    const int64_t perSecond = c.time.perSecond;
    const float S = static_cast<float>(perSecond);
    c.contactDt = S != 0.0f ? 1.0f / S : 0.0f;
    if (perSecond > 0) c.hitThreshold = metric * 0.00119999994f / S;
    c.rated = clock->fps > 0 && clock->subFrameCount > 0;
    c.subFrame = clock->subFrame;
    c.subFrameCount = clock->subFrameCount;
    return c;
}

#endif  // ZELLOID_STEP_CONTEXT_H
