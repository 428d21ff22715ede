// astate_phases.cpp - the two sub-frame phases of the explicit corotational
// solver, as named passes over flat per-node and per-link arrays, in the
// order the physics happens.
#include <cmath>
#include <cstdint>

#include "astate.h"
#include "astate_node_kernels.h"
#include "astate_simd.h"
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

#if ZL_SIMD
// Stresses of the four nodes e..e+3, one node in each lane: the arithmetic
// of stressesAt, from the cell strains already stored.
inline void stressesAt4(ZAState& s, int e, float invDt) {
    using namespace zl::simd;
    v4sf A[9], G[9], Gp[9];
    loadMatrices(s.cellStrain + e, A);
    loadMatrices(s.edgeStrain + e, G);
    loadMatrices(s.prevEdgeStrain + e, Gp);
    const v4sf wk = {s.matter[e].m[11], s.matter[e + 1].m[11], s.matter[e + 2].m[11], s.matter[e + 3].m[11]};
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
inline void matrixRows(const float* P, zl::simd::v4sf* r0, zl::simd::v4sf* r1, zl::simd::v4sf* r2) {
    *r0 = zl::simd::load4(P);
    *r1 = zl::simd::load4(P + 3);
    *r2 = zl::simd::load3(P + 6);  // the last entry of the array may end here
}

// One corner of the cell-force sum, the three components in lanes: the signs
// follow the corner's offsets.
template <bool di, bool dj, bool dk>
inline void addCorner(const float* __restrict P, zl::simd::v4sf* sum) {
    zl::simd::v4sf r0, r1, r2;
    matrixRows(P, &r0, &r1, &r2);
    zl::simd::v4sf term = di ? -r0 : r0;
    term = dj ? term - r1 : term + r1;
    term = dk ? term - r2 : term + r2;
    *sum += term;
}

// Acceleration of node e from the forces of its eight cells and its edges,
// the three components in lanes.
inline ZVECTOR accelerationAt(const ZAState& s, int e) {
    using namespace zl::simd;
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
    zl::simd::v4sf l = {}, K[3] = {};

    void add(float m, const ZVECTOR& A, const ZVECTOR& B, const ZVECTOR& C) {
        using namespace zl::simd;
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

// Cell strains and stresses of every node in one pass: a node's stresses
// need only its own cell strain.
inline void cellStrainsAndStresses(ZAState& s, float invDt) {
#if ZL_SIMD
    // Block by block: the cell strains of a block, then its stresses four
    // nodes at a time (the strains are back in cache, their stores long done).
    constexpr int kBlock = 32;
    const int n = s.npts;
    for (int first = 1; first <= n; first += kBlock) {
        const int last = first + kBlock - 1 < n ? first + kBlock - 1 : n;
        for (int e = first; e <= last; ++e) cellStrainAt(s, e, s.cellStrain[e].m);
        int e = first;
        for (; e + 3 <= last; e += 4) stressesAt4(s, e, invDt);
        for (; e <= last; ++e) stressesAt(s, e, s.cellStrain[e].m, invDt);
    }
#else
    for (int e = 1; e <= s.npts; ++e) {
        float* A = s.cellStrain[e].m;
        cellStrainAt(s, e, A);
        stressesAt(s, e, A, invDt);
    }
#endif
}

#if ZL_SIMD
// Link deviations of node e (neighbour minus turned-on rest offset plus the
// node, 0 for a missing link) into linkDev and dx, dy, dz, all seven links in
// lanes; x, y, z receive the neighbours' positions for linkStrainsAt.
inline void linkDeviationsAt(ZAState& s, int e, zl::simd::LinkRow* dx, zl::simd::LinkRow* dy,
                             zl::simd::LinkRow* dz, zl::simd::LinkRow* x, zl::simd::LinkRow* y,
                             zl::simd::LinkRow* z) {
    using namespace zl::simd;
    const int* row = s.links + 7 * e;
    const ZVECTOR p = s.pos[e];
    const int base = 7 * e;
    gatherLinkPositions(s.pos, row, x, y, z);
    const LinkMask present = presentLinks(row);
    const LinkRow zero = {};
    *dx = select(present, *x - (loadLinks(s.restOffsetX + base) + splat(p.x)), zero);
    *dy = select(present, *y - (loadLinks(s.restOffsetY + base) + splat(p.y)), zero);
    *dz = select(present, *z - (loadLinks(s.restOffsetZ + base) + splat(p.z)), zero);
    storeLinks(s.linkDevX + base, *dx);
    storeLinks(s.linkDevY + base, *dy);
    storeLinks(s.linkDevZ + base, *dz);
}

// rotationVectorAt with x, y, z in lanes: one vector per link deviation, per
// column of V and per column of E.
inline ZVECTOR rotationVectorAt(const ZAState& s, int e, const zl::simd::LinkRow& dx, const zl::simd::LinkRow& dy,
                                const zl::simd::LinkRow& dz, float half) {
    using namespace zl::simd;
    v4sf D[7];
    linkVectors(dx, dy, dz, D);
    const Rows3 R = loadRows(s.nodeFrameInv[e].m);
    const float w[3] = {s.cdWeightI[e], s.cdWeightJ[e], s.cdWeightK[e]};
    const int sel[3] = {s.selectorI[e], s.selectorJ[e], s.selectorK[e]};
    const int fw[3] = {s.forwardI[e], s.forwardJ[e], s.forwardK[e]};
    v4sf V[3];  // V[a], lane c
    for (int a = 0; a < 3; ++a) {
        const int minus = 1 + 2 * a, plus = 2 + 2 * a;
        const int one = fw[a] == 1 ? plus : minus;
        V[a] = splat(w[a]) * (D[plus] - D[minus]) + splat(static_cast<float>(sel[a])) * D[one];
    }
    const v4sf E0 = V[0] * broadcast<0>(R.r[0]) + V[1] * broadcast<0>(R.r[1]) + V[2] * broadcast<0>(R.r[2]);
    const v4sf E1 = V[0] * broadcast<1>(R.r[0]) + V[1] * broadcast<1>(R.r[1]) + V[2] * broadcast<1>(R.r[2]);
    const v4sf E2 = V[0] * broadcast<2>(R.r[0]) + V[1] * broadcast<2>(R.r[1]) + V[2] * broadcast<2>(R.r[2]);
    return ZVECTOR{half * (E1[2] - E2[1]), half * (E2[0] - E0[2]), half * (E0[1] - E1[0])};
}

// New link strains of node e: deviations from the turned rest offsets in
// the node's turned frame (rows R of its inverse); the old ones become the
// previous strains. All seven links in lanes; x, y, z are the neighbours'
// positions.
inline void linkStrainsAt(ZAState& s, int e, const zl::simd::Rows3& R, const zl::simd::LinkRow& x,
                          const zl::simd::LinkRow& y, const zl::simd::LinkRow& z) {
    using namespace zl::simd;
    const int* row = s.links + 7 * e;
    const ZVECTOR p = s.pos[e];
    const int base = 7 * e;
    const LinkMask present = presentLinks(row);
    const LinkRow zero = {};
    const LinkRow dx = (x - splat(p.x)) - loadLinks(s.restOffsetX + base);
    const LinkRow dy = (y - splat(p.y)) - loadLinks(s.restOffsetY + base);
    const LinkRow dz = (z - splat(p.z)) - loadLinks(s.restOffsetZ + base);
    float* const strain[3] = {s.linkStrainI + base, s.linkStrainJ + base, s.linkStrainK + base};
    float* const prev[3] = {s.prevLinkStrainI + base, s.prevLinkStrainJ + base, s.prevLinkStrainK + base};
    const LinkRow now[3] = {
        broadcast<0>(R.r[0]) * dx + broadcast<1>(R.r[0]) * dy + broadcast<2>(R.r[0]) * dz,
        broadcast<0>(R.r[1]) * dx + broadcast<1>(R.r[1]) * dy + broadcast<2>(R.r[1]) * dz,
        broadcast<0>(R.r[2]) * dx + broadcast<1>(R.r[2]) * dy + broadcast<2>(R.r[2]) * dz};
    for (int c = 0; c < 3; ++c) {
        const LinkRow old = loadLinks(strain[c]);
        storeLinks(prev[c], select(present, old, zero));
        storeLinks(strain[c], select(present, now[c], zero));
    }
}
#else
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

// Link deviations of node e (neighbour minus turned-on rest offset plus the
// node, 0 for a missing link) into linkDev and D.
inline void linkDeviationsAt(ZAState& s, int e, float (*D)[7]) {
    const int* row = s.links + 7 * e;
    const ZVECTOR p = s.pos[e];
    const ZVECTOR* pos = s.pos;
    const int base = 7 * e;
    const float* __restrict rx = s.restOffsetX + base;
    const float* __restrict ry = s.restOffsetY + base;
    const float* __restrict rz = s.restOffsetZ + base;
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
    float* __restrict dx = s.linkDevX + base;
    float* __restrict dy = s.linkDevY + base;
    float* __restrict dz = s.linkDevZ + base;
    for (int l = 0; l < 7; ++l) {
        dx[l] = D[0][l];
        dy[l] = D[1][l];
        dz[l] = D[2][l];
    }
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
#endif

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
        const uint32_t bit = motionMask != nullptr ? ZPartBitInRange(1) : 0u;
        float Mp = 0.0f;
        ZVECTOR l = {0.0f, 0.0f, 0.0f};
        ZMATRIX K = {};
#if ZL_SIMD
        FitSums sums;
#endif
        for (int e = 1; e <= n; ++e) {
            const ZVECTOR r = {pos[e].x - centre.x, pos[e].y - centre.y, pos[e].z - centre.z};
            const ZVECTOR d = {dispX[e], dispY[e], dispZ[e]};
            const ZVECTOR p = {r.x + d.x - mean.x, r.y + d.y - mean.y, r.z + d.z - mean.z};
            bodyRel[e] = r;
            bodyPred[e] = p;
            bodyDisp[e] = d;
            if (bit == 0 || (motionMask[e] & bit) == 0) continue;
#if ZL_SIMD
            sums.add(mass[e], r, p, d);
#else
            accumulateFit(mass[e], r, p, d, &Mp, &l, &K);
#endif
        }
#if ZL_SIMD
        sums.take(&Mp, &l, &K);
#endif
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
    const uint32_t bit = motionMask != nullptr ? ZPartBitInRange(p) : 0u;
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
#if ZL_SIMD
        // The neighbours' positions gathered for the deviations, kept for the strains.
        zl::simd::LinkRow gx[kBlock], gy[kBlock], gz[kBlock];
        for (int e = first; e <= last; ++e) {
            zl::simd::LinkRow dx, dy, dz;
            linkDeviationsAt(*this, e, &dx, &dy, &dz, &gx[e - first], &gy[e - first], &gz[e - first]);
            rotVec[e] = rotationVectorAt(*this, e, dx, dy, dz, 0.5f * invH);
        }
        for (int e = first; e <= last; ++e) zl::kernels::rotateNodeOffsets(*this, e, rotVec[e]);
        for (int e = first; e <= last; ++e) {
            zl::simd::Rows3 inv;
            if (frames) {
                // The determinant is not needed.
                inv = zl::kernels::invertNodeFrameRows(*this, e, zl::kernels::nodeFrameRowsAt(*this, e, invH),
                                                       &frameWork[0][e]);
            } else {
                inv = zl::simd::loadRows(nodeFrameInv[e].m);
            }
            linkStrainsAt(*this, e, inv, gx[e - first], gy[e - first], gz[e - first]);
        }
#else
        for (int e = first; e <= last; ++e) {
            float D[3][7];
            linkDeviationsAt(*this, e, D);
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
#endif
    }
    if (frames) zl::kernels::edgeAndCellFrames(*this);

    clock->inSubFrame = 0;
}

void ZAState::rotateFrames(const ZVECTOR* rot) {
    for (int e = 1; e <= npts; ++e) zl::kernels::rotateNodeOffsets(*this, e, rot[e]);
}
