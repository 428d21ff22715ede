// astate_phases_avx2.cpp - the link-row passes and the passes over the tiled
// per-node matrices with eight nodes in the lanes of one AVX2 register: the
// kernels of astate_integrate_kernels.h and astate_tiled_kernels.h over an
// eight-lane type, every lane running the
// operation sequence of the scalar and four-lane kernels (no fused
// multiply-add: the functions here are built for AVX2 alone), so the results
// keep every bit. Only called when the processor has AVX2 (see
// kernel_path.h); nothing here runs otherwise.
#include "solver/astate.h"
#include "solver/astate_simd.h"

#if ZL_SIMD && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>

#include <cmath>
#include <cstring>

#define ZL_AVX2 __attribute__((target("avx2")))
#define ZL_LANES_FN inline __attribute__((target("avx2"), always_inline))
#include "solver/astate_integrate_kernels.h"
#include "solver/astate_tiled_kernels.h"

namespace {

typedef float v8sf __attribute__((vector_size(32)));
typedef int v8si __attribute__((vector_size(32)));

#define ZL_AVX2_INLINE static inline __attribute__((target("avx2"), always_inline))

/// Eight nodes, in AVX2 registers.
struct Lanes8 {
    static constexpr int W = 8;
    typedef v8sf V;
    typedef v8si I;
    typedef v8si M;
    ZL_AVX2_INLINE V load(const float* p) {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    ZL_AVX2_INLINE void store(float* p, V v) { std::memcpy(p, &v, sizeof v); }
    ZL_AVX2_INLINE I loadi(const int* p) {
        I v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    ZL_AVX2_INLINE V splat(float x) { return V{x, x, x, x, x, x, x, x}; }
    ZL_AVX2_INLINE I splati(int x) { return I{x, x, x, x, x, x, x, x}; }
    ZL_AVX2_INLINE M nonzero(I i) { return i != splati(0); }
    ZL_AVX2_INLINE M isZero(I i) { return i == splati(0); }
    ZL_AVX2_INLINE M isOne(I i) { return i == splati(1); }
    ZL_AVX2_INLINE M atLeast(V a, float b) { return a >= splat(b); }
    ZL_AVX2_INLINE M notZero(V a) { return a != splat(0.0f); }
    ZL_AVX2_INLINE M both(M a, M b) { return a & b; }
    ZL_AVX2_INLINE M either(M a, M b) { return a | b; }
    ZL_AVX2_INLINE bool any(M m) { return _mm256_movemask_ps(reinterpret_cast<__m256>(m)) != 0; }
    ZL_AVX2_INLINE V select(M m, V a, V b) {
        return reinterpret_cast<V>(_mm256_blendv_ps(reinterpret_cast<__m256>(b), reinterpret_cast<__m256>(a),
                                                     reinterpret_cast<__m256>(m)));
    }
    ZL_AVX2_INLINE V toFloat(I i) { return __builtin_convertvector(i, V); }
    ZL_AVX2_INLINE V sqrt(V v) { return reinterpret_cast<V>(_mm256_sqrt_ps(reinterpret_cast<__m256>(v))); }
    ZL_AVX2_INLINE V abs(V v) { return reinterpret_cast<V>(reinterpret_cast<I>(v) & splati(0x7fffffff)); }
    /// sin and cos of every lane in double lanes when every |h| takes the
    /// inline path of zl::sincosf (false: nothing done).
    ZL_AVX2_INLINE bool sinCosNear(V h, V* sn, V* cs) {
        typedef double v4df __attribute__((vector_size(32)));
        const M far = (reinterpret_cast<I>(h) & splati(0x7fffffff)) > splati(static_cast<int>(zl::kNearBits));
        if (any(far)) return false;
        const __m256 x = reinterpret_cast<__m256>(h);
        const v4df lo = reinterpret_cast<v4df>(_mm256_cvtps_pd(_mm256_castps256_ps128(x)));
        const v4df hi = reinterpret_cast<v4df>(_mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)));
        v4df sl, sh, cl, ch;
        zl::trig::sinKernelOf(lo, &sl);
        zl::trig::sinKernelOf(hi, &sh);
        zl::trig::cosKernelOf(lo, &cl);
        zl::trig::cosKernelOf(hi, &ch);
        const V s = reinterpret_cast<V>(_mm256_set_m128(_mm256_cvtpd_ps(reinterpret_cast<__m256d>(sh)),
                                                         _mm256_cvtpd_ps(reinterpret_cast<__m256d>(sl))));
        *sn = select(h == splat(0.0f), h, s);  // keeps the sign of zero
        *cs = reinterpret_cast<V>(_mm256_set_m128(_mm256_cvtpd_ps(reinterpret_cast<__m256d>(ch)),
                                                   _mm256_cvtpd_ps(reinterpret_cast<__m256d>(cl))));
        return true;
    }
    ZL_AVX2_INLINE float lane(V v, int l) { return v[l]; }
    ZL_AVX2_INLINE V fromLanes(const float* p) { return load(p); }
    ZL_AVX2_INLINE V gather(const float* base, const int* idx) {
        return V{base[idx[0]], base[idx[1]], base[idx[2]], base[idx[3]],
                 base[idx[4]], base[idx[5]], base[idx[6]], base[idx[7]]};
    }
    /// A row of node numbers (see NodeRow in astate_tiled_kernels.h); a run
    /// reads the tail of its first tile and the head of the next, blended
    /// and turned into place.
    struct Row {
        const int* idx;
        int base;
        bool run;
        bool empty;  ///< no lane has a node: the row reads as zero, touching no node
        M none;
        int tile;
        __m256i turn;   ///< lane l reads position (at + l) % 8
        __m256 fromLo;  ///< positions at.. come from the first tile
    };
    ZL_AVX2_INLINE Row nodeRow(const int* idx) {
        Row r;
        r.idx = idx;
        const I v = loadi(idx), step = {0, 1, 2, 3, 4, 5, 6, 7}, cand = v - step;
        r.none = v == splati(0);
        const int present = ~_mm256_movemask_ps(reinterpret_cast<__m256>(r.none)) & 0xff;
        const int l0 = present != 0 ? __builtin_ctz(present) : 0;
        r.empty = present == 0;
        r.base = idx[l0] - l0;
        const M ok = r.none | (cand == splati(r.base));
        r.run = _mm256_movemask_ps(reinterpret_cast<__m256>(ok)) == 0xff;
        r.tile = (r.base + zl::kTileNodes - 1) >> 3;
        const int at = (r.base + zl::kTileNodes - 1) & (zl::kTileNodes - 1);
        r.turn = reinterpret_cast<__m256i>(step + splati(at));
        r.fromLo = reinterpret_cast<__m256>(step >= splati(at));
        return r;
    }
    template <int Rows>
    ZL_AVX2_INLINE V atRow(const float* a, int k, const Row& r) {
        if (r.empty) return splat(0.0f);
        if (r.run) {
            const float* p = a + r.tile * (Rows * zl::kTileNodes) + k * zl::kTileNodes;
            const __m256 lo = reinterpret_cast<__m256>(load(p));
            const __m256 hi = reinterpret_cast<__m256>(load(p + Rows * zl::kTileNodes));
            const V v = reinterpret_cast<V>(_mm256_permutevar8x32_ps(_mm256_blendv_ps(hi, lo, r.fromLo), r.turn));
            return reinterpret_cast<V>(~r.none & reinterpret_cast<I>(v));
        }
        V v;
        for (int l = 0; l < 8; ++l) v[l] = a[zl::tileSlot<Rows>(k, r.idx[l])];
        return v;
    }
    // Matrices and vectors of eight consecutive nodes: two halves of four.
    ZL_AVX2_INLINE void loadMat(const ZMATRIX* m, V out[9]) {
        zl::simd::v4sf lo[9], hi[9];
        zl::simd::loadMatrices(m, lo);
        zl::simd::loadMatrices(m + 4, hi);
        for (int j = 0; j < 9; ++j) out[j] = reinterpret_cast<V>(_mm256_set_m128(hi[j], lo[j]));
    }
    ZL_AVX2_INLINE void storeMat(ZMATRIX* m, const V in[9]) {
        zl::simd::v4sf lo[9], hi[9];
        for (int j = 0; j < 9; ++j) {
            lo[j] = _mm256_castps256_ps128(reinterpret_cast<__m256>(in[j]));
            hi[j] = _mm256_extractf128_ps(reinterpret_cast<__m256>(in[j]), 1);
        }
        zl::simd::storeMatrices(lo, m);
        zl::simd::storeMatrices(hi, m + 4);
    }
    ZL_AVX2_INLINE void loadVec(const ZVECTOR* v, V* x, V* y, V* z) {
        *x = V{v[0].x, v[1].x, v[2].x, v[3].x, v[4].x, v[5].x, v[6].x, v[7].x};
        *y = V{v[0].y, v[1].y, v[2].y, v[3].y, v[4].y, v[5].y, v[6].y, v[7].y};
        *z = V{v[0].z, v[1].z, v[2].z, v[3].z, v[4].z, v[5].z, v[6].z, v[7].z};
    }
    ZL_AVX2_INLINE void storeVec(ZVECTOR* v, V x, V y, V z) {
        for (int l = 0; l < 8; ++l) v[l] = ZVECTOR{x[l], y[l], z[l]};
    }
};

}  // namespace

ZL_AVX2 void zl::linkrows::turnAndMeasureAvx2(ZAState& s, int first, int last, float invH, bool keep) {
    const bool frames = s.nbIm != nullptr;
    // The nodes before the first whole tile of the per-link arrays and after
    // the last one four and one at a time, with the same bits.
    int e = first;
    while (e <= last && !groupStart<Lanes8>(e)) ++e;
    if (e > first) turnAndMeasureNarrow(s, first, e - 1, invH, keep);
    for (; e + 7 <= last; e += 8) turnAndMeasureGroup<Lanes8>(s, e, invH, frames, keep);
    if (e <= last) turnAndMeasureNarrow(s, e, last, invH, keep);
}

ZL_AVX2 void zl::linkrows::edgeStrainsAvx2(ZAState& s, int first, int last) {
    int e = first;
    while (e <= last && !groupStart<Lanes8>(e)) ++e;
    if (e > first) edgeStrainsNarrow(s, first, e - 1);
    for (; e + 7 <= last; e += 8) edgeStrainGroup<Lanes8>(s, e);
    if (e <= last) edgeStrainsNarrow(s, e, last);
}

namespace {

// A tiled pass over nodes first..last: group(e) for the whole tiles, the
// narrow form (same bits) for the nodes before the first and after the last.
template <class Group, class Narrow>
ZL_AVX2_INLINE void wideGroups(int first, int last, const Group& group, const Narrow& narrow) {
    using zl::linkrows::groupStart;
    int e = first;
    while (e <= last && !groupStart<Lanes8>(e)) ++e;
    if (e > first) narrow(first, e - 1);
    for (; e + 7 <= last; e += 8) group(e);
    if (e <= last) narrow(e, last);
}

}  // namespace

ZL_AVX2 void zl::linkrows::cellStrainsAvx2(ZAState& s, int first, int last) {
    wideGroups(
        first, last, [&](int e) ZL_AVX2 { cellStrainGroup<Lanes8>(s, e); },
        [&](int a, int b) { cellStrainsNarrow(s, a, b); });
}

ZL_AVX2 void zl::linkrows::stressesAvx2(ZAState& s, int first, int last, float invDt, bool keep) {
    wideGroups(
        first, last, [&](int e) ZL_AVX2 { stressGroup<Lanes8>(s, e, invDt, keep); },
        [&](int a, int b) { stressesNarrow(s, a, b, invDt, keep); });
}

ZL_AVX2 void zl::linkrows::edgeFramesAvx2(ZAState& s, int first, int last) {
    wideGroups(
        first, last, [&](int e) ZL_AVX2 { edgeFrameGroup<Lanes8>(s, e); },
        [&](int a, int b) { edgeFramesNarrow(s, a, b); });
}

ZL_AVX2 void zl::linkrows::cellFramesAvx2(ZAState& s, int first, int last) {
    wideGroups(
        first, last, [&](int e) ZL_AVX2 { cellFrameGroup<Lanes8>(s, e); },
        [&](int a, int b) { cellFramesNarrow(s, a, b); });
}

#else

#include "solver/astate_integrate_kernels.h"
#include "solver/astate_tiled_kernels.h"

void zl::linkrows::cellStrainsAvx2(ZAState& s, int first, int last) { cellStrainsNarrow(s, first, last); }
void zl::linkrows::stressesAvx2(ZAState& s, int first, int last, float invDt, bool keep) {
    stressesNarrow(s, first, last, invDt, keep);
}
void zl::linkrows::edgeFramesAvx2(ZAState& s, int first, int last) { edgeFramesNarrow(s, first, last); }
void zl::linkrows::cellFramesAvx2(ZAState& s, int first, int last) { cellFramesNarrow(s, first, last); }

void zl::linkrows::turnAndMeasureAvx2(ZAState& s, int first, int last, float invH, bool keep) {
    turnAndMeasureNarrow(s, first, last, invH, keep);
}

void zl::linkrows::edgeStrainsAvx2(ZAState& s, int first, int last) { edgeStrainsNarrow(s, first, last); }

#endif
