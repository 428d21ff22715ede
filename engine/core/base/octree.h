// octree.h - the engine's point octree over a cubic box.
//
// Numbered items (faces) are filed at single points down to a leaf level
// chosen from the box size and a minimum cell size; a query lists the items
// of the 3 x 3 x 3 leaf cells around a cell, in cell order (k slowest, i
// fastest) and, inside a subdivided cell, in child order.
//
// Storage: the nodes, their child arrays and the result list come from pools
// that the tree keeps across builds. A rebuild takes them from the start
// again, so rebuilding a tree no larger than an earlier one allocates
// nothing; the pools hold at most about twice what the largest tree built
// needed, and the destructor frees them.
#ifndef ZELLOID_OCTREE_H
#define ZELLOID_OCTREE_H

#include <memory>
#include <vector>

/// Appends value to a result list (word 0 the count); nothing for a null list.
void AppendToIntList(int value, int* list);

class ZOTree {
public:
    /// One occupied or subdivided cell.
    struct Node {
        int level;        ///< 0 for the root
        int item;         ///< stored item, 0 = none
        float point[3];   ///< where the item was inserted
        Node** children;  ///< 8 slots once subdivided, else null
        int* list;        ///< the tree's result list when the item was stored
    };

    /// Deepest level of the tree.
    static constexpr int kMaxLevel = 30;

    /// An empty tree: no root, no list.
    ZOTree();
    /// Frees every node and the result list.
    ~ZOTree();
    ZOTree(const ZOTree&) = delete;
    ZOTree& operator=(const ZOTree&) = delete;

    /// Starts a new tree over the box for at most n items with leaf cells of
    /// at least size c; the earlier tree's storage is reused.
    void build(float x0, float y0, float z0, float x1, float y1, float z1, float c, int n);
    /// Discards every node and the result list: no root, no list. The pools
    /// keep their memory for the next build (the destructor frees it).
    void clear();
    /// Files item k at a point; nothing without a root.
    void add(int k, float x, float y, float z);
    /// Leaf cell of a point (-1, -1, -1 outside the box); outputs untouched
    /// without a root; returns 1.
    int locate(float x, float y, float z, int* i, int* j, int* k);
    /// Items of the cells around (i, j, k); the list is owned by the tree.
    int* query(int i, int j, int k);
    /// Items of the leaf cells that meet the cube of half-side r around a
    /// point, in the tree's child order; an empty list when the cube misses
    /// the box, null without a root. The list is owned by the tree.
    int* queryAround(float x, float y, float z, float r);
    /// The same query into the caller's list (room for itemCapacity() + 1
    /// words); the tree is only read, so queries into separate lists may run
    /// on several threads at once. Returns out, null without a root.
    int* queryAround(float x, float y, float z, float r, int* out) const;
    /// Items the result list holds: the count given to the last build.
    int itemCapacity() const { return capacity; }
    /// Leaf level D.
    int getDepth() const { return depth; }
    /// Edge length of a leaf cell.
    float getCellSize() const { return cellSize; }
    /// How many times the storage has grown since construction (a block of
    /// nodes or child arrays, or a longer result list); a diagnostic.
    int poolGrowths() const { return growths; }

private:
    // Storage handed out in runs of entries from blocks that double in size;
    // reset() hands the same blocks out again from the first.
    template <class T>
    class Pool {
    public:
        /// `count` consecutive value-initialised entries; counts a new block in `growths`.
        T* take(int count, int* growths);
        void reset() {
            block = 0;
            used = 0;
        }

    private:
        void next(int count, int* growths);
        struct Block {
            std::unique_ptr<T[]> data;
            int size;
        };
        std::vector<Block> blocks;
        size_t block = 0;
        int used = 0;
    };

    Node* newNode();
    void walkLeaves(const Node* n, int* list) const;
    void walkBox(const Node* n, const int* lo, const int* hi, int level, const int* at, int* list) const;
    const Node* descend(const Node* node, int i, int j, int k, int to) const;
    void append(int item, int* list) const;

    float boxMin[3] = {0, 0, 0};
    float boxMax[3] = {0, 0, 0};
    int depth = 0;
    float cellSize = 0.0f;
    Node* root = nullptr;
    int capacity = 0;
    int* result = nullptr;
    Pool<Node> nodePool;
    Pool<Node*> childPool;
    std::unique_ptr<int[]> resultStore;
    int resultStoreSize = 0;
    int growths = 0;
};

#endif  // ZELLOID_OCTREE_H
