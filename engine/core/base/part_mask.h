// part_mask.h - the one rule that turns a part number into its mask bit.
#ifndef ZELLOID_PART_MASK_H
#define ZELLOID_PART_MASK_H

#include <cstdint>

/// Bit of part p in a per-node 32-bit part mask; 0 for p outside 1..31, so a
/// refused part selects no node and never shifts by 32 or by a negative amount.
inline uint32_t ZPartBit(int p) { return (p >= 1 && p <= 31) ? (uint32_t{1} << p) : 0u; }

#endif  // ZELLOID_PART_MASK_H
