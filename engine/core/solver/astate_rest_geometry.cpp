// astate_rest_geometry.cpp - rest metric tensors of every cell and lattice
// edge, their inverses and determinants, and the batched 3 x 3 inversion.
#include <cmath>
#include <memory>

#include "base/zl_math.h"
#include "solver/astate.h"

namespace {

struct Column {
    float x, y, z;
};

inline Column add4(Column a, Column b, Column c, Column d) {
    // Each component is summed in the fixed order ((a + b) + c) + d, so a change of grouping would
    // change the float rounding of every metric built from it.
    return Column{((a.x + b.x) + c.x) + d.x, ((a.y + b.y) + c.y) + d.y, ((a.z + b.z) + c.z) + d.z};
}

inline Column scale(float s, Column a) { return Column{a.x * s, a.y * s, a.z * s}; }

inline float dot(Column a, Column b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Metric tensor G(a, b) = u_a . u_b of three columns, with the flat override.
void metricTensor(Column u0, Column u1, Column u2, bool flat, ZMATRIX* out) {
    // The result is row-major, m[3 * a + b] = u_a . u_b, so it is symmetric; for example, m[2] and
    // m[6] both hold u0 . u2.
    const Column u[3] = {u0, u1, u2};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) out->m[3 * a + b] = dot(u[a], u[b]);
    // A flat node keeps only the 2 x 2 block of its first two columns and gets 1 for the third
    // axis, so its determinant is that block's own and its inverse stays defined when u2 is zero.
    if (flat) {
        out->m[2] = out->m[5] = out->m[6] = out->m[7] = 0.0f;
        out->m[8] = 1.0f;
    }
}

// Work arrays of one rest-metric computation: forward Jacobian columns and
// cell-averaged columns, per node.
struct RestWork {
    std::unique_ptr<Column[]> jac[3];
    std::unique_ptr<Column[]> cell[3];
    // The caller passes n + 1 so that nodes 1..n index directly and slot 0 is left for the absent
    // neighbour.
    explicit RestWork(int nodes) {
        for (int c = 0; c < 3; ++c) {
            jac[c].reset(new Column[nodes]);
            cell[c].reset(new Column[nodes]);
        }
    }
};

}  // namespace

// Column c of the row-major result (m[c], m[3 + c], m[6 + c]) is the reference offset to the +c
// neighbour divided by metric. For example, with metric 2 and an i+ offset of (4, 0, 0), column 0
// is (2, 0, 0). A column is zero without that neighbour, and the whole matrix is zero without a
// rest state or with e outside 1..npts.
void ZAState::forwardJacobian(int e, ZMATRIX* out) {
    *out = ZMATRIX{};
    const ZDYNREC* dyn = dynState(0);
    if (dyn == nullptr || e < 1 || e > npts) return;
    // A metric of 0.01 or less makes the scale zero, so every column is zero instead of dividing
    // by a tiny length.
    const float s = metric > 0.01f ? 1.0f / metric : 0.0f;
    const int nb[3] = {nbIp[e], nbJp[e], nbKp[e]};
    const ZVECTOR p = dyn[e].refPos;
    for (int c = 0; c < 3; ++c) {
        if (nb[c] == 0) continue;
        const ZVECTOR q = dyn[nb[c]].refPos;
        out->m[c] = (q.x - p.x) * s;
        out->m[3 + c] = (q.y - p.y) * s;
        out->m[6 + c] = (q.z - p.z) * s;
    }
}

void ZAState::initRestMetrics() {
    if (nbIm == nullptr) return;
    const int n = npts;
    RestWork w(n + 1);
    const Column zero = {0.0f, 0.0f, 0.0f};
    // Neighbour index 0 means none, so these zero slot-0 columns make a missing edge add nothing
    // in step 2.
    for (int c = 0; c < 3; ++c) w.jac[c][0] = w.cell[c][0] = zero;

    // 1. Forward Jacobians. Without a rest shape every column is zero.
    const ZDYNREC* dyn = dynState(0);
    const float s = metric > 0.01f ? 1.0f / metric : 0.0f;
    const int* fwd[3] = {nbIp, nbJp, nbKp};
    for (int e = 1; e <= n; ++e) {
        for (int c = 0; c < 3; ++c) {
            const int m = fwd[c][e];
            if (dyn == nullptr || m == 0) {
                w.jac[c][e] = zero;
                continue;
            }
            const ZVECTOR p = dyn[e].refPos;
            const ZVECTOR q = dyn[m].refPos;
            w.jac[c][e] = Column{(q.x - p.x) * s, (q.y - p.y) * s, (q.z - p.z) * s};
        }
    }

    // 2. Columns averaged over the four edges of the cell along each axis.
    const int* ip = nbIp;
    const int* jp = nbJp;
    const int* kp = nbKp;
    for (int e = 1; e <= n; ++e) {
        const Column* A0 = w.jac[0].get();
        const Column* A1 = w.jac[1].get();
        const Column* A2 = w.jac[2].get();
        // Column a is averaged over the four a-edges of the cell: e's own edge, the edges of its
        // two transverse + neighbours, and the edge of the diagonal neighbour. A missing edge adds
        // zero but the divisor stays 4.
        w.cell[0][e] = scale(0.25f, add4(A0[e], A0[jp[e]], A0[kp[e]], A0[jp[kp[e]]]));
        w.cell[1][e] = scale(0.25f, add4(A1[e], A1[kp[e]], A1[ip[e]], A1[kp[ip[e]]]));
        w.cell[2][e] = scale(0.25f, add4(A2[e], A2[jp[e]], A2[ip[e]], A2[ip[jp[e]]]));
    }

    // 3. Cell metrics.
    for (int e = 1; e <= n; ++e)
        metricTensor(w.cell[0][e], w.cell[1][e], w.cell[2][e], isFlat(e), &cellMetric[e]);

    // 4-6. Edge metrics: the transverse columns are averaged over the filled
    // cells that share the edge.
    const int* F = cellFill;
    // Each cell column is weighted by its cellFill value, and the sum is scaled by the edge's
    // stored reciprocal count. For example, with two cells weighted 1, two weighted 0 and inv 0.5,
    // the result is the mean of the two weighted cells.
    auto filledSum = [&](const Column* C, int c0, int c1, int c2, int c3, float inv) {
        const Column a = scale(static_cast<float>(F[c0]), C[c0]);
        const Column b = scale(static_cast<float>(F[c1]), C[c1]);
        const Column c = scale(static_cast<float>(F[c2]), C[c2]);
        const Column d = scale(static_cast<float>(F[c3]), C[c3]);
        return scale(inv, add4(a, b, c, d));
    };
    for (int e = 1; e <= n; ++e) {
        const bool flat = isFlat(e);
        const float invI = invCellCount[e].x, invJ = invCellCount[e].y, invK = invCellCount[e].z;
        {
            const int c0 = e, c1 = nbKm[e], c2 = nbJm[e], c3 = cellCorner[3][e];
            const Column Tj = filledSum(w.cell[1].get(), c0, c1, c2, c3, invI);
            const Column Tk = filledSum(w.cell[2].get(), c0, c1, c2, c3, invI);
            // The edge's own axis keeps its forward Jacobian column, and only the two transverse
            // columns are cell averages.
            metricTensor(w.jac[0][e], Tj, Tk, flat, &edgeMetricI[e]);
        }
        {
            const int c0 = e, c1 = nbKm[e], c2 = nbIm[e], c3 = cellCorner[5][e];
            const Column Ti = filledSum(w.cell[0].get(), c0, c1, c2, c3, invJ);
            const Column Tk = filledSum(w.cell[2].get(), c0, c1, c2, c3, invJ);
            metricTensor(Ti, w.jac[1][e], Tk, flat, &edgeMetricJ[e]);
        }
        {
            const int c0 = e, c1 = nbJm[e], c2 = nbIm[e], c3 = cellCorner[6][e];
            const Column Ti = filledSum(w.cell[0].get(), c0, c1, c2, c3, invK);
            const Column Tj = filledSum(w.cell[1].get(), c0, c1, c2, c3, invK);
            metricTensor(Ti, Tj, w.jac[2][e], flat, &edgeMetricK[e]);
        }
    }
}

void ZAState::invertRestMetrics() {
    if (cellFill == nullptr) return;
    ZInvertMatrices(npts, cellMetric, cellMetricInv, cellMetricDet);
    ZInvertMatrices(npts, edgeMetricI, edgeMetricInvI, edgeMetricDetI);
    ZInvertMatrices(npts, edgeMetricJ, edgeMetricInvJ, edgeMetricDetJ);
    ZInvertMatrices(npts, edgeMetricK, edgeMetricInvK, edgeMetricDetK);
    // An empty cell has a zero inverse and a zero determinant.
    for (int e = 1; e <= npts; ++e) {
        const float f = static_cast<float>(cellFill[e]);
        for (float& v : cellMetricInv[e].m) v *= f;
        cellMetricDet[e] *= f;
    }
}

void ZAState::initRestGeometry() {
    // The inversion reads the metrics, so it must run after they are built.
    initRestMetrics();
    invertRestMetrics();
}
