// astate_node_kernels.h - the node frame of the solver's deformation update
// (the edge and cell frames are in astate_tiled_kernels.h).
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
    for (int i = 0; i < 9; ++i) a.nodeFrame[a.matrixSlot(i, e)] = F[i];
}

}  // namespace kernels
}  // namespace zl

#endif  // ZELLOID_ASTATE_NODE_KERNELS_H
