// gel_pile_scene_test.cpp - the pile's measures of one gel inside another:
// the trilinear cell coordinates of a point and the deepest intrusion of a
// node into a cell, in a cell as built and in one whose top face a load has
// dented (where the cell's linearisation about its centre misplaces a point
// by millimetres).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gel_pile_scene.h"

namespace {

constexpr float kCell = 0.1f;

/// The corners of a cell of side kCell at the origin, in CellCoordinates'
/// order; with `dent`, two of the top corners pushed down (and one aside).
void CellCorners(bool dent, ZVECTOR* c) {
    for (int t = 0; t < 8; ++t)
        c[t] = ZVECTOR{kCell * (t & 1), kCell * ((t >> 1) & 1), kCell * ((t >> 2) & 1)};
    if (!dent) return;
    c[7].y -= 0.3f * kCell;
    c[7].x += 0.1f * kCell;
    c[6].y -= 0.15f * kCell;
}

/// The trilinear point of the cell at coordinates u (each -0.5 to 0.5).
ZVECTOR CellPoint(const ZVECTOR* c, const float* u) {
    ZVECTOR p{0, 0, 0};
    for (int t = 0; t < 8; ++t) {
        float w = 1.0f;
        for (int d = 0; d < 3; ++d) w *= ((t >> d) & 1) ? 0.5f + u[d] : 0.5f - u[d];
        p.x += w * c[t].x;
        p.y += w * c[t].y;
        p.z += w * c[t].z;
    }
    return p;
}

struct CellCase {
    const char* name;
    bool dent;
    float u[3];
};

const CellCase kCellCases[] = {
    {"centre of a cell as built", false, {0.0f, 0.0f, 0.0f}},
    {"near a corner of a cell as built", false, {0.4f, -0.45f, 0.3f}},
    {"just under a dented top face", true, {0.35f, 0.49f, 0.3f}},
    {"middle of a dented cell", true, {-0.1f, 0.2f, 0.25f}},
    {"outside a dented cell, over its top", true, {0.3f, 0.56f, 0.4f}},
};

TEST(PileCellCoordinates, FindsThePointsTrilinearCoordinatesTable) {
    for (const CellCase& k : kCellCases) {
        SCOPED_TRACE(k.name);
        ZVECTOR c[8];
        CellCorners(k.dent, c);
        float uvw[3] = {9, 9, 9};
        ASSERT_TRUE(pile::CellCoordinates(c, CellPoint(c, k.u), uvw));
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(uvw[d], k.u[d], 1e-5f) << "axis " << d;
    }
    // A cell flattened into a plane has no coordinates.
    ZVECTOR flat[8];
    CellCorners(false, flat);
    for (ZVECTOR& p : flat) p.y = 0.0f;
    float uvw[3];
    EXPECT_FALSE(pile::CellCoordinates(flat, ZVECTOR{0.05f, 0.0f, 0.05f}, uvw));
}

TEST(PileDeepestIntrusion, IsTheNodesDistanceToTheNearestCellFaceTable) {
    for (const CellCase& k : kCellCases) {
        SCOPED_TRACE(k.name);
        // Gel b: one cell, its corners those of the case; gel a: one node at u.
        std::unique_ptr<pile::PileGel> a = pile::Shape(false, 2, "#000000");
        std::unique_ptr<pile::PileGel> b = pile::Shape(false, 2, "#000000");
        ZVECTOR c[8];
        CellCorners(k.dent, c);
        b->now.assign(9, ZVECTOR{0, 0, 0});
        for (int t = 0; t < 8; ++t) b->now[b->lattice.nodeAt(1 + (t & 1), 1 + ((t >> 1) & 1), 1 + ((t >> 2) & 1))] = c[t];
        a->now.assign(2, CellPoint(c, k.u));
        const float inside = 0.5f - std::fmax(std::fabs(k.u[0]), std::fmax(std::fabs(k.u[1]), std::fabs(k.u[2])));
        const float deepest = pile::DeepestIntrusion(*a, *b);
        if (inside > 0.0f)
            EXPECT_NEAR(deepest, inside, 1e-5f);
        else
            EXPECT_LT(deepest, 0.0f) << "a node outside the cell is inside no cell";
    }
}

}  // namespace
