// gel_object_handle_constraints_test.cpp - the handle's constraint methods
// reach the solver of a physical gel and do nothing without a gel.
#include <gtest/gtest.h>

#include <cstring>

#include "handles/gel_object_access.h"
#include "push_out_scenes.h"
#include "solver/astate.h"
#include "solver_fixture.h"
#include "zelloid.h"

namespace {

TEST(GelObjectConstraintsHandle, ForwardsArgumentsAndResults) {
    SolverGel g(2, 2, 2);
    CZLGelObject h;
    ZGelObjectAccess::set(&h, g.gel);
    ZAState* s = g.solver;

    s->dispX[1] = -0.875f;  // node 1 at x = -0.5, predicted 0.375 past x = -1
    ZWALLS walls = {1, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f};
    EXPECT_EQ(h.sustainWalls(1, ZWALL_XMIN | ZWALL_XMAX, &walls), 2);
    EXPECT_EQ(s->pos[1].x + s->dispX[1], -1.0f);

    s->dispY[1] = -0.75f;
    ZVECTOR P = {0, -1, 0}, N = {0, 1, 0};
    EXPECT_EQ(h.sustainPlane(1, &P, &N, nullptr), 1);
    EXPECT_EQ(s->pos[1].y + s->dispY[1], -1.0f);

    ZVECTOR v = {0.5f, 0, 0};
    h.setLFix(1, &v, nullptr);
    EXPECT_EQ(s->lfixRef[2].x, s->pos[2].x - 0.5f);
    h.sustainLFix(1, nullptr, nullptr);
    EXPECT_EQ(s->pos[2].x + s->dispX[2], s->pos[2].x - 0.5f);

    h.setRig(1);
    EXPECT_EQ(s->rigRef[3].y, s->pos[3].y);
    h.setOri(1, nullptr);
    EXPECT_NE(s->oriRef[3].y, 0.0f);

    g.gel->clock.subFrameCount = 2;
    g.gel->clock.subFrame = 1;
    g.gel->clock.currentFrame = 1;
    ZBUTTONINFO b = {};
    b.word[0] = 1;
    b.word[1] = 4;
    ZVECTOR T = {2, 2, 2};
    std::memcpy(&b.word[17], &T, sizeof T);
    s->frameStartPos[4] = s->pos[4];
    h.sustainCursor(&b);
    EXPECT_FLOAT_EQ(s->pos[4].x + s->dispX[4], s->pos[4].x + (2.0f - s->pos[4].x) * 0.5f);

    ZGelObjectAccess::set(&h, nullptr);  // the fixture owns the gel
}

TEST(GelObjectConstraintsHandle, WithoutGelDoNothing) {
    CZLGelObject h;
    ZWALLS walls = {};
    ZVECTOR P = {}, N = {0, 1, 0};
    ZBUTTONINFO b = {};
    b.word[0] = 7;
    EXPECT_EQ(h.sustainWalls(1, ZWALL_ALL, &walls), 0);
    EXPECT_EQ(h.sustainPlane(1, &P, &N, nullptr), 0);
    h.sustainCursor(&b);
    h.setOri(1, nullptr);
    h.sustainOri(1, nullptr);
    h.setRig(1);
    h.sustainRig(1);
    h.setLFix(1, nullptr, nullptr);
    h.sustainLFix(1, nullptr, nullptr);
    EXPECT_EQ(b.word[0], 7);
}

TEST(GelObjectHandleConstraints, ACubeStartedInsideTheFloorIsPutOutWithoutAHop) {
    // A 5 x 5 x 5 cube (stiffness 1.25) started with its lowest layer 2 to
    // 30 cm inside the floor of the walls or of the plane: pushed out at most
    // 0.5 m/s, it leaves the floor without a jump (its lowest node never
    // more than 4 cm above it) and rests on it. Pushed out 0.02 spacings per
    // sub-frame, the cube squeezed by the push left at up to 1.4 m/s and
    // jumped 10 cm from 5 cm deep (15 cm at damping 2, 10 sub-frames).
    struct Setting {
        float damping;
        int subFrames;
    };
    for (const Setting s : {Setting{1.0f, 7}, Setting{2.0f, 10}})
        for (const bool plane : {false, true})
            for (const float depth : {0.02f, 0.05f, 0.1f, 0.2f, 0.3f}) {
                SCOPED_TRACE(testing::Message() << (plane ? "plane" : "walls") << ", damping " << s.damping << ", "
                                                << s.subFrames << " sub-frames, " << depth << " m deep");
                const pushout::HopRun run = pushout::RunHop(depth, s.damping, s.subFrames, plane, 120);
                EXPECT_TRUE(run.finite);
                EXPECT_GT(run.outFrame, 0);
                EXPECT_LT(run.rise, 0.04f);
                EXPECT_NEAR(run.lowestEnd, 0.0f, 1e-3f);
            }
}

}  // namespace
