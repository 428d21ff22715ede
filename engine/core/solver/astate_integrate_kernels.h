// astate_integrate_kernels.h - the second phase's link-row pass, written once over a
// lane type: each lane holds one node and runs the scalar operation sequence
// of that node (same order of additions, no fused multiply-add), so every
// lane width gives the same bits. The per-link arrays are tiled
// (ZAState::linkSlot): link k of a group of W nodes that starts a tile, or an
// aligned part of one, is W consecutive floats, a plain load. The nodes'
// positions come from the copies that commitStep leaves. A row of link nodes
// that is a run of consecutive nodes (node 0 in some lanes) reads them with
// plain loads too (Row, nodeRow and atRow of the lane type), any other row
// lane by lane.
//
// A lane type L has: W (lanes), V (W floats), I (W ints), M (W lane masks)
// and the static functions used below. Lanes1 (one float) and Lanes4 (four
// SSE lanes) are here; the eight AVX2 lanes are in astate_phases_avx2.cpp,
// which defines ZL_LANES_FN (the functions' attributes) before including
// this header. Only templates are defined under ZL_LANES_FN, and each
// translation unit instantiates them with its own lane types alone.
#ifndef ZELLOID_ASTATE_INTEGRATE_KERNELS_H
#define ZELLOID_ASTATE_INTEGRATE_KERNELS_H

#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/invert3.h"
#include "base/zl_trig.h"

#include "solver/astate.h"
#include "solver/astate_simd.h"
#include "solver/node_tiles.h"

#ifndef ZL_LANES_FN
#define ZL_LANES_FN inline
#endif

namespace zl {
namespace linkrows {

/// One node, in a float.
struct Lanes1 {
    static constexpr int W = 1;
    typedef float V;
    typedef int I;
    typedef bool M;
    static V load(const float* p) { return *p; }
    static void store(float* p, V v) { *p = v; }
    static I loadi(const int* p) { return *p; }
    static V splat(float x) { return x; }
    static M nonzero(I i) { return i != 0; }
    static M isZero(I i) { return i == 0; }
    static M isOne(I i) { return i == 1; }
    static M atLeast(V a, float b) { return a >= b; }
    static M notZero(V a) { return a != 0.0f; }
    static M both(M a, M b) { return a && b; }
    static M either(M a, M b) { return a || b; }
    static bool any(M m) { return m; }
    static V select(M m, V a, V b) { return m ? a : b; }
    static V toFloat(I i) { return static_cast<float>(i); }
    static V sqrt(V v) { return std::sqrt(v); }
    static V abs(V v) { return std::fabs(v); }
    /// sin and cos of every lane in vector lanes when every |h| takes the
    /// inline path of zl::sincosf (false: nothing done).
    static bool sinCosNear(V, V*, V*) { return false; }
    static float lane(V v, int) { return v; }
    static V fromLanes(const float* p) { return *p; }
    static V gather(const float* base, const int* idx) { return base[*idx]; }
    /// A row of node numbers (see NodeRow in astate_tiled_kernels.h): one
    /// lane is always a run.
    struct Row {
        const int* idx;
        int base;
        bool run;
        M none;
    };
    static Row nodeRow(const int* idx) { return Row{idx, *idx, true, *idx == 0}; }
    /// Row k of an array of tiles at the row's node (node 0 reads its zero entry).
    template <int Rows>
    static V atRow(const float* a, int k, const Row& r) { return a[tileSlot<Rows>(k, r.base)]; }
    static void loadMat(const ZMATRIX* m, V out[9]) {
        for (int j = 0; j < 9; ++j) out[j] = m->m[j];
    }
    static void storeMat(ZMATRIX* m, const V in[9]) {
        for (int j = 0; j < 9; ++j) m->m[j] = in[j];
    }
    static void loadVec(const ZVECTOR* v, V* x, V* y, V* z) {
        *x = v->x;
        *y = v->y;
        *z = v->z;
    }
    static void storeVec(ZVECTOR* v, V x, V y, V z) { *v = ZVECTOR{x, y, z}; }
};

#if ZL_SIMD
/// Four nodes, in SSE registers.
struct Lanes4 {
    static constexpr int W = 4;
    typedef simd::v4sf V;
    typedef simd::v4si I;
    typedef simd::v4si M;
    static V load(const float* p) { return simd::load4(p); }
    static void store(float* p, V v) { simd::store4(p, v); }
    static I loadi(const int* p) { return simd::load4i(p); }
    static V splat(float x) { return simd::splat(x); }
    static M nonzero(I i) { return i != I{0, 0, 0, 0}; }
    static M isZero(I i) { return i == I{0, 0, 0, 0}; }
    static M isOne(I i) { return i == I{1, 1, 1, 1}; }
    static M atLeast(V a, float b) { return a >= splat(b); }
    static M notZero(V a) { return a != splat(0.0f); }
    static M both(M a, M b) { return a & b; }
    static M either(M a, M b) { return a | b; }
    static bool any(M m) { return _mm_movemask_ps(reinterpret_cast<__m128>(m)) != 0; }
    static V select(M m, V a, V b) { return simd::select(m, a, b); }
    static V toFloat(I i) { return __builtin_convertvector(i, V); }
    static V sqrt(V v) { return _mm_sqrt_ps(v); }
    static V abs(V v) { return reinterpret_cast<V>(reinterpret_cast<I>(v) & I{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff}); }
    static bool sinCosNear(V h, V* sn, V* cs) {
        typedef double v2df __attribute__((vector_size(16)));
        const I far = (reinterpret_cast<I>(h) & I{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff}) >
                      I{int(kNearBits), int(kNearBits), int(kNearBits), int(kNearBits)};
        if (any(far)) return false;
        const v2df lo = reinterpret_cast<v2df>(_mm_cvtps_pd(h)), hi = reinterpret_cast<v2df>(_mm_cvtps_pd(_mm_movehl_ps(h, h)));
        v2df sl, sh, cl, ch;
        trig::sinKernelOf(lo, &sl);
        trig::sinKernelOf(hi, &sh);
        trig::cosKernelOf(lo, &cl);
        trig::cosKernelOf(hi, &ch);
        const V s = _mm_movelh_ps(_mm_cvtpd_ps(reinterpret_cast<__m128d>(sl)), _mm_cvtpd_ps(reinterpret_cast<__m128d>(sh)));
        *sn = select(h == splat(0.0f), h, s);  // keeps the sign of zero
        *cs = _mm_movelh_ps(_mm_cvtpd_ps(reinterpret_cast<__m128d>(cl)), _mm_cvtpd_ps(reinterpret_cast<__m128d>(ch)));
        return true;
    }
    static float lane(V v, int l) { return v[l]; }
    static V fromLanes(const float* p) { return load(p); }
    static V gather(const float* base, const int* idx) {
        return V{base[idx[0]], base[idx[1]], base[idx[2]], base[idx[3]]};
    }
    struct Row {
        const int* idx;
        int base;
        bool run;
        bool empty;  ///< no lane has a node: the row reads as zero, touching no node
        M none;
        bool cross;  ///< a run into the next tile: its lanes fromNext from there
        M fromNext;
        int tile, at;
    };
    static inline __attribute__((always_inline)) Row nodeRow(const int* idx) {
        Row r;
        r.idx = idx;
        const I v = loadi(idx), cand = v - I{0, 1, 2, 3};
        r.none = v == I{0, 0, 0, 0};
        const int present = ~_mm_movemask_ps(reinterpret_cast<__m128>(r.none)) & 15;
        const int l0 = present != 0 ? __builtin_ctz(present) : 0;
        r.empty = present == 0;
        r.base = idx[l0] - l0;
        const M ok = r.none | (cand == I{r.base, r.base, r.base, r.base});
        r.run = _mm_movemask_ps(reinterpret_cast<__m128>(ok)) == 15;
        r.tile = (r.base + kTileNodes - 1) >> 3;
        r.at = (r.base + kTileNodes - 1) & (kTileNodes - 1);
        r.cross = r.at > kTileNodes - 4;
        r.fromNext = I{0, 1, 2, 3} + I{r.at, r.at, r.at, r.at} >= I{kTileNodes, kTileNodes, kTileNodes, kTileNodes};
        return r;
    }
    template <int Rows>
    static inline __attribute__((always_inline)) V atRow(const float* a, int k, const Row& r) {
        if (r.empty) return V{0.0f, 0.0f, 0.0f, 0.0f};
        if (r.run) {
            // The run's lanes in this tile, then (from an earlier start in the
            // next tile's row k) those in the next one.
            const float* p = a + r.tile * (Rows * kTileNodes) + k * kTileNodes + r.at;
            V v = load(p);
            if (r.cross) v = select(r.fromNext, load(p + (Rows - 1) * kTileNodes), v);
            return reinterpret_cast<V>(~r.none & reinterpret_cast<I>(v));
        }
        return V{a[tileSlot<Rows>(k, r.idx[0])], a[tileSlot<Rows>(k, r.idx[1])], a[tileSlot<Rows>(k, r.idx[2])],
                 a[tileSlot<Rows>(k, r.idx[3])]};
    }
    static void loadMat(const ZMATRIX* m, V out[9]) { simd::loadMatrices(m, out); }
    static void storeMat(ZMATRIX* m, const V in[9]) { simd::storeMatrices(in, m); }
    static void loadVec(const ZVECTOR* v, V* x, V* y, V* z) {
        *x = V{v[0].x, v[1].x, v[2].x, v[3].x};
        *y = V{v[0].y, v[1].y, v[2].y, v[3].y};
        *z = V{v[0].z, v[1].z, v[2].z, v[3].z};
    }
    static void storeVec(ZVECTOR* v, V x, V y, V z) {
        for (int l = 0; l < 4; ++l) v[l] = ZVECTOR{x[l], y[l], z[l]};
    }
};
#endif

/// True when node e starts a group of W nodes inside one tile of the
/// per-link arrays.
template <class L>
ZL_LANES_FN bool groupStart(int e) {
    return (e + kTileNodes - 1) % L::W == 0;
}

/// sin and cos of every lane of h: the engine's own correctly rounded float
/// functions (base/zl_trig.h), one lane at a time.
template <class L>
ZL_LANES_FN void sinCos(typename L::V h, typename L::V* sn, typename L::V* cs) {
    if (L::sinCosNear(h, sn, cs)) return;
    float s[L::W], c[L::W];
    for (int l = 0; l < L::W; ++l) {
        const float x = L::lane(h, l);
        zl::sincosf(x, &s[l], &c[l]);
    }
    *sn = L::fromLanes(s);
    *cs = L::fromLanes(c);
}

/// The positions' coordinates at the link nodes of one link row (W entries
/// of `links`): a plain load when the link nodes are a run of consecutive
/// nodes (the lanes of node 0 zero), zero when none is present, else one lane
/// at a time.
template <class L>
ZL_LANES_FN void linkPositions(const ZAState& s, const int* row, typename L::M present, typename L::V* x,
                               typename L::V* y, typename L::V* z) {
    if constexpr (L::W == 1) {
        // One lane: its link node or none, no run to find.
        *x = present ? s.linkPosX[*row] : 0.0f;
        *y = present ? s.linkPosY[*row] : 0.0f;
        *z = present ? s.linkPosZ[*row] : 0.0f;
    } else {
        const typename L::Row r = L::nodeRow(row);
        if (!L::any(present)) {
            *x = *y = *z = L::splat(0.0f);
        } else if (r.run && r.base >= 0 && r.base + L::W - 1 <= s.npts) {
            const typename L::V zero = L::splat(0.0f);
            *x = L::select(r.none, zero, L::load(s.linkPosX + r.base));
            *y = L::select(r.none, zero, L::load(s.linkPosY + r.base));
            *z = L::select(r.none, zero, L::load(s.linkPosZ + r.base));
        } else {
            *x = L::gather(s.linkPosX, row);
            *y = L::gather(s.linkPosY, row);
            *z = L::gather(s.linkPosZ, row);
        }
    }
}

/// Turns the rest offsets of the W nodes from e by their rotation vectors
/// (vx, vy, vz): the links with a link node, and at a flat node link 6 (the
/// thickness offset); nothing below an angle of 1e-6, so the offsets of a
/// still node keep every bit. ox, oy, oz receive the offsets after the turn.
template <class L>
ZL_LANES_FN void turnOffsets(ZAState& s, int e, typename L::V vx, typename L::V vy, typename L::V vz,
                             const typename L::M present[7], typename L::V ox[7], typename L::V oy[7],
                             typename L::V oz[7]) {
    typedef typename L::V V;
    typedef typename L::M M;
    for (int k = 0; k < 7; ++k) {
        const std::ptrdiff_t sl = s.linkSlot(k, e);
        ox[k] = L::load(s.restOffsetX + sl);
        oy[k] = L::load(s.restOffsetY + sl);
        oz[k] = L::load(s.restOffsetZ + sl);
    }
    const V t = L::sqrt(vx * vx + vy * vy + vz * vz);
    const M on = L::atLeast(t, 1e-6f);
    if (!L::any(on)) return;
    const V two = L::splat(2.0f), one = L::splat(1.0f);
    const V h = t / two;
    V sn, qw;
    sinCos<L>(h, &sn, &qw);
    // The lanes left alone divide by 1 instead of a tiny or zero angle.
    const V tt = L::select(on, t, one);
    const V x = vx / tt * sn, y = vy / tt * sn, z = vz / tt * sn;
    const V Q[9] = {one - two * (y * y + z * z), two * (x * y - z * qw), two * (x * z + y * qw),
                    two * (x * y + z * qw), one - two * (x * x + z * z), two * (y * z - x * qw),
                    two * (x * z - y * qw), two * (y * z + x * qw), one - two * (x * x + y * y)};
    const M flat = L::both(L::isZero(L::loadi(s.nbKm + e)), L::isZero(L::loadi(s.nbKp + e)));
    for (int k = 0; k < 7; ++k) {
        const M turned = L::both(on, k == 6 ? L::either(present[k], flat) : present[k]);
        const std::ptrdiff_t sl = s.linkSlot(k, e);
        const V nx = Q[0] * ox[k] + Q[1] * oy[k] + Q[2] * oz[k];
        const V ny = Q[3] * ox[k] + Q[4] * oy[k] + Q[5] * oz[k];
        const V nz = Q[6] * ox[k] + Q[7] * oy[k] + Q[8] * oz[k];
        ox[k] = L::select(turned, nx, ox[k]);
        oy[k] = L::select(turned, ny, oy[k]);
        oz[k] = L::select(turned, nz, oz[k]);
        L::store(s.restOffsetX + sl, ox[k]);
        L::store(s.restOffsetY + sl, oy[k]);
        L::store(s.restOffsetZ + sl, oz[k]);
    }
}

/// The link-row pass of the W nodes from e (a group start): link deviations (into linkDev
/// with keepDeviations),
/// rotation vectors (half the curl of the deviations in the old node frame,
/// into rotVec), the turned rest offsets, with `frames` the node frames of
/// the turned offsets and their inverses, and the new link strains in the inverse frame, the old
/// ones becoming the previous strains (both 0 at a missing link).
template <class L>
ZL_LANES_FN void turnAndMeasureGroup(ZAState& s, int e, float invH, bool frames, bool keepDeviations) {
    typedef typename L::V V;
    typedef typename L::M M;
    const V zero = L::splat(0.0f);
    const V px = L::load(s.linkPosX + e), py = L::load(s.linkPosY + e), pz = L::load(s.linkPosZ + e);
    V gx[7], gy[7], gz[7], D[3][7];
    M present[7];
    for (int k = 0; k < 7; ++k) {
        const std::ptrdiff_t sl = s.linkSlot(k, e);
        const int* row = s.links + sl;
        present[k] = L::nonzero(L::loadi(row));
        linkPositions<L>(s, row, present[k], &gx[k], &gy[k], &gz[k]);
        D[0][k] = L::select(present[k], gx[k] - (L::load(s.restOffsetX + sl) + px), zero);
        D[1][k] = L::select(present[k], gy[k] - (L::load(s.restOffsetY + sl) + py), zero);
        D[2][k] = L::select(present[k], gz[k] - (L::load(s.restOffsetZ + sl) + pz), zero);
    }
    // Apart from the loop above, which then unrolls whole.
    if (keepDeviations)
        for (int k = 0; k < 7; ++k) {
            const std::ptrdiff_t sl = s.linkSlot(k, e);
            L::store(s.linkDevX + sl, D[0][k]);
            L::store(s.linkDevY + sl, D[1][k]);
            L::store(s.linkDevZ + sl, D[2][k]);
        }

    // Rotation vector: Vc(a) = w_a (Dc(plus) - Dc(minus)) + sel_a Dc(one side),
    // E = V R, rot = (1 / 2h) (E21 - E12, E02 - E20, E10 - E01).
    const V w[3] = {L::load(s.cdWeightI + e), L::load(s.cdWeightJ + e), L::load(s.cdWeightK + e)};
    const V sel[3] = {L::toFloat(L::loadi(s.selectorI + e)), L::toFloat(L::loadi(s.selectorJ + e)),
                      L::toFloat(L::loadi(s.selectorK + e))};
    const M fwd[3] = {L::isOne(L::loadi(s.forwardI + e)), L::isOne(L::loadi(s.forwardJ + e)),
                      L::isOne(L::loadi(s.forwardK + e))};
    V R[9];
    for (int j = 0; j < 9; ++j) R[j] = L::load(s.nodeFrameInv + s.matrixSlot(j, e));
    V Vc[3][3];
    for (int a = 0; a < 3; ++a) {
        const int minus = 1 + 2 * a, plus = 2 + 2 * a;
        for (int c = 0; c < 3; ++c) {
            const V dp = D[c][plus], dm = D[c][minus];
            Vc[c][a] = w[a] * (dp - dm) + sel[a] * L::select(fwd[a], dp, dm);
        }
    }
    V E[3][3];
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) E[c][k] = Vc[c][0] * R[k] + Vc[c][1] * R[3 + k] + Vc[c][2] * R[6 + k];
    const V half = L::splat(0.5f * invH);
    const V rx = half * (E[2][1] - E[1][2]), ry = half * (E[0][2] - E[2][0]), rz = half * (E[1][0] - E[0][1]);
    L::storeVec(s.rotVec + e, rx, ry, rz);

    V ox[7], oy[7], oz[7];
    turnOffsets<L>(s, e, rx, ry, rz, present, ox, oy, oz);

    // Node frame of the turned offsets: column c the central difference along
    // c where both sides are filled, one-sided towards the filled side
    // otherwise; at a flat node column k is the thickness offset of link 6.
    if (frames) {
        const V S = L::splat(invH);
        const M flat = L::both(L::isZero(L::loadi(s.nbKm + e)), L::isZero(L::loadi(s.nbKp + e)));
        const V* O[3] = {ox, oy, oz};
        V F[9];
        for (int c = 0; c < 3; ++c) {
            const int minus = 1 + 2 * c, plus = 2 + 2 * c;
            for (int r = 0; r < 3; ++r) {
                const V* Or = O[r];
                const V oneSide = L::select(fwd[c], Or[plus], Or[minus]);
                F[3 * r + c] = ((Or[plus] - Or[minus]) * w[c] + sel[c] * (oneSide - Or[0])) * S;
                if (c == 2) F[3 * r + 2] = L::select(flat, (Or[6] - Or[0]) * S, F[3 * r + 2]);
            }
        }
        for (int j = 0; j < 9; ++j) L::store(s.nodeFrame + s.matrixSlot(j, e), F[j]);
        // The inverse: transposed cofactors over the determinant's magnitude.
        zl::invertByMagnitude<L>(F, R);
        for (int j = 0; j < 9; ++j) L::store(s.nodeFrameInv + s.matrixSlot(j, e), R[j]);
    }

    // New link strains: (neighbour - node) - turned offset, in the node's frame.
    for (int k = 0; k < 7; ++k) {
        const std::ptrdiff_t sl = s.linkSlot(k, e);
        const V dx = (gx[k] - px) - ox[k];
        const V dy = (gy[k] - py) - oy[k];
        const V dz = (gz[k] - pz) - oz[k];
        float* const strain[3] = {s.linkStrainI + sl, s.linkStrainJ + sl, s.linkStrainK + sl};
        float* const prev[3] = {s.prevLinkStrainI + sl, s.prevLinkStrainJ + sl, s.prevLinkStrainK + sl};
        for (int c = 0; c < 3; ++c) {
            const V now = R[3 * c] * dx + R[3 * c + 1] * dy + R[3 * c + 2] * dz;
            const V old = L::load(strain[c]);
            L::store(prev[c], L::select(present[k], old, zero));
            L::store(strain[c], L::select(present[k], now, zero));
        }
    }
}

/// Link k of a per-link array at the link nodes r of one link row (W
/// entries of `links`), node 0 reading zero. A run may read the tile after
/// its last node: the per-link arrays have a spare tile.
template <class L>
ZL_LANES_FN typename L::V atLinkNodes(const float* a, int k, const typename L::Row& r) {
    return L::template atRow<kLinkRows>(a, k, r);
}

/// Edge strains of the W nodes from e (a group start), current and previous:
/// G[c][a] = (Lc(n, plus link of a) - Lc(m, minus link of a)) / 2 with m the
/// +a neighbour (node 0 when missing).
template <class L>
ZL_LANES_FN void edgeStrainGroup(ZAState& s, int e) {
    typedef typename L::V V;
    const float* Lc[3] = {s.linkStrainI, s.linkStrainJ, s.linkStrainK};
    const float* Pc[3] = {s.prevLinkStrainI, s.prevLinkStrainJ, s.prevLinkStrainK};
    const V half = L::splat(0.5f);
    V G[9], Gp[9];
    for (int a = 0; a < 3; ++a) {
        const int plus = 2 + 2 * a, minus = 1 + 2 * a;
        const std::ptrdiff_t sl = s.linkSlot(plus, e);
        const typename L::Row row = L::nodeRow(s.links + sl);
        for (int c = 0; c < 3; ++c) {
            G[3 * c + a] = half * (L::load(Lc[c] + sl) - atLinkNodes<L>(Lc[c], minus, row));
            Gp[3 * c + a] = half * (L::load(Pc[c] + sl) - atLinkNodes<L>(Pc[c], minus, row));
        }
    }
    for (int j = 0; j < 9; ++j) {
        L::store(s.edgeStrain + s.matrixSlot(j, e), G[j]);
        L::store(s.prevEdgeStrain + s.matrixSlot(j, e), Gp[j]);
    }
}

/// The link-row passes over nodes first..last, four nodes at a time (one in
/// the scalar build): ZAState::computeEdgeStrains and turnAndMeasureBlock
/// off the AVX2 path (astate_phases.cpp).
void edgeStrainsNarrow(ZAState& s, int first, int last);
void turnAndMeasureNarrow(ZAState& s, int first, int last, float invH, bool keep);
/// The same with eight nodes in one AVX2 register; the nodes before the
/// first whole tile and after the last one go to the narrow forms, with the
/// same bits (astate_phases_avx2.cpp; only called on a processor with AVX2).
void edgeStrainsAvx2(ZAState& s, int first, int last);
void turnAndMeasureAvx2(ZAState& s, int first, int last, float invH, bool keep);
/// ZAState::commitStep with eight nodes in AVX2 lanes.
void commitStepAvx2(ZAState& s, int first, int last, float invDt);

}  // namespace linkrows
}  // namespace zl

#endif  // ZELLOID_ASTATE_INTEGRATE_KERNELS_H
