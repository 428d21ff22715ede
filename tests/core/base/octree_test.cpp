// octree_test.cpp - depth rule, cell lookup, query order and the bounds of
// the result list of the point octree.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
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

// --- A straightforward model of the tree, for comparison ---

// Files items by the midpoint rule without a tree: each item's choices of
// child on every level down to the level cap, and its cell at the leaf level.
class ReferenceTree {
public:
    ReferenceTree(const float* lo, const float* hi, int depth) : depth_(depth) {
        for (int a = 0; a < 3; ++a) {
            lo_[a] = lo[a];
            hi_[a] = hi[a];
        }
    }

    // An item whose choices down to the level cap equal a stored item's
    // finds its deepest cell taken and is not stored.
    void add(int item, float x, float y, float z) {
        const float p[3] = {x, y, z};
        Stored s{item, {}};
        float lo[3] = {lo_[0], lo_[1], lo_[2]};
        float hi[3] = {hi_[0], hi_[1], hi_[2]};
        for (int l = 0; l < ZOTree::kMaxLevel; ++l) {
            int c = 0;
            for (int a = 0; a < 3; ++a) {
                const float mid = (lo[a] + hi[a]) / 2.0f;
                if (p[a] > mid) {
                    c |= 1 << a;
                    lo[a] = mid;
                } else {
                    hi[a] = mid;
                }
            }
            s.path[l] = static_cast<uint8_t>(c);
        }
        for (const Stored& t : stored_)
            if (t.path == s.path) return;
        stored_.push_back(s);
    }

    // Leaf cell of a point inside the box, from its first choices.
    std::array<int, 3> cellOf(const std::array<uint8_t, ZOTree::kMaxLevel>& path) const {
        std::array<int, 3> cell = {0, 0, 0};
        for (int l = 0; l < depth_; ++l)
            for (int a = 0; a < 3; ++a) cell[a] = (cell[a] << 1) | ((path[l] >> a) & 1);
        return cell;
    }

    std::array<int, 3> locate(float x, float y, float z) const {
        const float p[3] = {x, y, z};
        for (int a = 0; a < 3; ++a)
            if (!(lo_[a] <= p[a] && p[a] <= hi_[a])) return {-1, -1, -1};
        ReferenceTree probe(lo_, hi_, depth_);
        probe.add(1, x, y, z);
        return cellOf(probe.stored_[0].path);
    }

    // The items of the up to 27 cells around (i, j, k), k slowest and i
    // fastest; inside a cell in the order of their deeper choices.
    std::vector<int> query(int i, int j, int k) const {
        const int last = (1 << depth_) - 1;
        std::vector<int> out;
        if (i < 0 || j < 0 || k < 0 || i > last || j > last || k > last) return out;
        for (int ck = k - 1; ck <= k + 1; ++ck)
            for (int cj = j - 1; cj <= j + 1; ++cj)
                for (int ci = i - 1; ci <= i + 1; ++ci) {
                    if (ci < 0 || cj < 0 || ck < 0 || ci > last || cj > last || ck > last) continue;
                    std::vector<const Stored*> in;
                    for (const Stored& s : stored_)
                        if (cellOf(s.path) == std::array<int, 3>{ci, cj, ck}) in.push_back(&s);
                    std::sort(in.begin(), in.end(),
                              [](const Stored* a, const Stored* b) { return a->path < b->path; });
                    for (const Stored* s : in) out.push_back(s->item);
                }
        return out;
    }

    bool holds(int item) const {
        for (const Stored& s : stored_)
            if (s.item == item) return true;
        return false;
    }

    // The items of the leaf cells that meet the cube of half-side r around
    // p (its ends clamped to the box), sorted; empty when it misses the box.
    std::vector<int> around(const float* p, float r) const {
        float from[3], to[3];
        for (int a = 0; a < 3; ++a) {
            if (!(p[a] - r <= hi_[a] && p[a] + r >= lo_[a])) return {};
            from[a] = std::max(p[a] - r, lo_[a]);
            to[a] = std::min(p[a] + r, hi_[a]);
        }
        const std::array<int, 3> first = locate(from[0], from[1], from[2]);
        const std::array<int, 3> last = locate(to[0], to[1], to[2]);
        std::vector<int> out;
        for (const Stored& s : stored_) {
            const std::array<int, 3> c = cellOf(s.path);
            bool in = true;
            for (int a = 0; a < 3; ++a) in = in && first[a] <= c[a] && c[a] <= last[a];
            if (in) out.push_back(s.item);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    struct Stored {
        int item;
        std::array<uint8_t, ZOTree::kMaxLevel> path;
    };
    float lo_[3], hi_[3];
    int depth_;
    std::vector<Stored> stored_;
};

// A random coordinate along one axis of the box lo..hi with leaf cell size
// `cell`: inside, on a cell border, just beside one, outside, or on the box's
// faces.
float randomCoordinate(std::mt19937& rng, float lo, float hi, float cell, int cells) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> border(0, cells);
    switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
        case 0:
        case 1:
            return lo + static_cast<float>(border(rng)) * cell;
        case 2:
            return std::nextafter(lo + static_cast<float>(border(rng)) * cell, hi);
        case 3:
            return std::nextafter(lo + static_cast<float>(border(rng)) * cell, lo);
        case 4:
            return unit(rng) < 0.5f ? lo - unit(rng) * cell : hi + unit(rng) * cell;
        case 5:
            return unit(rng) < 0.5f ? lo : hi;
        default:
            return lo + unit(rng) * (hi - lo);
    }
}

TEST(Octree, QueryMatchesTheNeighbourCellsOfAReferenceModel) {
    std::mt19937 rng(20240611u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    ZOTree t;  // one tree, rebuilt for every case
    int comparisons = 0, nonEmpty = 0;
    for (int round = 0; round < 300; ++round) {
        const float size = 0.5f + 20.0f * unit(rng);
        float lo[3];
        for (float& x : lo) x = -10.0f + 20.0f * unit(rng);
        const float hi[3] = {lo[0] + size, lo[1] + size, lo[2] + size};
        const int wanted = std::uniform_int_distribution<int>(0, 6)(rng);
        const float minCell = size / std::ldexp(1.0f, wanted) * (0.75f + 0.2f * unit(rng));
        const int n = std::uniform_int_distribution<int>(0, round % 3 == 0 ? 400 : 60)(rng);
        t.build(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], minCell, n);
        const int depth = t.getDepth();
        const int cells = 1 << depth;
        const float cell = size / static_cast<float>(cells);
        ReferenceTree ref(lo, hi, depth);
        std::vector<std::array<float, 3>> points;
        for (int item = 1; item <= n; ++item) {
            std::array<float, 3> p{};
            const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
            if (kind == 0 && !points.empty()) {
                p = points[std::uniform_int_distribution<size_t>(0, points.size() - 1)(rng)];  // same point
            } else if (kind == 1 && !points.empty()) {
                // Close beside an earlier point: the two share cells far down.
                p = points[std::uniform_int_distribution<size_t>(0, points.size() - 1)(rng)];
                for (float& x : p) x += (unit(rng) - 0.5f) * cell * 1e-3f;
            } else {
                for (int a = 0; a < 3; ++a) p[a] = randomCoordinate(rng, lo[a], hi[a], cell, cells);
            }
            points.push_back(p);
            t.add(item, p[0], p[1], p[2]);
            ref.add(item, p[0], p[1], p[2]);
        }
        // Queries at the cells of filed points and of random points, and at
        // random cell coordinates, some out of range.
        for (int q = 0; q < 60; ++q) {
            std::array<float, 3> p{};
            if (q % 2 == 0 && !points.empty()) {
                p = points[std::uniform_int_distribution<size_t>(0, points.size() - 1)(rng)];
            } else {
                for (int a = 0; a < 3; ++a) p[a] = randomCoordinate(rng, lo[a], hi[a], cell, cells);
            }
            int ijk[3] = {77, 77, 77};
            t.locate(p[0], p[1], p[2], &ijk[0], &ijk[1], &ijk[2]);
            const std::array<int, 3> expectedCell = ref.locate(p[0], p[1], p[2]);
            ASSERT_EQ((std::array<int, 3>{ijk[0], ijk[1], ijk[2]}), expectedCell)
                << "round " << round << " point " << p[0] << " " << p[1] << " " << p[2];
            if (q % 5 == 4) {
                std::uniform_int_distribution<int> coord(-1, cells);
                for (int& c : ijk) c = coord(rng);
            }
            const std::vector<int> expected = ref.query(ijk[0], ijk[1], ijk[2]);
            const int* list = t.query(ijk[0], ijk[1], ijk[2]);
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(items(list), expected)
                << "round " << round << " depth " << depth << " cell " << ijk[0] << " " << ijk[1] << " "
                << ijk[2];
            ++comparisons;
            nonEmpty += expected.empty() ? 0 : 1;
        }
        if (round % 7 == 0) {
            t.clear();
            EXPECT_EQ(t.query(0, 0, 0), nullptr);
        }
    }
    EXPECT_EQ(comparisons, 300 * 60);
    EXPECT_GT(nonEmpty, comparisons / 3) << "the cases must reach filled cells";
}

TEST(Octree, QueryAroundListsTheCellsThatMeetTheCubeAndEveryItemInIt) {
    std::mt19937 rng(31415u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    ZOTree t;
    EXPECT_EQ(t.queryAround(0, 0, 0, 1), nullptr);  // never built
    int nonEmpty = 0;
    for (int round = 0; round < 200; ++round) {
        const float size = 0.5f + 10.0f * unit(rng);
        float lo[3];
        for (float& x : lo) x = -5.0f + 10.0f * unit(rng);
        const float hi[3] = {lo[0] + size, lo[1] + size, lo[2] + size};
        const int wanted = std::uniform_int_distribution<int>(0, 5)(rng);
        const float minCell = size / std::ldexp(1.0f, wanted) * (0.75f + 0.2f * unit(rng));
        const int n = std::uniform_int_distribution<int>(0, 150)(rng);
        t.build(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], minCell, n);
        const int cells = 1 << t.getDepth();
        const float cell = size / static_cast<float>(cells);
        ReferenceTree ref(lo, hi, t.getDepth());
        std::vector<std::array<float, 3>> points;
        for (int item = 1; item <= n; ++item) {
            std::array<float, 3> p{};
            for (int a = 0; a < 3; ++a) p[a] = randomCoordinate(rng, lo[a], hi[a], cell, cells);
            t.add(item, p[0], p[1], p[2]);
            ref.add(item, p[0], p[1], p[2]);
            points.push_back(p);
        }
        for (int q = 0; q < 40; ++q) {
            float p[3];
            for (int a = 0; a < 3; ++a) p[a] = randomCoordinate(rng, lo[a], hi[a], cell, cells);
            // Radii from a fraction of a cell to a few cells.
            const float r = cell * (q % 4 == 0 ? 0.1f : 3.0f * unit(rng));
            std::vector<int> got = items(t.queryAround(p[0], p[1], p[2], r));
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, ref.around(p, r)) << "round " << round << " query " << q;
            // Whatever the cells, every item within the cube is listed.
            for (int item = 1; item <= static_cast<int>(points.size()); ++item) {
                const std::array<float, 3>& x = points[item - 1];
                bool within = true;
                for (int a = 0; a < 3; ++a) within = within && std::fabs(x[a] - p[a]) <= r;
                if (within && ref.locate(x[0], x[1], x[2])[0] >= 0 && ref.holds(item)) {
                    EXPECT_TRUE(std::binary_search(got.begin(), got.end(), item))
                        << "round " << round << " item " << item;
                }
            }
            nonEmpty += got.empty() ? 0 : 1;
        }
        // A cube beside the box finds nothing.
        EXPECT_TRUE(items(t.queryAround(hi[0] + 2.0f * cell, lo[1], lo[2], cell)).empty());
    }
    EXPECT_GT(nonEmpty, 200 * 40 / 3);
}

TEST(Octree, QueryAroundIntoACallersListMatchesTheTreesOwnAndLeavesItAlone) {
    std::mt19937 rng(2718u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    ZOTree t;
    int room[1 + 120];
    EXPECT_EQ(t.queryAround(0, 0, 0, 1, room), nullptr);  // never built
    for (int round = 0; round < 50; ++round) {
        const int n = 20 + round * 2;
        t.build(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 0.1f + 0.2f * unit(rng), n);
        ASSERT_EQ(t.itemCapacity(), n);
        for (int item = 1; item <= n; ++item)
            t.add(item, -1.0f + 2.0f * unit(rng), -1.0f + 2.0f * unit(rng), -1.0f + 2.0f * unit(rng));
        for (int q = 0; q < 20; ++q) {
            const float p[3] = {-1.2f + 2.4f * unit(rng), -1.2f + 2.4f * unit(rng), -1.2f + 2.4f * unit(rng)};
            const float r = 0.05f + 0.6f * unit(rng);
            const int* own = t.queryAround(p[0], p[1], p[2], r);
            const std::vector<int> inTree = items(own);
            std::fill(std::begin(room), std::end(room), -1);
            // The same items in the same order (the searches depend on it).
            ASSERT_EQ(t.queryAround(p[0], p[1], p[2], r, room), room);
            EXPECT_EQ(items(room), inTree) << "round " << round << " query " << q;
            // Another query into the caller's list leaves the tree's list as it was.
            t.queryAround(-p[0], -p[1], -p[2], 2.0f * r, room);
            EXPECT_EQ(items(own), inTree);
        }
    }
}

TEST(Octree, QueryOfEveryCellOfAFullSmallTreeMatchesTheModel) {
    // Every cell of a depth-3 tree with clusters, gaps and shared points.
    std::mt19937 rng(7u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float lo[3] = {0, 0, 0}, hi[3] = {8, 8, 8};
    ZOTree t;
    t.build(0, 0, 0, 8, 8, 8, 1.0f, 200);
    ASSERT_EQ(t.getDepth(), 3);
    ReferenceTree ref(lo, hi, 3);
    for (int item = 1; item <= 200; ++item) {
        // Points only in some octants, so whole subtrees stay missing.
        float p[3];
        for (float& x : p) x = unit(rng) < 0.7f ? 4.0f * unit(rng) : 6.0f + 2.0f * unit(rng);
        if (item % 9 == 0) p[0] = std::round(p[0]);
        t.add(item, p[0], p[1], p[2]);
        ref.add(item, p[0], p[1], p[2]);
    }
    for (int k = -1; k <= 8; ++k)
        for (int j = -1; j <= 8; ++j)
            for (int i = -1; i <= 8; ++i)
                ASSERT_EQ(items(t.query(i, j, k)), ref.query(i, j, k)) << i << " " << j << " " << k;
}

TEST(Octree, RebuildingReusesTheStorage) {
    // A face-like cloud of n points on a sphere.
    auto fill = [](ZOTree& t, int n, float r) {
        t.build(-r - 1.0f, -r - 1.0f, -r - 1.0f, r + 1.0f, r + 1.0f, r + 1.0f, 0.1f, n);
        for (int item = 1; item <= n; ++item) {
            const float u = static_cast<float>(item) * 2.399963f;
            const float z = 1.0f - 2.0f * (static_cast<float>(item) - 0.5f) / static_cast<float>(n);
            const float s = std::sqrt(1.0f - z * z);
            t.add(item, r * s * std::cos(u), r * s * std::sin(u), r * z);
        }
    };
    ZOTree t;
    EXPECT_EQ(t.poolGrowths(), 0);
    fill(t, 2000, 3.0f);
    const int grown = t.poolGrowths();
    EXPECT_GT(grown, 0);
    int i, j, k;
    t.locate(3.0f, 0.0f, 0.0f, &i, &j, &k);
    const std::vector<int> first = items(t.query(i, j, k));
    ASSERT_FALSE(first.empty());
    for (int again = 0; again < 3; ++again) {
        fill(t, 2000, 3.0f);
        EXPECT_EQ(t.poolGrowths(), grown) << "rebuild " << again;
        EXPECT_EQ(items(t.query(i, j, k)), first);
    }
    t.clear();
    EXPECT_EQ(t.query(i, j, k), nullptr);
    fill(t, 500, 3.0f);  // smaller: fits
    EXPECT_EQ(t.poolGrowths(), grown);
    fill(t, 2000, 3.0f);
    EXPECT_EQ(t.poolGrowths(), grown);
    fill(t, 8000, 3.0f);  // larger: the storage grows once for it, then holds
    const int larger = t.poolGrowths();
    EXPECT_GT(larger, grown);
    fill(t, 8000, 3.0f);
    fill(t, 2000, 3.0f);
    EXPECT_EQ(t.poolGrowths(), larger);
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
