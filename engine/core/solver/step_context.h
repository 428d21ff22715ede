// step_context.h - what the routines of one sub-frame derive from the clock
// and the lattice spacing, computed once where a routine starts and handed
// to the passes it runs.
#ifndef ZELLOID_STEP_CONTEXT_H
#define ZELLOID_STEP_CONTEXT_H

#include "base/frame_clock.h"

struct ZStepContext {
    ZSubFrameStep time;   ///< the sub-frame's time step and rate
    float invH = 0.0f;    ///< 1 / metric for the frame derivatives; 0 below a metric of 0.01
};

/// The context of a clock (null: no time step) and a lattice spacing.
inline ZStepContext ZMakeStepContext(const ZFrameClock* clock, float metric) {
    ZStepContext c;
    if (clock != nullptr) c.time = clock->subFrameStep();
    c.invH = metric >= 0.01f ? 1.0f / metric : 0.0f;
    return c;
}

#endif  // ZELLOID_STEP_CONTEXT_H
