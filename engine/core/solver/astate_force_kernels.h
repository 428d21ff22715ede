// astate_force_kernels.h - per-node arithmetic of the first sub-frame phase:
// cell strain, stresses and their products with the rest frames, the
// acceleration from the surrounding cell and edge forces, and the terms of the
// least-squares rotation fit. The vector kernels run the scalar operation
// sequence in every lane, so both paths give the same bits.
#ifndef ZELLOID_ASTATE_FORCE_KERNELS_H
#define ZELLOID_ASTATE_FORCE_KERNELS_H

#include <cmath>

#include "base/matter_fields.h"
#include "solver/astate.h"
#include "solver/astate_node_kernels.h"
#include "solver/astate_simd.h"

namespace zl {
namespace kernels {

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
    const float wk = s.matter[e].m[kMatterThirdAxisWeight];
    const bool flat = flatNode(s, e);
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

#if ZL_SIMD
// Stresses of the four nodes e..e+3, one node in each lane: the arithmetic
// of stressesAt, from the cell strains already stored.
inline void stressesAt4(ZAState& s, int e, float invDt) {
    using namespace simd;
    v4sf A[9], G[9], Gp[9];
    loadMatrices(s.cellStrain + e, A);
    loadMatrices(s.edgeStrain + e, G);
    loadMatrices(s.prevEdgeStrain + e, Gp);
    const v4sf wk = {s.matter[e].m[kMatterThirdAxisWeight], s.matter[e + 1].m[kMatterThirdAxisWeight],
                     s.matter[e + 2].m[kMatterThirdAxisWeight], s.matter[e + 3].m[kMatterThirdAxisWeight]};
    const v4si none = {0, 0, 0, 0};
    const v4si flat = (load4i(s.nbKm + e) == none) & (load4i(s.nbKp + e) == none);
    const v4sf zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const v4sf mu[3] = {load4(s.cellMuI + e), load4(s.cellMuJ + e), load4(s.cellMuK + e)};
    const v4sf ax[3] = {load4(s.edgeAxialI + e), load4(s.edgeAxialJ + e), load4(s.edgeAxialK + e)};
    const v4sf sh[3] = {load4(s.edgeShearI + e), load4(s.edgeShearJ + e), load4(s.edgeShearK + e)};
    const v4sf dp[3] = {load4(s.edgeDampI + e), load4(s.edgeDampJ + e), load4(s.edgeDampK + e)};

    v4sf S[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) S[3 * r + c] = mu[c] * A[3 * r + c];
    S[0] = load4(s.cellLambdaI + e) * (A[4] + A[8]);
    S[4] = load4(s.cellLambdaJ + e) * (A[8] + A[0]);
    S[8] = load4(s.cellLambdaK + e) * (A[4] + A[0]);
    S[2] *= wk;
    S[5] *= wk;
    S[8] *= wk;
    for (int i = 6; i < 9; ++i) S[i] = select(flat, zero, S[i]);

    const v4sf id = splat(invDt);
    v4sf T[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const v4sf t = r == c ? ax[r] * G[3 * r + r] : sh[r] * G[3 * c + r];
            v4sf damp = dp[r] * (G[3 * c + r] - Gp[3 * c + r]) * id;
            if (c == 2) damp *= wk;
            T[3 * r + c] = t + damp;
        }
    for (int i = 6; i < 9; ++i) T[i] = select(flat, zero, T[i]);
    storeMatrices(S, s.cellStress + e);
    storeMatrices(T, s.edgeStress + e);

    v4sf CF[9], EF[3][9];
    loadMatrices(s.cellFrame + e, CF);
    loadMatrices(s.edgeFrameI + e, EF[0]);
    loadMatrices(s.edgeFrameJ + e, EF[1]);
    loadMatrices(s.edgeFrameK + e, EF[2]);
    v4sf cf[9], ef[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            cf[3 * r + c] = S[3 * r] * CF[3 * c] + S[3 * r + 1] * CF[3 * c + 1] + S[3 * r + 2] * CF[3 * c + 2];
            const v4sf* F = EF[r];
            ef[3 * r + c] = T[3 * r] * F[3 * c] + T[3 * r + 1] * F[3 * c + 1] + T[3 * r + 2] * F[3 * c + 2];
        }
    storeMatrices(cf, s.cellForce + e);
    storeMatrices(ef, s.edgeForce + e);
}

// Rows 0..2 of a matrix; the fourth lane is never used.
inline void matrixRows(const float* P, simd::v4sf* r0, simd::v4sf* r1, simd::v4sf* r2) {
    *r0 = simd::load4(P);
    *r1 = simd::load4(P + 3);
    *r2 = simd::load3(P + 6);  // the last entry of the array may end here
}

// One corner of the cell-force sum, the three components in lanes: the signs
// follow the corner's offsets.
template <bool di, bool dj, bool dk>
inline void addCorner(const float* __restrict P, simd::v4sf* sum) {
    simd::v4sf r0, r1, r2;
    matrixRows(P, &r0, &r1, &r2);
    simd::v4sf term = di ? -r0 : r0;
    term = dj ? term - r1 : term + r1;
    term = dk ? term - r2 : term + r2;
    *sum += term;
}

// Acceleration of node e from the forces of its eight cells and its edges,
// the three components in lanes.
inline ZVECTOR accelerationAt(const ZAState& s, int e) {
    using namespace simd;
    const float m = s.mass[e];
    // A node without mass cannot be accelerated.
    if (m == 0.0f) return ZVECTOR{0.0f, 0.0f, 0.0f};
    const ZMATRIX* cf = s.cellForce;
    v4sf sum = {0.0f, 0.0f, 0.0f, 0.0f};
    addCorner<false, false, false>(cf[s.cellCorner[0][e]].m, &sum);
    addCorner<false, false, true>(cf[s.cellCorner[1][e]].m, &sum);
    addCorner<false, true, false>(cf[s.cellCorner[2][e]].m, &sum);
    addCorner<false, true, true>(cf[s.cellCorner[3][e]].m, &sum);
    addCorner<true, false, false>(cf[s.cellCorner[4][e]].m, &sum);
    addCorner<true, false, true>(cf[s.cellCorner[5][e]].m, &sum);
    addCorner<true, true, false>(cf[s.cellCorner[6][e]].m, &sum);
    addCorner<true, true, true>(cf[s.cellCorner[7][e]].m, &sum);
    v4sf n0, n1, n2, i0, i1, i2, j0, j1, j2, k0, k1, k2;
    matrixRows(s.edgeForce[e].m, &n0, &n1, &n2);
    matrixRows(s.edgeForce[s.nbIm[e]].m, &i0, &i1, &i2);
    matrixRows(s.edgeForce[s.nbJm[e]].m, &j0, &j1, &j2);
    matrixRows(s.edgeForce[s.nbKm[e]].m, &k0, &k1, &k2);
    const v4sf mm = splat(m);
    v4sf a = sum / mm;
    a += (((((n0 - i0) + n1) - j1) + n2) - k2) / mm;
    return ZVECTOR{a[0], a[1], a[2]};
}
#else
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
#endif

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

#if ZL_SIMD
// The sums of accumulateFit with the components of l and of a row of K in
// lanes: the same terms, added in the same order.
struct FitSums {
    float M = 0.0f;
    simd::v4sf l = {}, K[3] = {};

    void add(float m, const ZVECTOR& A, const ZVECTOR& B, const ZVECTOR& C) {
        using namespace simd;
        M += m;
        const v4sf a = {A.x, A.y, A.z, 0.0f}, c = {C.x, C.y, C.z, 0.0f};
        const v4sf ca = lanes<1, 2, 0>(c) * lanes<2, 0, 1>(a) - lanes<2, 0, 1>(c) * lanes<1, 2, 0>(a);
        l += splat(m) * ca;
        const float ab = m * (A.x * B.x + A.y * B.y + A.z * B.z);
        K[0] += v4sf{ab, 0.0f, 0.0f, 0.0f} - splat(m * B.x) * a;
        K[1] += v4sf{0.0f, ab, 0.0f, 0.0f} - splat(m * B.y) * a;
        K[2] += v4sf{0.0f, 0.0f, ab, 0.0f} - splat(m * B.z) * a;
    }
    void take(float* Mout, ZVECTOR* lout, ZMATRIX* Kout) const {
        *Mout = M;
        *lout = ZVECTOR{l[0], l[1], l[2]};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) Kout->m[3 * r + c] = K[r][c];
    }
};
#endif

// K counts as singular when |det K| <= kSingularFitRatio x |K|^3 (Frobenius
// norm): nodes on one line leave det K at float rounding noise, about 1e-7 of
// |K|^3, and its inverse would then turn the part by huge, random angles.
constexpr double kSingularFitRatio = 1e-5;

// Means over the mass, and K's inverse. A singular K (one node, nodes on one
// line, a non-finite sum) gives K' = 0: no turn, the part keeps its rotation.
inline void finishFit(float M, ZVECTOR* l, ZMATRIX* K, ZMATRIX* Kp) {
    if (M != 0.0f) {
        const float invM = 1.0f / M;
        *l = ZVECTOR{l->x * invM, l->y * invM, l->z * invM};
        for (float& v : K->m) v *= invM;
    }
    double n2 = 0.0;
    for (float v : K->m) n2 += static_cast<double>(v) * v;
    ZMATRIX inv;
    const double det = ZInvertMatrix(K, &inv);
    *Kp = det > kSingularFitRatio * n2 * std::sqrt(n2) ? inv : ZMATRIX{};
}

}  // namespace kernels
}  // namespace zl

#endif  // ZELLOID_ASTATE_FORCE_KERNELS_H
