// The engine as a host sees it: loaded as a shared library.
#include <gtest/gtest.h>

#include "zelloid.h"

TEST(SharedLibrary, EntryRoutineSetsTheTopObject) {
    ASSERT_NE(g_pZL, nullptr);
}

TEST(SharedLibrary, IsSteadySharesOneKeptValueAcrossCopies) {
    ASSERT_NE(g_pZL, nullptr);
    POINT a[3] = {{1, 2}, {3, 4}, {5, 6}};
    POINT b[3] = {{1, 2}, {3, 4}, {5, 6}};
    CZelloid other;
    g_pZL->IsSteady(a, 3);
    // Equal contents at another address, asked through another instance.
    EXPECT_EQ(other.IsSteady(b, 3), 1);
    b[2].y = 7;
    EXPECT_EQ(g_pZL->IsSteady(b, 3), 0);
    EXPECT_EQ(other.IsSteady(b, 3), 1);
}
