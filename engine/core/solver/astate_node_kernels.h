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


/// Rest frame of node e from its rest offsets: central differences where
/// both sides are filled, one-sided towards the filled side otherwise; at a
/// flat node column k is the thickness offset of link 6. s = 1 / metric.
inline void nodeFrameAt(ZAState& a, int e, float s) {
    const bool flat = flatNode(a, e);
    float R[3][7];
    for (int l = 0; l < 7; ++l) {
        const int k = a.linkSlot(l, e);
        R[0][l] = a.restOffsetX[k];
        R[1][l] = a.restOffsetY[k];
        R[2][l] = a.restOffsetZ[k];
    }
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

}  // namespace kernels
}  // namespace zl

#endif  // ZELLOID_ASTATE_NODE_KERNELS_H
