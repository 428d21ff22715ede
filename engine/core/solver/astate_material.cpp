// astate_material.cpp - the isotropic linear elastic material model: node
// masses and the per-node elastic and damping coefficients.
#include <cmath>

#include "base/matter_fields.h"
#include "base/zl_math.h"
#include "solver/astate.h"

// For each node 1..npts, fills ten coefficients at matterCoefs + 10 * e, the mass, four area
// weights and the per-axis cell, edge and damping terms, from the node's matter and the reference
// matter.
void ZAState::initMatterCoefs() {
    ZMATTER ref;
    ZSetReferenceMatter(&ref);
    const float r3 = ref.m[kMatterStiffness], r5 = ref.m[kMatterDamping];
    const float h = metric;
    // Below the smallest usable spacing the 1/h terms are 0, as in the rest
    // frames, so no infinity reaches the coefficients.
    const float invH = h >= 0.01f ? 1.0f / h : 0.0f;
    for (int e = 1; e <= npts; ++e) {
        const float* m = matter[e].m;
        // Layout of c: 0 h, 1 h², 2 1/h (or 0), 3 its square, 4 mu·s², 5 lambda·s², 6 and 7 those
        // two over h, 8 their sum, 9 lambda/h + 2mu/h.
        float* c = matterCoefs + 10 * e;
        c[0] = h;
        c[1] = c[0] * c[0];
        c[2] = invH;
        c[3] = c[2] * c[2];
        const float E = r3 * m[kMatterStiffness] * m[kMatterStiffness] * m[kMatterDensity];
        const float nu = ZPoissonRatio(m[kMatterIncompressibility]);
        // Lamé constants from E and nu; for E = 1 and nu = 0.25, lambda = 0.25 / (0.5 · 1.25) =
        // 0.4 and mu = 1 / 2.5 = 0.4.
        const float lambda = nu * E / ((1.0f - 2.0f * nu) * (1.0f + nu));
        const float mu = E / (2.0f * (1.0f + nu));
        const float s = m[kMatterSecondScale] * m[kMatterFirstScale];
        const float s2 = s * s;
        c[5] = lambda * s2;
        c[4] = mu * s2;
        c[6] = c[2] * c[5];
        c[7] = c[2] * c[4];
        c[8] = c[7] + c[6];
        c[9] = c[6] + 2.0f * c[7];

        mass[e] = m[kMatterDensity] * volumeShare[e];

        float* q = areaWeights + 4 * e;
        // Each weight is sqrt|det| of its metric times h² times a quarter of the integer count, so
        // a count of 4 keeps sqrt|det| · h² whole.
        q[1] = std::sqrt(std::fabs(edgeMetricDetI[e])) * c[1] * static_cast<float>(plusCellsI[e]) * 0.25f;
        q[2] = std::sqrt(std::fabs(edgeMetricDetJ[e])) * c[1] * static_cast<float>(plusCellsJ[e]) * 0.25f;
        q[3] = std::sqrt(std::fabs(edgeMetricDetK[e])) * c[1] * static_cast<float>(plusCellsK[e]) * 0.25f;
        q[0] = std::sqrt(std::fabs(cellMetricDet[e])) * c[1] * static_cast<float>(cellFill[e]) * 0.25f;

        const float* G = cellMetricInv[e].m;
        // Cell terms use only the diagonal entries 0, 4 and 8 of the inverse cell metric; each
        // edge term below takes the one diagonal entry of its own axis.
        cellLambdaI[e] = c[6] * q[0] * G[0];
        cellLambdaJ[e] = c[6] * q[0] * G[4];
        cellLambdaK[e] = c[6] * q[0] * G[8];
        cellMuI[e] = c[7] * q[0] * G[0];
        cellMuJ[e] = c[7] * q[0] * G[4];
        cellMuK[e] = c[7] * q[0] * G[8];

        const float gi = edgeMetricInvI[e].m[0];
        const float gj = edgeMetricInvJ[e].m[4];
        const float gk = edgeMetricInvK[e].m[8];
        // Axial stiffness uses c[9], lambda plus twice mu over h; shear uses mu over h alone.
        edgeAxialI[e] = c[9] * q[1] * gi;
        edgeAxialJ[e] = c[9] * q[2] * gj;
        edgeAxialK[e] = c[9] * q[3] * gk;
        edgeShearI[e] = c[7] * q[1] * gi;
        edgeShearJ[e] = c[7] * q[2] * gj;
        edgeShearK[e] = c[7] * q[3] * gk;

        // Damping scales by the reference damping, both scales and the density, then by the node's
        // own damping field.
        const float D = r5 * (m[kMatterFirstScale] * m[kMatterSecondScale]) * m[kMatterDensity];
        const float damping = m[kMatterDamping];
        edgeDampI[e] = damping * q[1] * gi * D;
        edgeDampJ[e] = damping * q[2] * gj * D;
        edgeDampK[e] = damping * q[3] * gk * D;
    }
}
