// zobject_matter.cpp - the gel object's own answers to the body operations:
// one node's position, the matter summaries and edits on stored states, and
// the hand-off of the solver's states to the solver.
#include "base/matter_fields.h"
#include "base/zl_math.h"
#include "gel/zobject.h"
#include "solver/astate.h"

void ZObject::getPosElt(int e, int s, int axes, ZVECTOR* out) {
    // Nodes 1..npts only, in every state, before anything reaches the solver.
    if (out == nullptr || e < 1 || e > npts) return;
    if (s == ZSTATE_PREDICTED) {
        if (ZBody* sv = solverBody()) sv->getPosElt(e, s, axes, out);
        return;
    }
    const ZVECTOR* src = nullptr;
    if (s == ZSTATE_REST) {
        if (ZDYNREC* dyn = dynState(0)) src = &dyn[e].refPos;
    } else if (s >= 0) {
        if (ZDYNREC* dyn = dynState(s)) src = &dyn[e].pos;
    } else if (s == ZSTATE_CURRENT) {
        if (pos != nullptr) src = &pos[e];
    }
    if (src == nullptr) return;
    if (axes & ZAXIS_X) out->x = src->x;
    if (axes & ZAXIS_Y) out->y = src->y;
    if (axes & ZAXIS_Z) out->z = src->z;
}

void ZObject::setPosElt(int e, int s, int axes, ZVECTOR* position) {
    // Only the solver's predicted positions are edited node by node.
    if (s != ZSTATE_PREDICTED || position == nullptr || e < 1 || e > npts) return;
    if (ZBody* sv = solverBody()) sv->setPosElt(e, s, axes, position);
}

void ZObject::maxMatter(int p, int s, int mask, ZMATTER* summary) {
    if (summary == nullptr) return;
    if (s == ZSTATE_CURRENT || s == ZSTATE_PREDICTED) {
        if (ZBody* sv = solverBody()) sv->maxMatter(p, s, mask, summary);
        return;
    }
    if (s < 0) return;
    ZMATTER* mat = matState(s);
    const uint32_t bit = motionBitModulo32(p);
    if (mat == nullptr || bit == 0) return;
    for (int i = 1; i <= npts; ++i) {
        if (!inMotionPart(bit, i)) continue;
        for (int f = 0; f < 12; ++f) {
            if ((mask & kMatterFieldBit[f]) == 0) continue;
            const float v = mat[i].m[f];
            // The density field keeps the smallest value, every other the largest.
            if (f == 6 ? v < summary->m[f] : v > summary->m[f]) summary->m[f] = v;
        }
    }
}

void ZObject::getMatter(int p, int s, int mask, ZMATTER* out) {
    if (out == nullptr) return;
    // Stored states and the solver's states alike start from the part's
    // first node; without one (an empty part, a missing state, no solver)
    // the summary keeps the start values.
    ZMATTER summary;
    const int first = firstPartNode(p);
    if (s >= ZSTATE_REST) {
        const int k = s == ZSTATE_REST ? 0 : s;
        ZMATTER* mat = matState(k);
        ZStartMatterSummary(mask, mat != nullptr && first != 0 ? &mat[first] : nullptr, &summary);
        maxMatter(p, k, mask, &summary);
    } else if (solver != nullptr) {
        const bool node = first != 0 && first <= solver->npts && solver->matter != nullptr;
        ZStartMatterSummary(mask, node ? &solver->matter[first] : nullptr, &summary);
        solver->maxMatter(p, s, mask, &summary);
    } else {
        ZStartMatterSummary(mask, nullptr, &summary);
    }
    ZTruncateSubFrames(&summary);
    ZCopyMatterFields(mask, &summary, out);
}

void ZObject::setMatter(int p, int s, int mask, ZMATTER* matter) {
    if (matter == nullptr) return;
    if (s >= 0) {
        setMatterFields(p, s, mask, matter);
        return;
    }
    if (ZBody* sv = solverBody()) sv->setMatterFields(p, s, mask, matter);
}

void ZObject::optimizeFR(int p, int s) {
    const int fps = clock.fps;
    if (fps < 1) return;
    if (metric < 0.01f || metric > 100.0f) return;
    if (s == ZSTATE_CURRENT || s == ZSTATE_PREDICTED) {
        if (ZBody* sv = solverBody()) sv->optimizeFR(p, s);
        return;
    }
    if (s < 0) return;
    ZMATTER* mat = matState(s);
    const uint32_t bit = motionBitModulo32(p);
    if (mat == nullptr || bit == 0) return;
    for (int i = 1; i <= npts; ++i) {
        if (!inMotionPart(bit, i)) continue;
        mat[i].m[kMatterSubFrames] = ZMatterSubFrames(fps, metric, &mat[i]);
    }
}

void ZObject::absScMatter(int p, int s, int mode) {
    if (s == ZSTATE_CURRENT || s == ZSTATE_PREDICTED) {
        if (ZBody* sv = solverBody()) sv->absScMatter(p, s, mode);
        return;
    }
    if (s < 0) return;
    ZMATTER* mat = matState(s);
    if (mat == nullptr) return;
    // Every node, whatever the part: the scale factors are folded in once for the gel.
    for (int i = 1; i <= npts; ++i) ZAbsScaleMatter(mode, metric, &mat[i]);
}
