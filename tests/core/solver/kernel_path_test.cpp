// kernel_path_test.cpp - the solver's kernel paths: a forced path is met or
// falls back to the best one below it, and every path the processor offers
// gives the same bits in every array the second phase writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "solver/astate.h"
#include "solver/astate_simd.h"
#include "solver/kernel_path.h"
#include "solver_fixture.h"

namespace {

// Restores the path in use when a test ends.
struct PathGuard {
    ZKernelPath saved = ZActiveKernelPath();
    ~PathGuard() { ZForceKernelPath(saved); }
};

TEST(KernelPath, ForcedPathIsTheWantedOneOrTheBestBelowIt) {
    PathGuard guard;
    const ZKernelPath best = ZBestKernelPath();
    EXPECT_EQ(best == ZKERNELS_SCALAR, ZL_SIMD == 0);
    for (ZKernelPath wanted : {ZKERNELS_SCALAR, ZKERNELS_SSE2, ZKERNELS_AVX2}) {
        ZKernelPath expected = wanted < best ? wanted : best;
        // A vector build has no scalar loops left to run.
        if (ZL_SIMD && expected == ZKERNELS_SCALAR) expected = ZKERNELS_SSE2;
        EXPECT_EQ(ZForceKernelPath(wanted), expected) << ZKernelPathName(wanted);
        EXPECT_EQ(ZActiveKernelPath(), expected) << ZKernelPathName(wanted);
    }
    EXPECT_STREQ(ZKernelPathName(ZKERNELS_AVX2), "avx2");
}

// Everything the sub-frames leave behind that a kernel path could change.
std::vector<float> runAndCollect(ZKernelPath path, bool holes, int ni, int nj, int nk) {
    ZForceKernelPath(path);
    std::function<bool(int, int, int)> cells;
    if (holes) cells = [](int i, int j, int k) { return (i * 5 + j * 3 + k * 7) % 9 != 0; };
    SolverGel g(ni, nj, nk, 1.0f, nullptr, 0, cells);
    if (g.solver == nullptr) return {};
    g.gel->clock.fps = 60;
    g.gel->clock.timeInterval = 0.0f;
    for (int e = 1; e <= g.n(); ++e) {
        ZVECTOR& p = g.solver->pos[e];
        p.x *= 1.1f;
        p.y += 0.1f * p.z;
        p.z += 0.03f * p.x * p.y;
    }
    g.subFrames(30, 3);
    const ZAState* s = g.solver;
    std::vector<float> out;
    auto add = [&out](const void* p, size_t bytes) {
        const size_t at = out.size();
        out.resize(at + bytes / sizeof(float));
        std::memcpy(out.data() + at, p, bytes);
    };
    const size_t nodes = static_cast<size_t>(s->npts) + 1, links = 7 * nodes;
    add(s->pos, nodes * sizeof(ZVECTOR));
    add(s->vel, nodes * sizeof(ZVECTOR));
    add(s->rotVec, nodes * sizeof(ZVECTOR));
    // Entry 0 of the inverse frames is never written nor read.
    add(s->nodeFrameInv + 1, (nodes - 1) * sizeof(ZMATRIX));
    for (const float* a : {s->restOffsetX, s->restOffsetY, s->restOffsetZ, s->linkStrainI, s->linkStrainJ,
                           s->linkStrainK, s->prevLinkStrainI, s->prevLinkStrainJ, s->prevLinkStrainK,
                           s->linkDevX, s->linkDevY, s->linkDevZ})
        add(a, links * sizeof(float));
    return out;
}

TEST(KernelPath, EveryOfferedPathGivesTheSameBits) {
    PathGuard guard;
    if (ZBestKernelPath() < ZKERNELS_AVX2) GTEST_SKIP() << "one path only: " << ZKernelPathName(ZBestKernelPath());
    struct Case {
        bool holes;
        int ni, nj, nk;
    };
    // Full lattices, holes (missing links inside), a flat sheet (link 6 is
    // the thickness offset), and sizes whose last node ends a block or not.
    const Case cases[] = {{false, 5, 4, 3}, {true, 7, 6, 5}, {false, 6, 5, 1}, {false, 4, 4, 4}};
    for (const Case& c : cases) {
        const std::vector<float> narrow = runAndCollect(ZKERNELS_SSE2, c.holes, c.ni, c.nj, c.nk);
        const std::vector<float> wide = runAndCollect(ZKERNELS_AVX2, c.holes, c.ni, c.nj, c.nk);
        ASSERT_FALSE(narrow.empty());
        ASSERT_EQ(narrow.size(), wide.size());
        size_t differing = 0;
        for (size_t i = 0; i < narrow.size(); ++i) {
            uint32_t a, b;
            std::memcpy(&a, &narrow[i], 4);
            std::memcpy(&b, &wide[i], 4);
            differing += a != b;
        }
        EXPECT_EQ(differing, 0u) << c.ni << "x" << c.nj << "x" << c.nk << (c.holes ? " with holes" : "");
        // The run moved the gel and stayed finite.
        bool finite = true;
        for (float v : narrow) finite = finite && std::isfinite(v);
        EXPECT_TRUE(finite);
    }
}

}  // namespace
