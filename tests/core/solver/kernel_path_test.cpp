// kernel_path_test.cpp - the solver's kernel paths: a forced path is met or
// falls back to the best one below it, and every path the processor offers,
// and the link-row pass run one node at a time, give the same bits in every
// array the second phase writes.
#include <gtest/gtest.h>

#include <algorithm>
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

// Every array the second phase writes (entry 0 of the frames is never
// written; the per-link arrays whole).
std::vector<float> collect(const ZAState* s) {
    std::vector<float> out;
    auto add = [&out](const void* p, size_t bytes) {
        const size_t at = out.size();
        out.resize(at + bytes / sizeof(float));
        std::memcpy(out.data() + at, p, bytes);
    };
    const size_t nodes = static_cast<size_t>(s->npts) + 1, links = static_cast<size_t>(s->linkEntries);
    add(s->pos, nodes * sizeof(ZVECTOR));
    add(s->vel, nodes * sizeof(ZVECTOR));
    add(s->rotVec, nodes * sizeof(ZVECTOR));
    for (const float* a : {s->dispX, s->dispY, s->dispZ}) add(a, (nodes - 1) * sizeof(float));
    for (const ZMATRIX* m : {s->cellForce, s->edgeForce})
        add(m + 1, (nodes - 1) * sizeof(ZMATRIX));
    // The tiled frames, and the strains and stresses of the last first phase.
    const size_t matrices = static_cast<size_t>(s->matrixEntries);
    for (const float* m : {s->nodeFrameInv, s->nodeFrame, s->edgeFrameI, s->edgeFrameJ, s->edgeFrameK, s->cellFrame, s->edgeStrain,
                           s->prevEdgeStrain, s->cellStrain, s->cellStress, s->edgeStress})
        add(m, matrices * sizeof(float));
    for (const float* a : {s->restOffsetX, s->restOffsetY, s->restOffsetZ, s->linkStrainI, s->linkStrainJ,
                           s->linkStrainK, s->prevLinkStrainI, s->prevLinkStrainJ, s->prevLinkStrainK,
                           s->linkDevX, s->linkDevY, s->linkDevZ})
        add(a, links * sizeof(float));
    for (const float* a : {s->linkPosX, s->linkPosY, s->linkPosZ}) add(a, nodes * sizeof(float));
    return out;
}

struct Shape {
    bool holes;
    int ni, nj, nk;
};

std::function<bool(int, int, int)> cellsOf(const Shape& c) { return c.holes ? HoledCells() : nullptr; }

// Everything the sub-frames leave behind that a kernel path could change.
std::vector<float> runAndCollect(ZKernelPath path, const Shape& c) {
    ZForceKernelPath(path);
    SolverGel g(c.ni, c.nj, c.nk, 1.0f, nullptr, 0, cellsOf(c));
    if (g.solver == nullptr) return {};
    DeformForSubFrames(g);
    g.subFrames(30, 3);
    return collect(g.solver);
}

size_t differingWords(const std::vector<float>& a, const std::vector<float>& b) {
    size_t differing = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        uint32_t x, y;
        std::memcpy(&x, &a[i], 4);
        std::memcpy(&y, &b[i], 4);
        differing += x != y;
    }
    return differing;
}

// Full lattices, holes (missing links inside, rows of link nodes that are not
// consecutive), flat sheets (link 6 is the thickness offset), and sizes whose
// last node ends a block of eight or four, or not.
const Shape kShapes[] = {{false, 5, 4, 3},  {true, 7, 6, 5},  {false, 6, 5, 1}, {false, 4, 4, 4},
                         {true, 9, 8, 7},   {true, 11, 9, 1}, {false, 8, 8, 3}, {true, 13, 5, 4}};

TEST(KernelPath, EveryOfferedPathGivesTheSameBits) {
    PathGuard guard;
    if (ZBestKernelPath() < ZKERNELS_AVX2) GTEST_SKIP() << "one path only: " << ZKernelPathName(ZBestKernelPath());
    for (const Shape& c : kShapes) {
        const std::vector<float> narrow = runAndCollect(ZKERNELS_SSE2, c);
        const std::vector<float> wide = runAndCollect(ZKERNELS_AVX2, c);
        ASSERT_FALSE(narrow.empty());
        ASSERT_EQ(narrow.size(), wide.size());
        EXPECT_EQ(differingWords(narrow, wide), 0u) << c.ni << "x" << c.nj << "x" << c.nk << (c.holes ? " with holes" : "");
        // The run moved the gel and stayed finite.
        bool finite = true;
        for (float v : narrow) finite = finite && std::isfinite(v);
        EXPECT_TRUE(finite);
    }
}

// The edge strains and the second phase's link-row pass one node at a time
// (one lane, the scalar sequence) and the node frames again from the
// stand-alone rest-frame update, against the phases as they run on the path
// in use.
TEST(KernelPath, OneNodeAtATimeGivesTheBitsOfTheBlockedPass) {
    PathGuard guard;
    for (ZKernelPath path : {ZKERNELS_SSE2, ZKERNELS_AVX2}) {
        ZForceKernelPath(path);
        for (const Shape& c : kShapes) {
            SolverGel a(c.ni, c.nj, c.nk, 1.0f, nullptr, 0, cellsOf(c));
            SolverGel b(c.ni, c.nj, c.nk, 1.0f, nullptr, 0, cellsOf(c));
            ASSERT_NE(a.solver, nullptr);
            DeformForSubFrames(a);
            DeformForSubFrames(b);
            // Some sub-frames first, so that strains, frames and offsets all differ from the rest state.
            a.subFrames(6, 3);
            b.subFrames(6, 3);
            a.gel->clock.subFrame = b.gel->clock.subFrame = 1;
            a.solver->stepForces();
            b.solver->stepForces();
            a.solver->stepIntegrate();
            ZAState* s = b.solver;
            for (int e = 1; e <= s->npts; ++e) s->computeEdgeStrains(e, e);
            const ZStepContext step = s->stepContext();
            s->commitStep(1, s->npts, step.time.invDt);
            for (int e = 1; e <= s->npts; ++e) s->turnAndMeasureBlock(e, e, step.invH, step.lastSubFrame());
            s->updateDeformation();
            const std::vector<float> blocked = collect(a.solver), single = collect(s);
            ASSERT_EQ(blocked.size(), single.size());
            EXPECT_EQ(differingWords(blocked, single), 0u)
                << ZKernelPathName(ZActiveKernelPath()) << " " << c.ni << "x" << c.nj << "x" << c.nk
                << (c.holes ? " with holes" : "");
            // The pass did turn the offsets and strain the links.
            bool strained = false;
            for (int e = 1; e <= s->npts; ++e) strained = strained || s->linkStrainI[s->linkSlot(2, e)] != 0.0f;
            EXPECT_TRUE(strained);
        }
    }
}

// The passes that read neighbour rows, node by node (the one-node forms)
// against the same passes over the whole range (groups of four or eight
// through the row plans), on inputs that differ from the rest state.
TEST(KernelPath, NeighbourRowPassesNodeByNodeGiveTheBitsOfTheGroups) {
    PathGuard guard;
    for (ZKernelPath path : {ZKERNELS_SSE2, ZKERNELS_AVX2}) {
        ZForceKernelPath(path);
        for (const Shape& c : kShapes) {
            SolverGel g(c.ni, c.nj, c.nk, 1.0f, nullptr, 0, cellsOf(c));
            ASSERT_NE(g.solver, nullptr);
            DeformForSubFrames(g);
            g.subFrames(6, 3);
            ZAState* s = g.solver;
            const size_t matrices = static_cast<size_t>(s->matrixEntries);
            const auto frames = [&] {
                std::vector<float> out;
                for (const float* m : {s->edgeFrameI, s->edgeFrameJ, s->edgeFrameK, s->cellFrame, s->cellStrain})
                    out.insert(out.end(), m, m + matrices);
                return out;
            };
            s->computeEdgeFrames(1, s->npts);
            s->computeCellFrames(1, s->npts);
            s->computeCellStrains(1, s->npts);
            const std::vector<float> grouped = frames();
            // Cleared first, so that every entry is written again.
            for (float* m : {s->edgeFrameI, s->edgeFrameJ, s->edgeFrameK, s->cellFrame, s->cellStrain})
                std::fill(m, m + matrices, 0.0f);
            for (int e = 1; e <= s->npts; ++e) s->computeEdgeFrames(e, e);
            for (int e = 1; e <= s->npts; ++e) s->computeCellFrames(e, e);
            for (int e = 1; e <= s->npts; ++e) s->computeCellStrains(e, e);
            const std::vector<float> single = frames();
            ASSERT_EQ(grouped.size(), single.size());
            EXPECT_EQ(differingWords(grouped, single), 0u)
                << ZKernelPathName(ZActiveKernelPath()) << " " << c.ni << "x" << c.nj << "x" << c.nk
                << (c.holes ? " with holes" : "");
            // The frames are not the rest ones: the cell frames moved with the nodes.
            bool some = false;
            for (size_t i = 0; i < matrices; ++i) some = some || grouped[3 * matrices + i] != 0.0f;
            EXPECT_TRUE(some);
        }
    }
}

}  // namespace
