// astate_phases.cpp - the two sub-frame phases of the explicit corotational
// solver, as named passes over flat per-node and per-link arrays, in the
// order the physics happens.
#include <cmath>
#include <cstdint>

#include "astate.h"
#include "astate_node_kernels.h"
#include "part_mask.h"

namespace {

inline ZVECTOR cross(const ZVECTOR& a, const ZVECTOR& b) {
    return ZVECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Cell strain of node e: column a is the mean of column a of the edge
// strains of the cell's four edges along a.
inline void cellStrainAt(const ZAState& s, int e, float* __restrict A) {
    const int* ip = s.nbIp;
    const int* jp = s.nbJp;
    const int* kp = s.nbKp;
    const ZMATRIX* G = s.edgeStrain;
    const int nodes[3][4] = {{e, jp[e], kp[e], jp[kp[e]]}, {e, kp[e], ip[e], kp[ip[e]]}, {e, jp[e], ip[e], ip[jp[e]]}};
    for (int a = 0; a < 3; ++a) {
        const float* g0 = G[nodes[a][0]].m;
        const float* g1 = G[nodes[a][1]].m;
        const float* g2 = G[nodes[a][2]].m;
        const float* g3 = G[nodes[a][3]].m;
        for (int r = 0; r < 3; ++r) {
            const int k = 3 * r + a;
            A[k] = 0.25f * (((g0[k] + g1[k]) + g2[k]) + g3[k]);
        }
    }
}

// Stresses of node e from its cell strain A and edge strains, and their
// products with the transposed rest frames.
inline void stressesAt(ZAState& s, int e, const float* __restrict A, float invDt) {
    const float* G = s.edgeStrain[e].m;
    const float* Gp = s.prevEdgeStrain[e].m;
    const float wk = s.matter[e].m[11];
    const bool flat = zl::kernels::flatNode(s, e);
    const float mu[3] = {s.cellMuI[e], s.cellMuJ[e], s.cellMuK[e]};
    const float ax[3] = {s.edgeAxialI[e], s.edgeAxialJ[e], s.edgeAxialK[e]};
    const float sh[3] = {s.edgeShearI[e], s.edgeShearJ[e], s.edgeShearK[e]};
    const float dp[3] = {s.edgeDampI[e], s.edgeDampJ[e], s.edgeDampK[e]};

    // 1. Cell stress: normal terms from the other two diagonal strains,
    // shear with the coefficient of the column's axis.
    float S[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) S[3 * r + c] = mu[c] * A[3 * r + c];
    S[0] = s.cellLambdaI[e] * (A[4] + A[8]);
    S[4] = s.cellLambdaJ[e] * (A[8] + A[0]);
    S[8] = s.cellLambdaK[e] * (A[4] + A[0]);
    S[2] *= wk;
    S[5] *= wk;
    S[8] *= wk;
    if (flat) S[6] = S[7] = S[8] = 0.0f;

    // 2-3. Edge stress (transposed strain) with its damping term.
    float T[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const float t = r == c ? ax[r] * G[3 * r + r] : sh[r] * G[3 * c + r];
            float damp = dp[r] * (G[3 * c + r] - Gp[3 * c + r]) * invDt;
            if (c == 2) damp *= wk;
            T[3 * r + c] = t + damp;
        }
    if (flat) T[6] = T[7] = T[8] = 0.0f;

    float* __restrict So = s.cellStress[e].m;
    float* __restrict To = s.edgeStress[e].m;
    for (int i = 0; i < 9; ++i) {
        So[i] = S[i];
        To[i] = T[i];
    }

    // 4-5. Stresses times the transposed rest frames.
    const float* CF = s.cellFrame[e].m;
    const float* EF[3] = {s.edgeFrameI[e].m, s.edgeFrameJ[e].m, s.edgeFrameK[e].m};
    float* __restrict cf = s.cellForce[e].m;
    float* __restrict ef = s.edgeForce[e].m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            cf[3 * r + c] = S[3 * r] * CF[3 * c] + S[3 * r + 1] * CF[3 * c + 1] + S[3 * r + 2] * CF[3 * c + 2];
            const float* F = EF[r];
            ef[3 * r + c] = T[3 * r] * F[3 * c] + T[3 * r + 1] * F[3 * c + 1] + T[3 * r + 2] * F[3 * c + 2];
        }
}

// One corner of the cell-force sum: the signs follow the corner's offsets.
template <bool di, bool dj, bool dk>
inline void addCorner(const float* __restrict P, float* __restrict sum) {
    for (int c = 0; c < 3; ++c) {
        float term = di ? -P[c] : P[c];
        term = dj ? term - P[3 + c] : term + P[3 + c];
        term = dk ? term - P[6 + c] : term + P[6 + c];
        sum[c] += term;
    }
}

// Acceleration of node e from the forces of its eight cells and its edges.
inline ZVECTOR accelerationAt(const ZAState& s, int e) {
    const float m = s.mass[e];
    // A node without mass cannot be accelerated.
    if (m == 0.0f) return ZVECTOR{0.0f, 0.0f, 0.0f};
    const ZMATRIX* cf = s.cellForce;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    addCorner<false, false, false>(cf[s.cellCorner[0][e]].m, sum);
    addCorner<false, false, true>(cf[s.cellCorner[1][e]].m, sum);
    addCorner<false, true, false>(cf[s.cellCorner[2][e]].m, sum);
    addCorner<false, true, true>(cf[s.cellCorner[3][e]].m, sum);
    addCorner<true, false, false>(cf[s.cellCorner[4][e]].m, sum);
    addCorner<true, false, true>(cf[s.cellCorner[5][e]].m, sum);
    addCorner<true, true, false>(cf[s.cellCorner[6][e]].m, sum);
    addCorner<true, true, true>(cf[s.cellCorner[7][e]].m, sum);
    const float* Qn = s.edgeForce[e].m;
    const float* Qi = s.edgeForce[s.nbIm[e]].m;
    const float* Qj = s.edgeForce[s.nbJm[e]].m;
    const float* Qk = s.edgeForce[s.nbKm[e]].m;
    float a[3];
    for (int c = 0; c < 3; ++c) {
        a[c] = sum[c] / m;
        a[c] += (((((Qn[c] - Qi[c]) + Qn[3 + c]) - Qj[3 + c]) + Qn[6 + c]) - Qk[6 + c]) / m;
    }
    return ZVECTOR{a[0], a[1], a[2]};
}

// One node's terms of the least-squares rotation fit: mass, mean moment of
// C about A, and the matrix K.
inline void accumulateFit(float m, const ZVECTOR& A, const ZVECTOR& B, const ZVECTOR& C, float* M, ZVECTOR* l,
                          ZMATRIX* K) {
    *M += m;
    const ZVECTOR ca = cross(C, A);
    l->x += m * ca.x;
    l->y += m * ca.y;
    l->z += m * ca.z;
    const float ab = m * (A.x * B.x + A.y * B.y + A.z * B.z);
    const float b[3] = {B.x, B.y, B.z};
    const float a[3] = {A.x, A.y, A.z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) K->m[3 * r + c] += (r == c ? ab : 0.0f) - m * b[r] * a[c];
}

// Means over the mass, and K's inverse (a singular K, from one node or
// collinear nodes, is used as it is).
inline void finishFit(float M, ZVECTOR* l, ZMATRIX* K, ZMATRIX* Kp) {
    if (M != 0.0f) {
        const float invM = 1.0f / M;
        *l = ZVECTOR{l->x * invM, l->y * invM, l->z * invM};
        for (float& v : K->m) v *= invM;
    }
    ZMATRIX inv;
    *Kp = ZInvertMatrix(K, &inv) != 0.0f ? inv : *K;
}

// Cell strains and stresses of every node in one pass: a node's stresses
// need only its own cell strain.
inline void cellStrainsAndStresses(ZAState& s, float invDt) {
    for (int e = 1; e <= s.npts; ++e) {
        float* A = s.cellStrain[e].m;
        cellStrainAt(s, e, A);
        stressesAt(s, e, A, invDt);
    }
}

// Rotation vector of node e: half the curl of its link deviations D[c][l]
// in the node's frame; half = 0.5 / metric.
inline ZVECTOR rotationVectorAt(const ZAState& s, int e, const float (*D)[7], float half) {
    const float* R = s.nodeFrameInv[e].m;
    const float w[3] = {s.cdWeightI[e], s.cdWeightJ[e], s.cdWeightK[e]};
    const int sel[3] = {s.selectorI[e], s.selectorJ[e], s.selectorK[e]};
    const int fw[3] = {s.forwardI[e], s.forwardJ[e], s.forwardK[e]};
    float V[3][3];  // V[c][a]
    for (int a = 0; a < 3; ++a) {
        const int minus = 1 + 2 * a, plus = 2 + 2 * a;
        const int one = fw[a] == 1 ? plus : minus;
        const float wa = w[a];
        const float sa = static_cast<float>(sel[a]);
        for (int c = 0; c < 3; ++c) {
            const float* Dc = D[c];
            V[c][a] = wa * (Dc[plus] - Dc[minus]) + sa * Dc[one];
        }
    }
    float E[3][3];
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) E[c][k] = V[c][0] * R[k] + V[c][1] * R[3 + k] + V[c][2] * R[6 + k];
    return ZVECTOR{half * (E[2][1] - E[1][2]), half * (E[0][2] - E[2][0]), half * (E[1][0] - E[0][1])};
}

// New link strains of node e: deviations from the turned rest offsets in
// the node's turned frame; the old ones become the previous strains.
inline void linkStrainsAt(ZAState& s, int e) {
    const int* row = s.links + 7 * e;
    // Local copies: the compiler may not assume the stores below leave them alone.
    float R[9];
    for (int i = 0; i < 9; ++i) R[i] = s.nodeFrameInv[e].m[i];
    const ZVECTOR p = s.pos[e];
    const ZVECTOR* __restrict pos = s.pos;
    const int base = 7 * e;
    const float* __restrict rx = s.restOffsetX + base;
    const float* __restrict ry = s.restOffsetY + base;
    const float* __restrict rz = s.restOffsetZ + base;
    float* __restrict li = s.linkStrainI + base;
    float* __restrict lj = s.linkStrainJ + base;
    float* __restrict lk = s.linkStrainK + base;
    float* __restrict pi = s.prevLinkStrainI + base;
    float* __restrict pj = s.prevLinkStrainJ + base;
    float* __restrict pk = s.prevLinkStrainK + base;
    for (int l = 0; l < 7; ++l) {
        const int m = row[l];
        if (m != 0) {
            const float dx = (pos[m].x - p.x) - rx[l];
            const float dy = (pos[m].y - p.y) - ry[l];
            const float dz = (pos[m].z - p.z) - rz[l];
            pi[l] = li[l];
            pj[l] = lj[l];
            pk[l] = lk[l];
            li[l] = R[0] * dx + R[1] * dy + R[2] * dz;
            lj[l] = R[3] * dx + R[4] * dy + R[5] * dz;
            lk[l] = R[6] * dx + R[7] * dy + R[8] * dz;
        } else {
            li[l] = lj[l] = lk[l] = 0.0f;
            pi[l] = pj[l] = pk[l] = 0.0f;
        }
    }
}

}  // namespace

bool ZAState::subFrameTiming(float* dt, float* invDt) const {
    if (clock == nullptr) return false;
    if (clock->timeInterval >= 1e-5f) {
        *dt = clock->timeInterval;
        *invDt = 1.0f / clock->timeInterval;
        return true;
    }
    const int64_t steps = static_cast<int64_t>(clock->fps) * clock->subFrameCount;
    // Without a fixed interval and with fewer than one step per second there
    // is no time step; the phase then does nothing.
    if (steps < 1) return false;
    *invDt = static_cast<float>(steps);
    *dt = 1.0f / *invDt;
    return true;
}

bool ZAState::frameInRange() const {
    if (clock->computedFrame < clock->firstFrame) return false;
    return clock->lastFrame == 0 || clock->computedFrame <= clock->lastFrame;
}

int ZAState::getCurMatFR() {
    float fr = 1.0f;
    for (int e = 1; e <= npts; ++e)
        if (matter[e].m[2] > fr) fr = matter[e].m[2];
    int whole = static_cast<int>(fr);
    if (fr > static_cast<float>(whole)) ++whole;
    return whole;
}

// ---------------------------------------------------------------------------
// First phase

void ZAState::stepForces() {
    if (clock == nullptr) return;
    float dt = 0.0f, invDt = 0.0f;
    const bool timed = subFrameTiming(&dt, &invDt);
    clock->inSubFrame = 1;
    if (!timed || !frameInRange()) return;

    const int n = npts;
    if (clock->subFrame == 1)
        for (int e = 1; e <= n; ++e) frameStartPos[e] = pos[e];

    computeEdgeStrains();
    cellStrainsAndStresses(*this, invDt);

    // Accelerations, the step they give and the sums of the rotation pass,
    // in one pass in node order (the sums add in the same order as before).
    const float dt2 = dt * dt;
    float M = 0.0f;
    ZVECTOR centre = {0.0f, 0.0f, 0.0f};
    ZVECTOR mean = {0.0f, 0.0f, 0.0f};
    for (int e = 1; e <= n; ++e) {
        const ZVECTOR a = accelerationAt(*this, e);
        accel[e] = a;
        const float sx = a.x * dt2, sy = a.y * dt2, sz = a.z * dt2;
        dispX[e] = sx;
        dispY[e] = sy;
        dispZ[e] = sz;
        const float m = mass[e];
        M += m;
        centre.x += m * pos[e].x;
        centre.y += m * pos[e].y;
        centre.z += m * pos[e].z;
        mean.x += m * sx;
        mean.y += m * sy;
        mean.z += m * sz;
    }

    // Net rotation of the internal step, fitted over motion part 1. Without
    // mass there is no centre and nothing to take out.
    const bool turning = M > 0.0f;
    ZVECTOR o = {0.0f, 0.0f, 0.0f};
    if (turning) {
        const float invM = 1.0f / M;
        centre = ZVECTOR{centre.x * invM, centre.y * invM, centre.z * invM};
        mean = ZVECTOR{mean.x * invM, mean.y * invM, mean.z * invM};
        const uint32_t bit = motionMask != nullptr ? ZPartBit(1) : 0u;
        float Mp = 0.0f;
        ZVECTOR l = {0.0f, 0.0f, 0.0f};
        ZMATRIX K = {};
        for (int e = 1; e <= n; ++e) {
            const ZVECTOR r = {pos[e].x - centre.x, pos[e].y - centre.y, pos[e].z - centre.z};
            const ZVECTOR d = {dispX[e], dispY[e], dispZ[e]};
            const ZVECTOR p = {r.x + d.x - mean.x, r.y + d.y - mean.y, r.z + d.z - mean.z};
            bodyRel[e] = r;
            bodyPred[e] = p;
            bodyDisp[e] = d;
            if (bit == 0 || (motionMask[e] & bit) == 0) continue;
            accumulateFit(mass[e], r, p, d, &Mp, &l, &K);
        }
        ZMATRIX Kp;
        finishFit(Mp, &l, &K, &Kp);
        o = ZVECTOR{Kp.m[0] * l.x + Kp.m[1] * l.y + Kp.m[2] * l.z, Kp.m[3] * l.x + Kp.m[4] * l.y + Kp.m[5] * l.z,
                    Kp.m[6] * l.x + Kp.m[7] * l.y + Kp.m[8] * l.z};
    }

    // Rotation and translation taken out, then gravity and the velocity term.
    for (int e = 1; e <= n; ++e) {
        if (turning) {
            const ZVECTOR turn = cross(o, bodyPred[e]);
            dispX[e] += turn.x - mean.x;
            dispY[e] += turn.y - mean.y;
            dispZ[e] += turn.z - mean.z;
        }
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

void ZAState::computeForces(float invDt) {
    computeEdgeStrains();
    cellStrainsAndStresses(*this, invDt);
    computeAccelerations();
}

void ZAState::computeEdgeStrains() {
    const float* L[3] = {linkStrainI, linkStrainJ, linkStrainK};
    const float* P[3] = {prevLinkStrainI, prevLinkStrainJ, prevLinkStrainK};
    for (int e = 1; e <= npts; ++e) {
        const int* row = links + 7 * e;
        float* __restrict G = edgeStrain[e].m;
        float* __restrict Gp = prevEdgeStrain[e].m;
        for (int a = 0; a < 3; ++a) {
            const int plus = 2 + 2 * a, minus = 1 + 2 * a;
            const int m = row[plus];
            for (int c = 0; c < 3; ++c) {
                G[3 * c + a] = 0.5f * (L[c][7 * e + plus] - L[c][7 * m + minus]);
                Gp[3 * c + a] = 0.5f * (P[c][7 * e + plus] - P[c][7 * m + minus]);
            }
        }
    }
}

void ZAState::computeCellStrains() {
    for (int e = 1; e <= npts; ++e) cellStrainAt(*this, e, cellStrain[e].m);
}

void ZAState::computeStresses(float invDt) {
    for (int e = 1; e <= npts; ++e) stressesAt(*this, e, cellStrain[e].m, invDt);
}

void ZAState::computeAccelerations() {
    for (int e = 1; e <= npts; ++e) accel[e] = accelerationAt(*this, e);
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
    const ZVECTOR o = {K.m[0] * L.x + K.m[1] * L.y + K.m[2] * L.z,
                       K.m[3] * L.x + K.m[4] * L.y + K.m[5] * L.z,
                       K.m[6] * L.x + K.m[7] * L.y + K.m[8] * L.z};

    for (int e = 1; e <= n; ++e) {
        const ZVECTOR turn = cross(o, bodyPred[e]);
        dispX[e] += turn.x - mean.x;
        dispY[e] += turn.y - mean.y;
        dispZ[e] += turn.z - mean.z;
    }
}

void ZAState::fitRotation(int p, const ZVECTOR* A, const ZVECTOR* B, const ZVECTOR* C, ZVECTOR* L,
                          ZMATRIX* Kp) {
    const uint32_t bit = motionMask != nullptr ? ZPartBit(p) : 0u;
    float M = 0.0f;
    ZVECTOR l = {0.0f, 0.0f, 0.0f};
    ZMATRIX K = {};
    for (int e = 1; e <= npts; ++e) {
        if (bit == 0 || (motionMask[e] & bit) == 0) continue;
        accumulateFit(mass[e], A[e], B[e], C[e], &M, &l, &K);
    }
    finishFit(M, &l, &K, Kp);
    *L = l;
}

// ---------------------------------------------------------------------------
// Second phase

void ZAState::stepIntegrate() {
    if (clock == nullptr) return;
    const float invH = zl::kernels::inverseMetric(metric);
    float dt = 0.0f, invDt = 0.0f;
    const bool timed = subFrameTiming(&dt, &invDt);
    clock->inSubFrame = 0;
    if (!timed || !frameInRange()) return;
    const int n = npts;

    // Commit the step.
    for (int e = 1; e <= n; ++e) {
        vel[e] = ZVECTOR{dispX[e] * invDt, dispY[e] * invDt, dispZ[e] * invDt};
        pos[e].x += dispX[e];
        pos[e].y += dispY[e];
        pos[e].z += dispZ[e];
        dispX[e] = dispY[e] = dispZ[e] = 0.0f;
    }

    // Everything that follows for node e reads only node e's rest offsets and
    // frame (and the committed positions): link deviations, rotation vector,
    // turned rest offsets, node frame and its inverse, new link strains. So
    // they run block by block, one step at a time over a block that stays in
    // cache, and the independent nodes of a block overlap in the processor
    // instead of waiting on each other's long chains (square root, division,
    // sine).
    const bool frames = nbIm != nullptr;
    constexpr int kBlock = 32;
    for (int first = 1; first <= n; first += kBlock) {
        const int last = first + kBlock - 1 < n ? first + kBlock - 1 : n;
        for (int e = first; e <= last; ++e) {
            const int* row = links + 7 * e;
            const ZVECTOR p = pos[e];
            const int base = 7 * e;
            const float* __restrict rx = restOffsetX + base;
            const float* __restrict ry = restOffsetY + base;
            const float* __restrict rz = restOffsetZ + base;
            float D[3][7];
            for (int l = 0; l < 7; ++l) {
                const int m = row[l];
                if (m != 0) {
                    D[0][l] = pos[m].x - (rx[l] + p.x);
                    D[1][l] = pos[m].y - (ry[l] + p.y);
                    D[2][l] = pos[m].z - (rz[l] + p.z);
                } else {
                    D[0][l] = D[1][l] = D[2][l] = 0.0f;
                }
            }
            float* __restrict dx = linkDevX + base;
            float* __restrict dy = linkDevY + base;
            float* __restrict dz = linkDevZ + base;
            for (int l = 0; l < 7; ++l) {
                dx[l] = D[0][l];
                dy[l] = D[1][l];
                dz[l] = D[2][l];
            }
            rotVec[e] = rotationVectorAt(*this, e, D, 0.5f * invH);
        }
        for (int e = first; e <= last; ++e) zl::kernels::rotateNodeOffsets(*this, e, rotVec[e]);
        for (int e = first; e <= last; ++e) {
            if (frames) {
                zl::kernels::nodeFrameAt(*this, e, invH);
                // The determinant is not needed.
                zl::kernels::invertNodeFrame(*this, e, &frameWork[0][e]);
            }
            linkStrainsAt(*this, e);
        }
    }
    if (frames) zl::kernels::edgeAndCellFrames(*this);

    clock->inSubFrame = 0;
}

void ZAState::rotateFrames(const ZVECTOR* rot) {
    for (int e = 1; e <= npts; ++e) zl::kernels::rotateNodeOffsets(*this, e, rot[e]);
}
