// astate_node_kernels.h - per-node steps of the solver's deformation update,
// shared by the stand-alone passes and the fused sub-frame loop, so that both
// do exactly the same arithmetic.
#ifndef ZELLOID_ASTATE_NODE_KERNELS_H
#define ZELLOID_ASTATE_NODE_KERNELS_H

#include <cmath>

#include "base/zl_math.h"
#include "base/zl_trig.h"
#include "solver/astate.h"
#include "solver/astate_simd.h"

namespace zl {
namespace kernels {

/// True for a node with neither a k-1 nor a k+1 neighbour.
inline bool flatNode(const ZAState& a, int e) { return a.nbKm[e] == 0 && a.nbKp[e] == 0; }


/// Turns node e's rest offsets by its rotation vector v (nothing below an
/// angle of 1e-6, so the offsets of a still node keep every bit).
inline void rotateNodeOffsets(ZAState& a, int e, ZVECTOR v) {
    const float t = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(t >= 1e-6f)) return;
    float sn, qw;
    zl::sincosf(t / 2.0f, &sn, &qw);
    const float x = v.x / t * sn, y = v.y / t * sn, z = v.z / t * sn;
    const float Q[9] = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - z * qw), 2.0f * (x * z + y * qw),
                        2.0f * (x * y + z * qw), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - x * qw),
                        2.0f * (x * z - y * qw), 2.0f * (y * z + x * qw), 1.0f - 2.0f * (x * x + y * y)};
    const int* row = a.links + 7 * e;
    const bool flat = flatNode(a, e);
    float* __restrict rx = a.restOffsetX + 7 * e;
    float* __restrict ry = a.restOffsetY + 7 * e;
    float* __restrict rz = a.restOffsetZ + 7 * e;
#if ZL_SIMD
    // All seven links in lanes; the links left alone keep their old values.
    using namespace zl::simd;
    LinkMask turned = presentLinks(row);
    if (flat) turned.hi |= v4si{0, 0, 0, -1};
    const LinkRow ox = loadLinks(rx), oy = loadLinks(ry), oz = loadLinks(rz);
    const LinkRow nx = splat(Q[0]) * ox + splat(Q[1]) * oy + splat(Q[2]) * oz;
    const LinkRow ny = splat(Q[3]) * ox + splat(Q[4]) * oy + splat(Q[5]) * oz;
    const LinkRow nz = splat(Q[6]) * ox + splat(Q[7]) * oy + splat(Q[8]) * oz;
    storeLinks(rx, select(turned, nx, ox));
    storeLinks(ry, select(turned, ny, oy));
    storeLinks(rz, select(turned, nz, oz));
#else
    for (int l = 0; l < 7; ++l) {
        if (row[l] == 0 && !(flat && l == 6)) continue;
        const float ox = rx[l], oy = ry[l], oz = rz[l];
        rx[l] = Q[0] * ox + Q[1] * oy + Q[2] * oz;
        ry[l] = Q[3] * ox + Q[4] * oy + Q[5] * oz;
        rz[l] = Q[6] * ox + Q[7] * oy + Q[8] * oz;
    }
#endif
}

/// Rest frame of node e from its rest offsets: central differences where
/// both sides are filled, one-sided towards the filled side otherwise; at a
/// flat node column k is the thickness offset of link 6. s = 1 / metric.
inline void nodeFrameAt(ZAState& a, int e, float s) {
    const int base = 7 * e;
    const bool flat = flatNode(a, e);
    const float* R[3] = {a.restOffsetX + base, a.restOffsetY + base, a.restOffsetZ + base};
    const float w[3] = {a.cdWeightI[e], a.cdWeightJ[e], a.cdWeightK[e]};
    const int sel[3] = {a.selectorI[e], a.selectorJ[e], a.selectorK[e]};
    const int fw[3] = {a.forwardI[e], a.forwardJ[e], a.forwardK[e]};
    float F[9];
    for (int c = 0; c < 3; ++c) {
        const int minus = 1 + 2 * c, plus = 2 + 2 * c;
        if (c == 2 && flat) {
            for (int r = 0; r < 3; ++r) F[3 * r + 2] = (R[r][6] - R[r][0]) * s;
            continue;
        }
        const float wa = w[c];
        const float sa = static_cast<float>(sel[c]);
        const int one = minus + fw[c];
        for (int r = 0; r < 3; ++r) {
            const float* Rr = R[r];
            F[3 * r + c] = ((Rr[plus] - Rr[minus]) * wa + sa * (Rr[one] - Rr[0])) * s;
        }
    }
    float* __restrict out = a.nodeFrame[e].m;
    for (int i = 0; i < 9; ++i) out[i] = F[i];
}

inline void averageInto(const ZMATRIX& a, const ZMATRIX& b, ZMATRIX* out) {
    // Copies first: the compiler may not assume out is apart from a and b.
    const ZMATRIX x = a, y = b;
    ZMATRIX r;
    for (int i = 0; i < 9; ++i) r.m[i] = 0.5f * (x.m[i] + y.m[i]);
    *out = r;
}

/// Edge frames of nodes first..last: the means of the two end frames, node 0
/// adding zero.
inline void edgeFrames(ZAState& a, int first, int last) {
    const int* ip = a.nbIp;
    const int* jp = a.nbJp;
    const int* kp = a.nbKp;
    const ZMATRIX* nodeFrame = a.nodeFrame;
    for (int e = first; e <= last; ++e) {
        averageInto(nodeFrame[ip[e]], nodeFrame[e], &a.edgeFrameI[e]);
        averageInto(nodeFrame[jp[e]], nodeFrame[e], &a.edgeFrameJ[e]);
        if (flatNode(a, e))
            a.edgeFrameK[e] = nodeFrame[e];
        else
            averageInto(nodeFrame[kp[e]], nodeFrame[e], &a.edgeFrameK[e]);
    }
}

/// Cell frames of nodes first..last (column c the mean of column c of the
/// cell's edge frames along c), from the edge frames of the neighbours.
inline void cellFrames(ZAState& a, int first, int last) {
    const int* ip = a.nbIp;
    const int* jp = a.nbJp;
    const int* kp = a.nbKp;
    const ZMATRIX* eI = a.edgeFrameI;
    const ZMATRIX* eJ = a.edgeFrameJ;
    const ZMATRIX* eK = a.edgeFrameK;
    for (int e = first; e <= last; ++e) {
        float C[9];
        const int ije = ip[jp[e]];
        const float* i0 = eI[e].m;
        const float* j0 = eJ[e].m;
        const float* k0 = eK[e].m;
        if (!flatNode(a, e)) {
            const int jke = jp[kp[e]], kie = kp[ip[e]];
            const float* i1 = eI[kp[e]].m;
            const float* i2 = eI[jp[e]].m;
            const float* i3 = eI[jke].m;
            const float* j1 = eJ[kp[e]].m;
            const float* j2 = eJ[ip[e]].m;
            const float* j3 = eJ[kie].m;
            const float* k1 = eK[jp[e]].m;
            const float* k2 = eK[ip[e]].m;
            const float* k3 = eK[ije].m;
            for (int r = 0; r < 3; ++r) {
                const int ci = 3 * r, cj = 3 * r + 1, ck = 3 * r + 2;
                C[ci] = 0.25f * (((i0[ci] + i1[ci]) + i2[ci]) + i3[ci]);
                C[cj] = 0.25f * (((j0[cj] + j1[cj]) + j2[cj]) + j3[cj]);
                C[ck] = 0.25f * (((k0[ck] + k1[ck]) + k2[ck]) + k3[ck]);
            }
        } else {
            const float* i2 = eI[jp[e]].m;
            const float* j2 = eJ[ip[e]].m;
            const float* k1 = eK[jp[e]].m;
            const float* k2 = eK[ip[e]].m;
            const float* k3 = eK[ije].m;
            for (int r = 0; r < 3; ++r) {
                const int ci = 3 * r, cj = 3 * r + 1, ck = 3 * r + 2;
                C[ci] = 0.5f * (i0[ci] + i2[ci]);
                C[cj] = 0.5f * (j0[cj] + j2[cj]);
                C[ck] = 0.25f * (((k0[ck] + k1[ck]) + k2[ck]) + k3[ck]);
            }
        }
        float* __restrict out = a.cellFrame[e].m;
        for (int i = 0; i < 9; ++i) out[i] = C[i];
    }
}

/// Edge and cell frames of every node from the node frames.
inline void edgeAndCellFrames(ZAState& a) {
    edgeFrames(a, 1, a.npts);
    cellFrames(a, 1, a.npts);
}

/// Inverse of node e's frame into nodeFrameInv, its determinant magnitude
/// into det: the same arithmetic as ZInvertMatrices for one matrix.
inline void invertNodeFrame(ZAState& a, int e, float* det) {
    float m[9];
    for (int i = 0; i < 9; ++i) m[i] = a.nodeFrame[e].m[i];
    *det = ZInvertByMagnitude(m, a.nodeFrameInv[e].m);
}

#if ZL_SIMD
/// nodeFrameAt with x, y, z in lanes (a column of the frame per vector); also
/// returns the frame's rows. The forward words are 0 or 1.
inline simd::Rows3 nodeFrameRowsAt(ZAState& a, int e, float s) {
    using namespace simd;
    const int base = 7 * e;
    v4sf R[7];
    linkVectors(loadLinks(a.restOffsetX + base), loadLinks(a.restOffsetY + base), loadLinks(a.restOffsetZ + base),
                R);
    const bool flat = flatNode(a, e);
    const float w[3] = {a.cdWeightI[e], a.cdWeightJ[e], a.cdWeightK[e]};
    const int sel[3] = {a.selectorI[e], a.selectorJ[e], a.selectorK[e]};
    const int fw[3] = {a.forwardI[e], a.forwardJ[e], a.forwardK[e]};
    const v4sf S = splat(s);
    v4sf col[3];
    for (int c = 0; c < 3; ++c) {
        const int minus = 1 + 2 * c, plus = 2 + 2 * c;
        if (c == 2 && flat) {
            col[2] = (R[6] - R[0]) * S;
            continue;
        }
        const int one = fw[c] == 1 ? plus : minus;
        col[c] = ((R[plus] - R[minus]) * splat(w[c]) + splat(static_cast<float>(sel[c])) * (R[one] - R[0])) * S;
    }
    const Rows3 F = rowsOfColumns(col[0], col[1], col[2]);
    storeRows(a.nodeFrame[e].m, F);
    return F;
}

/// Lanes (p1 q2 - p2 q1, p0 q2 - p2 q0, p0 q1 - p1 q0): a row of cofactors
/// before its signs.
inline simd::v4sf cofactorPairs(simd::v4sf p, simd::v4sf q) {
    using namespace simd;
    return lanes<1, 0, 0>(p) * lanes<2, 2, 1>(q) - lanes<2, 2, 1>(p) * lanes<1, 0, 0>(q);
}

/// invertNodeFrame of the frame M given by its rows, with the cofactors of a
/// row in lanes; also returns the inverse's rows.
inline simd::Rows3 invertNodeFrameRows(ZAState& a, int e, const simd::Rows3& M, float* det) {
    using namespace simd;
    const int sign = static_cast<int>(0x80000000u);
    const v4si middle = {0, sign, 0, 0}, outer = {sign, 0, sign, 0};
    const v4sf C0 = reinterpret_cast<v4sf>(reinterpret_cast<v4si>(cofactorPairs(M.r[1], M.r[2])) ^ middle);
    const v4sf C1 = reinterpret_cast<v4sf>(reinterpret_cast<v4si>(cofactorPairs(M.r[0], M.r[2])) ^ outer);
    const v4sf C2 = reinterpret_cast<v4sf>(reinterpret_cast<v4si>(cofactorPairs(M.r[0], M.r[1])) ^ middle);
    const v4sf p = M.r[0] * C0;
    const float d = std::fabs(p[0] + p[1] + p[2]);
    *det = d;
    const v4sf f = splat(d != 0.0f ? 1.0f / d : 0.0f);
    Rows3 inv = rowsOfColumns(C0, C1, C2);  // the transposed cofactors
    for (v4sf& r : inv.r) r = f * r;
    storeRows(a.nodeFrameInv[e].m, inv);
    return inv;
}
#endif

}  // namespace kernels
}  // namespace zl

#endif  // ZELLOID_ASTATE_NODE_KERNELS_H
