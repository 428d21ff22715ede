// zgroup_motion.cpp - the selection as one body: its mass centre, mean
// velocity, angular velocity and matter summed over the selected gels, and
// the edits of position, velocity, spin and matter that move it as one.
//
// Every sum and edit goes through the body operations. Which body answers a
// state depends on the operation: the gel object keeps the stored states, the
// rest state and (for some sums) the current positions; its solver keeps the
// working states. A gel without a solver adds nothing to a solver's state.
#include "base/part_mask.h"
#include "base/worker_pool.h"
#include "base/zl_math.h"
#include "groups/zgroup.h"
#include "solver/astate.h"
#include "states/state_sets.h"

namespace {

bool onX(int axes) { return (axes & ZAXIS_X) != 0; }
bool onY(int axes) { return (axes & ZAXIS_Y) != 0; }
bool onZ(int axes) { return (axes & ZAXIS_Z) != 0; }

/// The gel object for states at or above `lowestOwn`, else its solver (null without one).
ZBody* bodyFor(ZObject* g, int state, int lowestOwn) {
    if (state >= lowestOwn) return g;
    return g->solver;
}

/// a - b on the masked axes, 0 on the others.
ZVECTOR maskedDiff(const ZVECTOR& a, const ZVECTOR& b, int axes) {
    return ZVECTOR{onX(axes) ? a.x - b.x : 0.0f, onY(axes) ? a.y - b.y : 0.0f, onZ(axes) ? a.z - b.z : 0.0f};
}

void writeMasked(ZVECTOR* out, const ZVECTOR& v, int axes) {
    if (onX(axes)) out->x = v.x;
    if (onY(axes)) out->y = v.y;
    if (onZ(axes)) out->z = v.z;
}

/// 1 / m, or 0 for a total mass of 0.
float reciprocal(float m) { return m != 0.0f ? 1.0f / m : 0.0f; }

/// The first node of motion part p (modulo 32) of the gel; 0 when none.
int firstNodeOf(const ZObject* g, int p) {
    if (g->motionMask == nullptr) return 0;
    const uint32_t bit = ZPartBitModulo32(p);
    for (int i = 1; i <= g->npts; ++i)
        if ((g->motionMask[i] & bit) != 0) return i;
    return 0;
}

/// The matter record that a gel's summary of part p in state s starts from:
/// its first node's, in the stored state (the rest state as state 0) or in
/// the solver; null when there is none.
const ZMATTER* firstMatterOf(ZObject* g, int p, int s) {
    const int first = firstNodeOf(g, p);
    if (first == 0) return nullptr;
    if (s >= ZSTATE_REST) {
        ZMATTER* mat = ZStateElements<ZMATTER>(g->mainSet, ZSK_MAT, s == ZSTATE_REST ? 0 : s);
        return mat != nullptr ? &mat[first] : nullptr;
    }
    if (g->solver == nullptr || g->solver->matter == nullptr || first > g->solver->npts) return nullptr;
    return &g->solver->matter[first];
}

}  // namespace

// ---- One node ----

void ZGroup::getPosElt(int geln, int node, int state, int axes, ZVECTOR* v) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (g->geln == geln) g->getPosElt(node, state, axes, v);
}

void ZGroup::setPosElt(int geln, int node, int state, int axes, ZVECTOR* v) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (g->geln == geln) g->setPosElt(node, state, axes, v);
}

void ZGroup::getMatterElt(int sel, int node, int state, int mask, ZMATTER* m) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->getMatterElt(node, state, mask, m);
}

void ZGroup::setMatterElt(int sel, int node, int state, int mask, ZMATTER* m) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->setMatterElt(node, state, mask, m);
}

// ---- Position ----

void ZGroup::getPos(int sel, int part, int state, int axes, ZVECTOR* out, ZVECTOR* origin, ZMATRIX* frame) {
    if (sel == 0 || out == nullptr) return;
    float m = 0.0f;
    ZVECTOR M{0.0f, 0.0f, 0.0f};
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (!matches(g, sel)) continue;
        if (ZBody* b = bodyFor(g, state, ZSTATE_CURRENT)) b->sumMass(part, state, &m);
        if (state == ZSTATE_REST)
            g->sumMomentRef(part, state, axes, &M);
        else if (ZBody* b = bodyFor(g, state, ZSTATE_CURRENT))
            b->sumMomentPos(part, state, axes, &M);
    }
    const float w = reciprocal(m);
    ZVECTOR c{w * M.x, w * M.y, w * M.z};
    ZCentreInFrame(c, origin, frame, axes, out);
}

void ZGroup::setPos(int sel, int part, int state, int axes, ZVECTOR* target, ZVECTOR* origin, ZMATRIX* frame) {
    if (sel == 0 || target == nullptr) return;
    // Only whole gels move in the rest state and the stored states.
    if (state >= ZSTATE_REST && part > 1) return;
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    getPos(sel, part, state, axes, &c, origin, frame);
    ZVECTOR d = maskedDiff(*target, c, axes);
    if (frame != nullptr) ZVectorTimesMatrix(&d, frame, &d);
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (!matches(g, sel)) continue;
        if (state == ZSTATE_REST)
            g->addRefPos(part, state, axes, &d);
        else if (ZBody* b = bodyFor(g, state, 0))
            b->addPos(part, state, axes, &d);
    }
}

// ---- Velocity ----

void ZGroup::getVel(int sel, int part, int state, int axes, ZVECTOR* out) {
    if (sel == 0 || out == nullptr) return;
    float m = 0.0f;
    ZVECTOR P{0.0f, 0.0f, 0.0f};
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (!matches(g, sel)) continue;
        if (ZBody* b = bodyFor(g, state, ZSTATE_REST)) b->sumMass(part, state, &m);
        if (ZBody* b = bodyFor(g, state, 0)) b->sumMomentum(part, state, axes, &P);
    }
    // The rest state does not move.
    if (state == ZSTATE_REST) P = ZVECTOR{0.0f, 0.0f, 0.0f};
    const float w = reciprocal(m);
    writeMasked(out, ZVECTOR{w * P.x, w * P.y, w * P.z}, axes);
}

void ZGroup::setVel(int sel, int part, int state, int axes, ZVECTOR* v) {
    if (sel == 0 || v == nullptr) return;
    ZVECTOR g0{0.0f, 0.0f, 0.0f};
    getVel(sel, part, state, axes, &g0);
    ZVECTOR d = maskedDiff(*v, g0, axes);
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel))
            if (ZBody* b = bodyFor(g, state, 0)) b->addVel(part, state, axes, &d);
}

void ZGroup::setVelU(int sel, int part, int state, int axes, ZVECTOR* v) {
    if (sel == 0 || v == nullptr) return;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel))
            if (ZBody* b = bodyFor(g, state, 0)) b->setVelAll(part, state, axes, v);
}

// ---- Angular velocity ----

void ZGroup::getAngVel(int sel, int part, int state, int axes, ZVECTOR* out) {
    if (sel == 0 || out == nullptr) return;
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    getPos(sel, part, state, ZAXIS_ALL, &c, nullptr, nullptr);
    float m = 0.0f;
    ZVECTOR L{0.0f, 0.0f, 0.0f};
    ZMATRIX I{};
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (!matches(g, sel)) continue;
        ZBody* b = bodyFor(g, state, 0);
        if (b == nullptr) continue;
        b->sumMass(part, state, &m);
        b->sumAngular(part, state, ZAXIS_ALL, &c, &L, &I);
    }
    const float w = reciprocal(m);
    ZScaleMatrixBy(w, &I, &I);
    ZScaleVector(w, &L, &L);
    ZMATRIX J;
    ZInvertMatrix(&I, &J);  // a singular tensor inverts to zeros: no angular velocity
    ZVECTOR omega;
    ZMatrixTimesVector(&J, &L, &omega);
    writeMasked(out, omega, axes);
}

void ZGroup::setAngVel(int sel, int part, int state, int axes, ZVECTOR* w) {
    if (sel == 0 || w == nullptr) return;
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    getPos(sel, part, state, ZAXIS_ALL, &c, nullptr, nullptr);
    ZVECTOR g0{0.0f, 0.0f, 0.0f};
    getAngVel(sel, part, state, ZAXIS_ALL, &g0);
    ZVECTOR d = maskedDiff(*w, g0, axes);
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel))
            if (ZBody* b = bodyFor(g, state, 0)) b->addSpin(part, state, axes, &c, &d);
}

// ---- Matter ----

void ZGroup::getMatter(int sel, int part, int state, int mask, ZMATTER* out) {
    if (sel == 0 || out == nullptr) return;
    // The summary starts from the first node of the part in the first
    // selected gel that has one, as a gel's own summary starts from its
    // part's first node; without any, from the search start values.
    const ZMATTER* first = nullptr;
    for (ZObject* g = head; g != nullptr && first == nullptr; g = g->next)
        if (matches(g, sel)) first = firstMatterOf(g, part, state);
    ZMATTER acc;
    ZStartMatterSummary(mask, first, &acc);
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (!matches(g, sel)) continue;
        if (state >= ZSTATE_REST)
            g->maxMatter(part, state == ZSTATE_REST ? 0 : state, mask, &acc);
        else if (g->solver != nullptr)
            g->solver->maxMatter(part, state, mask, &acc);
    }
    ZTruncateSubFrames(&acc);
    ZCopyMatterFields(mask, &acc, out);
}

void ZGroup::setMatter(int sel, int part, int state, int mask, ZMATTER* m) {
    if (sel == 0 || m == nullptr) return;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel))
            if (ZBody* b = bodyFor(g, state, 0)) b->setMatterFields(part, state, mask, m);
}

void ZGroup::optimizeFR(int sel, int part, int state) {
    if (sel == 0) return;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel))
            if (ZBody* b = bodyFor(g, state, 0)) b->optimizeFR(part, state);
}

void ZGroup::absScMatter(int sel, int part, int state, int mode) {
    if (sel == 0) return;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel))
            if (ZBody* b = bodyFor(g, state, 0)) b->absScMatter(part, state, mode);
}

// ---- Constraints, octrees and interpolation ----

void ZGroup::setOri(int sel, int part, ZMATRIX* m) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->setOri(part, m);
}

void ZGroup::sustainOri(int sel, int part, ZMATRIX* m) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->sustainOri(part, m);
}

void ZGroup::setRig(int sel, int part) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->setRig(part);
}

void ZGroup::sustainRig(int sel, int part) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->sustainRig(part);
}

void ZGroup::setLFix(int sel, int part, ZVECTOR* v, ZMATRIX* m) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->setLFix(part, v, m);
}

void ZGroup::sustainLFix(int sel, int part, ZVECTOR* v, ZMATRIX* m) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->sustainLFix(part, v, m);
}

int ZGroup::sustainWalls(int sel, int part, int walls, ZWALLS* box) {
    int hit = 0;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) hit |= g->sustainWalls(part, walls, box);
    return hit;
}

int ZGroup::sustainPlane(int sel, int part, ZVECTOR* point, ZVECTOR* normal, int (*test)(int, ZVECTOR*)) {
    int behind = 0;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) behind |= g->sustainPlane(part, point, normal, test);
    return behind;
}

void ZGroup::sustainCursor(ZBUTTONINFO* drag) {
    if (drag == nullptr) return;
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (g->geln != drag->word[3]) continue;
        g->sustainCursor(drag);
        return;
    }
}

void ZGroup::createOTree(int sel) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->createOTree();
}

void ZGroup::destroyOTree(int sel) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->destroyOTree();
}

void ZGroup::updateOTree(int sel) {
    // Each gel's tree is its own: the trees are built side by side, those of
    // solvers without one (which say so) on the host's thread.
    treeSolvers.clear();
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (!matches(g, sel)) continue;
        if (g->solver != nullptr && g->solver->otree != nullptr)
            treeSolvers.push_back(g->solver);
        else
            g->updateOTree();
    }
    zl::runBlocks(static_cast<int>(treeSolvers.size()),
                  [this](int block) { treeSolvers[static_cast<size_t>(block)]->updateOTree(); });
}

void ZGroup::preInterpolate(int sel) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->preInterpolate();
}
