// octree.h - the engine's point octree over a cubic box.
//
// Numbered items (faces) are filed at single points down to a leaf level
// chosen from the box size and a minimum cell size; a query lists the items
// of the 3 x 3 x 3 leaf cells around a cell, in cell order (k slowest, i
// fastest) and, inside a subdivided cell, in child order.
#ifndef ZELLOID_OCTREE_H
#define ZELLOID_OCTREE_H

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
    /// at least size c.
    void build(float x0, float y0, float z0, float x1, float y1, float z1, float c, int n);
    /// Frees every node and the result list.
    void clear();
    /// Files item k at a point; nothing without a root.
    void add(int k, float x, float y, float z);
    /// Leaf cell of a point (-1, -1, -1 outside the box); outputs untouched
    /// without a root; returns 1.
    int locate(float x, float y, float z, int* i, int* j, int* k);
    /// Items of the cells around (i, j, k); the list is owned by the tree.
    int* query(int i, int j, int k);
    /// Leaf level D.
    int getDepth() const { return depth; }
    /// Edge length of a leaf cell.
    float getCellSize() const { return cellSize; }

private:
    static void freeNode(Node* n);
    void walkLeaves(const Node* n);
    void visitCell(int i, int j, int k);
    void append(int item);

    float boxMin[3] = {0, 0, 0};
    float boxMax[3] = {0, 0, 0};
    int depth = 0;
    float cellSize = 0.0f;
    Node* root = nullptr;
    int capacity = 0;
    int* result = nullptr;
};

#endif  // ZELLOID_OCTREE_H
