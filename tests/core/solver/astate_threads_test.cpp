// astate_threads_test.cpp - the sub-frame phases on the worker pool: every
// array the phases write holds the same bits for 1, 2, 3 and 8 threads, on
// full lattices, lattices with holes and flat sheets large enough to split.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "base/worker_pool.h"
#include "solver/astate.h"
#include "solver_fixture.h"

namespace {

// ThreadSanitizer makes the solver tens of times slower: there the tests
// step one frame, not three, of fewer and smaller gels that still split, on
// three and eight threads. The Release tree runs every case.
#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

constexpr int kSubFrames = kUnderThreadSanitizer ? 4 : 12;

bool threadCountTested(int threads) { return !kUnderThreadSanitizer || threads == 3 || threads == 8; }

struct ThreadsGuard {
    ~ThreadsGuard() { zl::setWorkerThreadsForTesting(1); }
};

struct Case {
    const char* name;
    bool holes;
    int ni, nj, nk;
};

// Everything the phases write, after sub-frames on `threads` threads.
std::vector<uint32_t> runAndCollect(int threads, const Case& c, int* blocks, int* nodeCount = nullptr) {
    zl::setWorkerThreadsForTesting(threads);
    SolverGel g(c.ni, c.nj, c.nk, 1.0f, nullptr, 0, c.holes ? HoledCells() : nullptr);
    if (g.solver == nullptr) return {};
    *blocks = ZNodeBlocks::split(g.n()).count;
    if (nodeCount != nullptr) *nodeCount = g.n();
    DeformForSubFrames(g);
    for (int e = 1; e <= g.n(); ++e) {
        const ZVECTOR& p = g.solver->pos[e];
        g.solver->vel[e] = ZVECTOR{0.01f * p.y, -0.02f * p.x, 0.005f * p.z};
    }
    // Ends after a first phase, so that its outputs are still there.
    g.subFrames(kSubFrames, 4);
    g.gel->clock.subFrame = 1;
    g.solver->stepForces();

    const ZAState* s = g.solver;
    std::vector<uint32_t> out;
    auto add = [&out](const void* p, size_t bytes) {
        const size_t at = out.size();
        out.resize(at + bytes / 4);
        std::memcpy(out.data() + at, p, bytes);
    };
    const size_t nodes = static_cast<size_t>(s->npts) + 1, links = static_cast<size_t>(s->linkEntries);
    for (const ZVECTOR* a : {s->pos, s->vel, s->rotVec, s->accel, s->frameStartPos, s->bodyRel, s->bodyPred})
        add(a + 1, (nodes - 1) * sizeof(ZVECTOR));
    for (const float* a : {s->dispX, s->dispY, s->dispZ}) add(a + 1, (nodes - 1) * sizeof(float));
    for (const ZMATRIX* a : {s->cellForce, s->edgeForce}) add(a + 1, (nodes - 1) * sizeof(ZMATRIX));
    const size_t matrices = static_cast<size_t>(s->matrixEntries);
    for (const float* a : {s->nodeFrameInv, s->edgeFrameI, s->edgeFrameJ, s->edgeFrameK, s->cellFrame, s->edgeStrain,
                           s->prevEdgeStrain, s->cellStrain, s->cellStress, s->edgeStress})
        add(a, matrices * sizeof(float));
    for (const float* a : {s->restOffsetX, s->restOffsetY, s->restOffsetZ, s->linkStrainI, s->linkStrainJ,
                           s->linkStrainK, s->prevLinkStrainI, s->prevLinkStrainJ, s->prevLinkStrainK})
        add(a, links * sizeof(float));
    return out;
}

TEST(SolverThreads, EveryThreadCountGivesTheSameBits) {
    ThreadsGuard guard;
    // Sizes split into blocks of different lengths for 2, 3 and 8 threads;
    // holes leave links missing inside, the sheet has flat nodes.
    const Case cases[] = {{"full 24^3", false, 24, 24, 24}, {"holes", true, 25, 23, 22}, {"sheet", false, 121, 109, 1}};
    // Under ThreadSanitizer: four and three threads' worth of nodes (the
    // split-threshold test steps sheets there).
    const Case small[] = {{"full 16^3", false, 16, 16, 16}, {"holes", true, 17, 15, 14}};
    const int tested = kUnderThreadSanitizer ? 2 : 3;
    for (int i = 0; i < tested; ++i) {
        const Case& c = kUnderThreadSanitizer ? small[i] : cases[i];
        int blocks = 0;
        const std::vector<uint32_t> one = runAndCollect(1, c, &blocks);
        ASSERT_FALSE(one.empty()) << c.name;
        EXPECT_EQ(blocks, 1);
        for (int threads : {2, 3, 8}) {
            if (!threadCountTested(threads)) continue;
            const std::vector<uint32_t> many = runAndCollect(threads, c, &blocks);
            ASSERT_GT(blocks, 1) << c.name << ": too small to split";
            ASSERT_EQ(many.size(), one.size()) << c.name;
            size_t differing = 0;
            for (size_t i = 0; i < one.size(); ++i) differing += one[i] != many[i];
            EXPECT_EQ(differing, 0u) << c.name << ", " << threads << " threads";
        }
        // The run moved the gel and stayed finite.
        float first;
        std::memcpy(&first, &one[0], 4);
        EXPECT_TRUE(std::isfinite(first)) << c.name;
    }
}

// Node counts about the thresholds of the split: one thread below 2048
// nodes, then one thread more for each 1024 nodes, and blocks of whole
// 32-node runs (the last one shorter) in between.
TEST(SolverThreads, ThreadCountsOneToEightGiveTheSameBitsAboutTheSplitThresholds) {
    ThreadsGuard guard;
    const struct {
        Case c;
        int mostThreads;  // the split's threads when the setting allows all
    } cases[] = {
        {{"2047 nodes", false, 23, 89, 1}, 1},  {{"2048 nodes", false, 32, 64, 1}, 2},
        {{"2049 nodes", false, 3, 683, 1}, 2},  {{"3071 nodes", false, 37, 83, 1}, 2},
        {{"3072 nodes", false, 48, 64, 1}, 3},  {{"2197 nodes, cube", false, 13, 13, 13}, 2},
        {{"8193 nodes", false, 3, 2731, 1}, 8}, {{"holes", true, 17, 15, 14}, 0},
    };
    for (const auto& k : cases) {
        // Under ThreadSanitizer the first split, three threads and holes.
        if (kUnderThreadSanitizer && k.c.ni != 32 && k.c.ni != 48 && !k.c.holes) continue;
        int blocks = 0, nodes = 0;
        const std::vector<uint32_t> one = runAndCollect(1, k.c, &blocks, &nodes);
        ASSERT_FALSE(one.empty()) << k.c.name;
        for (int threads = 2; threads <= 8; ++threads) {
            if (!threadCountTested(threads)) continue;
            // The gel's nodes do not depend on the thread count.
            zl::setWorkerThreadsForTesting(threads);
            const ZNodeBlocks split = ZNodeBlocks::split(nodes);
            if (k.mostThreads > 0) {
                const int want = threads < k.mostThreads ? threads : k.mostThreads;
                EXPECT_EQ(split.threads, want) << k.c.name << ", " << threads << " threads";
            }
            EXPECT_EQ(split.count == 1, split.threads == 1) << k.c.name;
            EXPECT_EQ(split.size % 32 == 0 || split.count == 1, true) << k.c.name;
            EXPECT_GE(split.count, split.threads) << k.c.name;
            EXPECT_TRUE(runAndCollect(threads, k.c, &blocks) == one) << k.c.name << ", " << threads << " threads";
        }
    }
}

// Two gels share nothing: two host threads may step them at once, each
// using the pool when it is free, with the bits of stepping them one by one.
TEST(SolverThreads, TwoHostThreadsStepTwoGelsWithTheSameBits) {
    ThreadsGuard guard;
    const Case a = {"cube", false, 16, 16, 16}, b = {"holes", true, 17, 15, 14};
    int blocks = 0;
    const std::vector<uint32_t> aAlone = runAndCollect(1, a, &blocks);
    const std::vector<uint32_t> bAlone = runAndCollect(1, b, &blocks);
    zl::setWorkerThreadsForTesting(4);
    std::vector<uint32_t> aShared, bShared;
    int aBlocks = 0, bBlocks = 0;
    // runAndCollect sets the thread count, which may only change between
    // jobs: both threads set the count already in force.
    std::thread other([&] { bShared = runAndCollect(4, b, &bBlocks); });
    aShared = runAndCollect(4, a, &aBlocks);
    other.join();
    EXPECT_GT(aBlocks, 1);
    EXPECT_TRUE(aShared == aAlone);
    EXPECT_TRUE(bShared == bAlone);
}

TEST(SolverThreads, BlocksCoverEveryNodeOnce) {
    ThreadsGuard guard;
    for (int threads : {1, 2, 3, 8, 64}) {
        zl::setWorkerThreadsForTesting(threads);
        for (int n : {0, 1, 31, 511, 512, 513, 4096, 4097, 100000}) {
            const ZNodeBlocks b = ZNodeBlocks::split(n);
            std::vector<int> seen(static_cast<size_t>(n) + 1, 0);
            b.run([&](int first, int last) {
                for (int e = first; e <= last; ++e) seen[static_cast<size_t>(e)] += 1;
            });
            for (int e = 1; e <= n; ++e) ASSERT_EQ(seen[static_cast<size_t>(e)], 1) << threads << " threads, n " << n;
            EXPECT_EQ(b.count == 0, n == 0);
            if (threads == 1) {
                EXPECT_LE(b.count, 1);
            }
        }
    }
}

}  // namespace
