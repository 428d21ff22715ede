// astate_integrate_kernels.h - per-node arithmetic of the second sub-frame
// phase: link deviations, the rotation vector (half the curl of the
// deviations) and the new link strains in the node's turned frame.
#ifndef ZELLOID_ASTATE_INTEGRATE_KERNELS_H
#define ZELLOID_ASTATE_INTEGRATE_KERNELS_H

#include "solver/astate.h"
#include "solver/astate_simd.h"

namespace zl {
namespace kernels {

#if ZL_SIMD
// Link deviations of node e (neighbour minus turned-on rest offset plus the
// node, 0 for a missing link) into linkDev and dx, dy, dz, all seven links in
// lanes; x, y, z receive the neighbours' positions for linkStrainsAt.
inline void linkDeviationsAt(ZAState& s, int e, simd::LinkRow* dx, simd::LinkRow* dy,
                             simd::LinkRow* dz, simd::LinkRow* x, simd::LinkRow* y,
                             simd::LinkRow* z) {
    using namespace simd;
    const int* row = s.links + 7 * e;
    const ZVECTOR p = s.pos[e];
    const int base = 7 * e;
    gatherLinkPositions(s.pos, row, x, y, z);
    const LinkMask present = presentLinks(row);
    const LinkRow zero = {};
    *dx = select(present, *x - (loadLinks(s.restOffsetX + base) + splat(p.x)), zero);
    *dy = select(present, *y - (loadLinks(s.restOffsetY + base) + splat(p.y)), zero);
    *dz = select(present, *z - (loadLinks(s.restOffsetZ + base) + splat(p.z)), zero);
    storeLinks(s.linkDevX + base, *dx);
    storeLinks(s.linkDevY + base, *dy);
    storeLinks(s.linkDevZ + base, *dz);
}

// rotationVectorAt with x, y, z in lanes: one vector per link deviation, per
// column of V and per column of E.
inline ZVECTOR rotationVectorAt(const ZAState& s, int e, const simd::LinkRow& dx, const simd::LinkRow& dy,
                                const simd::LinkRow& dz, float half) {
    using namespace simd;
    v4sf D[7];
    linkVectors(dx, dy, dz, D);
    const Rows3 R = loadRows(s.nodeFrameInv[e].m);
    const float w[3] = {s.cdWeightI[e], s.cdWeightJ[e], s.cdWeightK[e]};
    const int sel[3] = {s.selectorI[e], s.selectorJ[e], s.selectorK[e]};
    const int fw[3] = {s.forwardI[e], s.forwardJ[e], s.forwardK[e]};
    v4sf V[3];  // V[a], lane c
    for (int a = 0; a < 3; ++a) {
        const int minus = 1 + 2 * a, plus = 2 + 2 * a;
        const int one = fw[a] == 1 ? plus : minus;
        V[a] = splat(w[a]) * (D[plus] - D[minus]) + splat(static_cast<float>(sel[a])) * D[one];
    }
    const v4sf E0 = V[0] * broadcast<0>(R.r[0]) + V[1] * broadcast<0>(R.r[1]) + V[2] * broadcast<0>(R.r[2]);
    const v4sf E1 = V[0] * broadcast<1>(R.r[0]) + V[1] * broadcast<1>(R.r[1]) + V[2] * broadcast<1>(R.r[2]);
    const v4sf E2 = V[0] * broadcast<2>(R.r[0]) + V[1] * broadcast<2>(R.r[1]) + V[2] * broadcast<2>(R.r[2]);
    return ZVECTOR{half * (E1[2] - E2[1]), half * (E2[0] - E0[2]), half * (E0[1] - E1[0])};
}

// New link strains of node e: deviations from the turned rest offsets in
// the node's turned frame (rows R of its inverse); the old ones become the
// previous strains. All seven links in lanes; x, y, z are the neighbours'
// positions.
inline void linkStrainsAt(ZAState& s, int e, const simd::Rows3& R, const simd::LinkRow& x,
                          const simd::LinkRow& y, const simd::LinkRow& z) {
    using namespace simd;
    const int* row = s.links + 7 * e;
    const ZVECTOR p = s.pos[e];
    const int base = 7 * e;
    const LinkMask present = presentLinks(row);
    const LinkRow zero = {};
    const LinkRow dx = (x - splat(p.x)) - loadLinks(s.restOffsetX + base);
    const LinkRow dy = (y - splat(p.y)) - loadLinks(s.restOffsetY + base);
    const LinkRow dz = (z - splat(p.z)) - loadLinks(s.restOffsetZ + base);
    float* const strain[3] = {s.linkStrainI + base, s.linkStrainJ + base, s.linkStrainK + base};
    float* const prev[3] = {s.prevLinkStrainI + base, s.prevLinkStrainJ + base, s.prevLinkStrainK + base};
    const LinkRow now[3] = {
        broadcast<0>(R.r[0]) * dx + broadcast<1>(R.r[0]) * dy + broadcast<2>(R.r[0]) * dz,
        broadcast<0>(R.r[1]) * dx + broadcast<1>(R.r[1]) * dy + broadcast<2>(R.r[1]) * dz,
        broadcast<0>(R.r[2]) * dx + broadcast<1>(R.r[2]) * dy + broadcast<2>(R.r[2]) * dz};
    for (int c = 0; c < 3; ++c) {
        const LinkRow old = loadLinks(strain[c]);
        storeLinks(prev[c], select(present, old, zero));
        storeLinks(strain[c], select(present, now[c], zero));
    }
}
#else
// Rotation vector of node e: half the curl of its link deviations D[c][l]
// in the node's frame; half = 0.5 / metric.
inline ZVECTOR rotationVectorAt(const ZAState& s, int e, const float (*D)[7], float half) {
    const float* R = s.nodeFrameInv[e].m;
    const float w[3] = {s.cdWeightI[e], s.cdWeightJ[e], s.cdWeightK[e]};
    const int sel[3] = {s.selectorI[e], s.selectorJ[e], s.selectorK[e]};
    const int fw[3] = {s.forwardI[e], s.forwardJ[e], s.forwardK[e]};
    float V[3][3];  // V[c][a]
    for (int a = 0; a < 3; ++a) {
        const int minus = 1 + 2 * a, plus = 2 + 2 * a;
        const int one = fw[a] == 1 ? plus : minus;
        const float wa = w[a];
        const float sa = static_cast<float>(sel[a]);
        for (int c = 0; c < 3; ++c) {
            const float* Dc = D[c];
            V[c][a] = wa * (Dc[plus] - Dc[minus]) + sa * Dc[one];
        }
    }
    float E[3][3];
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) E[c][k] = V[c][0] * R[k] + V[c][1] * R[3 + k] + V[c][2] * R[6 + k];
    return ZVECTOR{half * (E[2][1] - E[1][2]), half * (E[0][2] - E[2][0]), half * (E[1][0] - E[0][1])};
}

// Link deviations of node e (neighbour minus turned-on rest offset plus the
// node, 0 for a missing link) into linkDev and D.
inline void linkDeviationsAt(ZAState& s, int e, float (*D)[7]) {
    const int* row = s.links + 7 * e;
    const ZVECTOR p = s.pos[e];
    const ZVECTOR* pos = s.pos;
    const int base = 7 * e;
    const float* __restrict rx = s.restOffsetX + base;
    const float* __restrict ry = s.restOffsetY + base;
    const float* __restrict rz = s.restOffsetZ + base;
    for (int l = 0; l < 7; ++l) {
        const int m = row[l];
        if (m != 0) {
            D[0][l] = pos[m].x - (rx[l] + p.x);
            D[1][l] = pos[m].y - (ry[l] + p.y);
            D[2][l] = pos[m].z - (rz[l] + p.z);
        } else {
            D[0][l] = D[1][l] = D[2][l] = 0.0f;
        }
    }
    float* __restrict dx = s.linkDevX + base;
    float* __restrict dy = s.linkDevY + base;
    float* __restrict dz = s.linkDevZ + base;
    for (int l = 0; l < 7; ++l) {
        dx[l] = D[0][l];
        dy[l] = D[1][l];
        dz[l] = D[2][l];
    }
}

// New link strains of node e: deviations from the turned rest offsets in
// the node's turned frame; the old ones become the previous strains.
inline void linkStrainsAt(ZAState& s, int e) {
    const int* row = s.links + 7 * e;
    // Local copies: the compiler may not assume the stores below leave them alone.
    float R[9];
    for (int i = 0; i < 9; ++i) R[i] = s.nodeFrameInv[e].m[i];
    const ZVECTOR p = s.pos[e];
    const ZVECTOR* __restrict pos = s.pos;
    const int base = 7 * e;
    const float* __restrict rx = s.restOffsetX + base;
    const float* __restrict ry = s.restOffsetY + base;
    const float* __restrict rz = s.restOffsetZ + base;
    float* __restrict li = s.linkStrainI + base;
    float* __restrict lj = s.linkStrainJ + base;
    float* __restrict lk = s.linkStrainK + base;
    float* __restrict pi = s.prevLinkStrainI + base;
    float* __restrict pj = s.prevLinkStrainJ + base;
    float* __restrict pk = s.prevLinkStrainK + base;
    for (int l = 0; l < 7; ++l) {
        const int m = row[l];
        if (m != 0) {
            const float dx = (pos[m].x - p.x) - rx[l];
            const float dy = (pos[m].y - p.y) - ry[l];
            const float dz = (pos[m].z - p.z) - rz[l];
            pi[l] = li[l];
            pj[l] = lj[l];
            pk[l] = lk[l];
            li[l] = R[0] * dx + R[1] * dy + R[2] * dz;
            lj[l] = R[3] * dx + R[4] * dy + R[5] * dz;
            lk[l] = R[6] * dx + R[7] * dy + R[8] * dz;
        } else {
            li[l] = lj[l] = lk[l] = 0.0f;
            pi[l] = pj[l] = pk[l] = 0.0f;
        }
    }
}
#endif


}  // namespace kernels
}  // namespace zl

#endif  // ZELLOID_ASTATE_INTEGRATE_KERNELS_H
