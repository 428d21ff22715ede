// node_tiles.h - the tiled layout of the solver's per-link arrays and per-node
// matrices: a tile holds row 0 of eight consecutive nodes, then row 1 of them,
// and so on (7 rows for the links of a node, 9 for the elements of a 3 x 3
// matrix), so that one row of the eight nodes of a tile fills one aligned
// AVX2 register. Node e sits in tile (e + 7) / 8, lane (e + 7) % 8: node 0 is
// the last lane of tile 0, and the tiles of the nodes start at node 1 + 8t.
#ifndef ZELLOID_NODE_TILES_H
#define ZELLOID_NODE_TILES_H

#include <cstddef>

namespace zl {

/// Nodes per tile.
constexpr int kTileNodes = 8;
/// Rows of a tile of the per-link arrays (links 0..6) and of the per-node matrices (elements 0..8).
constexpr int kLinkRows = 7;
constexpr int kMatrixRows = 9;

/// Entry of row k of node e (e >= -7) in an array of tiles of Rows rows.
/// Pointer-wide, so that the entries of one node in rows k, k + 1, ... are
/// one base and constant offsets (an int sum is widened at every use).
template <int Rows>
constexpr std::ptrdiff_t tileSlot(int k, int e) {
    const std::ptrdiff_t p = std::ptrdiff_t{e} + kTileNodes - 1;  // >= 0: shifts and masks are the division and remainder
    return (p >> 3) * (Rows * kTileNodes) + (p & (kTileNodes - 1)) + k * kTileNodes;
}

/// Tiles that hold nodes 0..n.
constexpr int tilesFor(int n) { return (n + kTileNodes - 1) / kTileNodes + 1; }

}  // namespace zl

#endif  // ZELLOID_NODE_TILES_H
