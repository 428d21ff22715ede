// thread_choice_test.cpp - the choice of a gel's thread count from its
// sub-frames' times, against made-up machines: it climbs while more threads
// pay, stops where they do not, falls back to one thread on a busy machine,
// follows a machine that gets busy, and tries other counts ever more rarely
// when they do not pay.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/thread_choice.h"

namespace {

// Runs `subFrames` sub-frames of a machine whose sub-frame on t threads
// takes cost(t) seconds; returns the count in force at the end and, when
// asked, the sub-frames run on each count.
int drive(ZThreadChoice& choice, int most, int subFrames, const std::function<double(int)>& cost,
          std::vector<int>* onCount = nullptr) {
    if (onCount != nullptr) onCount->assign(static_cast<size_t>(most) + 1, 0);
    for (int i = 0; i < subFrames; ++i) {
        const int t = choice.threads(most);
        EXPECT_GE(t, 1);
        EXPECT_LE(t, most);
        if (onCount != nullptr) ++(*onCount)[static_cast<size_t>(t)];
        choice.took(cost(t));
    }
    return choice.threads(most);
}

TEST(ThreadChoice, OneThreadWhenTheGelMayUseOnlyOne) {
    ZThreadChoice choice;
    EXPECT_EQ(drive(choice, 1, 100, [](int) { return 1e-3; }), 1);
    EXPECT_EQ(choice.tries(), 0);
}

TEST(ThreadChoice, KeepsTheFastestCountOfAMachineThatScales) {
    struct Case {
        const char* name;
        int most;
        std::function<double(int)> cost;
        int want;
    };
    const Case cases[] = {
        {"scales to all", 8, [](int t) { return 1e-3 / t; }, 8},
        {"scales to four", 8, [](int t) { return t <= 4 ? 1e-3 / t : 0.3e-3; }, 4},
        {"two pay, four do not", 8, [](int t) { return t == 1 ? 1e-3 : t == 2 ? 0.6e-3 : 0.7e-3; }, 2},
        {"not a power of two", 6, [](int t) { return 1e-3 / t; }, 6},
        {"busy: more are slower", 8, [](int t) { return 1e-3 * t; }, 1},
        {"gains under five per cent", 4, [](int t) { return 1e-3 * (1.0 - 0.01 * t); }, 1},
    };
    for (const Case& c : cases) {
        ZThreadChoice choice;
        EXPECT_EQ(drive(choice, c.most, 2000, c.cost), c.want) << c.name;
    }
}

TEST(ThreadChoice, ABadCountCostsFewSubFramesAndItsTriesGrowRare) {
    ZThreadChoice choice;
    std::vector<int> onCount;
    // Busy: four threads take ten times one thread's time.
    drive(choice, 4, 20000, [](int t) { return t == 1 ? 1e-3 : 10e-3; }, &onCount);
    EXPECT_EQ(choice.threads(4), 1);
    // Each try costs at most three sub-frames (the warm one and the two slow
    // ones that end it), and the tries' waits double: few tries in all.
    EXPECT_LE(choice.tries(), 10);
    EXPECT_LE(onCount[2] + onCount[4], 3 * (choice.tries() + 1));
    EXPECT_EQ(choice.probeWait(), ZThreadChoice::kLongestProbe);
}

TEST(ThreadChoice, FollowsAMachineThatGetsBusy) {
    ZThreadChoice choice;
    bool busy = false;
    auto cost = [&](int t) { return busy ? 1e-3 * t : 1e-3 / t; };
    EXPECT_EQ(drive(choice, 4, 3000, cost), 4);
    busy = true;
    // The chosen count gets slower by far: fewer threads are tried at once,
    // one step at a time.
    EXPECT_EQ(drive(choice, 4, 200, cost), 1);
}

TEST(ThreadChoice, ANewMostStartsAfresh) {
    ZThreadChoice choice;
    EXPECT_EQ(drive(choice, 8, 2000, [](int t) { return 1e-3 / t; }), 8);
    EXPECT_EQ(choice.threads(2), 1);
    EXPECT_EQ(drive(choice, 2, 100, [](int t) { return 1e-3 / t; }), 2);
}

}  // namespace

namespace {

TEST(ThreadChoice, SubFramesHeldUpNowAndThenDoNotDecide) {
    // Four threads are twice as fast as one, but one sub-frame in seven,
    // whatever its count, is held up three times as long by the machine.
    ZThreadChoice choice;
    int i = 0;
    std::vector<int> onCount;
    drive(choice, 4, 5000, [&](int t) { return (++i % 7 == 0 ? 3.0 : 1.0) * (t == 1 ? 2e-3 : t == 2 ? 1.2e-3 : 1e-3); },
          &onCount);
    EXPECT_EQ(choice.threads(4), 4);
    EXPECT_GE(onCount[4], 4500);
}

}  // namespace
