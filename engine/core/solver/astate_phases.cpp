// astate_phases.cpp - the two sub-frame phases of the explicit corotational
// solver, each a list of named passes over flat per-node and per-link arrays
// in the order the physics happens. The per-node arithmetic is in
// astate_force_kernels.h (first phase) and astate_integrate_kernels.h
// (second phase).
#include <cmath>
#include <cstdint>

#include "base/part_mask.h"
#include "solver/astate.h"
#include "solver/astate_force_kernels.h"
#include "solver/astate_integrate_kernels.h"
#include "solver/astate_node_kernels.h"
#include "solver/astate_simd.h"
#include "solver/kernel_path.h"

namespace {

// Nodes per block of the blocked passes: a block's arrays stay in cache from
// one step to the next, and its independent nodes overlap in the processor.
constexpr int kBlock = 32;

inline int blockEnd(int first, int n) { return first + kBlock - 1 < n ? first + kBlock - 1 : n; }

}  // namespace

bool ZAState::frameInRange() const {
    if (clock->computedFrame < clock->firstFrame) return false;
    return clock->lastFrame == 0 || clock->computedFrame <= clock->lastFrame;
}

int ZAState::getCurMatFR() {
    float fr = 1.0f;
    for (int e = 1; e <= npts; ++e)
        if (matter[e].m[2] > fr) fr = matter[e].m[2];
    // Capped before the conversion, which is then defined (no NaN gets here).
    if (fr > static_cast<float>(kMaxMatterSubFrames)) fr = static_cast<float>(kMaxMatterSubFrames);
    int whole = static_cast<int>(fr);
    if (fr > static_cast<float>(whole)) ++whole;
    return whole;
}

// ---------------------------------------------------------------------------
// First phase

void ZAState::stepForces() {
    if (clock == nullptr) return;
    const ZStepContext step = stepContext();
    clock->inSubFrame = 1;
    if (!step.time.timed || !frameInRange()) return;

    if (clock->subFrame == 1) keepFrameStart();
    computeForces(step.time.invDt);
    const float dt = step.time.dt, dt2 = dt * dt;
    stepFromAccelerations(dt2);
    rotationPass();
    addGravityAndVelocity(dt, dt2);
}

void ZAState::keepFrameStart() {
    for (int e = 1; e <= npts; ++e) frameStartPos[e] = pos[e];
}

void ZAState::computeForces(float invDt) {
    computeEdgeStrains();
    // A node's stresses need only its own cell strain: the two passes run
    // block by block, the strains still in cache when the stresses read them.
    for (int first = 1; first <= npts; first = blockEnd(first, npts) + 1) {
        const int last = blockEnd(first, npts);
        computeCellStrains(first, last);
        computeStresses(first, last, invDt);
    }
    computeAccelerations();
}

void ZAState::computeEdgeStrains() { computeEdgeStrains(1, npts, true); }

void ZAState::computeEdgeStrains(int first, int last, bool wide) {
    if (wide && ZActiveKernelPath() == ZKERNELS_AVX2) {
        computeEdgeStrainsAvx2(first, last);
        return;
    }
    using namespace zl::linkrows;
    int e = first;
#if ZL_SIMD
    for (; e <= last && !groupStart<Lanes4>(e); ++e) edgeStrainGroup<Lanes1>(*this, e);
    for (; e + 3 <= last; e += 4) edgeStrainGroup<Lanes4>(*this, e);
#endif
    for (; e <= last; ++e) edgeStrainGroup<Lanes1>(*this, e);
}

void ZAState::computeCellStrains(int first, int last) {
    for (int e = first; e <= last; ++e) zl::kernels::cellStrainAt(*this, e, cellStrain[e].m);
}

void ZAState::computeStresses(int first, int last, float invDt) {
    int e = first;
#if ZL_SIMD
    for (; e + 3 <= last; e += 4) zl::kernels::stressesAt4(*this, e, invDt);
#endif
    for (; e <= last; ++e) zl::kernels::stressesAt(*this, e, cellStrain[e].m, invDt);
}

void ZAState::computeAccelerations() {
    for (int e = 1; e <= npts; ++e) accel[e] = zl::kernels::accelerationAt(*this, e);
}

void ZAState::stepFromAccelerations(float dt2) {
    for (int e = 1; e <= npts; ++e) {
        dispX[e] = accel[e].x * dt2;
        dispY[e] = accel[e].y * dt2;
        dispZ[e] = accel[e].z * dt2;
    }
}

void ZAState::rotationPass() {
    const int n = npts;
    float M = 0.0f;
    ZVECTOR centre = {0.0f, 0.0f, 0.0f};
    ZVECTOR mean = {0.0f, 0.0f, 0.0f};
    for (int e = 1; e <= n; ++e) {
        const float m = mass[e];
        M += m;
        centre.x += m * pos[e].x;
        centre.y += m * pos[e].y;
        centre.z += m * pos[e].z;
        mean.x += m * dispX[e];
        mean.y += m * dispY[e];
        mean.z += m * dispZ[e];
    }
    // Without mass there is no centre and nothing to take out.
    if (!(M > 0.0f)) return;
    const float invM = 1.0f / M;
    centre = ZVECTOR{centre.x * invM, centre.y * invM, centre.z * invM};
    mean = ZVECTOR{mean.x * invM, mean.y * invM, mean.z * invM};

    for (int e = 1; e <= n; ++e) {
        const ZVECTOR r = {pos[e].x - centre.x, pos[e].y - centre.y, pos[e].z - centre.z};
        bodyRel[e] = r;
        bodyPred[e] = ZVECTOR{r.x + dispX[e] - mean.x, r.y + dispY[e] - mean.y, r.z + dispZ[e] - mean.z};
        bodyDisp[e] = ZVECTOR{dispX[e], dispY[e], dispZ[e]};
    }

    ZVECTOR L;
    ZMATRIX K;
    fitRotation(1, bodyRel, bodyPred, bodyDisp, &L, &K);
    const ZVECTOR o = {K.m[0] * L.x + K.m[1] * L.y + K.m[2] * L.z, K.m[3] * L.x + K.m[4] * L.y + K.m[5] * L.z,
                       K.m[6] * L.x + K.m[7] * L.y + K.m[8] * L.z};

    for (int e = 1; e <= n; ++e) {
        const ZVECTOR turn = zl::kernels::cross(o, bodyPred[e]);
        dispX[e] += turn.x - mean.x;
        dispY[e] += turn.y - mean.y;
        dispZ[e] += turn.z - mean.z;
    }
}

void ZAState::fitRotation(int p, const ZVECTOR* A, const ZVECTOR* B, const ZVECTOR* C, ZVECTOR* L,
                          ZMATRIX* Kp) {
    const uint32_t bit = motionMask != nullptr ? ZPartBitInRange(p) : 0u;
    float M = 0.0f;
    ZVECTOR l = {0.0f, 0.0f, 0.0f};
    ZMATRIX K = {};
#if ZL_SIMD
    zl::kernels::FitSums sums;
    for (int e = 1; e <= npts; ++e)
        if (bit != 0 && (motionMask[e] & bit) != 0) sums.add(mass[e], A[e], B[e], C[e]);
    sums.take(&M, &l, &K);
#else
    for (int e = 1; e <= npts; ++e)
        if (bit != 0 && (motionMask[e] & bit) != 0) zl::kernels::accumulateFit(mass[e], A[e], B[e], C[e], &M, &l, &K);
#endif
    zl::kernels::finishFit(M, &l, &K, Kp);
    *L = l;
}

void ZAState::addGravityAndVelocity(float dt, float dt2) {
    for (int e = 1; e <= npts; ++e) {
        const float* m = matter[e].m;
        const float s2 = m[1] * m[1];
        dispX[e] += m[8] * dt2 * s2;
        dispY[e] += m[9] * dt2 * s2;
        dispZ[e] += m[10] * dt2 * s2;
        dispX[e] += vel[e].x * dt;
        dispY[e] += vel[e].y * dt;
        dispZ[e] += vel[e].z * dt;
    }
}

// ---------------------------------------------------------------------------
// Second phase

void ZAState::stepIntegrate() {
    if (clock == nullptr) return;
    const ZStepContext step = stepContext();
    clock->inSubFrame = 0;
    if (!step.time.timed || !frameInRange()) return;

    commitStep(step.time.invDt);
    // Link deviations, rotation vectors, turned rest offsets, node frames and
    // new link strains: each reads only its own node's rest offsets and frame
    // (and the committed positions), so they run block by block. The edge and
    // cell frames need the node frames of the neighbours and come after.
    const int n = npts;
    const bool wide = ZActiveKernelPath() == ZKERNELS_AVX2;
    for (int first = 1; first <= n; first = blockEnd(first, n) + 1) {
        const int last = blockEnd(first, n);
        if (wide)
            turnAndMeasureBlockAvx2(first, last, step.invH);
        else
            turnAndMeasureBlock(first, last, step.invH, false);
    }
    if (nbIm != nullptr) zl::kernels::edgeAndCellFrames(*this);

    clock->inSubFrame = 0;
}

void ZAState::commitStep(float invDt) {
    for (int e = 1; e <= npts; ++e) {
        vel[e] = ZVECTOR{dispX[e] * invDt, dispY[e] * invDt, dispZ[e] * invDt};
        pos[e].x += dispX[e];
        pos[e].y += dispY[e];
        pos[e].z += dispZ[e];
        dispX[e] = dispY[e] = dispZ[e] = 0.0f;
        linkPosX[e] = pos[e].x;
        linkPosY[e] = pos[e].y;
        linkPosZ[e] = pos[e].z;
    }
}

void ZAState::turnAndMeasureBlock(int first, int last, float invH, bool wide) {
    if (wide && ZActiveKernelPath() == ZKERNELS_AVX2) {
        turnAndMeasureBlockAvx2(first, last, invH);
        return;
    }
    using namespace zl::linkrows;
    const bool frames = nbIm != nullptr;
    int e = first;
#if ZL_SIMD
    // Four lanes over the aligned halves of the per-link tiles.
    for (; e <= last && !groupStart<Lanes4>(e); ++e) turnAndMeasureGroup<Lanes1>(*this, e, invH, frames);
    for (; e + 3 <= last; e += 4) turnAndMeasureGroup<Lanes4>(*this, e, invH, frames);
#endif
    for (; e <= last; ++e) turnAndMeasureGroup<Lanes1>(*this, e, invH, frames);
}

void ZAState::rotateFrames(const ZVECTOR* rot, int first, int last) {
    using namespace zl::linkrows;
    int e = first;
#if ZL_SIMD
    for (; e <= last && !groupStart<Lanes4>(e); ++e) turnGroup<Lanes1>(*this, e, rot);
    for (; e + 3 <= last; e += 4) turnGroup<Lanes4>(*this, e, rot);
#endif
    for (; e <= last; ++e) turnGroup<Lanes1>(*this, e, rot);
}
