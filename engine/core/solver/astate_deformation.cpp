// astate_deformation.cpp - rest frames of nodes, edges and cells, derived
// from the rest offsets that turn with the material.
#include "base/invert3.h"
#include "base/zl_math.h"
#include "solver/astate.h"
#include "solver/astate_node_kernels.h"

void ZAState::updateDeformation() {
    if (nbIm == nullptr) return;
    const int n = npts;
    const float s = stepContext().invH;
    for (int e = 1; e <= n; ++e) zl::kernels::nodeFrameAt(*this, e, s);
    // The inverses as ZInvertMatrices gives them (the determinants are not needed).
    for (int e = 1; e <= n; ++e) {
        float F[9], R[9];
        for (int k = 0; k < 9; ++k) F[k] = nodeFrame[matrixSlot(k, e)];
        zl::invertByMagnitude<zl::ZScalarLane>(F, R);
        for (int k = 0; k < 9; ++k) nodeFrameInv[matrixSlot(k, e)] = R[k];
    }
    computeEdgeFrames(1, n);
    computeCellFrames(1, n);
}
