// zobject_interpolation.cpp - outside points that follow the deformed lattice.
//
// An association (ZMVECTOR) ties a point to the cell whose lowest corner is
// its element. Each node carries a 3 x 3 matrix G in interp[9] (element (r, c)
// in interp[3 r + c]): column c is the lattice direction along axis c, one
// metric long at rest. A point is the weighted sum over the cell's corners of
// each corner's first-order prediction position + G (offset), which equals
// trilinear interpolation where the lattice is undeformed or moved rigidly.
#include <cmath>
#include <memory>

#include "gel/zobject.h"

namespace {

// Steps (a, b, c) along i, j, k of the eight cell corners, in corner order.
constexpr int kCornerSteps[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                    {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};

// The per-node values being interpolated: the current positions or the step
// displacement. Node 0 and numbers outside the gel read as zero, so a missing
// neighbour or a corrupt neighbour table adds nothing and reads nothing wild.
struct NodeValues {
    const ZVECTOR* pos;  // the positions, or null for the three displacement arrays
    const float* x;
    const float* y;
    const float* z;
    int npts;

    ZVECTOR at(int m) const {
        if (m < 1 || m > npts) return ZVECTOR{0.0f, 0.0f, 0.0f};
        if (pos) return pos[m];
        return ZVECTOR{x[m], y[m], z[m]};
    }
};

NodeValues positionsOf(const ZObject& g) { return NodeValues{g.pos, nullptr, nullptr, nullptr, g.npts}; }

NodeValues displacementsOf(const ZObject& g) {
    return NodeValues{nullptr, g.dispX, g.dispY, g.dispZ, g.npts};
}

bool hasValues(const NodeValues& X) { return X.pos || (X.x && X.y && X.z); }

// The neighbour tables, the cell-fill flags and the interpolation arrays exist.
bool hasCellTables(const ZObject& g) {
    if (g.npts < 1 || !g.cellFill || !g.nbIm || !g.nbJm || !g.nbKm || !g.nbIp || !g.nbJp || !g.nbKp)
        return false;
    for (const float* a : g.interp)
        if (!a) return false;
    return true;
}

bool hasStencilTables(const ZObject& g) {
    return g.cdWeightI && g.cdWeightJ && g.cdWeightK && g.selectorI && g.selectorJ && g.selectorK &&
           g.forwardI && g.forwardJ && g.forwardK;
}

// Neighbour of m in table t; 0 for node 0 and for anything outside 1..npts.
int neighbour(const ZObject& g, const int* t, int m) {
    if (m < 1 || m > g.npts) return 0;
    const int r = t[m];
    return (r >= 1 && r <= g.npts) ? r : 0;
}

bool isFlatNode(const ZObject& g, int m) { return neighbour(g, g.nbKm, m) == 0 && neighbour(g, g.nbKp, m) == 0; }

bool isFilledCell(const ZObject& g, int m) { return m >= 1 && m <= g.npts && g.cellFill[m] != 0; }

void cellCorners(const ZObject& g, int e, int corner[8]) {
    corner[0] = e;
    corner[1] = neighbour(g, g.nbIp, e);
    corner[2] = neighbour(g, g.nbJp, e);
    corner[3] = neighbour(g, g.nbIp, corner[2]);
    corner[4] = neighbour(g, g.nbKp, e);
    corner[5] = neighbour(g, g.nbKp, corner[2]);
    corner[6] = neighbour(g, g.nbIp, corner[4]);
    corner[7] = neighbour(g, g.nbIp, corner[5]);
}

// Element (r, c) of G(m); zero for node 0.
float gradient(const ZObject& g, int m, int r, int c) {
    if (m < 1 || m > g.npts) return 0.0f;
    return g.interp[3 * r + c][m];
}

float cornerWeight(int step, float t) { return step == 1 ? t : 1.0f - t; }

void fillMatrices(ZObject& g, const NodeValues& X) {
    if (!hasCellTables(g) || !hasStencilTables(g) || !hasValues(X)) return;
    const int* lower[3] = {g.nbIm, g.nbJm, g.nbKm};
    const int* upper[3] = {g.nbIp, g.nbJp, g.nbKp};
    const int* sel[3] = {g.selectorI, g.selectorJ, g.selectorK};
    const int* fwd[3] = {g.forwardI, g.forwardJ, g.forwardK};
    const float* wt[3] = {g.cdWeightI, g.cdWeightJ, g.cdWeightK};
    for (int n = 1; n <= g.npts; ++n) {
        const ZVECTOR xn = X.at(n);
        ZVECTOR col[3];
        for (int a = 0; a < 3; ++a) {
            const int lo = neighbour(g, lower[a], n);
            const int up = neighbour(g, upper[a], n);
            const ZVECTOR xm = X.at(fwd[a][n] == 1 ? up : lo);
            const ZVECTOR xl = X.at(lo);
            const ZVECTOR xu = X.at(up);
            const float s = static_cast<float>(sel[a][n]);
            const float w = wt[a][n];
            col[a].x = (xm.x - xn.x) * s + (xu.x - xl.x) * w;
            col[a].y = (xm.y - xn.y) * s + (xu.y - xl.y) * w;
            col[a].z = (xm.z - xn.z) * s + (xu.z - xl.z) * w;
        }
        if (isFlatNode(g, n)) {
            // A sheet has no k direction of its own: use its normal, one metric long.
            const ZVECTOR& ci = col[0];
            const ZVECTOR& cj = col[1];
            const ZVECTOR c{ci.y * cj.z - ci.z * cj.y, ci.z * cj.x - ci.x * cj.z, ci.x * cj.y - ci.y * cj.x};
            const float L = c.x * c.x + c.y * c.y + c.z * c.z;
            const float f = L > 1e-5f ? g.metric / std::sqrt(L) : L;
            col[2] = ZVECTOR{c.x * f, c.y * f, c.z * f};
        }
        for (int c = 0; c < 3; ++c) {
            g.interp[c][n] = col[c].x;
            g.interp[3 + c][n] = col[c].y;
            g.interp[6 + c][n] = col[c].z;
        }
    }
}

// Interpolates X at an association of this gel whose element has a filled
// cell; the caller has checked the element.
void interpolateCell(const ZObject& g, const NodeValues& X, int e, float u, float v, float w, ZVECTOR* out) {
    const bool flat = isFlatNode(g, e);
    if (flat && !g.solver) {
        // A sheet that is not physical places every point at the origin.
        *out = ZVECTOR{0.0f, 0.0f, 0.0f};
        return;
    }
    int corner[8];
    cellCorners(g, e, corner);
    const int count = flat ? 4 : 8;
    ZVECTOR sum{0.0f, 0.0f, 0.0f};
    for (int k = 0; k < count; ++k) {
        const int m = corner[k];
        const int* st = kCornerSteps[k];
        const float du = u - static_cast<float>(st[0]);
        const float dv = v - static_cast<float>(st[1]);
        const float dw = flat ? w : w - static_cast<float>(st[2]);
        float W = cornerWeight(st[0], u) * cornerWeight(st[1], v);
        if (!flat) W = W * cornerWeight(st[2], w);
        const ZVECTOR xm = X.at(m);
        const float px = xm.x + (gradient(g, m, 0, 0) * du + gradient(g, m, 0, 1) * dv + gradient(g, m, 0, 2) * dw);
        const float py = xm.y + (gradient(g, m, 1, 0) * du + gradient(g, m, 1, 1) * dv + gradient(g, m, 1, 2) * dw);
        const float pz = xm.z + (gradient(g, m, 2, 0) * du + gradient(g, m, 2, 1) * dv + gradient(g, m, 2, 2) * dw);
        sum.x += W * px;
        sum.y += W * py;
        sum.z += W * pz;
    }
    *out = sum;
}

// An association counts as tied to g only when it names g, its element is a
// node of g and that node's cell is filled.
void interpolateAssociation(const ZObject& g, const NodeValues& X, const ZMVECTOR* mv, ZVECTOR* out) {
    if (!mv || !out || !hasCellTables(g) || !hasValues(X)) return;
    if (mv->geln == 0 || mv->geln != g.geln || !isFilledCell(g, mv->element)) return;
    interpolateCell(g, X, mv->element, mv->u, mv->v, mv->w, out);
}

// J = the weighted mean of the corner matrices of cell e at (u, v, w).
void meanMatrix(const ZObject& g, int e, bool flat, float u, float v, float w, float inv, float J[9]) {
    int corner[8];
    cellCorners(g, e, corner);
    float sum[9] = {};
    for (int k = 0; k < 8; ++k) {
        const int* st = kCornerSteps[k];
        if (flat && st[2] == 1) continue;  // a sheet has no corners above its layer
        float W = cornerWeight(st[0], u) * cornerWeight(st[1], v);
        if (!flat) W = W * cornerWeight(st[2], w);
        const float f = g.metric * W;
        for (int i = 0; i < 9; ++i) sum[i] += f * gradient(g, corner[k], i / 3, i % 3);
    }
    for (int i = 0; i < 9; ++i) J[i] = inv * sum[i];
}

// (du, dv, dw) = adj(J) r / sqrt(|det(Jᵀ J)|), i.e. J⁻¹ r when det J > 0.
void newtonStep(const float J[9], const ZVECTOR& r, float d[3]) {
    ZMATRIX JtJ;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            JtJ.m[3 * a + b] = J[a] * J[b] + J[3 + a] * J[3 + b] + J[6 + a] * J[6 + b];
    const float D = ZDeterminantMatrix(&JtJ);
    const float s = D != 0.0f ? 1.0f / std::sqrt(std::fabs(D)) : 0.0f;
    const float adj[9] = {
        J[4] * J[8] - J[5] * J[7], J[2] * J[7] - J[1] * J[8], J[1] * J[5] - J[2] * J[4],
        J[5] * J[6] - J[3] * J[8], J[0] * J[8] - J[2] * J[6], J[2] * J[3] - J[0] * J[5],
        J[3] * J[7] - J[4] * J[6], J[1] * J[6] - J[0] * J[7], J[0] * J[4] - J[1] * J[3],
    };
    for (int i = 0; i < 3; ++i) d[i] = s * (adj[3 * i] * r.x + adj[3 * i + 1] * r.y + adj[3 * i + 2] * r.z);
}

}  // namespace

void ZObject::preInterpolate() { fillMatrices(*this, positionsOf(*this)); }

void ZObject::preInterpolateVel() { fillMatrices(*this, displacementsOf(*this)); }

void ZObject::interpolatePoint(const ZMVECTOR* mv, ZVECTOR* out) {
    interpolateAssociation(*this, positionsOf(*this), mv, out);
}

void ZObject::interpolatePointVel(const ZMVECTOR* mv, ZVECTOR* out) {
    interpolateAssociation(*this, displacementsOf(*this), mv, out);
}

int ZObject::nextMarkedNode(int n, const int* visited) {
    if (!cellFill) return 0;
    for (int m = (n < 0 ? 0 : n) + 1; m <= npts; ++m)
        if (cellFill[m] != 0 && (!visited || visited[m] == 0)) return m;
    return 0;
}

int ZObject::findCell(const ZVECTOR* p, ZMVECTOR* mv) {
    if (!mv) return 0;
    const ZMVECTOR none{0, 0, 0.0f, 0.0f, 0.0f};
    const NodeValues X = positionsOf(*this);
    if (!p || npts < 1 || !hasCellTables(*this) || !hasValues(X)) {
        *mv = none;
        return 0;
    }
    const std::unique_ptr<int[]> visited(new int[npts + 1]());
    const bool flat = isFlatNode(*this, 1);
    const int firstFilled = nextMarkedNode(0, visited.get());
    if (firstFilled == 0) {
        *mv = none;
        return 0;
    }

    int e = (mv->element >= 1 && mv->element <= npts) ? mv->element : 1;
    float u = mv->u, v = mv->v, w = mv->w;
    if (!isFilledCell(*this, e)) {
        // Coordinates in an empty cell mean nothing: start in the first filled cell.
        e = firstFilled;
        u = v = 0.0f;
        if (!flat) w = 0.0f;
    }
    int limit = 1000;
    int counter = 1;
    float bestDistance = 9e30f;
    int bestElement = firstFilled;
    ZMVECTOR best{0, 0, 9e30f, 9e30f, 9e30f};
    int found = 0;
    bool done = false;
    int scan = firstFilled;  // only filled cells are jump targets
    const float inv = metric >= 0.01f ? 1.0f / metric : 0.0f;

    while (!done && counter <= limit) {
        visited[e] = 1;
        ZVECTOR q{0.0f, 0.0f, 0.0f};
        interpolateCell(*this, X, e, u, v, w, &q);
        const ZVECTOR r{p->x - q.x, p->y - q.y, p->z - q.z};

        float J[9];
        meanMatrix(*this, e, flat, u, v, w, inv, J);
        float d[3];
        newtonStep(J, r, d);
        u += d[0];
        v += d[1];
        w += d[2];

        bool moved = false;
        if (found == 0) {
            auto walk = [&](float& t, const int* up, const int* down) {
                const int nu = neighbour(*this, up, e);
                if (t > 1.0f && isFilledCell(*this, nu) && visited[nu] == 0) {
                    e = nu;
                    t -= 1.0f;
                    moved = true;
                }
                const int nd = neighbour(*this, down, e);
                if (t < 0.0f && isFilledCell(*this, nd) && visited[nd] == 0) {
                    e = nd;
                    t += 1.0f;
                    moved = true;
                }
            };
            walk(u, nbIp, nbIm);
            walk(v, nbJp, nbJm);
            walk(w, nbKp, nbKm);
        }

        if (u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f && w >= 0.0f && w <= 1.0f) done = true;

        const float dist = std::fmax(std::fmax(std::fabs(u - 0.5f), std::fabs(v - 0.5f)), std::fabs(w - 0.5f));
        // A NaN coordinate has no distance (fmax would hide it).
        if (dist < bestDistance && std::isfinite(u) && std::isfinite(v) && std::isfinite(w)) {
            bestDistance = dist;
            bestElement = e;
            best = ZMVECTOR{e != 0 ? geln : 0, e, u, v, w};
        }

        if (!done && !moved) {
            // Stuck outside with no neighbour to take the point: jump on.
            const int old = e;
            if (found != 0) {
                e = found;
            } else {
                e = scan;
                scan = nextMarkedNode(scan, visited.get());
                if (scan == 0) {
                    found = bestElement;
                    scan = bestElement;
                }
            }
            if (found == bestElement && counter > 10) {
                counter = 1;
                limit = 10;
            }
            if (e != old) {
                u = v = 0.0f;
                if (!flat) w = 0.0f;
            }
        }

        if (e == 0) {
            *mv = none;
            return 0;
        }
        ++counter;
    }

    if (scan == npts)
        *mv = best;
    else
        *mv = ZMVECTOR{e != 0 ? geln : 0, e, u, v, w};
    return mv->geln;
}
