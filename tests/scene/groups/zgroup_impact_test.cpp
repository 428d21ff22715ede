// zgroup_impact_test.cpp - gels of a group meeting at speed, through the
// exported handles and the example pile's sub-frame callback: a cube dropped
// onto another so that it hits at 3 to 5 m/s, with gel-gel collision every
// sub-frame, never gets its nodes into the other's cells.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gel_pile_scene.h"

namespace {

struct Impact {
    float speed;   ///< m/s at the moment of contact (from the drop height)
    float dx, dz;  ///< offset of the dropped gel's centre from the lower one's
    float turn;    ///< radians about y of the dropped gel
};

class GelImpact : public ::testing::TestWithParam<Impact> {};

TEST_P(GelImpact, DroppedGelStaysOutOfTheGelItHits) {
    const Impact& k = GetParam();
    CZLGelGroup group;
    auto lower = pile::Shape(false, 5, "");
    auto upper = pile::Shape(false, 5, "");
    // A free fall of v^2 / 2g from the top of the lower cube (4 spacings high).
    const float top = 0.02f + 4.0f * pile::kMetric;
    const float drop = k.speed * k.speed / (2.0f * -pile::kGravity);
    ASSERT_TRUE(pile::BuildPileGel(*lower, 1, 0.0f, 0.02f, 0.0f, 0.0f));
    ASSERT_TRUE(pile::BuildPileGel(*upper, 2, k.dx, top + drop, k.dz, k.turn));
    group.addToZList(lower->gel);
    group.addToZList(upper->gel);
    group.checkSync(-1);
    pile::Cost() = pile::PileCost{};
    pile::Cost().folds = {false, false};

    const int fps = pile::kFps;
    const int frames = static_cast<int>(std::ceil(k.speed / -pile::kGravity * fps)) + 30;
    float deepest = -1.0f;
    float fastest = 0.0f;  // largest downward speed of the dropped gel's mass centre
    for (int f = 1; f <= frames; ++f) {
        group.animate(-1, &pile::PileSubFrame);
        float before = 0.0f, after = 0.0f;
        upper->prev = upper->now;
        upper->now = Positions(*upper->gel);
        lower->now = Positions(*lower->gel);
        for (size_t e = 1; e < upper->now.size(); ++e) {
            before += upper->prev[e].y;
            after += upper->now[e].y;
        }
        const float n = static_cast<float>(upper->now.size() - 1);
        fastest = std::fmax(fastest, (before - after) / n * fps);
        deepest = std::fmax(deepest, pile::DeepestIntrusion(*upper, *lower));
        deepest = std::fmax(deepest, pile::DeepestIntrusion(*lower, *upper));
    }
    // The gels did meet at about the speed of the case ...
    EXPECT_GT(fastest, 0.9f * k.speed);
    // ... and no node came more than a twentieth of a cell into the other gel.
    EXPECT_LT(deepest, 0.05f) << "at " << k.speed << " m/s";
    EXPECT_GT(upper->now[1].y, lower->now[1].y);
}

INSTANTIATE_TEST_SUITE_P(Speeds, GelImpact,
                         ::testing::Values(Impact{3.0f, 0.07f, -0.05f, 0.0f}, Impact{4.0f, 0.13f, 0.07f, 0.15f},
                                           Impact{5.0f, -0.11f, 0.04f, 0.4f}));

}  // namespace
