// zobject_solver.cpp - the gel object's link to its solver: building and
// deleting it, and the two state operations that reach it.
#include <memory>

#include "base/diagnostics.h"
#include "gel/zobject.h"
#include "solver/astate.h"

ZBody* ZObject::solverBody() { return solver; }

void ZObject::destroySolver() {
    releaseFiniteHold();
    delete solver;
    solver = nullptr;
}

void ZObject::createAState(int s) {
    if (solver != nullptr) {
        ZDiag("ZObject::createAState ..already exists:-\n");
        ZDiag("ZObject::createAState ..replacing old:-\n");
    }
    // The solver reads its lattice from the topology states; a set sized for
    // another node count would be read past its end. (Refused like this, a
    // second call leaves the gel without its old solver, as it always did.)
    if (mainSet == nullptr || mainSet->npts == 0 || mainSet->npts != npts ||
        mainSet->kind[ZSK_TOP].states == nullptr) {
        destroySolver();
        return;
    }
    // The new solver makes all its arrays, lattice links and rest geometry
    // (reading the stored states only) beside the old one: a std::bad_alloc
    // leaves the gel with the solver it had. Loading a state into it writes
    // the gel's shared arrays and allocates nothing.
    std::unique_ptr<ZAState> made(new ZAState(&clock, geln, groups, npts, metric, faces, edges, this));
    made->buildLinks();
    made->initRestGeometry();
    destroySolver();
    solver = made.release();
    solver->initialise(s);
    solver->setState(0);
}

void ZObject::destroyAState() { destroySolver(); }

void ZObject::initialise(int s) {
    if (mainSet != nullptr && mainSet->kind[ZSK_DYN].states != nullptr)
        mainSet->kind[ZSK_DYN].states[0].frame = clock.firstFrame;
    if (solver != nullptr) solver->initialise(s);
    preInterpolate();
}

void ZObject::setState(int s) {
    if (s < ZSTATE_REST || mainSet == nullptr || mainSet->kind[ZSK_DYN].states == nullptr ||
        s > mainSet->kind[ZSK_DYN].count)
        return;
    if (s <= 0) {
        // Only snapshots after the current frame stay valid; slots are in
        // frame order, so the earliest is always slot 1.
        while (usedDStateSlots() >= 1 && mainSet->kind[ZSK_DYN].states[1].frame <= clock.currentFrame)
            destroyDState(mainSet->kind[ZSK_DYN].states[1].frame);
    }
    if (s == ZSTATE_REST) {
        if (solver != nullptr) solver->setState(ZSTATE_REST);
        return;
    }
    if (s >= 1) {
        clock.initialStatus = s;
        clock.initialFrame = clock.currentFrame;
        clock.initialFrame2 = clock.currentFrame;
        clock.savedSubFrameCount = clock.subFrameCount;
    } else {
        clock.initialStatus = 0;
        clock.initialFrame = clock.firstFrame;
    }
    clock.subFrameCount = 1;
    clock.subFrame = 0;
    if (solver != nullptr) solver->setState(s);
}
