// step_context_test.cpp - the one place where clock words become time steps:
// the phases' step, the contacts' step and hit threshold, the constraints'
// readiness and the sub-frame's place, for the clocks a record may hold.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>

#include "solver/step_context.h"

namespace {

ZFrameClock Clock(int fps, int count, float interval, int sub) {
    ZFrameClock c;
    c.init(fps, 0, 100);
    c.subFrameCount = count;
    c.timeInterval = interval;
    c.subFrame = sub;
    return c;
}

TEST(StepContext, ContactStepAndHitThresholdTable) {
    struct Case {
        const char* name;
        int fps, count;
        float interval, metric;
        float contactDt, hitThreshold;
        bool rated;
    };
    const Case cases[] = {
        {"30 fps, one sub-frame", 30, 1, 0.0f, 1.0f, 1.0f / 30.0f, 0.00119999994f / 30.0f, true},
        {"30 fps, three sub-frames, metric 2", 30, 3, 0.0f, 2.0f, 1.0f / 90.0f, 2.0f * 0.00119999994f / 90.0f,
         true},
        // A fixed interval times the phases, not the contacts.
        {"a fixed interval", 30, 2, 0.01f, 1.0f, 1.0f / 60.0f, 0.00119999994f / 60.0f, true},
        {"no rate", 0, 4, 0.01f, 1.0f, 0.0f, FLT_MAX, false},
        {"no sub-frame count", 30, 0, 0.0f, 1.0f, 0.0f, FLT_MAX, false},
        // Both negative: a positive rate, but the constraints do not act.
        {"negative rate and count", -30, -2, 0.0f, 1.0f, 1.0f / 60.0f, 0.00119999994f / 60.0f, false},
        {"a negative rate", -30, 2, 0.0f, 1.0f, 1.0f / -60.0f, FLT_MAX, false},
        // fps x count is taken in 64 bits.
        {"a rate beyond 32 bits", (1 << 27) + 1, 32, 0.0f, 2.0f, 1.0f / 4294967328.0f,
         2.0f * 0.00119999994f / 4294967328.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZFrameClock clock = Clock(c.fps, c.count, c.interval, 2);
        const ZStepContext s = ZMakeStepContext(&clock, c.metric);
        EXPECT_EQ(s.contactDt, c.contactDt);
        EXPECT_EQ(s.hitThreshold, c.hitThreshold);
        EXPECT_EQ(s.rated, c.rated);
        EXPECT_EQ(s.subFrame, 2);
        EXPECT_EQ(s.subFrameCount, c.count);
        EXPECT_EQ(s.time.perSecond, int64_t{c.fps} * c.count);
    }
}

TEST(StepContext, WithoutAClockNothingIsTimed) {
    const ZStepContext s = ZMakeStepContext(nullptr, 1.0f);
    EXPECT_EQ(s.contactDt, 0.0f);
    EXPECT_EQ(s.hitThreshold, FLT_MAX);
    EXPECT_FALSE(s.rated);
    EXPECT_FALSE(s.time.timed);
    EXPECT_EQ(s.invH, 1.0f);
}

}  // namespace
