// group_soak_test.cpp - the short form of the group soak: random group
// scenarios (examples/scenes/group_soak_scene.h: gels of mixed sizes, glue,
// collision between gels and with themselves, snapshots and rewinds,
// recordings and replays) give the same bits on several thread counts as on
// one. The long form is bench/group_soak.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "base/worker_pool.h"
#include "group_soak_scene.h"

namespace {

// The sanitizers make the solver many times slower: there the soak runs
// fewer and shorter scenarios (ThreadSanitizer: on four threads only).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

// The short form: fewer and smaller gels than the long one's up to eight.
constexpr int kFrames = kSanitized ? 8 : 16;
constexpr int kScenarios = kSanitized ? 3 : 8;
constexpr int kMaxGels = 5;

struct ThreadsGuard {
    ~ThreadsGuard() { zl::setWorkerThreadsForTesting(1); }
};

soak::Outcome RunOn(int threads, const soak::Scenario& s) {
    zl::setWorkerThreadsForTesting(threads);
    return soak::RunScenario(s);
}

class GroupSoak : public ::testing::TestWithParam<int> {};

// Each scenario from its seed, on one thread and then on 3 and 8: every
// node position after every step keeps its bits.
TEST_P(GroupSoak, EveryThreadCountGivesTheBitsOfOneThread) {
    ThreadsGuard guard;
    const uint64_t seed = static_cast<uint64_t>(GetParam());
    const soak::Scenario s = soak::MakeScenario(seed, kFrames, kMaxGels);
    const soak::Outcome one = RunOn(1, s);
    ASSERT_TRUE(one.built) << "seed " << seed;
    // The scenario did something: its gels moved, and stayed finite.
    EXPECT_GE(one.framesRun, kFrames) << "seed " << seed;
    EXPECT_GT(one.travel, 0.01f) << "seed " << seed;
    EXPECT_TRUE(std::isfinite(one.travel)) << "seed " << seed;
    const std::vector<int> counts = kThreadSanitizer ? std::vector<int>{4} : std::vector<int>{3, 8};
    for (int threads : counts) {
        const soak::Outcome many = RunOn(threads, s);
        ASSERT_TRUE(many.built);
        EXPECT_EQ(many.framesRun, one.framesRun) << "seed " << seed << ", " << threads << " threads";
        EXPECT_EQ(many.contacts, one.contacts) << "seed " << seed << ", " << threads << " threads";
        EXPECT_EQ(many.hash, one.hash) << "seed " << seed << ", " << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GroupSoak, ::testing::Range(1, 1 + kScenarios));

// The scenarios differ: the seeds give other gels and steps, so the soak
// covers more than one scene.
TEST(GroupSoakScenarios, SeedsGiveOtherScenarios) {
    const soak::Scenario a = soak::MakeScenario(1, kFrames);
    const soak::Scenario b = soak::MakeScenario(2, kFrames);
    const soak::Scenario again = soak::MakeScenario(1, kFrames);
    ASSERT_EQ(a.gels.size(), again.gels.size());
    ASSERT_EQ(a.steps.size(), again.steps.size());
    for (size_t n = 0; n < a.gels.size(); ++n) EXPECT_EQ(a.gels[n].ni, again.gels[n].ni);
    const bool differ = a.gels.size() != b.gels.size() || a.steps.size() != b.steps.size() ||
                        a.gels[0].ni != b.gels[0].ni || a.gels[0].x != b.gels[0].x;
    EXPECT_TRUE(differ);
    // Over ten seeds every kind of step comes up.
    bool seen[9] = {};
    for (int seed = 1; seed <= 10; ++seed)
        for (const soak::Step& st : soak::MakeScenario(static_cast<uint64_t>(seed), 24).steps)
            seen[static_cast<int>(st.op)] = true;
    for (int op = 0; op < 9; ++op) EXPECT_TRUE(seen[op]) << "step kind " << op;
}

}  // namespace
