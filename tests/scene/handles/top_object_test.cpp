/*
 * Checks that IsSteady answers 1 only when the checksum of the points equals the one kept from the
 * previous call, then keeps the new one, and that an empty, negative or null range counts as
 * checksum 0.
 */
#include <gtest/gtest.h>

#include "zelloid.h"

namespace {

TEST(IsSteady, EmptyRangeHasChecksumZero) {
    CZelloid z;
    POINT p[1] = {{9, 9}};
    z.IsSteady(p, 1);               // keep a non-zero checksum
    EXPECT_EQ(z.IsSteady(p, 0), 0);  // the empty range's 0 differs from it
    // The 0 kept by the last call now matches.
    EXPECT_EQ(z.IsSteady(p, 0), 1);
    EXPECT_EQ(z.IsSteady(nullptr, 0), 1);
}

TEST(IsSteady, NegativeCountOrNullArrayChecksTheEmptyRange) {
    CZelloid z;
    POINT p[2] = {{1, 1}, {2, 2}};
    z.IsSteady(p, 0);
    EXPECT_EQ(z.IsSteady(p, -5), 1);
    EXPECT_EQ(z.IsSteady(nullptr, 4), 1);
}

TEST(IsSteady, DifferentArraysInARowAreNotSteady) {
    CZelloid z;
    POINT a[2] = {{1, 2}, {3, 4}};
    POINT b[2] = {{1, 2}, {3, 5}};
    z.IsSteady(a, 2);
    EXPECT_EQ(z.IsSteady(b, 2), 0);
    // b was kept, so a differs once more.
    EXPECT_EQ(z.IsSteady(a, 2), 0);
    EXPECT_EQ(z.IsSteady(a, 2), 1);
}

TEST(CZelloid, AssignmentReturnsItself) {
    CZelloid a, b;
    EXPECT_EQ(&(a = b), &a);
}

}  // namespace
