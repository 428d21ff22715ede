// astate_phases_avx2.cpp - the link-row passes and the passes over the tiled
// per-node matrices with eight nodes in the lanes of one AVX2 register: the
// kernels of astate_integrate_kernels.h and astate_tiled_kernels.h over an
// eight-lane type, every lane running the
// operation sequence of the scalar and four-lane kernels (no fused
// multiply-add: the functions here are built for AVX2 alone), so the results
// keep every bit. Only called when the processor has AVX2 (see
// kernel_path.h); nothing here runs otherwise.
#include "base/matter_fields.h"
#include "solver/astate.h"
#include "solver/astate_simd.h"

#if ZL_SIMD && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>

#include <cmath>
#include <cstring>

// Functions marked ZL_AVX2 are compiled for AVX2 whatever the build's baseline; ZL_LANES_FN does
// the same for forced-inline helpers. Both are defined before the kernel headers below are
// included.
#define ZL_AVX2 __attribute__((target("avx2")))
#define ZL_LANES_FN inline __attribute__((target("avx2"), always_inline))
#include "solver/astate_force_kernels.h"
#include "solver/astate_integrate_kernels.h"
#include "solver/astate_tiled_kernels.h"

namespace {

// GCC vector types of eight 32-bit lanes, one AVX2 register each; a lane compare on them yields a
// v8si of all ones (true) or zero in each lane.
typedef float v8sf __attribute__((vector_size(32)));
typedef int v8si __attribute__((vector_size(32)));

// Every lane helper is forced inline with the AVX2 target, so it becomes part of the AVX2 function
// that calls it.
#define ZL_AVX2_INLINE static inline __attribute__((target("avx2"), always_inline))

/// Eight nodes, in AVX2 registers.
struct Lanes8 {
    static constexpr int W = 8;
    typedef v8sf V;
    typedef v8si I;
    typedef v8si M;
    // Through memcpy, so p needs no 32-byte alignment; eight floats are read from p.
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
    // The mask helpers return the raw compare results, -1 in each lane where the test holds.
    ZL_AVX2_INLINE M nonzero(I i) { return i != splati(0); }
    ZL_AVX2_INLINE M isZero(I i) { return i == splati(0); }
    ZL_AVX2_INLINE M isOne(I i) { return i == splati(1); }
    ZL_AVX2_INLINE M atLeast(V a, float b) { return a >= splat(b); }
    ZL_AVX2_INLINE M notZero(V a) { return a != splat(0.0f); }
    ZL_AVX2_INLINE M both(M a, M b) { return a & b; }
    ZL_AVX2_INLINE M either(M a, M b) { return a | b; }
    // movemask takes the sign bit of each lane, which is set exactly in the true lanes of a mask.
    ZL_AVX2_INLINE bool any(M m) { return _mm256_movemask_ps(reinterpret_cast<__m256>(m)) != 0; }
    // blendv takes its second operand where the mask's sign bit is set, so b is passed first to
    // give a in true lanes and b elsewhere.
    ZL_AVX2_INLINE V select(M m, V a, V b) {
        return reinterpret_cast<V>(_mm256_blendv_ps(reinterpret_cast<__m256>(b), reinterpret_cast<__m256>(a),
                                                     reinterpret_cast<__m256>(m)));
    }
    ZL_AVX2_INLINE V toFloat(I i) { return __builtin_convertvector(i, V); }
    ZL_AVX2_INLINE V sqrt(V v) { return reinterpret_cast<V>(_mm256_sqrt_ps(reinterpret_cast<__m256>(v))); }
    // Clears the sign bit only: -0 becomes +0, and every other bit of each lane, a NaN's included,
    // stays as it is.
    ZL_AVX2_INLINE V abs(V v) { return reinterpret_cast<V>(reinterpret_cast<I>(v) & splati(0x7fffffff)); }
    /// sin and cos of every lane in double lanes when every |h| takes the
    /// inline path of zl::sincosf (false: nothing done).
    ZL_AVX2_INLINE bool sinCosNear(V h, V* sn, V* cs) {
        typedef double v4df __attribute__((vector_size(32)));
        // With the sign cleared, a float's bit pattern grows with its value, so this integer
        // compare tests |h| against the bound lane by lane.
        const M far = (reinterpret_cast<I>(h) & splati(0x7fffffff)) > splati(static_cast<int>(zl::kNearBits));
        // A single far lane sends the whole group back to the caller, with sn and cs left
        // untouched.
        if (any(far)) return false;
        const __m256 x = reinterpret_cast<__m256>(h);
        // The low and high four lanes are widened to double, and each half goes through the double
        // kernels.
        const v4df lo = reinterpret_cast<v4df>(_mm256_cvtps_pd(_mm256_castps256_ps128(x)));
        const v4df hi = reinterpret_cast<v4df>(_mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)));
        v4df sl, sh, cl, ch;
        zl::trig::sinKernelOf(lo, &sl);
        zl::trig::sinKernelOf(hi, &sh);
        zl::trig::cosKernelOf(lo, &cl);
        zl::trig::cosKernelOf(hi, &ch);
        // _mm256_set_m128 takes the high half first, so sh and ch return to lanes 4..7 after
        // narrowing back to float.
        const V s = reinterpret_cast<V>(_mm256_set_m128(_mm256_cvtpd_ps(reinterpret_cast<__m256d>(sh)),
                                                         _mm256_cvtpd_ps(reinterpret_cast<__m256d>(sl))));
        *sn = select(h == splat(0.0f), h, s);  // keeps the sign of zero
        *cs = reinterpret_cast<V>(_mm256_set_m128(_mm256_cvtpd_ps(reinterpret_cast<__m256d>(ch)),
                                                   _mm256_cvtpd_ps(reinterpret_cast<__m256d>(cl))));
        return true;
    }
    ZL_AVX2_INLINE float lane(V v, int l) { return v[l]; }
    ZL_AVX2_INLINE V fromLanes(const float* p) { return load(p); }
    // Eight scalar loads in lane order; no hardware gather is used.
    ZL_AVX2_INLINE V gather(const float* base, const int* idx) {
        return V{base[idx[0]], base[idx[1]], base[idx[2]], base[idx[3]],
                 base[idx[4]], base[idx[5]], base[idx[6]], base[idx[7]]};
    }
    /// A row of node numbers (see NodeRow in astate_tiled_kernels.h); a run
    /// reads the tail of its first tile and the head of the next, blended
    /// and turned into place.
    struct Row {
        // idx points at the eight node numbers, 0 marking a lane without a node; none is the mask
        // of those lanes, and base is the node lane 0 would hold if the present lanes run on by
        // one.
        const int* idx;
        int base;
        bool run;
        bool empty;  ///< no lane has a node: the row reads as zero, touching no node
        M none;
        int tile;
        __m256i turn;   ///< lane l reads position (at + l) % 8
        __m256 fromLo;  ///< positions at.. come from the first tile
    };
    // Example: idx {0, 13, 14, 0, 16, 17, 18, 19} has its first node in lane 1, so base is 12; v -
    // step is 12 in every present lane, the empty lanes pass through none, and run is true.
    ZL_AVX2_INLINE Row nodeRow(const int* idx) {
        Row r;
        r.idx = idx;
        const I v = loadi(idx), step = {0, 1, 2, 3, 4, 5, 6, 7}, cand = v - step;
        r.none = v == splati(0);
        const int present = ~_mm256_movemask_ps(reinterpret_cast<__m256>(r.none)) & 0xff;
        // An empty row takes lane 0, whose 0 gives base 0; atRow returns zero for such a row
        // before base is used.
        const int l0 = present != 0 ? __builtin_ctz(present) : 0;
        r.empty = present == 0;
        r.base = idx[l0] - l0;
        const M ok = r.none | (cand == splati(r.base));
        // run needs all eight lanes to be either empty or equal to base + l; one stray node makes
        // atRow read lane by lane.
        r.run = _mm256_movemask_ps(reinterpret_cast<__m256>(ok)) == 0xff;
        r.tile = (r.base + zl::kTileNodes - 1) >> 3;
        const int at = (r.base + zl::kTileNodes - 1) & (zl::kTileNodes - 1);
        // permutevar8x32 reads only the low three bits of each index, which turns at + l into (at
        // + l) % 8.
        r.turn = reinterpret_cast<__m256i>(step + splati(at));
        r.fromLo = reinterpret_cast<__m256>(step >= splati(at));
        return r;
    }
    template <int Rows>
    ZL_AVX2_INLINE V atRow(const float* a, int k, const Row& r) {
        if (r.empty) return splat(0.0f);
        if (r.run) {
            // p is row k of tile r.tile; the same row of the next tile lies Rows * kTileNodes
            // floats further on.
            const float* p = a + r.tile * (Rows * zl::kTileNodes) + k * zl::kTileNodes;
            const __m256 lo = reinterpret_cast<__m256>(load(p));
            const __m256 hi = reinterpret_cast<__m256>(load(p + Rows * zl::kTileNodes));
            // The blend keeps positions at..7 from the first tile and 0..at-1 from the next; the
            // turn then puts the first tile's tail in the low lanes and the next tile's head after
            // it.
            const V v = reinterpret_cast<V>(_mm256_permutevar8x32_ps(_mm256_blendv_ps(hi, lo, r.fromLo), r.turn));
            // Lanes without a node are cleared to zero, whatever the tiles held there.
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
    // Splits each register back into halves for the two four-matrix stores, the inverse of
    // loadMat.
    ZL_AVX2_INLINE void storeMat(ZMATRIX* m, const V in[9]) {
        zl::simd::v4sf lo[9], hi[9];
        for (int j = 0; j < 9; ++j) {
            lo[j] = _mm256_castps256_ps128(reinterpret_cast<__m256>(in[j]));
            hi[j] = _mm256_extractf128_ps(reinterpret_cast<__m256>(in[j]), 1);
        }
        zl::simd::storeMatrices(lo, m);
        zl::simd::storeMatrices(hi, m + 4);
    }
    // Element by element: lane l of x, y and z takes v[l]; loadVecs below gives the same
    // arrangement with shuffles.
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

namespace {

/// Transposes the 8 x 8 block r: row i becomes column i.
ZL_AVX2_INLINE void transpose8(__m256 r[8]) {
    // The unpacks interleave pairs of rows, the shuffles finish a 4 x 4 transpose inside each
    // 128-bit half, and permute2f128 joins the low halves (0x20) into rows 0..3 and the high
    // halves (0x31) into rows 4..7. Afterwards lane j of r[i] is what lane i of r[j] was.
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

/// x, y and z of the eight vectors from v in the lanes of three registers:
/// six four-float loads and five shuffles instead of 24 single inserts.
ZL_AVX2_INLINE void loadVecs(const ZVECTOR* v, __m256* x, __m256* y, __m256* z) {
    // The eight vectors must be 24 contiguous floats from &v->x. Each half reads twelve, e.g. the
    // low one x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3; xy picks x2 y2 x3 y3, and x takes lanes 0
    // and 3 of m03 with lanes 0 and 2 of xy, giving x0 x1 x2 x3.
    const float* p = &v->x;
    const __m256 m03 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 12), 1);
    const __m256 m14 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p + 4)), _mm_loadu_ps(p + 16), 1);
    const __m256 m25 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p + 8)), _mm_loadu_ps(p + 20), 1);
    const __m256 xy = _mm256_shuffle_ps(m14, m25, _MM_SHUFFLE(2, 1, 3, 2));
    const __m256 yz = _mm256_shuffle_ps(m03, m14, _MM_SHUFFLE(1, 0, 2, 1));
    *x = _mm256_shuffle_ps(m03, xy, _MM_SHUFFLE(2, 0, 3, 0));
    *y = _mm256_shuffle_ps(yz, xy, _MM_SHUFFLE(3, 1, 2, 0));
    *z = _mm256_shuffle_ps(yz, m25, _MM_SHUFFLE(3, 0, 3, 1));
}

/// The inverse of loadVecs: overlapping four-float stores in node order,
/// the last one three floats, so nothing past the eighth vector is touched.
ZL_AVX2_INLINE void storeVecs(ZVECTOR* v, __m256 x, __m256 y, __m256 z) {
    // Each store writes one node's x y z plus a spare copy of z, which the next store, three
    // floats on, overwrites; the stores must stay in ascending order, or a spare z would land over
    // the next node's x.
    float* p = &v->x;
    const __m256 lo = _mm256_unpacklo_ps(x, y), hi = _mm256_unpackhi_ps(x, y);
    const __m256 v0 = _mm256_shuffle_ps(lo, z, _MM_SHUFFLE(0, 0, 1, 0));
    const __m256 v1 = _mm256_shuffle_ps(lo, z, _MM_SHUFFLE(1, 1, 3, 2));
    const __m256 v2 = _mm256_shuffle_ps(hi, z, _MM_SHUFFLE(2, 2, 1, 0));
    const __m256 v3 = _mm256_shuffle_ps(hi, z, _MM_SHUFFLE(3, 3, 3, 2));
    _mm_storeu_ps(p, _mm256_castps256_ps128(v0));
    _mm_storeu_ps(p + 3, _mm256_castps256_ps128(v1));
    _mm_storeu_ps(p + 6, _mm256_castps256_ps128(v2));
    _mm_storeu_ps(p + 9, _mm256_castps256_ps128(v3));
    _mm_storeu_ps(p + 12, _mm256_extractf128_ps(v0, 1));
    _mm_storeu_ps(p + 15, _mm256_extractf128_ps(v1, 1));
    _mm_storeu_ps(p + 18, _mm256_extractf128_ps(v2, 1));
    // _mm_set_epi32 lists lanes from the highest, so lanes 0..2 are stored and lane 3, the float
    // after the eighth vector, is not.
    _mm_maskstore_ps(p + 21, _mm_set_epi32(0, -1, -1, -1), _mm256_extractf128_ps(v3, 1));
}

}  // namespace

// Same values as the scalar loop of measureBodyTurn, with the same operation order, (r + d) -
// mean, eight nodes at a time; the nodes after the last whole eight run that arithmetic one at a
// time.
ZL_AVX2 void zl::kernels::bodyTurnVectorsAvx2(ZAState& s, int first, int last, const ZVECTOR& centre,
                                              const ZVECTOR& mean) {
    const __m256 cx = _mm256_set1_ps(centre.x), cy = _mm256_set1_ps(centre.y), cz = _mm256_set1_ps(centre.z);
    const __m256 mx = _mm256_set1_ps(mean.x), my = _mm256_set1_ps(mean.y), mz = _mm256_set1_ps(mean.z);
    int e = first;
    for (; e + 7 <= last; e += 8) {
        __m256 px, py, pz;
        loadVecs(s.pos + e, &px, &py, &pz);
        const __m256 dx = _mm256_loadu_ps(s.dispX + e), dy = _mm256_loadu_ps(s.dispY + e),
                     dz = _mm256_loadu_ps(s.dispZ + e);
        const __m256 rx = _mm256_sub_ps(px, cx), ry = _mm256_sub_ps(py, cy), rz = _mm256_sub_ps(pz, cz);
        storeVecs(s.bodyRel + e, rx, ry, rz);
        storeVecs(s.bodyPred + e, _mm256_sub_ps(_mm256_add_ps(rx, dx), mx), _mm256_sub_ps(_mm256_add_ps(ry, dy), my),
                  _mm256_sub_ps(_mm256_add_ps(rz, dz), mz));
        storeVecs(s.bodyDisp + e, dx, dy, dz);
    }
    for (; e <= last; ++e) {
        const ZVECTOR r = {s.pos[e].x - centre.x, s.pos[e].y - centre.y, s.pos[e].z - centre.z};
        s.bodyRel[e] = r;
        s.bodyPred[e] = ZVECTOR{r.x + s.dispX[e] - mean.x, r.y + s.dispY[e] - mean.y, r.z + s.dispZ[e] - mean.z};
        s.bodyDisp[e] = ZVECTOR{s.dispX[e], s.dispY[e], s.dispZ[e]};
    }
}

// Eight nodes at a time, applies removeBodyTurn and then addGravityAndVelocity in their order:
// turn term minus mean, then gravity times dt² times the squared scale, then velocity times dt.
ZL_AVX2 void zl::kernels::finishStepAvx2(ZAState& s, int first, int last, const ZBodyTurn& turn, float dt,
                                         float dt2) {
    const __m256 ox = _mm256_set1_ps(turn.o.x), oy = _mm256_set1_ps(turn.o.y), oz = _mm256_set1_ps(turn.o.z);
    const __m256 mx = _mm256_set1_ps(turn.mean.x), my = _mm256_set1_ps(turn.mean.y),
                 mz = _mm256_set1_ps(turn.mean.z);
    const __m256 vdt = _mm256_set1_ps(dt), vdt2 = _mm256_set1_ps(dt2);
    int e = first;
    for (; e + 7 <= last; e += 8) {
        __m256 dx = _mm256_loadu_ps(s.dispX + e), dy = _mm256_loadu_ps(s.dispY + e), dz = _mm256_loadu_ps(s.dispZ + e);
        // Without a turn only gravity and velocity are added, as removeBodyTurn returns early.
        if (turn.any) {
            __m256 px, py, pz;
            loadVecs(s.bodyPred + e, &px, &py, &pz);
            const __m256 tx = _mm256_sub_ps(_mm256_mul_ps(oy, pz), _mm256_mul_ps(oz, py));
            const __m256 ty = _mm256_sub_ps(_mm256_mul_ps(oz, px), _mm256_mul_ps(ox, pz));
            const __m256 tz = _mm256_sub_ps(_mm256_mul_ps(ox, py), _mm256_mul_ps(oy, px));
            dx = _mm256_add_ps(dx, _mm256_sub_ps(tx, mx));
            dy = _mm256_add_ps(dy, _mm256_sub_ps(ty, my));
            dz = _mm256_add_ps(dz, _mm256_sub_ps(tz, mz));
        }
        const ZMATTER* m = s.matter + e;
        // The four matter fields sit inside each node's ZMATTER, not in arrays of their own, so
        // they are copied lane by lane into contiguous buffers first.
        float sc[8], gx[8], gy[8], gz[8];
        for (int l = 0; l < 8; ++l) {
            sc[l] = m[l].m[kMatterSecondScale];
            gx[l] = m[l].m[kMatterGravityX];
            gy[l] = m[l].m[kMatterGravityY];
            gz[l] = m[l].m[kMatterGravityZ];
        }
        const __m256 s1 = _mm256_loadu_ps(sc), s2 = _mm256_mul_ps(s1, s1);
        dx = _mm256_add_ps(dx, _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(gx), vdt2), s2));
        dy = _mm256_add_ps(dy, _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(gy), vdt2), s2));
        dz = _mm256_add_ps(dz, _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(gz), vdt2), s2));
        __m256 vx, vy, vz;
        loadVecs(s.vel + e, &vx, &vy, &vz);
        _mm256_storeu_ps(s.dispX + e, _mm256_add_ps(dx, _mm256_mul_ps(vx, vdt)));
        _mm256_storeu_ps(s.dispY + e, _mm256_add_ps(dy, _mm256_mul_ps(vy, vdt)));
        _mm256_storeu_ps(s.dispZ + e, _mm256_add_ps(dz, _mm256_mul_ps(vz, vdt)));
    }
    // Fewer than eight nodes remain, and the scalar passes finish them.
    if (e <= last) {
        s.removeBodyTurn(e, last, turn);
        s.addGravityAndVelocity(e, last, dt, dt2);
    }
}

// Velocity comes from the displacement before it is zeroed; the new position goes both to pos and
// to the linkPos arrays, and any tail goes through commitStep.
ZL_AVX2 void zl::linkrows::commitStepAvx2(ZAState& s, int first, int last, float invDt) {
    const __m256 id = _mm256_set1_ps(invDt), zero = _mm256_setzero_ps();
    int e = first;
    for (; e + 7 <= last; e += 8) {
        const __m256 dx = _mm256_loadu_ps(s.dispX + e), dy = _mm256_loadu_ps(s.dispY + e),
                     dz = _mm256_loadu_ps(s.dispZ + e);
        storeVecs(s.vel + e, _mm256_mul_ps(dx, id), _mm256_mul_ps(dy, id), _mm256_mul_ps(dz, id));
        __m256 px, py, pz;
        loadVecs(s.pos + e, &px, &py, &pz);
        px = _mm256_add_ps(px, dx);
        py = _mm256_add_ps(py, dy);
        pz = _mm256_add_ps(pz, dz);
        storeVecs(s.pos + e, px, py, pz);
        _mm256_storeu_ps(s.dispX + e, zero);
        _mm256_storeu_ps(s.dispY + e, zero);
        _mm256_storeu_ps(s.dispZ + e, zero);
        _mm256_storeu_ps(s.linkPosX + e, px);
        _mm256_storeu_ps(s.linkPosY + e, py);
        _mm256_storeu_ps(s.linkPosZ + e, pz);
    }
    if (e <= last) s.commitStep(e, last, invDt);
}

// Each of the seven sums is one lane of acc. After transpose8, r[l] holds node e + l's terms
// (mass, mass times position, mass times displacement, a zero), so adding r[0..7] in order builds
// every sum node by node, as the scalar loop does. Example: n = 10 sums nodes 1..8 here and 9, 10
// in the tail.
ZL_AVX2 void zl::kernels::bodyMomentsAvx2(const ZAState& s, float* Mout, ZVECTOR* centre, ZVECTOR* mean) {
    const int n = s.npts;
    // The sums M, centre x y z, mean x y z in the lanes of one register: the
    // terms of eight nodes turned into one register a node, added in node order.
    __m256 acc = _mm256_setzero_ps();
    int e = 1;
    for (; e + 7 <= n; e += 8) {
        __m256 px, py, pz;
        loadVecs(s.pos + e, &px, &py, &pz);
        const __m256 m = _mm256_loadu_ps(s.mass + e);
        __m256 r[8] = {m,
                       _mm256_mul_ps(m, px),
                       _mm256_mul_ps(m, py),
                       _mm256_mul_ps(m, pz),
                       _mm256_mul_ps(m, _mm256_loadu_ps(s.dispX + e)),
                       _mm256_mul_ps(m, _mm256_loadu_ps(s.dispY + e)),
                       _mm256_mul_ps(m, _mm256_loadu_ps(s.dispZ + e)),
                       _mm256_setzero_ps()};
        transpose8(r);
        for (int l = 0; l < 8; ++l) acc = _mm256_add_ps(acc, r[l]);
    }
    float a[8];
    _mm256_storeu_ps(a, acc);
    float M = a[0];
    ZVECTOR c = {a[1], a[2], a[3]}, d = {a[4], a[5], a[6]};
    for (; e <= n; ++e) {
        const float m = s.mass[e];
        M += m;
        c.x += m * s.pos[e].x;
        c.y += m * s.pos[e].y;
        c.z += m * s.pos[e].z;
        d.x += m * s.dispX[e];
        d.y += m * s.dispY[e];
        d.z += m * s.dispZ[e];
    }
    *Mout = M;
    *centre = c;
    *mean = d;
}

// Per node, K[3i + j] gets m(a·b) on the diagonal minus m b_i a_j, l gets m times c × a, and M
// gets m, summed node by node over the nodes whose motionMask has bit.
ZL_AVX2 void zl::kernels::fitSumsAvx2(const ZAState& s, uint32_t bit, const ZVECTOR* A, const ZVECTOR* B,
                                      const ZVECTOR* C, FitSums* sums) {
    const int n = s.npts;
    // K 0..7 in k0; K 8, l x y z and M in k1. A node outside the part adds
    // +0 to every sum, which leaves it as it is: a sum that starts at +0
    // never becomes -0.
    __m256 k0 = _mm256_setzero_ps(), k1 = _mm256_setzero_ps();
    const __m256i bits = _mm256_set1_epi32(static_cast<int>(bit));
    int e = 1;
    for (; e + 7 <= n; e += 8) {
        const __m256i word = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.motionMask + e));
        // A lane is in the part when word & bit is nonzero: compare with zero, then invert by xor
        // with all ones.
        const __m256 on = _mm256_castsi256_ps(
            _mm256_xor_si256(_mm256_cmpeq_epi32(_mm256_and_si256(word, bits), _mm256_setzero_si256()),
                             _mm256_set1_epi32(-1)));
        // When none of the eight nodes is in the part their loads are skipped; the sums stay
        // unchanged, as the masked terms would add only +0.
        if (_mm256_movemask_ps(on) == 0) continue;
        __m256 ax, ay, az, bx, by, bz, cx, cy, cz;
        loadVecs(A + e, &ax, &ay, &az);
        loadVecs(B + e, &bx, &by, &bz);
        loadVecs(C + e, &cx, &cy, &cz);
        const __m256 m = _mm256_loadu_ps(s.mass + e);
        const __m256 zero = _mm256_setzero_ps();
        const __m256 cax = _mm256_sub_ps(_mm256_mul_ps(cy, az), _mm256_mul_ps(cz, ay));
        const __m256 cay = _mm256_sub_ps(_mm256_mul_ps(cz, ax), _mm256_mul_ps(cx, az));
        const __m256 caz = _mm256_sub_ps(_mm256_mul_ps(cx, ay), _mm256_mul_ps(cy, ax));
        const __m256 dot =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(ax, bx), _mm256_mul_ps(ay, by)), _mm256_mul_ps(az, bz));
        const __m256 ab = _mm256_mul_ps(m, dot);
        const __m256 mbx = _mm256_mul_ps(m, bx), mby = _mm256_mul_ps(m, by), mbz = _mm256_mul_ps(m, bz);
        // Off-diagonal terms are written 0 - x rather than -x: for x = +0 this gives +0, where
        // negation would give -0.
        __m256 r[8] = {_mm256_sub_ps(ab, _mm256_mul_ps(mbx, ax)),   _mm256_sub_ps(zero, _mm256_mul_ps(mbx, ay)),
                       _mm256_sub_ps(zero, _mm256_mul_ps(mbx, az)), _mm256_sub_ps(zero, _mm256_mul_ps(mby, ax)),
                       _mm256_sub_ps(ab, _mm256_mul_ps(mby, ay)),   _mm256_sub_ps(zero, _mm256_mul_ps(mby, az)),
                       _mm256_sub_ps(zero, _mm256_mul_ps(mbz, ax)), _mm256_sub_ps(zero, _mm256_mul_ps(mbz, ay))};
        __m256 q[8] = {_mm256_sub_ps(ab, _mm256_mul_ps(mbz, az)),
                       _mm256_mul_ps(m, cax),
                       _mm256_mul_ps(m, cay),
                       _mm256_mul_ps(m, caz),
                       m,
                       zero,
                       zero,
                       zero};
        // Masking with on turns every term of a node outside the part into +0.
        for (int i = 0; i < 8; ++i) {
            r[i] = _mm256_and_ps(r[i], on);
            q[i] = _mm256_and_ps(q[i], on);
        }
        transpose8(r);
        transpose8(q);
        // Transposed so that r[l] and q[l] hold node e + l; adding them in lane order keeps node
        // order in every sum.
        for (int l = 0; l < 8; ++l) {
            k0 = _mm256_add_ps(k0, r[l]);
            k1 = _mm256_add_ps(k1, q[l]);
        }
    }
    float a[8], b[8];
    _mm256_storeu_ps(a, k0);
    _mm256_storeu_ps(b, k1);
    // Lanes back into FitSums: b[4] is M, b[1..3] is l, and a[0..7] with b[0] form the three rows
    // of K, each padded with a zero fourth lane.
    sums->M = b[4];
    sums->l = zl::simd::v4sf{b[1], b[2], b[3], 0.0f};
    sums->K[0] = zl::simd::v4sf{a[0], a[1], a[2], 0.0f};
    sums->K[1] = zl::simd::v4sf{a[3], a[4], a[5], 0.0f};
    sums->K[2] = zl::simd::v4sf{a[6], a[7], b[0], 0.0f};
    // Nodes past the last whole eight go through FitSums::add with the same part test.
    for (; e <= n; ++e)
        if ((s.motionMask[e] & bit) != 0) sums->add(s.mass[e], A[e], B[e], C[e]);
}

// Nodes before the first eight-node group start and after the last whole group go through the
// narrow form; frames tells each group whether nbIm exists.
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

// Same split into head, eight-node groups and tail as turnAndMeasureAvx2.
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
    // Advances to the first node where an eight-node group may start; the nodes skipped and the
    // remainder after the last whole group go to narrow.
    int e = first;
    while (e <= last && !groupStart<Lanes8>(e)) ++e;
    if (e > first) narrow(first, e - 1);
    for (; e + 7 <= last; e += 8) group(e);
    if (e <= last) narrow(e, last);
}

}  // namespace

// The group lambda is marked ZL_AVX2 so the eight-lane kernel is compiled inside AVX2 code; the
// narrow lambda needs no target.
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

// Without the AVX2 build, each Avx2 entry point only forwards to its narrow form or to commitStep,
// so callers link against the same names.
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
void zl::linkrows::commitStepAvx2(ZAState& s, int first, int last, float invDt) { s.commitStep(first, last, invDt); }

#endif
