// astate_init.cpp - preparing the solver from a stored state, and storing
// its state back (initialise, setState, the rest-shape reset).
#include "base/diagnostics.h"
#include "solver/astate.h"

// Sets the clock and loads stored state s. ZSTATE_REST and 0 both load state 0 and restart at
// firstFrame. For s >= 1 the clock takes that state's frame only when s is within the dynamic
// set's count, but loadState(s) runs either way. updateDeformation comes last so the node, edge
// and cell frames follow the offsets just loaded or rebuilt.
void ZAState::initialise(int s) {
    if (clock != nullptr) {
        clock->subFrameCount = 1;
        clock->subFrame = 0;
        const ZSTKIND* dyn = mainSet != nullptr ? &mainSet->kind[ZSK_DYN] : nullptr;
        if (s == ZSTATE_REST || s == 0) {
            clock->initialFrame = clock->firstFrame;
            clock->currentFrame = clock->computedFrame = clock->initialFrame;
        } else if (s >= 1 && dyn != nullptr && dyn->states != nullptr && s <= dyn->count) {
            clock->initialFrame = clock->currentFrame = clock->computedFrame = dyn->states[s].frame;
        }
    }
    // Any other s (below 0 and not ZSTATE_REST) loads nothing.
    if (s == ZSTATE_REST || s == 0)
        loadState(0);
    else if (s >= 1)
        loadState(s);
    if (s == ZSTATE_REST) initNState();
    initMatterCoefs();
    updateDeformation();
    // Only state 0 clears the collision flags; ZSTATE_REST clears them inside initNState.
    if (s == 0) {
        // The part-1 orientation, rigidity and local-fix references are taken
        // again here by the constraints, which are not part of this solver yet.
        for (int e = 1; e <= npts; ++e) collActive[e] = collHit[e] = collHistory[e] = collExclude[e] = 0;
    }
}

// Rebuilds the node state from stored state 0's reference positions: velocities and link strains
// go to zero, and each rest offset becomes link node minus node. For example, a node at (1,0,0)
// linked to (1,2,0) gets (0,2,0). A link to node 0 gets a zero offset.
void ZAState::initNState() {
    const ZDYNREC* dyn = dynState(0);
    if (mainSet == nullptr || dyn == nullptr) {
        ZDiag("initNState bad dyn\n");
        return;
    }
    const int n = npts;
    for (int e = 1; e <= n; ++e) {
        pos[e] = dyn[e].refPos;
        vel[e] = ZVECTOR{0.0f, 0.0f, 0.0f};
        collActive[e] = collHit[e] = collHistory[e] = collExclude[e] = 0;
    }
    for (int e = 1; e <= n; ++e) {
        for (int l = 0; l < 7; ++l) {
            const int k = linkSlot(l, e);
            const int m = links[k];
            linkStrainI[k] = linkStrainJ[k] = linkStrainK[k] = 0.0f;
            prevLinkStrainI[k] = prevLinkStrainJ[k] = prevLinkStrainK[k] = 0.0f;
            restOffsetX[k] = m != 0 ? pos[m].x - pos[e].x : 0.0f;
            restOffsetY[k] = m != 0 ? pos[m].y - pos[e].y : 0.0f;
            restOffsetZ[k] = m != 0 ? pos[m].z - pos[e].z : 0.0f;
        }
    }
    // A flat node's virtual k links: nothing below, the thickness above.
    for (int e = 1; e <= n; ++e) {
        // Links 5 and 6 of a flat node have no link node, so their offsets are set here: zero
        // below, (0,0,metric) above.
        if (!isFlat(e)) continue;
        const int k5 = linkSlot(5, e), k6 = linkSlot(6, e);
        restOffsetX[k5] = restOffsetY[k5] = restOffsetZ[k5] = 0.0f;
        restOffsetX[k6] = restOffsetY[k6] = 0.0f;
        restOffsetZ[k6] = metric;
    }
}

// Looks only at links 1..6 that have a link node. The result is false only when there is at least
// one such link and every one of them has a zero offset.
bool ZAState::hasRestShape() const {
    bool linked = false;
    for (int e = 1; e <= npts; ++e)
        for (int l = 1; l < 7; ++l) {
            const std::ptrdiff_t k = linkSlot(l, e);
            if (links[k] == 0) continue;
            linked = true;
            if (restOffsetX[k] != 0.0f || restOffsetY[k] != 0.0f || restOffsetZ[k] != 0.0f) return true;
        }
    return !linked;
}

// Makes the current positions the rest shape, then rebuilds the rest geometry, the matter
// coefficients and the frames from it.
void ZAState::resetRestShape() {
    const int n = npts;
    if (n > 0) {
        ZDYNREC* dyn = dynState(0);
        if (dyn != nullptr)
            for (int e = 1; e <= n; ++e) dyn[e].refPos = pos[e];
        for (int e = 1; e <= n; ++e) {
            for (int l = 0; l < 7; ++l) {
                const int k = linkSlot(l, e);
                const int m = links[k];
                if (m == 0) continue;  // a flat node keeps its virtual k offsets
                restOffsetX[k] = pos[m].x - pos[e].x;
                restOffsetY[k] = pos[m].y - pos[e].y;
                restOffsetZ[k] = pos[m].z - pos[e].z;
            }
        }
    }
    initRestGeometry();
    initMatterCoefs();
    updateDeformation();
}

void ZAState::setState(int s) {
    if (s == ZSTATE_REST) {
        resetRestShape();
        // State 0 is saved first; the strains of its present links are zeroed afterwards, in the
        // stored copy.
        saveState(0);
        // The new rest shape is unstrained in stored state 0.
        ZDYNREC* dyn = dynState(0);
        if (dyn == nullptr) return;
        for (int e = 1; e <= npts; ++e) {
            for (int l = 0; l < 7; ++l) {
                if (links[linkSlot(l, e)] == 0) continue;
                for (int c = 0; c < 3; ++c) dyn[e].prevStrain[c][l] = dyn[e].curStrain[c][l] = 0.0f;
            }
        }
    } else if (s >= 0) {
        saveState(s);
    }
}
