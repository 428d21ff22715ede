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

    computeForces(invDt);

    const float dt2 = dt * dt;
    for (int e = 1; e <= n; ++e) {
        dispX[e] = accel[e].x * dt2;
        dispY[e] = accel[e].y * dt2;
        dispZ[e] = accel[e].z * dt2;
    }

    rotationPass();

    for (int e = 1; e <= n; ++e) {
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
    computeCellStrains();
    computeStresses(invDt);
    computeAccelerations();
}

void ZAState::computeEdgeStrains() {
    const float* L[3] = {linkStrainI, linkStrainJ, linkStrainK};
    const float* P[3] = {prevLinkStrainI, prevLinkStrainJ, prevLinkStrainK};
    for (int e = 1; e <= npts; ++e) {
        const int* row = links + 7 * e;
        float* G = edgeStrain[e].m;
        float* Gp = prevEdgeStrain[e].m;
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
    const int* ip = nbIp;
    const int* jp = nbJp;
    const int* kp = nbKp;
    for (int e = 1; e <= npts; ++e) {
        const int nodes[3][4] = {{e, jp[e], kp[e], jp[kp[e]]},
                                 {e, kp[e], ip[e], kp[ip[e]]},
                                 {e, jp[e], ip[e], ip[jp[e]]}};
        float* A = cellStrain[e].m;
        for (int a = 0; a < 3; ++a) {
            const int* c4 = nodes[a];
            for (int r = 0; r < 3; ++r) {
                const int k = 3 * r + a;
                A[k] = 0.25f * (((edgeStrain[c4[0]].m[k] + edgeStrain[c4[1]].m[k]) + edgeStrain[c4[2]].m[k]) +
                                edgeStrain[c4[3]].m[k]);
            }
        }
    }
}

void ZAState::computeStresses(float invDt) {
    for (int e = 1; e <= npts; ++e) {
        const float* A = cellStrain[e].m;
        const float* G = edgeStrain[e].m;
        const float* Gp = prevEdgeStrain[e].m;
        const float wk = matter[e].m[11];
        const bool flat = isFlat(e);
        const float mu[3] = {cellMuI[e], cellMuJ[e], cellMuK[e]};
        const float ax[3] = {edgeAxialI[e], edgeAxialJ[e], edgeAxialK[e]};
        const float sh[3] = {edgeShearI[e], edgeShearJ[e], edgeShearK[e]};
        const float dp[3] = {edgeDampI[e], edgeDampJ[e], edgeDampK[e]};

        // 1. Cell stress: normal terms from the other two diagonal strains,
        // shear with the coefficient of the column's axis.
        float* S = cellStress[e].m;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) S[3 * r + c] = mu[c] * A[3 * r + c];
        S[0] = cellLambdaI[e] * (A[4] + A[8]);
        S[4] = cellLambdaJ[e] * (A[8] + A[0]);
        S[8] = cellLambdaK[e] * (A[4] + A[0]);
        S[2] *= wk;
        S[5] *= wk;
        S[8] *= wk;
        if (flat) S[6] = S[7] = S[8] = 0.0f;

        // 2-3. Edge stress (transposed strain) with its damping term.
        float* T = edgeStress[e].m;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                float t = r == c ? ax[r] * G[3 * r + r] : sh[r] * G[3 * c + r];
                float damp = dp[r] * (G[3 * c + r] - Gp[3 * c + r]) * invDt;
                if (c == 2) damp *= wk;
                T[3 * r + c] = t + damp;
            }
        if (flat) T[6] = T[7] = T[8] = 0.0f;

        // 4-5. Stresses times the transposed rest frames.
        const float* CF = cellFrame[e].m;
        const float* EF[3] = {edgeFrameI[e].m, edgeFrameJ[e].m, edgeFrameK[e].m};
        float* cf = cellForce[e].m;
        float* ef = edgeForce[e].m;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                cf[3 * r + c] = S[3 * r] * CF[3 * c] + S[3 * r + 1] * CF[3 * c + 1] + S[3 * r + 2] * CF[3 * c + 2];
                const float* F = EF[r];
                ef[3 * r + c] = T[3 * r] * F[3 * c] + T[3 * r + 1] * F[3 * c + 1] + T[3 * r + 2] * F[3 * c + 2];
            }
    }
}

void ZAState::computeAccelerations() {
    for (int e = 1; e <= npts; ++e) {
        const float m = mass[e];
        // A node without mass cannot be accelerated.
        if (m == 0.0f) {
            accel[e] = ZVECTOR{0.0f, 0.0f, 0.0f};
            continue;
        }
        float sum[3] = {0.0f, 0.0f, 0.0f};
        for (int t = 0; t < 8; ++t) {
            const float* P = cellForce[cellCorner[t][e]].m;
            const bool di = (t & 4) != 0, dj = (t & 2) != 0, dk = (t & 1) != 0;
            for (int c = 0; c < 3; ++c) {
                float term = di ? -P[c] : P[c];
                term = dj ? term - P[3 + c] : term + P[3 + c];
                term = dk ? term - P[6 + c] : term + P[6 + c];
                sum[c] += term;
            }
        }
        const float* Qn = edgeForce[e].m;
        const float* Qi = edgeForce[nbIm[e]].m;
        const float* Qj = edgeForce[nbJm[e]].m;
        const float* Qk = edgeForce[nbKm[e]].m;
        float a[3];
        for (int c = 0; c < 3; ++c) {
            a[c] = sum[c] / m;
            a[c] += (((((Qn[c] - Qi[c]) + Qn[3 + c]) - Qj[3 + c]) + Qn[6 + c]) - Qk[6 + c]) / m;
        }
        accel[e] = ZVECTOR{a[0], a[1], a[2]};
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
        if ((motionMask[e] & bit) == 0) continue;
        const float m = mass[e];
        M += m;
        const ZVECTOR ca = cross(C[e], A[e]);
        l.x += m * ca.x;
        l.y += m * ca.y;
        l.z += m * ca.z;
        const float ab = m * (A[e].x * B[e].x + A[e].y * B[e].y + A[e].z * B[e].z);
        const float b[3] = {B[e].x, B[e].y, B[e].z};
        const float a[3] = {A[e].x, A[e].y, A[e].z};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) K.m[3 * r + c] += (r == c ? ab : 0.0f) - m * b[r] * a[c];
    }
    if (M != 0.0f) {
        const float invM = 1.0f / M;
        l = ZVECTOR{l.x * invM, l.y * invM, l.z * invM};
        for (float& v : K.m) v *= invM;
    }
    *L = l;
    // A singular K (one node, collinear nodes) is used as it is.
    ZMATRIX inv;
    *Kp = ZInvertMatrix(&K, &inv) != 0.0f ? inv : K;
}

// ---------------------------------------------------------------------------
// Second phase

void ZAState::stepIntegrate() {
    if (clock == nullptr) return;
    const float invH = metric >= 0.01f ? 1.0f / metric : 0.0f;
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

    // Link deviations from the rest offsets.
    for (int e = 1; e <= n; ++e) {
        const int* row = links + 7 * e;
        const ZVECTOR p = pos[e];
        for (int l = 0; l < 7; ++l) {
            const int k = 7 * e + l;
            const int m = row[l];
            if (m != 0) {
                linkDevX[k] = pos[m].x - (restOffsetX[k] + p.x);
                linkDevY[k] = pos[m].y - (restOffsetY[k] + p.y);
                linkDevZ[k] = pos[m].z - (restOffsetZ[k] + p.z);
            } else {
                linkDevX[k] = linkDevY[k] = linkDevZ[k] = 0.0f;
            }
        }
    }

    // Rotation vectors: half the curl of the deviations in the node's frame.
    const float* D[3] = {linkDevX, linkDevY, linkDevZ};
    const float* w[3] = {cdWeightI, cdWeightJ, cdWeightK};
    const int* sel[3] = {selectorI, selectorJ, selectorK};
    const int* fw[3] = {forwardI, forwardJ, forwardK};
    const float half = 0.5f * invH;
    for (int e = 1; e <= n; ++e) {
        const float* R = nodeFrameInv[e].m;
        float V[3][3];  // V[c][a]
        for (int a = 0; a < 3; ++a) {
            const int minus = 1 + 2 * a, plus = 2 + 2 * a;
            const int one = fw[a][e] == 1 ? plus : minus;
            const float wa = w[a][e];
            const float sa = static_cast<float>(sel[a][e]);
            for (int c = 0; c < 3; ++c) {
                const float* Dc = D[c] + 7 * e;
                V[c][a] = wa * (Dc[plus] - Dc[minus]) + sa * Dc[one];
            }
        }
        float E[3][3];
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) E[c][k] = V[c][0] * R[k] + V[c][1] * R[3 + k] + V[c][2] * R[6 + k];
        rotVec[e] = ZVECTOR{half * (E[2][1] - E[1][2]), half * (E[0][2] - E[2][0]), half * (E[1][0] - E[0][1])};
    }

    rotateFrames(rotVec);
    updateDeformation();

    // New link strains in the turned frames.
    for (int e = 1; e <= n; ++e) {
        const int* row = links + 7 * e;
        const float* R = nodeFrameInv[e].m;
        const ZVECTOR p = pos[e];
        for (int l = 0; l < 7; ++l) {
            const int k = 7 * e + l;
            const int m = row[l];
            if (m != 0) {
                const float dx = (pos[m].x - p.x) - restOffsetX[k];
                const float dy = (pos[m].y - p.y) - restOffsetY[k];
                const float dz = (pos[m].z - p.z) - restOffsetZ[k];
                prevLinkStrainI[k] = linkStrainI[k];
                prevLinkStrainJ[k] = linkStrainJ[k];
                prevLinkStrainK[k] = linkStrainK[k];
                linkStrainI[k] = R[0] * dx + R[1] * dy + R[2] * dz;
                linkStrainJ[k] = R[3] * dx + R[4] * dy + R[5] * dz;
                linkStrainK[k] = R[6] * dx + R[7] * dy + R[8] * dz;
            } else {
                linkStrainI[k] = linkStrainJ[k] = linkStrainK[k] = 0.0f;
                prevLinkStrainI[k] = prevLinkStrainJ[k] = prevLinkStrainK[k] = 0.0f;
            }
        }
    }

    clock->inSubFrame = 0;
}

void ZAState::rotateFrames(const ZVECTOR* rot) {
    for (int e = 1; e <= npts; ++e) {
        const ZVECTOR v = rot[e];
        const float t = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // Below 1e-6 there is no rotation and the offsets stay exactly as
        // they are.
        if (!(t >= 1e-6f)) continue;
        const float sn = std::sin(t / 2.0f);
        const float x = v.x / t * sn, y = v.y / t * sn, z = v.z / t * sn;
        const float qw = std::cos(t / 2.0f);
        const float Q[9] = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - z * qw), 2.0f * (x * z + y * qw),
                            2.0f * (x * y + z * qw), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - x * qw),
                            2.0f * (x * z - y * qw), 2.0f * (y * z + x * qw), 1.0f - 2.0f * (x * x + y * y)};
        const int* row = links + 7 * e;
        const bool flat = isFlat(e);
        for (int l = 0; l < 7; ++l) {
            if (row[l] == 0 && !(flat && l == 6)) continue;
            const int k = 7 * e + l;
            const float ox = restOffsetX[k], oy = restOffsetY[k], oz = restOffsetZ[k];
            restOffsetX[k] = Q[0] * ox + Q[1] * oy + Q[2] * oz;
            restOffsetY[k] = Q[3] * ox + Q[4] * oy + Q[5] * oz;
            restOffsetZ[k] = Q[6] * ox + Q[7] * oy + Q[8] * oz;
        }
    }
}
