// astate_force_kernels.h - per-node arithmetic of the first sub-frame phase:
// the acceleration from the surrounding cell and edge forces, and the terms of
// the least-squares rotation fit. The vector kernels run the scalar operation
// sequence in every lane, so both paths give the same bits. The cell strains
// and stresses are in astate_tiled_kernels.h.
#ifndef ZELLOID_ASTATE_FORCE_KERNELS_H
#define ZELLOID_ASTATE_FORCE_KERNELS_H

#include <cmath>
#include <cstdint>

#include "base/matter_fields.h"
#include "solver/astate.h"
#include "solver/astate_node_kernels.h"
#include "solver/astate_simd.h"

namespace zl {
namespace kernels {

inline ZVECTOR cross(const ZVECTOR& a, const ZVECTOR& b) {
    return ZVECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

#if ZL_SIMD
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

// The two whole-body sums with the terms of eight nodes in the lanes of AVX2
// registers, added node after node as in the loops they stand for (same
// bits); only called on a processor with AVX2 (astate_phases_avx2.cpp).
// Mass, mass-weighted positions and mass-weighted step displacements of nodes 1..npts.
void bodyMomentsAvx2(const ZAState& s, float* M, ZVECTOR* centre, ZVECTOR* mean);
// The sums of FitSums over the nodes 1..npts whose motion mask has `bit` (nonzero).
void fitSumsAvx2(const ZAState& s, uint32_t bit, const ZVECTOR* A, const ZVECTOR* B, const ZVECTOR* C, FitSums* sums);
// The node loops of the body turn with eight nodes in AVX2 lanes, each lane
// the scalar sequence: the turn's work vectors of nodes first..last (the
// parallel part of ZAState::measureBodyTurn), and removeBodyTurn followed by
// addGravityAndVelocity.
void bodyTurnVectorsAvx2(ZAState& s, int first, int last, const ZVECTOR& centre, const ZVECTOR& mean);
void finishStepAvx2(ZAState& s, int first, int last, const ZBodyTurn& turn, float dt, float dt2);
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
