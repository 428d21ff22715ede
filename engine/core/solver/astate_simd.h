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


}  // namespace simd
}  // namespace zl
#endif  // ZL_SIMD

#endif  // ZELLOID_ASTATE_SIMD_H
