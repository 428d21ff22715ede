// motion_damping_test.cpp - the host's damping of the node motion: what one
// call does to the steps of a made-up gel (each mode, outside a sub-frame,
// a gel that grows), and a gel of the library in free fall under each mode.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "motion_damping.h"
#include "zelloid.h"

namespace {

// A made-up gel: current and predicted positions of nodes 1..n and the
// sub-frame's time step, through the calls the damping makes.
struct FakeGel {
    std::vector<ZVECTOR> current, predicted;  // node e at e - 1
    float dt = 0.01f;
    int writes = 0;

    int getNPts() { return static_cast<int>(current.size()); }
    float getCurrentTimeInterval() { return dt; }
    void getPosElt(int e, int state, int axes, ZVECTOR* out) {
        ASSERT_EQ(axes, ZAXIS_ALL);
        *out = state == ZSTATE_PREDICTED ? predicted.at(e - 1) : current.at(e - 1);
        ASSERT_TRUE(state == ZSTATE_PREDICTED || state == ZSTATE_CURRENT);
    }
    void setPosElt(int e, int state, int axes, ZVECTOR* p) {
        ASSERT_EQ(state, ZSTATE_PREDICTED);
        ASSERT_EQ(axes, ZAXIS_ALL);
        predicted.at(e - 1) = *p;
        ++writes;
    }
};

using Damping = MotionDamping<FakeGel>;
using HostDamping = MotionDamping<CZLGelObject>;

// Four nodes at (e, 0, 0), each stepping by common + spread x (e - 2.5) along
// the axes (the spread sums to zero over the nodes).
FakeGel FourNodes(ZVECTOR common, ZVECTOR spread) {
    FakeGel g;
    for (int e = 1; e <= 4; ++e) {
        const float w = static_cast<float>(e) - 2.5f;
        g.current.push_back({static_cast<float>(e), 0.0f, 0.0f});
        g.predicted.push_back({g.current.back().x + common.x + spread.x * w, common.y + spread.y * w,
                               common.z + spread.z * w});
    }
    return g;
}

struct StepCase {
    const char* what;
    Damping::Mode mode;
    float rate, dt;
    ZVECTOR common, spread;
    // The expected step of node e: kept x common + scaled x spread x (e - 2.5)
    // + commonScaled x common, the factors in units of f = exp(-rate dt).
    bool commonDamped;  // the common step scaled by f too
    bool changes;       // the damping writes the predicted positions
};

TEST(MotionDamping, ScalesEachModesPartOfTheSteps) {
    const StepCase cases[] = {
        {"absolute: the whole step", Damping::kAbsolute, 2.0f, 0.01f, {0.0f, -0.002f, 0.0f}, {0.001f, 0.0f, 0.0005f},
         true, true},
        {"absolute: a uniform fall", Damping::kAbsolute, 8.0f, 0.005f, {0.0f, -0.002f, 0.0f}, {0.0f, 0.0f, 0.0f}, true,
         true},
        {"relative: the spread, not the mean", Damping::kRelativeToMean, 2.0f, 0.01f, {0.0f, -0.002f, 0.0f},
         {0.001f, 0.0f, 0.0005f}, false, true},
        {"relative: a uniform fall is left", Damping::kRelativeToMean, 8.0f, 0.005f, {0.001f, -0.002f, 0.0f},
         {0.0f, 0.0f, 0.0f}, false, true},
        {"outside a sub-frame nothing", Damping::kAbsolute, 2.0f, 0.0f, {0.0f, -0.002f, 0.0f}, {0.001f, 0.0f, 0.0f},
         false, false},
        {"rate 0 nothing", Damping::kRelativeToMean, 0.0f, 0.01f, {0.0f, -0.002f, 0.0f}, {0.001f, 0.0f, 0.0f}, false,
         false},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeGel g = FourNodes(c.common, c.spread);
        g.dt = c.dt;
        Damping damping(c.rate, c.mode);
        damping.apply(g);
        EXPECT_EQ(g.writes, c.changes ? 4 : 0);
        const float f = c.changes ? std::exp(-c.rate * c.dt) : 1.0f;
        const float k = c.commonDamped ? f : 1.0f;
        for (int e = 1; e <= 4; ++e) {
            const float w = static_cast<float>(e) - 2.5f;
            const ZVECTOR& p = g.predicted[e - 1];
            const ZVECTOR& q = g.current[e - 1];
            EXPECT_NEAR(p.x - q.x, k * c.common.x + f * c.spread.x * w, 1e-6f) << "node " << e;
            EXPECT_NEAR(p.y - q.y, k * c.common.y + f * c.spread.y * w, 1e-6f) << "node " << e;
            EXPECT_NEAR(p.z - q.z, k * c.common.z + f * c.spread.z * w, 1e-6f) << "node " << e;
        }
    }
}

TEST(MotionDamping, RelativeModeFollowsAGelThatGrows) {
    Damping damping(4.0f, Damping::kRelativeToMean);
    FakeGel small = FourNodes({0.0f, -0.001f, 0.0f}, {0.002f, 0.0f, 0.0f});
    damping.apply(small);
    // Eight nodes: the second four still, so the mean step is half the first four's.
    FakeGel big = FourNodes({0.0f, -0.002f, 0.0f}, {0.0f, 0.0f, 0.0f});
    for (int e = 1; e <= 4; ++e) {
        big.current.push_back({10.0f + e, 0.0f, 0.0f});
        big.predicted.push_back(big.current.back());
    }
    damping.apply(big);
    EXPECT_EQ(big.writes, 8);
    const float f = std::exp(-4.0f * big.dt);
    for (int e = 1; e <= 8; ++e) {
        const float own = e <= 4 ? -0.002f : 0.0f;
        EXPECT_NEAR(big.predicted[e - 1].y - big.current[e - 1].y, -0.001f + f * (own + 0.001f), 1e-6f);
    }
}

// A 3 x 3 x 3 gel of the library falls freely for two seconds at 6
// sub-frames, its steps damped in each mode (or not).
struct FallCase {
    bool damped;
    HostDamping::Mode mode;
    float rate;
};

float FallSpeed(const FallCase& c) {
    static HostDamping* damping = nullptr;
    struct Host {
        static int subFrame(CZLGelObject* gel, int, unsigned long) {
            if (gel == nullptr) return 6;
            if (damping != nullptr) damping->apply(*gel);
            return 0;
        }
    };
    HostDamping own(c.rate, c.mode);
    damping = c.damped ? &own : nullptr;
    ZCUBE cube = {3, 3, 3, 0.1f, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&cube);
    form.fill();
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[9] = -9.81f;
    CZLGelObject* gel = form.createGel(1, 60, 0, 0, &matter);
    if (gel == nullptr) return NAN;
    gel->makePhysical(ZSTATE_FIRST);
    gel->initialise(ZSTATE_REST);
    gel->setState(ZSTATE_FIRST);
    ZVECTOR before{0.0f, 0.0f, 0.0f}, after{0.0f, 0.0f, 0.0f};
    for (int frame = 1; frame <= 120; ++frame) {
        if (frame == 120) gel->getPos(ZPART_ALL, ZSTATE_CURRENT, ZAXIS_ALL, &before, nullptr, nullptr);
        gel->animate(&Host::subFrame);
    }
    gel->getPos(ZPART_ALL, ZSTATE_CURRENT, ZAXIS_ALL, &after, nullptr, nullptr);
    delete gel;
    damping = nullptr;
    return (before.y - after.y) * 60.0f;
}

TEST(MotionDamping, AbsoluteModeSlowsAFreeFallTheRelativeModeLeavesIt) {
    const float free = FallSpeed({false, HostDamping::kAbsolute, 0.0f});
    ASSERT_NEAR(free, 9.81f * (2.0f - 1.0f / 120.0f), 0.05f);
    // exp(-rate t): the absolute mode's fall tends to 9.81 / rate.
    const float absolute = FallSpeed({true, HostDamping::kAbsolute, 2.0f});
    EXPECT_NEAR(absolute, 9.81f / 2.0f * (1.0f - std::exp(-2.0f * 2.0f)), 0.05f);
    const float relative = FallSpeed({true, HostDamping::kRelativeToMean, 2.0f});
    EXPECT_NEAR(relative, free, 1e-3f * free);
}

}  // namespace
