// folded_gel_fixture.h - a thin gel folded over itself for the collision
// tests: two arms one cell thick, joined by a bend at i = 1, the upper arm
// lying a small gap above the lower one in the rest shape.
#ifndef ZELLOID_TESTS_FOLDED_GEL_FIXTURE_H
#define ZELLOID_TESTS_FOLDED_GEL_FIXTURE_H

#include <cmath>
#include <vector>

#include "solver_fixture.h"

/// 6 x 3 x 5 lattice points: cells k = 1 (lower arm) and k = 4 (upper arm)
/// along i, joined by the cells of i = 1 at k = 2 and 3. The layers are
/// pressed together so that the upper arm's lower surface (k = 4) lies `gap`
/// above the lower arm's upper surface (k = 2); that shape is the rest shape,
/// at rest, on the first of one sub-frame per frame at 30 frames per second.
struct FoldedGel : SolverGel {
    static constexpr int kNi = 6, kNj = 3, kNk = 5;

    explicit FoldedGel(float gap)
        : SolverGel(kNi, kNj, kNk, 1.0f, nullptr, 0,
                    [](int i, int, int k) { return k == 1 || k == 4 || i == 1; }) {
        const float level[kNk + 1] = {0.0f, -2.0f, -1.0f, -1.0f + gap / 2.0f, -1.0f + gap, gap};
        lattice.resize(n() + 1);
        for (int e = 1; e <= n(); ++e) {
            // The form centres the lattice on the origin with spacing 1.
            const ZVECTOR& p = solver->pos[e];
            lattice[e] = {int(std::lround(p.x + (kNi - 1) / 2.0f)) + 1,
                          int(std::lround(p.y + (kNj - 1) / 2.0f)) + 1,
                          int(std::lround(p.z + (kNk - 1) / 2.0f)) + 1};
        }
        for (int e = 1; e <= n(); ++e) solver->pos[e].z = level[lattice[e].k];
        solver->resetRestShape();
        gel->clock.fps = 30;
        gel->clock.subFrameCount = 1;
        gel->clock.subFrame = 1;
        for (int e = 0; e <= n(); ++e) solver->dispX[e] = solver->dispY[e] = solver->dispZ[e] = 0.0f;
    }

    struct Lattice {
        int i, j, k;
    };
    std::vector<Lattice> lattice;  ///< lattice point of every node

    /// Node at lattice point (i, j, k), 0 when that point is no node.
    int nodeAt(int i, int j, int k) const {
        for (int e = 1; e <= n(); ++e)
            if (lattice[e].i == i && lattice[e].j == j && lattice[e].k == k) return e;
        return 0;
    }

    /// 1 for the nodes of the upper arm beyond the bend (i >= 3, k >= 4).
    bool freeUpper(int e) const { return lattice[e].i >= 3 && lattice[e].k >= 4; }

    /// Smallest predicted height of the upper arm's lower surface above the
    /// lower arm's upper surface over the free part of the fold (i >= 3);
    /// negative when the arms pass through each other.
    float smallestGap() const {
        float gapMin = 1e30f;
        for (int i = 3; i <= kNi; ++i)
            for (int j = 1; j <= kNj; ++j) {
                const int lo = nodeAt(i, j, 2), hi = nodeAt(i, j, 4);
                const float zl = solver->pos[lo].z + solver->dispZ[lo];
                const float zh = solver->pos[hi].z + solver->dispZ[hi];
                if (zh - zl < gapMin) gapMin = zh - zl;
            }
        return gapMin;
    }
};

/// Pushes the upper arm's free nodes down through the lower arm in the
/// sub-frame in progress, so that the next collision call has work to do.
inline void driveThrough(FoldedGel& g) {
    for (int e = 1; e <= g.n(); ++e)
        if (g.freeUpper(e)) g.solver->dispZ[e] = -0.2f;
}

#endif  // ZELLOID_TESTS_FOLDED_GEL_FIXTURE_H
