// array_copy.h - copies of per-node arrays, entries 1..n (entry 0 of a
// per-node array stands for "no node" and is never copied).
#ifndef ZELLOID_ARRAY_COPY_H
#define ZELLOID_ARRAY_COPY_H

#include <cstdint>

#include "zelloid_types.h"

/// Copies entries 1..n; nothing when either array is null or n < 1.
inline void ZCopyIntArray(int n, const int32_t* src, int32_t* dst) {
    if (src == nullptr || dst == nullptr || n < 1) return;
    for (int e = 1; e <= n; ++e) dst[e] = src[e];
}

/// Copies entries 1..n; nothing when either array is null or n < 1.
inline void ZCopyVectorArray(int n, const ZVECTOR* src, ZVECTOR* dst) {
    if (src == nullptr || dst == nullptr || n < 1) return;
    for (int e = 1; e <= n; ++e) dst[e] = src[e];
}

/// Copies entries 1..n; nothing when either array is null or n < 1.
inline void ZCopyMatterArray(int n, const ZMATTER* src, ZMATTER* dst) {
    if (src == nullptr || dst == nullptr || n < 1) return;
    for (int e = 1; e <= n; ++e) dst[e] = src[e];
}

#endif  // ZELLOID_ARRAY_COPY_H
