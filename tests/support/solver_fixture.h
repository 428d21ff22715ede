// solver_fixture.h - builds a solver over a form-made gel the way a gel
// becomes physical: construct, buildLinks, initRestGeometry, initialise(-1).
#ifndef ZELLOID_TESTS_SOLVER_FIXTURE_H
#define ZELLOID_TESTS_SOLVER_FIXTURE_H

#include <cmath>
#include <functional>
#include <vector>

#include "form/form.h"
#include "gel/zobject.h"
#include "solver/astate.h"
#include "states/state_sets.h"

/// A gel of ni x nj x nk lattice points with the given cells filled (all by
/// default) and its solver, owned by the gel.
struct SolverGel {
    ZObject* gel = nullptr;
    ZAState* solver = nullptr;

    /// cellFilled(i, j, k) chooses the cells (1-based lowest corners); null
    /// fills them all. matter null: default matter. states: highest stored
    /// state of every set.
    SolverGel(int ni, int nj, int nk, float metric = 1.0f, ZMATTER* matter = nullptr, int states = 0,
              const std::function<bool(int, int, int)>& cellFilled = nullptr) {
        ZCUBE cube = {ni, nj, nk, metric, 1.0f, 1.0f, 1.0f};
        ZForm form(&cube);
        if (cellFilled) {
            for (int k = 1; k <= (nk > 1 ? nk - 1 : 1); ++k)
                for (int j = 1; j < nj; ++j)
                    for (int i = 1; i < ni; ++i)
                        if (cellFilled(i, j, k)) form.fillElement(i, j, k);
        } else {
            form.fill();
        }
        gel = form.createGel(1, 30, 0, 0, matter);
        if (gel == nullptr) return;
        if (states > 0) addStates(states);
        solver = new ZAState(&gel->clock, gel->geln, gel->groups, gel->npts, gel->metric, gel->faces,
                             gel->edges, gel);
        gel->solver = solver;
        solver->buildLinks();
        solver->initRestGeometry();
        solver->initialise(-1);
    }
    ~SolverGel() { delete gel; }
    SolverGel(const SolverGel&) = delete;
    SolverGel& operator=(const SolverGel&) = delete;

    int n() const { return solver->npts; }

    /// Runs `count` sub-frames of one frame split into `perFrame` sub-frames.
    void subFrames(int count, int perFrame = 1) {
        gel->clock.subFrameCount = perFrame;
        for (int s = 0; s < count; ++s) {
            gel->clock.subFrame = s % perFrame + 1;
            solver->stepForces();
            solver->stepIntegrate();
        }
    }

    /// Sets every node's matter field f.
    void setField(int f, float v) {
        for (int e = 1; e <= n(); ++e) solver->matter[e].m[f] = v;
    }

private:
    void addStates(int states) {
        ZSTAS* sets[7] = {gel->mainSet, gel->refSets[0], gel->refSets[1], gel->refSets[2],
                          gel->collSets[0], gel->collSets[1], gel->collSets[2]};
        const int kinds[7] = {ZST_TOP | ZST_DYN | ZST_MAT, ZST_V, ZST_V, ZST_V, ZST_I, ZST_I, ZST_I};
        for (int t = 0; t < 7; ++t) {
            ReallocAst(sets[t], kinds[t], states);
            for (int s = 1; s <= states; ++s) CreateSt(sets[t], kinds[t], s);
        }
    }
};

/// Node number of lattice point (i, j, k) of a fully filled box (i fastest).
inline int latticeNode(int ni, int nj, int i, int j, int k) { return i + ni * ((j - 1) + nj * (k - 1)); }

/// Cells with holes inside (about one in nine left empty), for lattices
/// whose links go missing inside as well as at the surface.
inline std::function<bool(int, int, int)> HoledCells() {
    return [](int i, int j, int k) { return (i * 5 + j * 3 + k * 7) % 9 != 0; };
}

/// The solver's displacements of nodes 1 to npts, x, y and z of each in turn.
inline std::vector<float> AllDisplacements(const ZAState& s) {
    std::vector<float> out;
    for (int e = 1; e <= s.npts; ++e) {
        out.push_back(s.dispX[e]);
        out.push_back(s.dispY[e]);
        out.push_back(s.dispZ[e]);
    }
    return out;
}

/// Gives the gel's clock 60 frames per second and stretches, shears and bends
/// its positions (z grows by bend * x * y), so that every pass of the
/// sub-frames and the rotation of the frames do real work.
inline void DeformForSubFrames(SolverGel& g, float bend = 0.03f) {
    g.gel->clock.fps = 60;
    g.gel->clock.timeInterval = 0.0f;
    for (int e = 1; e <= g.n(); ++e) {
        ZVECTOR& p = g.solver->pos[e];
        p.x *= 1.1f;
        p.y += 0.1f * p.z;
        p.z += bend * p.x * p.y;
    }
}

#endif  // ZELLOID_TESTS_SOLVER_FIXTURE_H
