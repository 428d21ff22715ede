// array_copy_test.cpp - copies of per-node arrays skip entry 0, null arrays
// and empty counts.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/array_copy.h"

namespace {

TEST(ArrayCopy, SkipsNullEmptyAndEntryZero) {
    int32_t a[3] = {0, 1, 2}, b[3] = {7, 7, 7};
    ZCopyIntArray(0, a, b);
    ZCopyIntArray(2, nullptr, b);
    EXPECT_EQ(b[1], 7);
    ZCopyIntArray(2, a, b);
    EXPECT_EQ(b[0], 7);  // entry 0 is not copied
    EXPECT_EQ(b[2], 2);
}

TEST(ArrayCopy, VectorsAndMatterCopyEntriesOneToN) {
    ZVECTOR a[3] = {{9, 9, 9}, {1, 2, 3}, {4, 5, 6}}, b[3] = {};
    ZCopyVectorArray(2, a, b);
    EXPECT_EQ(b[0].x, 0.0f);
    EXPECT_EQ(b[2].z, 6.0f);
    ZMATTER m[2] = {}, n[2] = {};
    m[1].m[11] = 3.0f;
    ZCopyMatterArray(1, m, n);
    EXPECT_EQ(n[1].m[11], 3.0f);
    ZCopyMatterArray(1, nullptr, n);
    ZCopyVectorArray(-1, a, b);
    EXPECT_EQ(b[1].x, 1.0f);
}

}  // namespace
