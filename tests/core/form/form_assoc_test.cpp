// Gel form: tying outside points to cells before the gel exists and
// completing the association after the gel is built.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "form/form.h"
#include "gel/zobject.h"
#include "states/state_sets.h"

namespace {

// Builds a ZCUBE from the three point counts and the metric, with all three scales fixed at 1; the
// fields go in the order ni, nj, nk, metric, sx, sy, sz.
ZCUBE Cube(int ni, int nj, int nk, float metric = 1.0f) {
    return ZCUBE{ni, nj, nk, metric, 1.0f, 1.0f, 1.0f};
}

// Counts filled cells by walking the point indices 1..pointCount, since cellIndex gives 0 to
// anything outside the box and index 0 is never a real cell.
int FilledCells(const ZForm& f) {
    int n = 0;
    for (int p = 1; p <= f.pointCount(); ++p) n += f.cellAt(p) == 1;
    return n;
}

// With the default box a point is accepted up to half a cell outside a face: x = -2.4 maps to the
// 1-based lattice coordinate -2.4 + 2 + 1 = 0.6, which is 0.4 below the first plane, so it lands
// in cell (1, 3, 3).
TEST(FormAssoc, HalfCellToleranceAtTheLowerIFace) {
    ZCUBE cube;
    ZSetDefaultCube(&cube);  // lattice planes at -2..2
    ZForm form(&cube);
    ZMVECTOR in{77, 5, 0.0f, 0.0f, 0.0f};
    // Before a gel exists, createMAssoc stores the 1-based lattice coordinates (0.6, 3, 3) in u,
    // v, w rather than local coordinates, and marks the cell it falls in.
    form.createMAssoc(-2.4f, 0.0f, 0.0f, &in);
    EXPECT_EQ(in.geln, 77);
    EXPECT_EQ(in.element, 5);  // not touched while the gel does not exist
    EXPECT_FLOAT_EQ(in.u, 0.6f);
    EXPECT_EQ(in.v, 3.0f);
    EXPECT_EQ(in.w, 3.0f);
    EXPECT_EQ(form.cellAt(form.cellIndex(1, 3, 3)), 1);
    EXPECT_EQ(FilledCells(form), 1);
    // The cell's far corner (2, 4, 4) is marked used along with its origin corner.
    EXPECT_EQ(form.usedAt(form.cellIndex(2, 4, 4)), 1);

    // Fields start at 9 so the check can see that u, v and w are zeroed rather than left alone.
    ZMVECTOR out{77, 5, 9.0f, 9.0f, 9.0f};
    // x = -2.6 maps to 0.4, which is 0.6 below the first plane and past the half-cell tolerance,
    // so the outside branch runs: element and coordinates become 0, geln is kept, and no further
    // cell is filled.
    form.createMAssoc(-2.6f, 0.0f, 0.0f, &out);
    EXPECT_EQ(out.geln, 77);
    EXPECT_EQ(out.element, 0);
    EXPECT_EQ(out.u, 0.0f);
    EXPECT_EQ(out.v, 0.0f);
    EXPECT_EQ(out.w, 0.0f);
    EXPECT_EQ(FilledCells(form), 1);
}

// One round-trip case: a point in world units, the cell it must fall in, and the local coordinates
// castMAssoc must give inside that cell.
struct AssocCase {
    float x, y, z;
    int ci, cj, ck;   // cell expected
    float u, v, w;    // local coordinates after the cast
};

class FormAssocRoundTrip : public testing::TestWithParam<AssocCase> {};

// Each case runs on a 5-point box of metric 0.5, so a lattice coordinate is x / 0.5 + 2 + 1; for x
// = 0.1 that is 3.2, which is cell 3 with u = 0.2.
TEST_P(FormAssocRoundTrip, CreateBuildCastGivesCellNodeAndLocalCoordinates) {
    const AssocCase c = GetParam();
    ZCUBE cube = Cube(5, 5, 5, 0.5f);
    ZForm form(&cube);
    ZMVECTOR mv{0, 0, 0.0f, 0.0f, 0.0f};
    // Only one cell is filled, so the gel built next has exactly that cell's eight corners as
    // nodes.
    form.createMAssoc(c.x, c.y, c.z, &mv);
    ASSERT_EQ(form.cellAt(form.cellIndex(c.ci, c.cj, c.ck)), 1);
    // The first argument becomes the gel's geln, which castMAssoc must later match.
    std::unique_ptr<ZObject> gel(form.createGel(4, 30, 0, 10, nullptr));
    ASSERT_EQ(gel->npts, 8);
    // castMAssoc returns the point index of the cell, sets element to a node of the gel, and turns
    // the stored lattice coordinates into offsets inside the cell.
    const int p = form.castMAssoc(4, &mv);
    EXPECT_EQ(p, form.cellIndex(c.ci, c.cj, c.ck));
    EXPECT_EQ(mv.geln, 4);
    ASSERT_NE(mv.element, 0);
    // The element number indexes the gel's top records directly, so this record must belong to the
    // cell's origin corner and carry that cell's filled mark.
    const ZTOPREC& t = ZStateElements<ZTOPREC>(gel->mainSet, ZSK_TOP, 0)[mv.element];
    EXPECT_EQ(t.i, c.ci);
    EXPECT_EQ(t.j, c.cj);
    EXPECT_EQ(t.k, c.ck);
    EXPECT_EQ(t.cellFilled, 1);
    EXPECT_NEAR(mv.u, c.u, 1e-5f);
    EXPECT_NEAR(mv.v, c.v, 1e-5f);
    EXPECT_NEAR(mv.w, c.w, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Points, FormAssocRoundTrip,
    testing::Values(
        // lattice point (2, 2, 2) itself: the cell at that corner, at its origin
        AssocCase{-0.5f, -0.5f, -0.5f, 2, 2, 2, 0.0f, 0.0f, 0.0f},
        // the last lattice point along i belongs to cell ni - 1 with u = 1
        AssocCase{1.0f, 0.0f, 0.0f, 4, 3, 3, 1.0f, 0.0f, 0.0f},
        AssocCase{0.1f, -0.35f, 0.45f, 3, 2, 3, 0.2f, 0.3f, 0.9f},
        // a quarter cell outside the lower j face extrapolates below 0
        AssocCase{0.0f, -1.125f, 0.0f, 3, 1, 3, 0.0f, -0.25f, 0.0f},
        // a quarter cell outside the upper k face extrapolates above 1
        AssocCase{0.0f, 0.0f, 1.125f, 3, 3, 4, 0.0f, 0.0f, 1.25f}));

// In a flat box (nk = 1) the third coordinate is kept as a height above the single layer instead
// of being clamped into a cell.
TEST(FormAssoc, FlatBoxKeepsTheHeightAboveTheLayer) {
    ZCUBE cube = Cube(4, 4, 1, 2.0f);
    ZForm form(&cube);
    ZMVECTOR mv{0, 0, 0.0f, 0.0f, 0.0f};
    // With ni = 4 and metric 2, U = 0.5 / 2 + 1.5 + 1 = 2.75 and V = -1 / 2 + 1.5 + 1 = 2, so the
    // point lies in cell (2, 2, 1).
    form.createMAssoc(0.5f, -1.0f, 3.0f, &mv);  // U = 2.75, V = 2, W = 1.5
    EXPECT_FLOAT_EQ(mv.w, 1.5f);
    ASSERT_EQ(form.cellAt(form.cellIndex(2, 2, 1)), 1);
    std::unique_ptr<ZObject> gel(form.createGel(2, 30, 0, 10, nullptr));
    form.castMAssoc(2, &mv);
    // The cast picks the node at the cell's origin; u = 2.75 - 2 = 0.75 and v = 2 - 2 = 0, while w
    // keeps its 1.5.
    EXPECT_EQ(mv.element, form.nodeAt(form.cellIndex(2, 2, 1)));
    EXPECT_FLOAT_EQ(mv.u, 0.75f);
    EXPECT_FLOAT_EQ(mv.v, 0.0f);
    EXPECT_FLOAT_EQ(mv.w, 1.5f);
}

// A zero-filled association holds lattice coordinates 0, a whole cell below point 1 and past the
// half-cell tolerance, so the cast only records the gel number and leaves no element.
TEST(FormAssoc, ZeroedAssociationCastsToGelWithoutElement) {
    ZCUBE cube = Cube(5, 5, 5);
    ZForm form(&cube);
    form.fill();
    std::unique_ptr<ZObject> gel(form.createGel(3, 30, 0, 10, nullptr));
    ZMVECTOR mv{0, 0, 0.0f, 0.0f, 0.0f};
    form.castMAssoc(3, &mv);
    EXPECT_EQ(mv.geln, 3);
    EXPECT_EQ(mv.element, 0);
    EXPECT_EQ(mv.u, 0.0f);
}

// One rejected input: the box metric and a world point, any of which may be non-finite, zero,
// negative or far out of range.
struct BadAssoc {
    float metric;
    float x, y, z;
};

class FormAssocGarbage : public testing::TestWithParam<BadAssoc> {};

TEST_P(FormAssocGarbage, TakesTheOutsideBranch) {
    const BadAssoc c = GetParam();
    ZCUBE cube = Cube(5, 5, 5, c.metric);
    ZForm form(&cube);
    // Every field starts non-zero so the check sees the outside branch clear element, u, v and w
    // while keeping geln.
    ZMVECTOR mv{9, 9, 1.0f, 1.0f, 1.0f};
    form.createMAssoc(c.x, c.y, c.z, &mv);
    EXPECT_EQ(mv.geln, 9);
    EXPECT_EQ(mv.element, 0);
    EXPECT_EQ(mv.u, 0.0f);
    EXPECT_EQ(mv.v, 0.0f);
    EXPECT_EQ(mv.w, 0.0f);
    EXPECT_EQ(FilledCells(form), 0);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Bad metrics come first, including a denormal one; then NaN, infinite or huge coordinates; the
// last point has z = 2.6, which is 0.6 past the upper plane at 2 of this 5-point box and so beyond
// half a cell.
INSTANTIATE_TEST_SUITE_P(Inputs, FormAssocGarbage,
                         testing::Values(BadAssoc{0.0f, 0.0f, 0.0f, 0.0f},
                                         BadAssoc{-1.0f, 0.0f, 0.0f, 0.0f},
                                         BadAssoc{kNaN, 0.0f, 0.0f, 0.0f},
                                         BadAssoc{kInf, 0.0f, 0.0f, 0.0f},
                                         BadAssoc{-kInf, 0.0f, 0.0f, 0.0f},
                                         BadAssoc{1e-45f, 0.0f, 0.0f, 0.0f},
                                         BadAssoc{1.0f, kNaN, 0.0f, 0.0f},
                                         BadAssoc{1.0f, 0.0f, -kInf, 0.0f},
                                         BadAssoc{1.0f, 0.0f, 0.0f, kInf},
                                         BadAssoc{1.0f, 3e38f, 0.0f, 0.0f},
                                         BadAssoc{1.0f, 0.0f, -3e9f, 0.0f},
                                         BadAssoc{1.0f, 0.0f, 0.0f, 2.6f}));

// The cast rejects bad lattice coordinates on its own, even for a gel that exists: it returns 0,
// writes the cast's gel number 6 into geln and leaves element 0.
TEST(FormAssoc, CastOfGarbageLeavesNoElement) {
    ZCUBE cube = Cube(5, 5, 5);
    ZForm form(&cube);
    form.fill();
    std::unique_ptr<ZObject> gel(form.createGel(3, 30, 0, 10, nullptr));
    // -7.0 is an ordinary finite value far below the first lattice plane, next to the non-finite
    // and overflow-sized values.
    for (float bad : {kNaN, kInf, -kInf, 3e38f, -7.0f}) {
        ZMVECTOR mv{0, 0, 2.5f, bad, 2.5f};
        EXPECT_EQ(form.castMAssoc(6, &mv), 0);
        EXPECT_EQ(mv.geln, 6);
        EXPECT_EQ(mv.element, 0);
    }
    // A flat box takes the height branch, so a NaN height is checked separately and must neither
    // fill a cell nor set an element.
    ZCUBE flat = Cube(5, 5, 1);
    ZForm sheet(&flat);
    ZMVECTOR mv{0, 0, 0.0f, 0.0f, 0.0f};
    sheet.createMAssoc(0.0f, 0.0f, kNaN, &mv);
    EXPECT_EQ(mv.element, 0);
    EXPECT_EQ(FilledCells(sheet), 0);
}

}  // namespace
