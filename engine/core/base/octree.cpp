// octree.cpp - the point octree: depth rule, insertion, cell lookup and the
// neighbourhood query.
#include "base/octree.h"

#include <cmath>

namespace {

ZOTree::Node* newNode() { return new ZOTree::Node{0, 0, {0.0f, 0.0f, 0.0f}, nullptr, nullptr}; }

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

ZOTree::ZOTree() = default;

ZOTree::~ZOTree() { clear(); }

void ZOTree::freeNode(Node* n) {
    if (n == nullptr) return;
    if (n->children != nullptr) {
        for (int c = 0; c < 8; ++c) freeNode(n->children[c]);
        delete[] n->children;
    }
    delete n;
}

void ZOTree::clear() {
    freeNode(root);
    root = nullptr;
    delete[] result;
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
    root = newNode();
    result = new int[capacity + 1];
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
        if (node->children == nullptr) node->children = new Node*[8]();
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

void ZOTree::append(int item) {
    // The list holds the capacity given to build; it never overruns, even
    // when more items were added than announced.
    if (item == 0 || result == nullptr || result[0] >= capacity) return;
    AppendToIntList(item, result);
}

void ZOTree::walkLeaves(const Node* n) {
    if (n->children == nullptr) {
        if (n->level >= depth) append(n->item);
        return;
    }
    for (int c = 0; c < 8; ++c)
        if (n->children[c] != nullptr) walkLeaves(n->children[c]);
}

void ZOTree::visitCell(int i, int j, int k) {
    const Node* node = root;
    while (node->level < depth) {
        if (node->children == nullptr) return;  // a leaf above the leaf level holds nothing
        const int bit = depth - 1 - node->level;
        const int c = 4 * ((k >> bit) & 1) + 2 * ((j >> bit) & 1) + ((i >> bit) & 1);
        node = node->children[c];
        if (node == nullptr) return;
    }
    walkLeaves(node);
}

int* ZOTree::query(int i, int j, int k) {
    if (result != nullptr) result[0] = 0;
    if (i < 0 || j < 0 || k < 0 || root == nullptr) return result;
    const int last = (1 << depth) - 1;
    if (i > last || j > last || k > last) return result;  // outside the cells
    for (int dk = -1; dk <= 1; ++dk) {
        if ((dk < 0 && k == 0) || (dk > 0 && k == last)) continue;
        for (int dj = -1; dj <= 1; ++dj) {
            if ((dj < 0 && j == 0) || (dj > 0 && j == last)) continue;
            for (int di = -1; di <= 1; ++di) {
                if ((di < 0 && i == 0) || (di > 0 && i == last)) continue;
                visitCell(i + di, j + dj, k + dk);
            }
        }
    }
    return result;
}
