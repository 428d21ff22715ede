// octree_test.cpp - depth rule, cell lookup, query order and the bounds of
// the result list of the point octree.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/octree.h"

namespace {

std::vector<int> items(const int* list) {
    if (list == nullptr) return {};
    return std::vector<int>(list + 1, list + 1 + list[0]);
}

// Centre of leaf cell (i, j, k) of the 0..10 box at depth 4.
float centre(int c) { return (static_cast<float>(c) + 0.5f) * 10.0f / 16.0f; }

struct DepthCase {
    float extent, minCell;
    int depth;
};

class OctreeDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(OctreeDepth, FollowsTheHalvingRuleAndEnds) {
    const DepthCase c = GetParam();
    ZOTree t;
    t.build(0, 0, 0, c.extent, c.extent, c.extent, c.minCell, 4);
    EXPECT_EQ(t.getDepth(), c.depth);
    if (std::isfinite(c.extent)) {
        EXPECT_EQ(t.getCellSize(), c.extent / std::ldexp(1.0f, c.depth));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OctreeDepth,
    testing::Values(DepthCase{10.0f, 0.4f, 4}, DepthCase{10.0f, 10.0f, 0}, DepthCase{10.0f, 5.0f, 1},
                    DepthCase{10.0f, 11.0f, 0}, DepthCase{0.0f, 0.4f, 0}, DepthCase{0.0f, 0.0f, 0},
                    DepthCase{10.0f, 0.0f, 0}, DepthCase{10.0f, -1.0f, 0},
                    DepthCase{std::numeric_limits<float>::infinity(), 0.4f, 0},
                    DepthCase{std::numeric_limits<float>::quiet_NaN(), 0.4f, 0},
                    DepthCase{10.0f, 1e-30f, ZOTree::kMaxLevel}));

TEST(Octree, LocateAtCellBordersAndBoxEdges) {
    ZOTree t;
    int i = 99, j = 99, k = 99;
    EXPECT_EQ(t.locate(1, 1, 1, &i, &j, &k), 1);  // no root: untouched
    EXPECT_EQ(i, 99);
    t.build(0, 0, 0, 10, 10, 10, 0.4f, 8);
    t.locate(5.0f, 0.0f, 10.0f, &i, &j, &k);
    EXPECT_EQ(i, 7);  // a midpoint belongs to the lower cell
    EXPECT_EQ(j, 0);
    EXPECT_EQ(k, 15);  // the upper face is inside, in the last cell
    t.locate(std::nextafter(5.0f, 6.0f), 2.5f, 7.5f, &i, &j, &k);
    EXPECT_EQ(i, 8);
    EXPECT_EQ(j, 3);
    EXPECT_EQ(k, 11);
    t.locate(10.0f, std::nextafter(10.0f, 11.0f), 1.0f, &i, &j, &k);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(j, -1);
    EXPECT_EQ(k, -1);
    t.locate(std::nanf(""), 1.0f, 1.0f, &i, &j, &k);
    EXPECT_EQ(i, -1);
}

TEST(Octree, QueryListsCellsKSlowestIFastest) {
    ZOTree t;
    t.build(0, 0, 0, 10, 10, 10, 0.4f, 27);
    // File one item per neighbour cell of (5, 6, 7), numbered in cell order,
    // inserted in reverse.
    std::vector<int> expected;
    int item = 0;
    struct P {
        int it;
        float x, y, z;
    };
    std::vector<P> pts;
    for (int dk = -1; dk <= 1; ++dk)
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                ++item;
                expected.push_back(item);
                pts.push_back({item, centre(5 + di), centre(6 + dj), centre(7 + dk)});
            }
    for (auto p = pts.rbegin(); p != pts.rend(); ++p) t.add(p->it, p->x, p->y, p->z);
    EXPECT_EQ(items(t.query(5, 6, 7)), expected);
    // A shifted query overlaps 2 x 2 x 2 of those cells.
    EXPECT_EQ(items(t.query(4, 5, 6)), std::vector<int>({1, 2, 4, 5, 10, 11, 13, 14}));
    // Out-of-box cell coordinates give an empty list.
    EXPECT_TRUE(items(t.query(16, 6, 7)).empty());
    EXPECT_TRUE(items(t.query(-1, 6, 7)).empty());
}

TEST(Octree, CornerCellVisitsEightCellsInteriorTwentySeven) {
    ZOTree t;
    t.build(0, 0, 0, 10, 10, 10, 0.4f, 16 * 16 * 16);
    int item = 0;
    for (int k = 0; k < 16; ++k)
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i) t.add(++item, centre(i), centre(j), centre(k));
    EXPECT_EQ(items(t.query(0, 0, 0)), std::vector<int>({1, 2, 17, 18, 257, 258, 273, 274}));
    EXPECT_EQ(items(t.query(15, 15, 15)).size(), 8u);
    EXPECT_EQ(items(t.query(8, 0, 8)).size(), 18u);
    EXPECT_EQ(items(t.query(8, 8, 8)).size(), 27u);
}

TEST(Octree, TwoItemsInOneCellAndAtOnePoint) {
    ZOTree t;
    t.build(0, 0, 0, 10, 10, 10, 0.4f, 4);
    // Same leaf cell (0..0.625), different points: both, in child order.
    t.add(1, 0.5f, 0.5f, 0.5f);
    t.add(2, 0.1f, 0.1f, 0.1f);
    EXPECT_EQ(items(t.query(0, 0, 0)), std::vector<int>({2, 1}));
    EXPECT_EQ(items(t.query(1, 1, 1)), std::vector<int>({2, 1}));
    // Same point: the second pushes the first down to the level cap and is dropped.
    t.add(3, 9.0f, 9.0f, 9.0f);
    t.add(4, 9.0f, 9.0f, 9.0f);
    EXPECT_EQ(items(t.query(14, 14, 14)), std::vector<int>({3}));
}

TEST(Octree, ResultListStaysWithinItsCapacity) {
    ZOTree t;
    t.build(0, 0, 0, 10, 10, 10, 0.4f, 2);
    for (int it = 1; it <= 5; ++it) t.add(it, centre(it % 3), centre(1), centre(1));
    const int* list = t.query(1, 1, 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], 2);
    t.build(0, 0, 0, 10, 10, 10, 0.4f, -3);  // a negative capacity counts as none
    t.add(1, 1, 1, 1);
    list = t.query(1, 1, 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], 0);
}

TEST(Octree, ClearedOrNeverBuiltTreeGivesNoList) {
    ZOTree t;
    EXPECT_EQ(t.query(0, 0, 0), nullptr);
    t.build(0, 0, 0, 10, 10, 10, 0.4f, 3);
    t.add(1, 1, 1, 1);
    EXPECT_EQ(items(t.query(1, 1, 1)), std::vector<int>({1}));
    t.clear();
    EXPECT_EQ(t.query(1, 1, 1), nullptr);
    t.add(2, 1, 1, 1);  // no root: nothing
    EXPECT_EQ(t.query(1, 1, 1), nullptr);
    EXPECT_EQ(t.getDepth(), 4);
}

TEST(Octree, DepthZeroTreeHoldsOneItemAtTheRoot) {
    ZOTree t;
    t.build(0, 0, 0, 1, 1, 1, 2.0f, 2);
    int i = 5, j = 5, k = 5;
    t.locate(0.7f, 0.2f, 1.0f, &i, &j, &k);
    EXPECT_EQ(i + j + k, 0);
    EXPECT_TRUE(items(t.query(0, 0, 0)).empty());
    t.add(7, 0.5f, 0.5f, 0.5f);
    t.add(8, 0.9f, 0.9f, 0.9f);
    EXPECT_EQ(items(t.query(0, 0, 0)), std::vector<int>({7, 8}));
}

TEST(Octree, AppendToIntListCountsInWordZero) {
    int list[4] = {0, 0, 0, 0};
    AppendToIntList(5, list);
    AppendToIntList(9, list);
    EXPECT_EQ(list[0], 2);
    EXPECT_EQ(list[1], 5);
    EXPECT_EQ(list[2], 9);
    AppendToIntList(1, nullptr);
}

}  // namespace
