// gel_drop_test.cpp - the benchmark's gel-drop scene, small: an 8-point cube
// falls onto the floor wall and is at rest over the last second of its 360
// frames at the benchmark's setting for that size, within the engine's
// stability advice; and the run's validity check against made-up runs that
// each break one of its rules at one frame.
#include <gtest/gtest.h>

#include <cmath>

#include "base/matter_fields.h"
#include "base/zl_math.h"
#include "gel_drop_scene.h"

namespace {

TEST(GelDrop, EightPointCubeComesToRestWithinTheStabilityAdvice) {
    // The cheapest valid setting the benchmark finds for N = 8.
    constexpr int kSubFrames = 7;
    constexpr float kStiffness = 1.4f, kDamping = 1.4f;
    geldrop::Scene scene(8, kStiffness, kSubFrames, kDamping);
    ASSERT_TRUE(scene.ready());
    ZAState* solver = scene.gel()->solver;
    ASSERT_EQ(solver->npts, 512);

    ZMATTER m = scene.matter();
    float stiffMax = 0.0f, dampMax = 0.0f;
    ZGetStabilityLimits(geldrop::kFps, kSubFrames, geldrop::kMetric, m.m[kMatterIncompressibility],
                        m.m[kMatterFirstScale], m.m[kMatterSecondScale], &stiffMax, &dampMax);
    EXPECT_LE(kStiffness, stiffMax);
    EXPECT_LE(kDamping, dampMax);

    // Mean node mass 1 with one density; lifted to the drop height.
    double total = 0.0;
    float lowest = solver->pos[1].y;
    for (int e = 1; e <= solver->npts; ++e) {
        total += solver->mass[e];
        lowest = solver->pos[e].y < lowest ? solver->pos[e].y : lowest;
        ASSERT_EQ(solver->matter[e].m[6], scene.density());
    }
    EXPECT_NEAR(total / solver->npts, 1.0, 1e-5);
    EXPECT_FLOAT_EQ(lowest, geldrop::kDropHeight);

    geldrop::RunValidity v(8);
    scene.runChecked(v, false);
    EXPECT_EQ(scene.subFramesRun(), static_cast<long>(kSubFrames) * geldrop::kFrames);
    EXPECT_EQ(scene.gel()->clock.computedFrame, geldrop::kFrames);
    EXPECT_EQ(v.frames(), geldrop::kFrames);
    EXPECT_TRUE(v.ok()) << geldrop::faultName(v.fault()) << " at frame " << v.faultFrame();
    EXPECT_GE(v.lowest(), -geldrop::kFloorDepth);
    EXPECT_LE(v.worstHeightError(), geldrop::kHeightTolerance);
    EXPECT_LT(v.worstSpeed(), checks::kRestSpeed);
}

TEST(GelDrop, EightPointCubeOfDefaultMatterIsStillMovingAfterSixSeconds) {
    // The default matter at its advised 5 sub-frames stands at its rest
    // height at the end but still sways: the check over the last second
    // fails it, where a look at the last frame alone would not.
    ZMATTER defaults;
    ZSetDefaultMatter(&defaults);
    geldrop::Scene scene(8, defaults.m[3]);
    ASSERT_TRUE(scene.ready());
    EXPECT_EQ(scene.subFrames(), 5);
    geldrop::RunValidity v(8);
    scene.runChecked(v, true);
    EXPECT_EQ(v.fault(), geldrop::Fault::kMoving);
    EXPECT_GT(v.faultFrame(), geldrop::kFrames - geldrop::kRestFrames);
    EXPECT_EQ(v.frames(), v.faultFrame());  // stopped at the fault
    EXPECT_LE(std::fabs(v.meanHeight() - v.restHeight()), geldrop::kHeightTolerance * v.restHeight());
}

// A made-up run of the 2-point cube (8 nodes, rest mean height 0.05): the
// cube stands on the floor at every frame, but at frame `at` (and only
// there) it is shifted by (dx, dy) from where it stands, or is NaN.
struct MadeUpRun {
    const char* what;
    int at;
    float dx, dy;
    bool nan;
    geldrop::Fault fault;  // the first fault (kNone: valid)
};

TEST(GelDrop, RunValidityFindsTheFirstFaultAtAnyFrame) {
    constexpr int kLast = geldrop::kFrames, kFirstRest = geldrop::kFrames - geldrop::kRestFrames + 1;
    // A shift of d at one frame is a mean node speed of |d| x 60 in that frame and the next.
    const MadeUpRun runs[] = {
        {"at rest throughout", 0, 0.0f, 0.0f, false, geldrop::Fault::kNone},
        {"2 cm through the floor in the fall", 10, 0.0f, -0.02f, false, geldrop::Fault::kThroughFloor},
        {"6 mm through the floor in the fall", 10, 0.0f, -0.006f, false, geldrop::Fault::kThroughFloor},
        {"4 mm into the floor in the fall", 100, 0.0f, -0.004f, false, geldrop::Fault::kNone},
        {"NaN in the fall", 5, 0.0f, 0.0f, true, geldrop::Fault::kNotFinite},
        {"bouncing high until the last second", kFirstRest - 2, 0.0f, 0.5f, false, geldrop::Fault::kNone},
        {"6 % high in the first frame of the last second", kFirstRest, 0.0f, 0.003f, false,
         geldrop::Fault::kOffRestHeight},
        {"4 % high in the last second", kFirstRest + 20, 0.0f, 0.002f, false, geldrop::Fault::kMoving},
        {"sliding fast in the last frame", kLast, 0.01f, 0.0f, false, geldrop::Fault::kMoving},
        {"creeping at 0.005 m/s in the last second", kLast - 1, 0.00008f, 0.0f, false, geldrop::Fault::kNone},
    };
    for (const MadeUpRun& r : runs) {
        SCOPED_TRACE(r.what);
        geldrop::RunValidity v(2);
        int frame = 0;
        auto point = [&](int i, float* x, float* y, float* z) {
            const bool shifted = frame == r.at;
            *x = 0.1f * static_cast<float>(i & 1) + (shifted ? r.dx : 0.0f);
            *y = 0.1f * static_cast<float>((i >> 1) & 1) + (shifted ? r.dy : 0.0f);
            *z = 0.1f * static_cast<float>((i >> 2) & 1);
            if (shifted && r.nan) *y = NAN;
        };
        v.start(point);
        int firstFalse = 0;
        for (frame = 1; frame <= kLast; ++frame)
            if (!v.observe(point) && firstFalse == 0) firstFalse = frame;
        EXPECT_EQ(v.fault(), r.fault) << geldrop::faultName(v.fault());
        EXPECT_EQ(v.ok(), r.fault == geldrop::Fault::kNone);
        EXPECT_EQ(v.faultFrame(), r.fault == geldrop::Fault::kNone ? 0 : r.at);
        EXPECT_EQ(firstFalse, v.faultFrame());
        EXPECT_EQ(v.frames(), kLast);
        if (r.fault != geldrop::Fault::kNone && r.fault != geldrop::Fault::kNotFinite) {
            EXPECT_GT(v.excess(), 1.0);
        }
    }
}

TEST(GelDrop, RunValidityIsNotOkBeforeItsLastFrame) {
    geldrop::RunValidity v(2);
    auto standing = [](int i, float* x, float* y, float* z) {
        *x = 0.1f * static_cast<float>(i & 1);
        *y = 0.1f * static_cast<float>((i >> 1) & 1);
        *z = 0.1f * static_cast<float>((i >> 2) & 1);
    };
    v.start(standing);
    for (int f = 1; f < geldrop::kFrames; ++f) ASSERT_TRUE(v.observe(standing));
    EXPECT_FALSE(v.ok());
    EXPECT_TRUE(v.observe(standing));
    EXPECT_TRUE(v.ok());
    EXPECT_DOUBLE_EQ(v.meanHeight(), static_cast<double>(0.1f) / 2);
    EXPECT_DOUBLE_EQ(v.restHeight(), geldrop::restMeanHeight(2));
    EXPECT_EQ(v.worstSpeed(), 0.0);
}

}  // namespace
