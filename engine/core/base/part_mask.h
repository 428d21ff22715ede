// part_mask.h - the two rules that turn a part number into its mask bit.
//
// Parts are numbered 1 to 31, one bit each of a per-node 32-bit mask. The
// body operations and the collision masks use any part number modulo 32;
// the part edits and queries and the constraints refuse a number outside
// 1 to 31. Each operation says which rule it follows.
#ifndef ZELLOID_PART_MASK_H
#define ZELLOID_PART_MASK_H

#include <cstdint>

/// Bit (p modulo 32) of a part mask, defined for every p: 32 and 0 give bit 0,
/// 33 gives bit 1, -1 gives bit 31. Never 0.
inline uint32_t ZPartBitModulo32(int p) { return uint32_t{1} << (static_cast<uint32_t>(p) & 31u); }

/// Bit p of a part mask for p in 1..31; 0 for any other p, so that a refused
/// part selects no node and never shifts by 32 or by a negative amount.
inline uint32_t ZPartBitInRange(int p) { return (p >= 1 && p <= 31) ? (uint32_t{1} << p) : 0u; }

#endif  // ZELLOID_PART_MASK_H
