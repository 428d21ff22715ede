// gel_stack_test.cpp - two of the gel pile's cubes, the upper dropped 5 cm
// onto the lower and off centre along x, through the pile's own sub-frame
// callback and matter: the stack comes to rest on the lower cube within the
// run, by the rule the pile is judged by (pile::RestWindow and
// PileResult::RestRule: mass centres still over the last 30 frames, nodes
// slow, no gel inside the other).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/worker_pool.h"
#include "base/zl_math.h"
#include "gel_pile_scene.h"

namespace {

// 15 s: the run stops once the rest rule holds, as the pile's does; the
// slowest case, 5 cm off centre, comes to rest after about 10 s.
constexpr int kStackCap = 900;
constexpr float kDrop = 0.05f;             // the upper cube's fall onto the lower

struct StackRun {
    bool rests = false;      ///< the pile's rest rule holds at the end
    int restFrame = 0;       ///< the rest window's
    float motion = 0.0f;     ///< largest mass-centre motion over the last frames
    double speed = 0.0;      ///< largest mean node speed of a frame over the last frames
    float deepest = -1.0f;   ///< deepest intrusion of one cube into the other, in cells
    ZVECTOR lower{0, 0, 0}, upper{0, 0, 0};  ///< mass centres at the end
    int subFrames = 0;
};

/// Two 5-point cubes, the lower on the floor, the upper kDrop above it and
/// `offset` along x; run through the pile's callback until the rest rule
/// holds, up to `frames` frames.
StackRun RunStack(float offset, int frames) {
    StackRun run;
    pile::Cost() = pile::PileCost{};
    pile::Cost().folds = {false, false};
    CZLGelGroup group;
    std::vector<std::unique_ptr<pile::PileGel>> gels;
    for (int n = 0; n < 2; ++n) {
        auto g = pile::Shape(false, 5, "#000000");
        const float bottom = n == 0 ? 0.0f : 4 * pile::kMetric + kDrop;
        if (!pile::BuildPileGel(*g, n + 1, n == 0 ? 0.0f : offset, bottom, 0.0f, 0.0f)) return run;
        group.addToZList(g->gel);
        gels.push_back(std::move(g));
    }
    group.checkSync(-1);
    run.subFrames = group.getCurMatFR(-1);

    std::vector<ZVECTOR> c(2, ZVECTOR{0, 0, 0});
    auto centres = [&]() {
        for (size_t n = 0; n < gels.size(); ++n)
            gels[n]->gel->getPos(pile::kAllNodes, ZSTATE_CURRENT, ZAXIS_ALL, &c[n], nullptr, nullptr);
        return c;
    };
    pile::RestWindow window(centres());
    bool finite = true;
    for (int f = 1; f <= frames; ++f) {
        group.animate(-1, &pile::PileSubFrame);
        double speed = 0.0;
        int nodes = 0;
        for (size_t n = 0; n < gels.size(); ++n) {
            pile::PileGel& g = *gels[n];
            g.prev = g.now;
            g.now = Positions(*g.gel);
            finite = finite && checks::Finite(g.now);
            for (size_t e = 1; e < g.now.size(); ++e) {
                const float dx = g.now[e].x - g.prev[e].x, dy = g.now[e].y - g.prev[e].y,
                            dz = g.now[e].z - g.prev[e].z;
                speed += std::sqrt(dx * dx + dy * dy + dz * dz) * pile::kFps;
                ++nodes;
            }
        }
        const bool still = window.add(f, centres(), speed / nodes, finite);
        run.deepest = std::fmax(run.deepest, std::fmax(pile::DeepestIntrusion(*gels[0], *gels[1]),
                                                       pile::DeepestIntrusion(*gels[1], *gels[0])));
        if (still) break;
    }
    run.restFrame = window.restFrame();
    run.motion = window.motion();
    run.speed = window.speed();
    run.rests = pile::PileResult::RestRule(finite, run.restFrame, run.deepest);
    run.lower = c[0];
    run.upper = c[1];
    return run;
}

TEST(GelStack, PileMatterAsksTheAdvisedSubFramesWithinTheStabilityLimits) {
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[3] = pile::kStiffness;
    matter.m[5] = pile::kDamping;
    const int advised = static_cast<int>(std::ceil(ZGetOptimumFr(pile::kFps, pile::kMetric, &matter)));
    const StackRun run = RunStack(0.0f, 0);
    EXPECT_EQ(run.subFrames, std::max(advised, pile::kMinSubFrames));
    float stiffMax = 0.0f, dampMax = 0.0f;
    ZGetStabilityLimits(pile::kFps, run.subFrames, pile::kMetric, matter.m[4], 1.0f, 1.0f, &stiffMax, &dampMax);
    EXPECT_LE(pile::kStiffness, stiffMax);
    EXPECT_LE(pile::kDamping, dampMax);
}

TEST(GelStack, UpperCubeDroppedOffCentreComesToRestOnTheLower) {
    static const float kOffsets[] = {0.0f, 0.03f, 0.05f};
    for (float offset : kOffsets) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        const StackRun run = RunStack(offset, kStackCap);
        EXPECT_TRUE(run.rests) << "still since frame " << run.restFrame << ", mass centres moved " << run.motion
                               << " m, mean node speed " << run.speed << " m/s, deepest " << run.deepest;
        // Still on the lower cube: a cube's height above it, over its top.
        EXPECT_NEAR(run.upper.y - run.lower.y, 4 * pile::kMetric, 0.5f * pile::kMetric);
        EXPECT_LT(std::fabs(run.upper.x - run.lower.x), 2 * pile::kMetric);
        EXPECT_LT(std::fabs(run.upper.z - run.lower.z), 2 * pile::kMetric);
    }
}

// The host's pile of eight gels through its first two seconds, while the
// upper layer lands: an L shape comes to lie across the seam of the glued
// gels 1 and 2, whose seam nodes are corners of their outer faces; no node
// of any gel may enter another by more than the host's tolerance.
TEST(GelPile, NoNodeEntersAnotherGelWhileTheUpperLayerLands) {
    pile::PileResult result;
    pile::GelPile(nullptr, 8, 130, true, &result);
    ASSERT_EQ(result.frames, 130);
    EXPECT_TRUE(result.finite);
    EXPECT_TRUE(result.held);
    EXPECT_LT(result.deepest, checks::kOverlapCells);
}

// A run with a cap beyond its frames goes on until the pile rests and stops
// at the first frame of the rest rule: the glued pair alone, dropped 2 cm,
// rests long before the cap; the pile of eight, capped while its upper layer
// still lands, runs to the cap and is not at rest.
TEST(GelPile, RunsOnUntilThePileRestsUpToItsCap) {
    struct Case {
        int gels, frames, cap;
        bool rests;
    };
    static const Case kCases[] = {{2, 40, 900, true}, {8, 40, 70, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.gels << " gels, cap " << c.cap);
        pile::PileResult result;
        pile::GelPile(nullptr, c.gels, c.frames, true, &result, 0, c.cap);
        EXPECT_TRUE(result.finite);
        EXPECT_EQ(result.atRest(), c.rests);
        if (c.rests) {
            // Stopped at the frame at which the rule first held, past the run's frames.
            EXPECT_GT(result.frames, c.frames);
            EXPECT_LT(result.frames, c.cap);
            EXPECT_EQ(result.restFrame, result.frames);
            EXPECT_LT(result.windowMotion, pile::kRestCentreDrift);
            EXPECT_LT(result.windowSpeed, pile::kRestMeanSpeed);
        } else {
            EXPECT_EQ(result.frames, c.cap);
            EXPECT_EQ(result.restFrame, 0);
            EXPECT_GT(result.windowMotion, pile::kRestCentreDrift);
        }
    }
}

// The pile of twelve gels through 40 frames, its gel-gel searches split over
// the worker pool: the positions of every gel keep every bit for every
// thread count, and are those of the searches made one after the other (the
// hash of the pile taken with the searches run one at a time, on one thread:
// FNV-1a over every gel's positions at every 10th frame).
TEST(GelPile, EveryThreadCountGivesTheBitsOfTheSearchesInTurn) {
    constexpr uint64_t kSearchesInTurn = 0x6dc5d07a46247bcbull;
    struct Run {
        uint64_t hash = 1469598103934665603ull;
        std::vector<std::vector<ZVECTOR>> positions;
    };
    auto run = [](int threads) {
        zl::setWorkerThreadsForTesting(threads);
        pile::Cost() = pile::PileCost{};
        Run r;
        CZLGelGroup group;
        std::vector<std::unique_ptr<pile::PileGel>> gels;
        if (!pile::BuildPile(group, gels, 12, 0)) return r;
        group.checkSync(-1);
        pile::GlueSeam(group);
        for (int f = 1; f <= 40; ++f) {
            group.animate(-1, &pile::PileSubFrame);
            if (f % 10 != 0) continue;
            for (auto& g : gels) {
                const std::vector<ZVECTOR> p = Positions(*g->gel);
                const unsigned char* b = reinterpret_cast<const unsigned char*>(p.data());
                for (size_t i = 0; i < p.size() * sizeof(ZVECTOR); ++i) r.hash = (r.hash ^ b[i]) * 1099511628211ull;
                if (f == 40) r.positions.push_back(p);
            }
        }
        return r;
    };
    const Run one = run(1);
    ASSERT_EQ(one.positions.size(), 12u);
    EXPECT_EQ(one.hash, kSearchesInTurn);
    for (int threads : {2, 8}) {
        const Run many = run(threads);
        EXPECT_EQ(many.hash, one.hash) << threads << " threads";
        ASSERT_EQ(many.positions.size(), one.positions.size());
        for (size_t g = 0; g < one.positions.size(); ++g)
            EXPECT_EQ(std::memcmp(many.positions[g].data(), one.positions[g].data(),
                                  one.positions[g].size() * sizeof(ZVECTOR)),
                      0)
                << "gel " << g + 1 << ", " << threads << " threads";
    }
    zl::setWorkerThreadsForTesting(1);
}

}  // namespace
