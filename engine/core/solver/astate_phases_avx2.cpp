// astate_phases_avx2.cpp - the second phase's per-node passes with a node's
// seven links in one eight-lane AVX2 register (lane 7 unused): link
// deviations, rotateFrames' turn of the rest offsets and the new link
// strains. The rotation vectors and node frames keep the four-lane kernels.
// Every lane runs the operation sequence of the scalar and four-lane
// kernels (no fused multiply-add: the functions here are built for AVX2
// alone), so the results keep every bit. Only called when the processor has
// AVX2 (see kernel_path.h); nothing here runs otherwise.
#include "solver/astate.h"
#include "solver/astate_integrate_kernels.h"
#include "solver/astate_node_kernels.h"
#include "solver/astate_simd.h"

#if ZL_SIMD && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>

#include <cmath>

#define ZL_AVX2 __attribute__((target("avx2")))

namespace {

// Lanes 0..6 set: the seven links of a node.
ZL_AVX2 inline __m256i linkLanes() { return _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, -1, 0); }

// Links 0..6 of a per-link array at p. With `whole` (not the last node of
// the block) eight floats are read, lane 7 being link 0 of the next node;
// else lane 7 is zero. The last node of a block never touches the next
// node's entries, which another thread may be working on.
ZL_AVX2 inline __m256 loadLinks8(const float* p, bool whole) {
    return whole ? _mm256_loadu_ps(p) : _mm256_maskload_ps(p, linkLanes());
}
// Stores links 0..6 to p; with `whole` as eight floats, lane 7 rewriting the
// next node's link 0 with the value it holds (a masked store is slow).
ZL_AVX2 inline void storeLinks8(float* p, __m256 v, bool whole) {
    if (whole)
        _mm256_storeu_ps(p, _mm256_blend_ps(v, _mm256_loadu_ps(p), 0x80));
    else
        _mm256_maskstore_ps(p, linkLanes(), v);
}
ZL_AVX2 inline __m256 select8(__m256 mask, __m256 a, __m256 b) { return _mm256_blendv_ps(b, a, mask); }

// The eight-lane row as the four-lane kernels' LinkRow (links 0..3, 3..6).
ZL_AVX2 inline zl::simd::LinkRow toLinkRow(__m256 v) {
    const __m256 shifted = _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
    return zl::simd::LinkRow{_mm256_castps256_ps128(v), _mm256_extractf128_ps(shifted, 1)};
}

struct Links8 {
    __m256 x, y, z;
};

// Link deviations of node e into linkDev and d; the neighbours' positions
// into g and the present links into present (lane 7 clear).
ZL_AVX2 inline void linkDeviations8(ZAState& s, int e, bool whole, Links8* d, Links8* g, __m256* present) {
    const int* row = s.links + 7 * e;
    const __m256i idx = whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row))
                              : _mm256_maskload_epi32(row, linkLanes());
    // Lane 7 (the next node's link 0, or zero) is never present.
    *present = _mm256_castsi256_ps(_mm256_andnot_si256(_mm256_cmpeq_epi32(idx, _mm256_setzero_si256()), linkLanes()));
    const ZVECTOR* P = s.pos;
    const ZVECTOR &a = P[row[0]], &b1 = P[row[1]], &c = P[row[2]], &d0 = P[row[3]], &f = P[row[4]],
                  &h = P[row[5]], &k = P[row[6]];
    g->x = _mm256_setr_ps(a.x, b1.x, c.x, d0.x, f.x, h.x, k.x, 0.0f);
    g->y = _mm256_setr_ps(a.y, b1.y, c.y, d0.y, f.y, h.y, k.y, 0.0f);
    g->z = _mm256_setr_ps(a.z, b1.z, c.z, d0.z, f.z, h.z, k.z, 0.0f);
    const ZVECTOR p = s.pos[e];
    const int b = 7 * e;
    const __m256 zero = _mm256_setzero_ps();
    d->x = select8(*present, _mm256_sub_ps(g->x, _mm256_add_ps(loadLinks8(s.restOffsetX + b, whole), _mm256_set1_ps(p.x))),
                   zero);
    d->y = select8(*present, _mm256_sub_ps(g->y, _mm256_add_ps(loadLinks8(s.restOffsetY + b, whole), _mm256_set1_ps(p.y))),
                   zero);
    d->z = select8(*present, _mm256_sub_ps(g->z, _mm256_add_ps(loadLinks8(s.restOffsetZ + b, whole), _mm256_set1_ps(p.z))),
                   zero);
    storeLinks8(s.linkDevX + b, d->x, whole);
    storeLinks8(s.linkDevY + b, d->y, whole);
    storeLinks8(s.linkDevZ + b, d->z, whole);
}

// (q0 x + q1 y) + q2 z in every lane.
ZL_AVX2 inline __m256 combine8(const float* q, __m256 x, __m256 y, __m256 z) {
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(q[0]), x), _mm256_mul_ps(_mm256_set1_ps(q[1]), y)),
                         _mm256_mul_ps(_mm256_set1_ps(q[2]), z));
}

// rotateNodeOffsets with the links in eight lanes.
ZL_AVX2 inline void rotateNodeOffsets8(ZAState& a, int e, bool whole, ZVECTOR v, __m256 present) {
    const float t = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(t >= 1e-6f)) return;
    float sn, qw;
    zl::sincosf(t / 2.0f, &sn, &qw);
    const float x = v.x / t * sn, y = v.y / t * sn, z = v.z / t * sn;
    const float Q[9] = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - z * qw), 2.0f * (x * z + y * qw),
                        2.0f * (x * y + z * qw), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - x * qw),
                        2.0f * (x * z - y * qw), 2.0f * (y * z + x * qw), 1.0f - 2.0f * (x * x + y * y)};
    // The links left alone keep their old values; at a flat node link 6
    // (the thickness offset) turns too.
    __m256 turned = present;
    if (zl::kernels::flatNode(a, e))
        turned = _mm256_or_ps(turned, _mm256_castsi256_ps(_mm256_setr_epi32(0, 0, 0, 0, 0, 0, -1, 0)));
    float* rx = a.restOffsetX + 7 * e;
    float* ry = a.restOffsetY + 7 * e;
    float* rz = a.restOffsetZ + 7 * e;
    const __m256 ox = loadLinks8(rx, whole), oy = loadLinks8(ry, whole), oz = loadLinks8(rz, whole);
    const __m256 nx = combine8(Q, ox, oy, oz);
    const __m256 ny = combine8(Q + 3, ox, oy, oz);
    const __m256 nz = combine8(Q + 6, ox, oy, oz);
    storeLinks8(rx, select8(turned, nx, ox), whole);
    storeLinks8(ry, select8(turned, ny, oy), whole);
    storeLinks8(rz, select8(turned, nz, oz), whole);
}

// linkStrainsAt with the links in eight lanes; R holds the rows of the
// node's inverse frame, g the neighbours' positions.
ZL_AVX2 inline void linkStrains8(ZAState& s, int e, bool whole, const zl::simd::Rows3& R, const Links8& g,
                                 __m256 present) {
    const ZVECTOR p = s.pos[e];
    const int b = 7 * e;
    const __m256 dx = _mm256_sub_ps(_mm256_sub_ps(g.x, _mm256_set1_ps(p.x)), loadLinks8(s.restOffsetX + b, whole));
    const __m256 dy = _mm256_sub_ps(_mm256_sub_ps(g.y, _mm256_set1_ps(p.y)), loadLinks8(s.restOffsetY + b, whole));
    const __m256 dz = _mm256_sub_ps(_mm256_sub_ps(g.z, _mm256_set1_ps(p.z)), loadLinks8(s.restOffsetZ + b, whole));
    float* const strain[3] = {s.linkStrainI + b, s.linkStrainJ + b, s.linkStrainK + b};
    float* const prev[3] = {s.prevLinkStrainI + b, s.prevLinkStrainJ + b, s.prevLinkStrainK + b};
    const __m256 zero = _mm256_setzero_ps();
    for (int c = 0; c < 3; ++c) {
        const float r[3] = {R.r[c][0], R.r[c][1], R.r[c][2]};
        const __m256 now = combine8(r, dx, dy, dz);
        const __m256 old = loadLinks8(strain[c], whole);
        storeLinks8(prev[c], select8(present, old, zero), whole);
        storeLinks8(strain[c], select8(present, now, zero), whole);
    }
}

// Most nodes of one block (the phases' blocks have 32).
constexpr int kMaxBlock = 64;

}  // namespace

ZL_AVX2 void ZAState::turnAndMeasureBlockAvx2(int first, int last, float invH) {
    if (last - first + 1 > kMaxBlock) {
        turnAndMeasureBlock(first, last, invH, false);
        return;
    }
    const bool frames = nbIm != nullptr;
    Links8 g[kMaxBlock];
    __m256 present[kMaxBlock];
    // Link deviations and rotation vectors.
    for (int e = first; e <= last; ++e) {
        Links8 d;
        linkDeviations8(*this, e, e < last, &d, &g[e - first], &present[e - first]);
        rotVec[e] = zl::kernels::rotationVectorAt(*this, e, toLinkRow(d.x), toLinkRow(d.y), toLinkRow(d.z),
                                                  0.5f * invH);
    }
    // rotateFrames of the block.
    for (int e = first; e <= last; ++e) rotateNodeOffsets8(*this, e, e < last, rotVec[e], present[e - first]);
    // Node frames of the turned offsets and the new link strains in them.
    for (int e = first; e <= last; ++e) {
        zl::simd::Rows3 inv;
        if (frames) {
            // The determinant is not needed.
            inv = zl::kernels::invertNodeFrameRows(*this, e, zl::kernels::nodeFrameRowsAt(*this, e, invH),
                                                   &frameWork[0][e]);
        } else {
            inv = zl::simd::loadRows(nodeFrameInv[e].m);
        }
        linkStrains8(*this, e, e < last, inv, g[e - first], present[e - first]);
    }
}

#else

void ZAState::turnAndMeasureBlockAvx2(int first, int last, float invH) {
    turnAndMeasureBlock(first, last, invH, false);
}

#endif
