// astate_planned_kernels.h - the four-lane cell strains, edge frames and cell
// frames (astate_tiled_kernels.h) with their neighbour rows read through the
// plans that buildRowPlans decoded (row_plans.h): a masked load, and a
// second one for the lanes of a run into the next tile, where the lane-type
// form decodes every row of every group in every sub-frame. A group with a
// row that is no run takes the lane-type form. Each lane runs the operation
// sequence of the lane-type form, so the bits are the same. The one-node
// forms of the same passes are here too. Only the drivers off the AVX2 path
// (astate_phases.cpp) include this.
#ifndef ZELLOID_ASTATE_PLANNED_KERNELS_H
#define ZELLOID_ASTATE_PLANNED_KERNELS_H

#include <cstddef>

#include "solver/astate.h"
#include "solver/astate_integrate_kernels.h"
#include "solver/astate_simd.h"
#include "solver/astate_tiled_kernels.h"
#include "solver/node_tiles.h"
#include "solver/row_plans.h"

namespace zl {
namespace planned {

// One node (the scalar build's every node, the vector paths' nodes outside
// whole groups): the lane-type form's sequence with one Lanes1, but each
// neighbour's matrix reached through one pointer, its elements at constant
// offsets.

/// Element 0 of node n's matrix in the tiled array a.
inline const float* matrixOf(const float* a, int n) { return a + tileSlot<kMatrixRows>(0, n); }

/// The entries of element 0 of the matrices of the six neighbour rows' nodes
/// of node e (row_plans.h order): neighbourSlots once it is built, else
/// worked out into `own`.
inline const int* neighbourSlotsOf(const ZAState& s, int e, int own[rowplan::kRows]) {
    using namespace rowplan;
    if (s.rowPlansBuilt) return s.neighbourSlots + kRows * e;
    const int ip = s.nbIp[e], jp = s.nbJp[e], kp = s.nbKp[e];
    const int n[kRows] = {ip, jp, kp, s.nbJp[kp], s.nbKp[ip], s.nbIp[jp]};
    for (int r = 0; r < kRows; ++r) own[r] = static_cast<int>(tileSlot<kMatrixRows>(0, n[r]));
    return own;
}

/// cellStrainGroup<Lanes1> of node e.
inline void cellStrainNode(ZAState& s, int e) {
    using namespace rowplan;
    const float* G = s.edgeStrain;
    int slots[kRows];
    const int* at = neighbourSlotsOf(s, e, slots);
    const float* own = matrixOf(G, e);
    const float* rows[3][3] = {{G + at[kJp], G + at[kKp], G + at[kJpOfKp]},
                               {G + at[kKp], G + at[kIp], G + at[kKpOfIp]},
                               {G + at[kJp], G + at[kIp], G + at[kIpOfJp]}};
    float* out = s.cellStrain + s.matrixSlot(0, e);
    for (int a = 0; a < 3; ++a)
        for (int r = 0; r < 3; ++r) {
            const int k = (3 * r + a) * kTileNodes;
            const float sum = ((own[k] + rows[a][0][k]) + rows[a][1][k]) + rows[a][2][k];
            out[k] = 0.25f * sum;
        }
}

/// edgeFrameGroup<Lanes1> of node e.
inline void edgeFrameNode(ZAState& s, int e) {
    using namespace rowplan;
    const float* N = s.nodeFrame;
    int slots[kRows];
    const int* at = neighbourSlotsOf(s, e, slots);
    const float* own = matrixOf(N, e);
    const float* far[3] = {N + at[kIp], N + at[kJp], N + at[kKp]};
    const bool flat = s.nbKm[e] == 0 && s.nbKp[e] == 0;
    const std::ptrdiff_t slot = s.matrixSlot(0, e);
    float* out[3] = {s.edgeFrameI + slot, s.edgeFrameJ + slot, s.edgeFrameK + slot};
    // A flat node's k edge is its own frame: one branch a node, not one an element.
    const int means = flat ? 2 : 3;
    for (int a = 0; a < means; ++a)
        for (int j = 0; j < 9; ++j) {
            const int k = j * kTileNodes;
            out[a][k] = 0.5f * (far[a][k] + own[k]);
        }
    if (flat)
        for (int j = 0; j < 9; ++j) out[2][j * kTileNodes] = own[j * kTileNodes];
}

/// cellFrameGroup<Lanes1> of node e.
inline void cellFrameNode(ZAState& s, int e) {
    using namespace rowplan;
    int slots[kRows];
    const int* at = neighbourSlotsOf(s, e, slots);
    const float* frames[3] = {s.edgeFrameI, s.edgeFrameJ, s.edgeFrameK};
    const int rows[3][3] = {{at[kKp], at[kJp], at[kJpOfKp]}, {at[kKp], at[kIp], at[kKpOfIp]}, {at[kJp], at[kIp], at[kIpOfJp]}};
    const bool flat = s.nbKm[e] == 0 && s.nbKp[e] == 0;
    const std::ptrdiff_t slot = s.matrixSlot(0, e);
    float* out = s.cellFrame + slot;
    for (int c = 0; c < 3; ++c) {
        const float* F = frames[c];
        const float *own = F + slot, *f1 = F + rows[c][0], *f2 = F + rows[c][1], *f3 = F + rows[c][2];
        // At a flat node the i and j columns are the mean of two edges.
        if (c < 2 && flat)
            for (int r = 0; r < 3; ++r) {
                const int k = (3 * r + c) * kTileNodes;
                out[k] = 0.5f * (own[k] + f2[k]);
            }
        else
            for (int r = 0; r < 3; ++r) {
                const int k = (3 * r + c) * kTileNodes;
                out[k] = 0.25f * (((own[k] + f1[k]) + f2[k]) + f3[k]);
            }
    }
}

#if ZL_SIMD

using simd::v4sf;
using simd::v4si;

#define ZL_PLANNED_INLINE inline __attribute__((always_inline))

/// The lane masks of a row by the low six bits of its code: the lanes read
/// in the run's first tile (kHere) and in the next one (kThere), none of
/// the lanes without a node.
struct RowMasks {
    int here[64][4], there[64][4];
};
constexpr RowMasks rowMasks() {
    RowMasks m{};
    for (int c = 0; c < 64; ++c) {
        const int cross = (c & rowplan::kCrossBits) >> rowplan::kCrossShift;
        for (int l = 0; l < 4; ++l) {
            const bool present = ((c >> l) & 1) == 0;
            // A run from tile position 4 + cross has its last `cross` lanes in the next tile.
            const bool next = cross != 0 && l >= 4 - cross;
            m.here[c][l] = present && !next ? -1 : 0;
            m.there[c][l] = present && next ? -1 : 0;
        }
    }
    return m;
}
alignas(16) constexpr RowMasks kRowMasks = rowMasks();

/// One row of the group in a tiled matrix array, decoded from its plan:
/// its first lane's element 0, and its masks.
struct PlannedRow {
    const float* p;
    int code;
    v4si here;
};

ZL_PLANNED_INLINE PlannedRow planned(const int* plan, int row, const float* a) {
    PlannedRow r;
    r.p = a + plan[2 * row];
    r.code = plan[2 * row + 1];
    r.here = simd::load4i(kRowMasks.here[r.code & rowplan::kMaskBits]);
    return r;
}

/// Element k of the row's matrices (node 0 reads zero): the lanes in the
/// run's tile, and for a run into the next tile those there, from an
/// earlier start in that tile's row k.
ZL_PLANNED_INLINE v4sf at(int k, const PlannedRow& r) {
    const float* p = r.p + k * kTileNodes;
    v4si v = reinterpret_cast<v4si>(simd::load4(p)) & r.here;
    if (r.code & rowplan::kCrossBits) {
        const v4si there = simd::load4i(kRowMasks.there[r.code & rowplan::kMaskBits]);
        v |= reinterpret_cast<v4si>(simd::load4(p + (kMatrixRows - 1) * kTileNodes)) & there;
    }
    return reinterpret_cast<v4sf>(v);
}

// The kernels read a group's own entries through one pointer each (element
// k at k * kTileNodes from it). A group with a row that is no run takes the
// lane-type form.

/// cellStrainGroup of the four nodes from e.
ZL_PLANNED_INLINE void cellStrainGroup(ZAState& s, int e) {
    using namespace rowplan;
    const int* plan = s.rowPlans + groupAt(e);
    if (plan[kGroupCode] & kGroupGathers) return linkrows::cellStrainGroup<linkrows::Lanes4>(s, e);
    const float* G = s.edgeStrain;
    const std::ptrdiff_t slot = s.matrixSlot(0, e);
    const float* own = G + slot;
    float* out = s.cellStrain + slot;
    const v4sf quarter = simd::splat(0.25f);
    const int rows[3][3] = {{kJp, kKp, kJpOfKp}, {kKp, kIp, kKpOfIp}, {kJp, kIp, kIpOfJp}};
#pragma GCC unroll 3
    for (int a = 0; a < 3; ++a) {
        const PlannedRow r0 = planned(plan, rows[a][0], G), r1 = planned(plan, rows[a][1], G),
                         r2 = planned(plan, rows[a][2], G);
#pragma GCC unroll 3
        for (int r = 0; r < 3; ++r) {
            const int k = 3 * r + a;
            const v4sf g0 = simd::load4(own + k * kTileNodes);
            const v4sf sum = ((g0 + at(k, r0)) + at(k, r1)) + at(k, r2);
            simd::store4(out + k * kTileNodes, quarter * sum);
        }
    }
}

/// edgeFrameGroup of the four nodes from e.
ZL_PLANNED_INLINE void edgeFrameGroup(ZAState& s, int e) {
    typedef linkrows::Lanes4 L;
    const int* plan = s.rowPlans + rowplan::groupAt(e);
    if (plan[rowplan::kGroupCode] & rowplan::kGroupGathers) return linkrows::edgeFrameGroup<L>(s, e);
    const std::ptrdiff_t slot = s.matrixSlot(0, e);
    const float* const frame = s.nodeFrame;
    const float* own = frame + slot;
    const v4si flat = linkrows::flatLanes<L>(s, e);
    const v4sf half = simd::splat(0.5f);
    float* out[3] = {s.edgeFrameI + slot, s.edgeFrameJ + slot, s.edgeFrameK + slot};
#pragma GCC unroll 3
    for (int a = 0; a < 3; ++a) {
        const PlannedRow far = planned(plan, rowplan::kIp + a, frame);
#pragma GCC unroll 9
        for (int j = 0; j < 9; ++j) {
            const v4sf o = simd::load4(own + j * kTileNodes);
            const v4sf mean = half * (at(j, far) + o);
            simd::store4(out[a] + j * kTileNodes, a == 2 ? simd::select(flat, o, mean) : mean);
        }
    }
}

/// cellFrameGroup of the four nodes from e.
ZL_PLANNED_INLINE void cellFrameGroup(ZAState& s, int e) {
    using namespace rowplan;
    typedef linkrows::Lanes4 L;
    const int* plan = s.rowPlans + groupAt(e);
    if (plan[kGroupCode] & kGroupGathers) return linkrows::cellFrameGroup<L>(s, e);
    const std::ptrdiff_t slot = s.matrixSlot(0, e);
    const float* frames[3] = {s.edgeFrameI, s.edgeFrameJ, s.edgeFrameK};
    float* out = s.cellFrame + slot;
    const v4si flat = linkrows::flatLanes<L>(s, e);
    const v4sf quarter = simd::splat(0.25f), half = simd::splat(0.5f);
    const int rows[3][3] = {{kKp, kJp, kJpOfKp}, {kKp, kIp, kKpOfIp}, {kJp, kIp, kIpOfJp}};
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
        const float* F = frames[c];
        const PlannedRow r0 = planned(plan, rows[c][0], F), r1 = planned(plan, rows[c][1], F),
                         r2 = planned(plan, rows[c][2], F);
#pragma GCC unroll 3
        for (int r = 0; r < 3; ++r) {
            const int k = 3 * r + c;
            const v4sf f0 = simd::load4(F + slot + k * kTileNodes);
            const v4sf f2 = at(k, r1);
            const v4sf four = quarter * (((f0 + at(k, r0)) + f2) + at(k, r2));
            simd::store4(out + k * kTileNodes, c == 2 ? four : simd::select(flat, half * (f0 + f2), four));
        }
    }
}

#undef ZL_PLANNED_INLINE
#endif  // ZL_SIMD

}  // namespace planned
}  // namespace zl

#endif  // ZELLOID_ASTATE_PLANNED_KERNELS_H
