// gel_drop_test.cpp - the benchmark's gel-drop scene, short: an 8-point cube
// of default matter falls onto the floor wall and is at rest, whole and on
// the floor after 120 frames.
#include <gtest/gtest.h>

#include "gel_drop_scene.h"

namespace {

TEST(GelDrop, EightPointCubeOfDefaultMatterPassesItsChecks) {
    ZMATTER defaults;
    ZSetDefaultMatter(&defaults);
    geldrop::Scene scene(8, defaults.m[3]);
    ASSERT_TRUE(scene.ready());
    ZAState* solver = scene.gel()->solver;
    ASSERT_EQ(solver->npts, 512);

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

    // The default matter at this spacing and rate asks for 5 sub-frames.
    EXPECT_EQ(scene.subFrames(), 5);
    scene.runFrames(geldrop::kFrames);
    EXPECT_EQ(scene.subFramesRun(), 5L * geldrop::kFrames);
    EXPECT_EQ(scene.gel()->clock.computedFrame, geldrop::kFrames);

    const geldrop::Validity v = scene.check();
    EXPECT_TRUE(v.finite);
    EXPECT_TRUE(v.lowestOk()) << v.lowest;
    EXPECT_TRUE(v.heightOk()) << v.meanHeight << " against " << v.restHeight;
    // The floor held: it fell 0.2 and did not sink through.
    EXPECT_LT(v.meanHeight, geldrop::restMeanHeight(8) + geldrop::kDropHeight / 2);
}

TEST(GelDrop, ValidityCheckCatchesEachFault) {
    struct Case {
        float y0, y1;  // heights of a two-node "cube" of size 2 (rest mean 0.05)
        bool finite, lowestOk, heightOk;
    };
    const Case cases[] = {
        {0.0f, 0.1f, true, true, true},     // at rest
        {-0.03f, 0.13f, true, false, true}, // through the floor
        {0.0f, 0.2f, true, true, false},    // 100% too high
        {0.0f, NAN, false, true, true},     // NaN fails even where the sums say nothing
    };
    for (const Case& c : cases) {
        const float ys[2] = {c.y0, c.y1};
        const geldrop::Validity v = geldrop::checkFinalState(2, 2, [&](int i, float* x, float* y, float* z) {
            *x = *z = 0.0f;
            *y = ys[i];
        });
        EXPECT_EQ(v.finite, c.finite) << c.y0 << " " << c.y1;
        EXPECT_EQ(v.lowestOk(), c.lowestOk) << c.y0 << " " << c.y1;
        if (c.finite) {
            EXPECT_EQ(v.heightOk(), c.heightOk) << c.y0 << " " << c.y1;
        }
        EXPECT_EQ(v.ok(), c.finite && c.lowestOk && c.heightOk);
    }
}

}  // namespace
