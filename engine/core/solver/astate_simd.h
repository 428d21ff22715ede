// astate_simd.h - four-lane float vectors for the solver's kernels. Each lane
// does exactly the scalar sequence of one element (IEEE add, sub, mul, div and
// sqrt round correctly in every lane, and -ffp-contract=off keeps products and
// sums apart), so a vector kernel gives the bits of its scalar form. Without
// SSE2 (or with ZELLOID_SCALAR_KERNELS defined) ZL_SIMD is 0 and the kernels
// use their scalar loops.
#ifndef ZELLOID_ASTATE_SIMD_H
#define ZELLOID_ASTATE_SIMD_H

#if defined(__GNUC__) && defined(__SSE2__) && !defined(ZELLOID_SCALAR_KERNELS)
#define ZL_SIMD 1
#else
#define ZL_SIMD 0
#endif

#if ZL_SIMD
#include <emmintrin.h>

#include <cstring>

#include "zelloid_types.h"

namespace zl {
namespace simd {

typedef float v4sf __attribute__((vector_size(16)));
typedef int v4si __attribute__((vector_size(16)));

/// Four floats from p (any alignment).
inline v4sf load4(const float* p) {
    v4sf v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
/// Four floats to p (any alignment).
inline void store4(float* p, v4sf v) { std::memcpy(p, &v, sizeof v); }
/// x in every lane.
inline v4sf splat(float x) { return v4sf{x, x, x, x}; }
/// a where the lane of m is set, else b.
inline v4sf select(v4si m, v4sf a, v4sf b) {
    return reinterpret_cast<v4sf>((reinterpret_cast<v4si>(a) & m) | (reinterpret_cast<v4si>(b) & ~m));
}

/// The seven links of one node in lanes: links 0..3 in lo, 3..6 in hi. Link 3
/// is in both and goes through the same operations in both, so the two
/// overlapping stores write the same bits there.
struct LinkRow {
    v4sf lo, hi;
};
/// Lane masks of a link row.
struct LinkMask {
    v4si lo, hi;
};

/// Links 0..6 of a per-link array at p (exactly seven floats are read).
inline LinkRow loadLinks(const float* p) { return LinkRow{load4(p), load4(p + 3)}; }
/// Stores links 0..6 to p (exactly seven floats are written).
inline void storeLinks(float* p, const LinkRow& r) {
    store4(p, r.lo);
    store4(p + 3, r.hi);
}
/// Set lanes for the links whose neighbour entry is not 0.
inline LinkMask presentLinks(const int* row) {
    const v4si zero = {0, 0, 0, 0};
    v4si lo, hi;
    std::memcpy(&lo, row, sizeof lo);
    std::memcpy(&hi, row + 3, sizeof hi);
    return LinkMask{lo != zero, hi != zero};
}
inline LinkRow select(const LinkMask& m, const LinkRow& a, const LinkRow& b) {
    return LinkRow{select(m.lo, a.lo, b.lo), select(m.hi, a.hi, b.hi)};
}
inline LinkRow operator+(const LinkRow& a, const LinkRow& b) { return LinkRow{a.lo + b.lo, a.hi + b.hi}; }
inline LinkRow operator-(const LinkRow& a, const LinkRow& b) { return LinkRow{a.lo - b.lo, a.hi - b.hi}; }
inline LinkRow operator*(v4sf s, const LinkRow& a) { return LinkRow{s * a.lo, s * a.hi}; }
inline LinkRow operator+(const LinkRow& a, v4sf s) { return LinkRow{a.lo + s, a.hi + s}; }
inline LinkRow operator-(const LinkRow& a, v4sf s) { return LinkRow{a.lo - s, a.hi - s}; }

/// Coordinates of the link neighbours' positions (entry 0 for a missing one).
inline void gatherLinkPositions(const ZVECTOR* pos, const int* row, LinkRow* x, LinkRow* y, LinkRow* z) {
    const ZVECTOR& a = pos[row[0]];
    const ZVECTOR& b = pos[row[1]];
    const ZVECTOR& c = pos[row[2]];
    const ZVECTOR& d = pos[row[3]];
    const ZVECTOR& f = pos[row[4]];
    const ZVECTOR& g = pos[row[5]];
    const ZVECTOR& h = pos[row[6]];
    *x = LinkRow{v4sf{a.x, b.x, c.x, d.x}, v4sf{d.x, f.x, g.x, h.x}};
    *y = LinkRow{v4sf{a.y, b.y, c.y, d.y}, v4sf{d.y, f.y, g.y, h.y}};
    *z = LinkRow{v4sf{a.z, b.z, c.z, d.z}, v4sf{d.z, f.z, g.z, h.z}};
}

/// A 3 x 3 matrix as three row vectors (lane 3 unused).
struct Rows3 {
    v4sf r[3];
};

/// Four ints from p (any alignment).
inline v4si load4i(const int* p) {
    v4si v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
/// Elements 0..2 of p in lanes 0..2 (p[-1], p[0..2] are read: for the last
/// row of a matrix, which may end its array); lane 3 repeats lane 0.
inline v4sf load3(const float* p) {
    const v4sf v = load4(p - 1);
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 3, 2, 1));
}

/// Transposes the 4 x 4 block a, b, c, d in place.
inline void transpose4(v4sf* a, v4sf* b, v4sf* c, v4sf* d) {
    const __m128 t0 = _mm_unpacklo_ps(*a, *b), t1 = _mm_unpacklo_ps(*c, *d);
    const __m128 t2 = _mm_unpackhi_ps(*a, *b), t3 = _mm_unpackhi_ps(*c, *d);
    *a = _mm_movelh_ps(t0, t1);
    *b = _mm_movehl_ps(t1, t0);
    *c = _mm_movelh_ps(t2, t3);
    *d = _mm_movehl_ps(t3, t2);
}

/// Element k of the four matrices M[0..3] in the lanes of out[k].
inline void loadMatrices(const ZMATRIX* M, v4sf out[9]) {
    const float *a = M[0].m, *b = M[1].m, *c = M[2].m, *d = M[3].m;
    for (int k = 0; k < 8; k += 4) {
        out[k] = load4(a + k);
        out[k + 1] = load4(b + k);
        out[k + 2] = load4(c + k);
        out[k + 3] = load4(d + k);
        transpose4(&out[k], &out[k + 1], &out[k + 2], &out[k + 3]);
    }
    out[8] = v4sf{a[8], b[8], c[8], d[8]};
}
/// The inverse of loadMatrices: lane i of in[k] to element k of M[i].
inline void storeMatrices(const v4sf in[9], ZMATRIX* M) {
    float *a = M[0].m, *b = M[1].m, *c = M[2].m, *d = M[3].m;
    for (int k = 0; k < 8; k += 4) {
        v4sf r0 = in[k], r1 = in[k + 1], r2 = in[k + 2], r3 = in[k + 3];
        transpose4(&r0, &r1, &r2, &r3);
        store4(a + k, r0);
        store4(b + k, r1);
        store4(c + k, r2);
        store4(d + k, r3);
    }
    const v4sf l = in[8];
    a[8] = l[0];
    b[8] = l[1];
    c[8] = l[2];
    d[8] = l[3];
}

/// Lanes i, j, k of v in lanes 0, 1, 2 (lane 3 from lane 0 of v).
template <int i, int j, int k>
inline v4sf lanes(v4sf v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, k, j, i));
}
/// Lane i of v in every lane.
template <int i>
inline v4sf broadcast(v4sf v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i));
}


/// Rows 0..2 of the nine floats at p (exactly nine are read).
inline Rows3 loadRows(const float* p) { return Rows3{{load4(p), load4(p + 3), load3(p + 6)}}; }
/// Stores rows 0..2 to the nine floats at p (exactly nine are written).
inline void storeRows(float* p, const Rows3& m) {
    store4(p, m.r[0]);
    store4(p + 3, m.r[1]);  // lane 3 of row 0 is overwritten here
    p[6] = m.r[2][0];
    p[7] = m.r[2][1];
    p[8] = m.r[2][2];
}
/// The rows of a matrix given by its columns.
inline Rows3 rowsOfColumns(v4sf c0, v4sf c1, v4sf c2) {
    v4sf c3 = {0.0f, 0.0f, 0.0f, 0.0f};
    transpose4(&c0, &c1, &c2, &c3);
    return Rows3{{c0, c1, c2}};
}
/// The links of three per-link rows (x, y, z) as one vector per link with
/// x, y, z in lanes 0..2: out[0..6].
inline void linkVectors(const LinkRow& x, const LinkRow& y, const LinkRow& z, v4sf out[7]) {
    v4sf a0 = x.lo, a1 = y.lo, a2 = z.lo, a3 = {0.0f, 0.0f, 0.0f, 0.0f};
    transpose4(&a0, &a1, &a2, &a3);
    v4sf b0 = x.hi, b1 = y.hi, b2 = z.hi, b3 = {0.0f, 0.0f, 0.0f, 0.0f};
    transpose4(&b0, &b1, &b2, &b3);
    out[0] = a0;
    out[1] = a1;
    out[2] = a2;
    out[3] = a3;
    out[4] = b1;
    out[5] = b2;
    out[6] = b3;
}

}  // namespace simd
}  // namespace zl
#endif  // ZL_SIMD

#endif  // ZELLOID_ASTATE_SIMD_H
