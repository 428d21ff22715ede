// octree.cpp - the point octree: depth rule, insertion, cell lookup, the
// neighbourhood query and the tree's storage pools.
#include "base/octree.h"

#include <cmath>
#include <utility>

// The growth of a pool stays out of the insertion loop.
#if defined(__GNUC__)
#  define ZL_OCTREE_COLD __attribute__((noinline, cold))
#elif defined(_MSC_VER)
#  define ZL_OCTREE_COLD __declspec(noinline)
#else
#  define ZL_OCTREE_COLD
#endif

namespace {

// Entries in the first block of a pool; each further block doubles.
constexpr int kFirstBlock = 64;

// Children of a cell that has none, standing in for missing parent cells.
const ZOTree::Node* const kNoChildren[8] = {};

// Number of significant bits of x (0 for 0).
int bitLength(unsigned x) {
    int n = 0;
    for (; x != 0; x >>= 1) ++n;
    return n;
}

// Child index of point p in the box lo..hi by the midpoint rule (a point on
// the midpoint goes to the lower half); the box is halved towards it.
int childIndex(const float* p, float* lo, float* hi) {
    int index = 0;
    for (int a = 0; a < 3; ++a) {
        const float mid = (lo[a] + hi[a]) / 2.0f;
        if (p[a] > mid) {
            index |= 1 << a;
            lo[a] = mid;
        } else {
            hi[a] = mid;
        }
    }
    return index;
}

}  // namespace

void AppendToIntList(int value, int* list) {
    if (list == nullptr) return;
    ++list[0];
    list[list[0]] = value;
}

// Moves on to the first block from the current one (the current one too
// when nothing has been taken from it) with room for `count` entries, making
// one when there is none.
template <class T>
ZL_OCTREE_COLD void ZOTree::Pool<T>::next(int count, int* growths) {
    if (used > 0) ++block;
    while (block < blocks.size() && count > blocks[block].size) ++block;
    used = 0;
    if (block == blocks.size()) {
        int size = kFirstBlock << (block < 16 ? block : 16);
        if (size < count) size = count;
        Block grown{std::unique_ptr<T[]>(new T[size]), size};
        blocks.push_back(std::move(grown));
        ++*growths;
    }
}

template <class T>
T* ZOTree::Pool<T>::take(int count, int* growths) {
    if (block >= blocks.size() || used + count > blocks[block].size) next(count, growths);
    T* out = blocks[block].data.get() + used;
    used += count;
    for (int e = 0; e < count; ++e) out[e] = T();
    return out;
}

ZOTree::ZOTree() = default;

// The pools free their blocks.
ZOTree::~ZOTree() = default;

ZOTree::Node* ZOTree::newNode() { return nodePool.take(1, &growths); }

void ZOTree::clear() {
    nodePool.reset();
    childPool.reset();
    root = nullptr;
    result = nullptr;
    capacity = 0;
}

void ZOTree::build(float x0, float y0, float z0, float x1, float y1, float z1, float c, int n) {
    boxMin[0] = x0;
    boxMin[1] = y0;
    boxMin[2] = z0;
    boxMax[0] = x1;
    boxMax[1] = y1;
    boxMax[2] = z1;
    const float e = std::fabs(x1 - x0);
    depth = 0;
    cellSize = e;
    // A zero or non-finite extent or a non-positive minimum cell would never
    // stop halving; the level cap bounds everything else.
    if (std::isfinite(e) && e > 0.0f && std::isfinite(c) && c > 0.0f) {
        float divisor = 2.0f;
        while (depth < kMaxLevel && e / divisor >= c) {
            cellSize = e / divisor;
            ++depth;
            divisor *= 2.0f;
        }
    }
    clear();
    capacity = n > 0 ? n : 0;
    if (resultStoreSize < capacity + 1) {
        resultStore.reset(new int[capacity + 1]);
        resultStoreSize = capacity + 1;
        ++growths;
    }
    root = newNode();
    result = resultStore.get();
    result[0] = 0;
}

void ZOTree::add(int k, float x, float y, float z) {
    if (root == nullptr) return;
    const float p[3] = {x, y, z};
    float lo[3] = {boxMin[0], boxMin[1], boxMin[2]};
    float hi[3] = {boxMax[0], boxMax[1], boxMax[2]};
    Node* node = root;
    int level = 0;
    for (;;) {
        node->level = level;
        if (node->children == nullptr && node->item == 0 && level >= depth) {
            node->item = k;
            node->point[0] = x;
            node->point[1] = y;
            node->point[2] = z;
            node->list = result;
            return;
        }
        if (level + 1 > kMaxLevel) return;
        if (node->children == nullptr) node->children = childPool.take(8, &growths);
        if (node->item != 0) {
            // The held item moves one level down, into its own child.
            float clo[3] = {lo[0], lo[1], lo[2]};
            float chi[3] = {hi[0], hi[1], hi[2]};
            Node* held = newNode();
            held->level = level + 1;
            held->item = node->item;
            for (int a = 0; a < 3; ++a) held->point[a] = node->point[a];
            held->list = node->list;
            node->children[childIndex(node->point, clo, chi)] = held;
            node->item = 0;
            node->list = nullptr;
        }
        const int c = childIndex(p, lo, hi);
        if (node->children[c] == nullptr) node->children[c] = newNode();
        node = node->children[c];
        ++level;
    }
}

int ZOTree::locate(float x, float y, float z, int* i, int* j, int* k) {
    if (root == nullptr) return 1;
    const float p[3] = {x, y, z};
    for (int a = 0; a < 3; ++a) {
        if (!(boxMin[a] <= p[a] && p[a] <= boxMax[a])) {
            *i = *j = *k = -1;
            return 1;
        }
    }
    float lo[3] = {boxMin[0], boxMin[1], boxMin[2]};
    float hi[3] = {boxMax[0], boxMax[1], boxMax[2]};
    int cell[3] = {0, 0, 0};
    for (int l = 0; l < depth; ++l) {
        const int c = childIndex(p, lo, hi);
        for (int a = 0; a < 3; ++a) cell[a] = (cell[a] << 1) + ((c >> a) & 1);
    }
    *i = cell[0];
    *j = cell[1];
    *k = cell[2];
    return 1;
}

void ZOTree::append(int item, int* list) const {
    // The list holds the capacity given to build; it never overruns, even
    // when more items were added than announced.
    if (item == 0 || list == nullptr || list[0] >= capacity) return;
    AppendToIntList(item, list);
}

void ZOTree::walkLeaves(const Node* n, int* list) const {
    if (n->children == nullptr) {
        if (n->level >= depth) append(n->item, list);
        return;
    }
    for (int c = 0; c < 8; ++c)
        if (n->children[c] != nullptr) walkLeaves(n->children[c], list);
}

// Descends from `node`, on the path of cell (i, j, k), to the node at level
// `to`; null when the path ends above it (a leaf above the leaf level holds
// nothing, and a missing child holds nothing).
const ZOTree::Node* ZOTree::descend(const Node* node, int i, int j, int k, int to) const {
    while (node->level < to) {
        if (node->children == nullptr) return nullptr;
        const int bit = depth - 1 - node->level;
        node = node->children[4 * ((k >> bit) & 1) + 2 * ((j >> bit) & 1) + ((i >> bit) & 1)];
        if (node == nullptr) return nullptr;
    }
    return node;
}

// Appends the items of the cells below `n` (the cell `at` of its level)
// that lie in the leaf cells lo..hi.
void ZOTree::walkBox(const Node* n, const int* lo, const int* hi, int level, const int* at, int* list) const {
    if (level >= depth) {
        walkLeaves(n, list);
        return;
    }
    if (n->children == nullptr) return;  // a leaf above the leaf level holds nothing
    const int bit = depth - 1 - level;
    for (int c = 0; c < 8; ++c) {
        const Node* child = n->children[c];
        if (child == nullptr) continue;
        int cell[3];
        bool meets = true;
        for (int a = 0; a < 3 && meets; ++a) {
            cell[a] = (at[a] << 1) | ((c >> a) & 1);
            // The child covers the leaf cells cell << bit .. (cell << bit) + 2^bit - 1.
            meets = (cell[a] << bit) <= hi[a] && lo[a] <= (((cell[a] + 1) << bit) - 1);
        }
        if (meets) walkBox(child, lo, hi, level + 1, cell, list);
    }
}

int* ZOTree::queryAround(float x, float y, float z, float r) { return queryAround(x, y, z, r, result); }

int* ZOTree::queryAround(float x, float y, float z, float r, int* out) const {
    if (root == nullptr || out == nullptr) return nullptr;
    out[0] = 0;
    const float p[3] = {x, y, z};
    const int last = (1 << depth) - 1;
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        const float from = p[a] - r, to = p[a] + r;
        if (!(from <= boxMax[a] && to >= boxMin[a])) return out;  // misses the box (or NaN)
        // The leaf cells by the same midpoint rule as locate, clamped to the box.
        float cells[2] = {from < boxMin[a] ? boxMin[a] : from, to > boxMax[a] ? boxMax[a] : to};
        int index[2];
        for (int e = 0; e < 2; ++e) {
            float l = boxMin[a], h = boxMax[a];
            int cell = 0;
            for (int d = 0; d < depth; ++d) {
                const float mid = (l + h) / 2.0f;
                if (cells[e] > mid) {
                    cell = (cell << 1) | 1;
                    l = mid;
                } else {
                    cell <<= 1;
                    h = mid;
                }
            }
            index[e] = cell > last ? last : cell;
        }
        lo[a] = index[0];
        hi[a] = index[1];
    }
    const int at[3] = {0, 0, 0};
    walkBox(root, lo, hi, 0, at, out);
    return out;
}

int* ZOTree::query(int i, int j, int k) {
    if (result != nullptr) result[0] = 0;
    if (i < 0 || j < 0 || k < 0 || root == nullptr) return result;
    const int last = (1 << depth) - 1;
    if (i > last || j > last || k > last) return result;  // outside the cells
    if (depth == 0) {
        walkLeaves(root, result);  // the one cell
        return result;
    }
    // The cells around (i, j, k) lie in at most 2 x 2 x 2 parent cells (one
    // level up). The path of (i, j, k) is walked once down to its parent,
    // path[l] at level l, as far as the tree goes (reach); each parent is
    // entered from the deepest node that its path shares with that one, or
    // is missing when its path runs through the missing part.
    const int up = depth - 1;
    const Node* path[kMaxLevel + 1];
    path[0] = root;
    int reach = 0;
    while (reach < up) {
        const Node* node = path[reach];
        if (node->children == nullptr) break;
        const int bit = depth - 1 - reach;
        const Node* child = node->children[4 * ((k >> bit) & 1) + 2 * ((j >> bit) & 1) + ((i >> bit) & 1)];
        if (child == nullptr) break;
        path[++reach] = child;
    }
    const int c[3] = {i, j, k};
    int first[3], count[3], shared[3][2];
    for (int a = 0; a < 3; ++a) {
        const int lo = (c[a] > 0 ? c[a] - 1 : c[a]) >> 1;
        const int hi = (c[a] < last ? c[a] + 1 : c[a]) >> 1;
        first[a] = lo;
        count[a] = hi - lo + 1;
        for (int p = 0; p < count[a]; ++p)
            shared[a][p] = up - bitLength(static_cast<unsigned>(c[a] >> 1) ^ static_cast<unsigned>(lo + p));
    }
    const Node* const* parent[2][2][2] = {{{kNoChildren, kNoChildren}, {kNoChildren, kNoChildren}},
                                          {{kNoChildren, kNoChildren}, {kNoChildren, kNoChildren}}};
    for (int pk = 0; pk < count[2]; ++pk)
        for (int pj = 0; pj < count[1]; ++pj)
            for (int pi = 0; pi < count[0]; ++pi) {
                int s = shared[0][pi];
                if (shared[1][pj] < s) s = shared[1][pj];
                if (shared[2][pk] < s) s = shared[2][pk];
                if (s > reach) continue;
                const Node* p = descend(path[s], (first[0] + pi) << 1, (first[1] + pj) << 1,
                                        (first[2] + pk) << 1, up);
                if (p != nullptr && p->children != nullptr) parent[pk][pj][pi] = p->children;
            }
    // The cells in order, k slowest, i fastest.
    for (int dk = -1; dk <= 1; ++dk) {
        if ((dk < 0 && k == 0) || (dk > 0 && k == last)) continue;
        const int ck = k + dk;
        for (int dj = -1; dj <= 1; ++dj) {
            if ((dj < 0 && j == 0) || (dj > 0 && j == last)) continue;
            const int cj = j + dj;
            for (int di = -1; di <= 1; ++di) {
                if ((di < 0 && i == 0) || (di > 0 && i == last)) continue;
                const int ci = i + di;
                const Node* const* cells =
                    parent[(ck >> 1) - first[2]][(cj >> 1) - first[1]][(ci >> 1) - first[0]];
                const Node* cell = cells[4 * (ck & 1) + 2 * (cj & 1) + (ci & 1)];
                if (cell == nullptr) continue;
                if (cell->children == nullptr)
                    append(cell->item, result);  // a leaf at the leaf level
                else
                    walkLeaves(cell, result);
            }
        }
    }
    return result;
}
