// astate_deformation.cpp - rest frames of nodes, edges and cells, derived
// from the rest offsets that turn with the material.
#include "base/zl_math.h"
#include "solver/astate.h"
#include "solver/astate_node_kernels.h"

void ZAState::updateDeformation() {
    if (nbIm == nullptr) return;
    const int n = npts;
    const float s = stepContext().invH;
    for (int e = 1; e <= n; ++e) zl::kernels::nodeFrameAt(*this, e, s);
    // The determinants are not needed.
    ZInvertMatrices(n, nodeFrame, nodeFrameInv, nullptr);
    computeEdgeFrames(1, n);
    computeCellFrames(1, n);
}
