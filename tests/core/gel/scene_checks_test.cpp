// scene_checks_test.cpp - the example scenes' check measures on node lists
// whose answers are known: the overlap of two boxes, the principal spreads
// of a box of nodes however it is turned, the mean speed over a frame, and a
// failed (not a number) measure failing its check.
#include <gtest/gtest.h>

#include <cmath>

#include "scene_checks.h"

namespace {

checks::Box MakeBox(float x0, float y0, float z0, float x1, float y1, float z1) {
    checks::Box b;
    b.lo = ZVECTOR{x0, y0, z0};
    b.hi = ZVECTOR{x1, y1, z1};
    return b;
}

TEST(SceneChecks, BoxOverlapIsTheShortestMoveThatPartsTwoBoxes) {
    struct Case {
        const char* what;
        checks::Box a, b;
        double overlap;
    };
    const Case cases[] = {
        {"apart along x", MakeBox(0, 0, 0, 1, 1, 1), MakeBox(2, 0, 0, 3, 1, 1), 0.0},
        {"touching faces", MakeBox(0, 0, 0, 1, 1, 1), MakeBox(0, 1, 0, 1, 2, 1), 0.0},
        {"one resting 0.25 into the other", MakeBox(0, 0, 0, 1, 1, 1), MakeBox(0, 0.75f, 0, 1, 1.75f, 1), 0.25},
        {"shallowest along z", MakeBox(0, 0, 0, 1, 1, 1), MakeBox(0.5f, 0.5f, 0.875f, 2, 2, 2), 0.125},
        {"one inside the other", MakeBox(0, 0, 0, 4, 4, 4), MakeBox(1, 1, 1, 2, 3, 2), 1.0},
        {"apart along z only", MakeBox(0, 0, 0, 1, 1, 1), MakeBox(0, 0, -2, 1, 1, -0.5f), 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(checks::BoxOverlap(c.a, c.b), c.overlap, 1e-6) << c.what;
        EXPECT_NEAR(checks::BoxOverlap(c.b, c.a), c.overlap, 1e-6) << c.what << ", the other way round";
    }
}

// The corners of a box of half-sizes 0.3, 0.1 and 0.2 about (1, 2, 3),
// turned by M: their spreads along the box's axes are the half-sizes.
checks::Nodes TurnedBox(const double M[3][3], double sx, double sy, double sz) {
    checks::Nodes p(1, ZVECTOR{0.0f, 0.0f, 0.0f});
    for (int t = 0; t < 8; ++t) {
        const double d[3] = {(t & 1 ? 0.3 : -0.3) * sx, (t & 2 ? 0.1 : -0.1) * sy, (t & 4 ? 0.2 : -0.2) * sz};
        double q[3];
        for (int i = 0; i < 3; ++i) q[i] = M[i][0] * d[0] + M[i][1] * d[1] + M[i][2] * d[2];
        p.push_back(ZVECTOR{static_cast<float>(1.0 + q[0]), static_cast<float>(2.0 + q[1]),
                            static_cast<float>(3.0 + q[2])});
    }
    return p;
}

TEST(SceneChecks, SpreadsAreTheBoxHalfSizesHoweverTheBoxIsTurned) {
    const double c = std::cos(0.7), s = std::sin(0.7), u = std::cos(1.9), v = std::sin(1.9);
    const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double aboutZ[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    // A turn about z, then one about x: no axis of the box stays on an axis of the frame.
    const double both[3][3] = {{c, -s, 0}, {u * s, u * c, -v}, {v * s, v * c, u}};
    for (const auto* M : {identity, aboutZ, both}) {
        const std::array<double, 3> spreads = checks::Spreads(TurnedBox(M, 1, 1, 1));
        EXPECT_NEAR(spreads[0], 0.1, 1e-6);
        EXPECT_NEAR(spreads[1], 0.2, 1e-6);
        EXPECT_NEAR(spreads[2], 0.3, 1e-6);
        EXPECT_NEAR(checks::SizeChange(TurnedBox(identity, 1, 1, 1), TurnedBox(M, 1, 1, 1)), 0.0, 1e-5);
    }
    // Squashed to 0.7 of its height (0.2 -> 0.14 along y), or stretched by 1.5 along x, turned.
    EXPECT_NEAR(checks::SizeChange(TurnedBox(identity, 1, 1, 1), TurnedBox(both, 1, 0.7, 1)), 0.3, 1e-5);
    EXPECT_NEAR(checks::SizeChange(TurnedBox(identity, 1, 1, 1), TurnedBox(both, 1.5, 1, 1)), 0.5, 1e-5);
}

TEST(SceneChecks, MeanSpeedIsTheMeanNodeMoveOverTheFrameTime) {
    const checks::Nodes prev = {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {2, 0, 0}};
    const checks::Nodes now = {{0, 0, 0}, {0.03f, 0.04f, 0}, {1, 1, 1}, {2, -0.1f, 0}};
    // Moves of 0.05, 0 and 0.1 in 1/60 s.
    EXPECT_NEAR(checks::MeanSpeed(prev, now, 60.0), 60.0 * 0.15 / 3.0, 1e-5);
    EXPECT_NEAR(checks::LargestMove(prev, now), 0.1, 1e-6);
    EXPECT_TRUE(std::isnan(checks::MeanSpeed(prev, checks::Nodes(now.begin(), now.end() - 1), 60.0)));
}

TEST(SceneChecks, ANodeThatIsNotFiniteFailsEveryCheckOnIt) {
    checks::Nodes p = {{0, 0, 0}, {0, 1, 0}, {0, -0.5f, 0}};
    EXPECT_FLOAT_EQ(checks::Lowest(p), -0.5f);
    p[1].y = NAN;
    EXPECT_TRUE(std::isnan(checks::Lowest(p)));
    EXPECT_TRUE(std::isnan(checks::SizeChange(p, p)));
    EXPECT_TRUE(std::isnan(checks::Least(0.0, NAN)));
    EXPECT_TRUE(std::isnan(checks::Most(NAN, 1.0)));
    EXPECT_DOUBLE_EQ(checks::Least(-1.0, 2.0), -1.0);
    checks::Report report("test", true);
    EXPECT_TRUE(report.atMost("a value under its limit", 0.5, 1.0));
    EXPECT_TRUE(report.ok());
    EXPECT_FALSE(report.atLeast("not a number", checks::Lowest(p), -1.0));
    EXPECT_FALSE(report.atMost("not a number", checks::Lowest(p), 1.0));
    EXPECT_FALSE(report.ok());
    EXPECT_EQ(report.failed(), 2);
    EXPECT_EQ(report.checked(), 3);
}

}  // namespace
