// row_plans.h - how the four-lane passes over the tiled per-node matrices
// read the six neighbour rows of a group of four nodes (a group starts at a
// node e with (e + 7) % 4 == 0, an aligned half of a tile): the +i, +j, +k
// neighbours and the three diagonal ones across the faces of the cell. The
// rows are decoded once, when the links are built (ZAState::buildRowPlans),
// instead of in every sub-frame: a row's two ints are the offset of its
// first lane's element 0 in a tiled matrix array and a code of which lanes
// have no node (they read zero), whether the run crosses into the next tile,
// and whether the row is no run at all (read lane by lane).
#ifndef ZELLOID_ROW_PLANS_H
#define ZELLOID_ROW_PLANS_H

#include "solver/node_tiles.h"

namespace zl {
namespace rowplan {

/// The rows of a group, in plan order.
enum Row { kIp = 0, kJp, kKp, kJpOfKp, kKpOfIp, kIpOfJp, kRows };

/// Ints of one group's plan (two a row, then the group's own code), and
/// where group e's plan starts.
constexpr int kGroupInts = 2 * kRows + 4;
constexpr int kGroupCode = 2 * kRows;
constexpr int groupAt(int e) { return ((e + kTileNodes - 1) >> 2) * kGroupInts; }
// The two groups of a tile take no more than a tile of a per-link array.
static_assert(2 * kGroupInts <= kLinkRows * kTileNodes, "rowPlans is sized as a per-link array");

/// Row code bits: lanes 0..3 without a node; for a run into the next tile,
/// its start's tile position less 4 (1..3: the last 3..1 lanes are in the
/// next tile); no run. The low six bits pick the row's lane masks.
constexpr int kNoneBits = 15;
constexpr int kCrossShift = 4;
constexpr int kCrossBits = 3 << kCrossShift;
constexpr int kMaskBits = kNoneBits | kCrossBits;
constexpr int kGather = 64;
/// Group code bit: some row of the group is no run.
constexpr int kGroupGathers = 1;

/// The plan of one row of four node numbers idx (node 0: none) of the group
/// from e, as the four-lane read decodes it: a run has every present lane
/// at its first present node plus the lane distance. A row without nodes
/// reads the group's own entries, all masked off.
inline void planRow(const int idx[4], int e, int* off, int* code) {
    int none = 0, first = -1;
    for (int l = 0; l < 4; ++l) {
        if (idx[l] == 0)
            none |= 1 << l;
        else if (first < 0)
            first = l;
    }
    if (first < 0) {
        *off = tileSlot<kMatrixRows>(0, e);
        *code = kNoneBits;
        return;
    }
    const int base = idx[first] - first;
    bool run = true;
    for (int l = 0; l < 4; ++l) run = run && (idx[l] == 0 || idx[l] == base + l);
    const int at = (base + kTileNodes - 1) & (kTileNodes - 1);
    *off = tileSlot<kMatrixRows>(0, base);
    *code = none | (at > kTileNodes - 4 ? (at - 4) << kCrossShift : 0) | (run ? 0 : kGather);
}

}  // namespace rowplan
}  // namespace zl

#endif  // ZELLOID_ROW_PLANS_H
