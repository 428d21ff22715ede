// Gel form: filling and emptying cells, the fillCube range rule and autoFill.
#include <gtest/gtest.h>

#include <climits>

#include "form/form.h"

namespace {

ZCUBE Cube(int ni, int nj, int nk) { return ZCUBE{ni, nj, nk, 1.0f, 1.0f, 1.0f, 1.0f}; }

int FilledCells(const ZForm& f) {
    int n = 0;
    for (int p = 1; p <= f.pointCount(); ++p) n += f.cellAt(p) == 1;
    return n;
}

int UsedPoints(const ZForm& f) {
    int n = 0;
    for (int p = 1; p <= f.pointCount(); ++p) n += f.usedAt(p) != 0;
    return n;
}

bool Filled(const ZForm& f, int i, int j, int k) { return f.cellAt(f.cellIndex(i, j, k)) == 1; }

TEST(FormFill, FillMarksEveryPointAndEveryCell) {
    ZCUBE solid = Cube(4, 3, 3);
    ZForm a(&solid);
    a.fill();
    EXPECT_EQ(UsedPoints(a), 36);
    EXPECT_EQ(FilledCells(a), 3 * 2 * 2);
    EXPECT_FALSE(Filled(a, 4, 1, 1));  // the last point layer holds no cells
    ZCUBE flat = Cube(4, 3, 1);
    ZForm b(&flat);
    b.fill();
    EXPECT_EQ(UsedPoints(b), 12);
    EXPECT_EQ(FilledCells(b), 3 * 2);
    b.empty();
    EXPECT_EQ(UsedPoints(b), 0);
    EXPECT_EQ(FilledCells(b), 0);
}

struct ElementCase {
    int ni, nj, nk;
    int i, j, k;
    bool accepted;
};

class FormElement : public testing::TestWithParam<ElementCase> {};

TEST_P(FormElement, AcceptsOnlyCellsOfTheBox) {
    const ElementCase c = GetParam();
    ZCUBE cube = Cube(c.ni, c.nj, c.nk);
    ZForm form(&cube);
    form.fillElement(c.i, c.j, c.k);
    EXPECT_EQ(FilledCells(form), c.accepted ? 1 : 0);
    EXPECT_EQ(UsedPoints(form), c.accepted ? (c.nk == 1 ? 4 : 8) : 0);
    EXPECT_EQ(form.usedAt(0), 0);
    EXPECT_EQ(form.cellAt(0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, FormElement,
    testing::Values(ElementCase{4, 4, 4, 1, 1, 1, true}, ElementCase{4, 4, 4, 3, 3, 3, true},
                    ElementCase{4, 4, 4, 4, 1, 1, false}, ElementCase{4, 4, 4, 1, 4, 1, false},
                    ElementCase{4, 4, 4, 1, 1, 4, false}, ElementCase{4, 4, 4, 0, 1, 1, false},
                    ElementCase{4, 4, 4, 1, 1, 0, false}, ElementCase{4, 4, 4, -7, INT_MAX, 2, false},
                    ElementCase{4, 4, 1, 1, 1, 1, true}, ElementCase{4, 4, 1, 3, 3, 1, true},
                    ElementCase{4, 4, 1, 1, 1, 2, false}, ElementCase{4, 4, 1, 1, 1, 0, false}));

TEST(FormFill, EmptyingTheOnlyCellReleasesItsCorners) {
    ZCUBE cube = Cube(4, 4, 4);
    ZForm form(&cube);
    form.fillElement(2, 2, 2);
    form.emptyElement(2, 2, 2);
    EXPECT_EQ(FilledCells(form), 0);
    EXPECT_EQ(UsedPoints(form), 0);
}

TEST(FormFill, EmptyingACellKeepsCornersThatOtherCellsShare) {
    ZCUBE cube = Cube(4, 4, 4);
    ZForm form(&cube);
    form.fillElement(1, 1, 1);
    form.fillElement(2, 1, 1);
    form.emptyElement(1, 1, 1);
    EXPECT_EQ(FilledCells(form), 1);
    EXPECT_EQ(UsedPoints(form), 8);
    EXPECT_EQ(form.usedAt(form.cellIndex(1, 1, 1)), 0);
    EXPECT_EQ(form.usedAt(form.cellIndex(2, 1, 1)), 1);
    EXPECT_EQ(form.usedAt(form.cellIndex(2, 2, 2)), 1);
    EXPECT_EQ(form.usedAt(form.cellIndex(3, 2, 2)), 1);
}

TEST(FormFill, EmptyingAFlatCellReleasesOnlyItsOwnLayer) {
    ZCUBE cube = Cube(4, 3, 1);
    ZForm form(&cube);
    form.fillElement(1, 1, 1);
    form.fillElement(2, 1, 1);
    form.emptyElement(2, 1, 1);
    EXPECT_EQ(UsedPoints(form), 4);
    EXPECT_EQ(form.usedAt(form.cellIndex(3, 1, 1)), 0);
    EXPECT_EQ(form.usedAt(form.cellIndex(2, 2, 1)), 1);
}

struct CubeCase {
    int ni, nj, nk;
    int i0, j0, k0, di, dj, dk;
    int cells;     // cells filled
    int lastI;     // largest i of a filled cell, 0 for none
};

class FormFillCube : public testing::TestWithParam<CubeCase> {};

TEST_P(FormFillCube, RangeEndsAtStartPlusCountMinusTwoButNeverBelowTwo) {
    const CubeCase c = GetParam();
    ZCUBE cube = Cube(c.ni, c.nj, c.nk);
    ZForm form(&cube);
    form.fillCube(c.i0, c.j0, c.k0, c.di, c.dj, c.dk);
    EXPECT_EQ(FilledCells(form), c.cells);
    int lastI = 0;
    for (int k = 1; k <= c.nk; ++k)
        for (int j = 1; j <= c.nj; ++j)
            for (int i = 1; i <= c.ni; ++i)
                if (Filled(form, i, j, k) && i > lastI) lastI = i;
    EXPECT_EQ(lastI, c.lastI);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, FormFillCube,
    testing::Values(
        // a count of one point still covers cells 1 and 2
        CubeCase{6, 6, 6, 1, 1, 1, 1, 1, 1, 8, 2},
        CubeCase{6, 6, 6, 1, 1, 1, 0, -5, 2, 8, 2},
        // di counts points: 3 points from cell 2 are cells 2 and 3
        CubeCase{6, 6, 6, 2, 2, 2, 3, 3, 3, 8, 3},
        CubeCase{6, 6, 6, 3, 3, 3, 2, 2, 2, 1, 3},
        // an end below the start fills nothing
        CubeCase{6, 6, 6, 4, 4, 4, 1, 1, 1, 0, 0},
        CubeCase{6, 6, 6, 1, 1, 1, 6, 6, 6, 125, 5},
        // cells past the box are dropped
        CubeCase{6, 6, 6, 4, 4, 4, 4, 4, 4, 8, 5},
        CubeCase{6, 6, 6, 0, 0, 0, 4, 4, 4, 8, 2},
        // extreme arguments neither overflow nor sweep cells that do not exist
        CubeCase{6, 6, 6, 1, 1, 1, INT_MAX, INT_MAX, INT_MAX, 125, 5},
        CubeCase{6, 6, 6, INT_MIN, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, 8, 2},
        CubeCase{6, 6, 6, INT_MAX, 1, 1, INT_MAX, 5, 5, 0, 0},
        // a flat box fills its one cell layer
        CubeCase{5, 5, 1, 1, 1, 1, 5, 5, 1, 16, 4},
        CubeCase{5, 5, 1, 1, 1, 2, 5, 5, 1, 0, 0}));

TEST(FormAutoFill, FillsTheInsideOfAClosedShell) {
    // Shell: the cells 2..5 of a 7-point box with any coordinate 2 or 5.
    ZCUBE cube = Cube(7, 7, 7);
    ZForm form(&cube);
    for (int k = 2; k <= 5; ++k)
        for (int j = 2; j <= 5; ++j)
            for (int i = 2; i <= 5; ++i)
                if (i == 2 || i == 5 || j == 2 || j == 5 || k == 2 || k == 5) form.fillElement(i, j, k);
    ASSERT_EQ(FilledCells(form), 56);
    EXPECT_EQ(form.autoFill(), 8);
    EXPECT_EQ(FilledCells(form), 64);
    for (int k = 3; k <= 4; ++k)
        for (int j = 3; j <= 4; ++j)
            for (int i = 3; i <= 4; ++i) EXPECT_TRUE(Filled(form, i, j, k));
    for (int p = 1; p <= form.pointCount(); ++p) ASSERT_NE(form.cellAt(p), 2);
    EXPECT_EQ(form.autoFill(), 0);  // nothing left to enclose
}

TEST(FormAutoFill, AnOpenShellFillsNothing) {
    ZCUBE cube = Cube(7, 7, 7);
    ZForm form(&cube);
    for (int k = 2; k <= 5; ++k)
        for (int j = 2; j <= 5; ++j)
            for (int i = 2; i <= 5; ++i)
                if (i == 2 || i == 5 || j == 2 || j == 5 || k == 2 || k == 5) form.fillElement(i, j, k);
    form.emptyElement(3, 5, 4);  // one cell of the shell's top
    EXPECT_EQ(form.autoFill(), 0);
    EXPECT_EQ(FilledCells(form), 55);
    for (int p = 1; p <= form.pointCount(); ++p) ASSERT_NE(form.cellAt(p), 2);
}

TEST(FormAutoFill, AShellTouchingTheBorderIsClosedByIt) {
    // A shell filling the outermost cell layer: no border cell is empty.
    ZCUBE cube = Cube(5, 5, 5);
    ZForm form(&cube);
    form.fill();
    form.emptyElement(2, 2, 2);
    form.emptyElement(3, 3, 3);
    EXPECT_EQ(form.autoFill(), 2);
    EXPECT_EQ(FilledCells(form), 64);
}

TEST(FormAutoFill, StopsSpreadingAfterFiftySweeps) {
    // A corridor along i open only at its upper end: each sweep visits i
    // ascending, so the outside mark moves down the corridor one cell per
    // sweep and reaches cells 19..68 of it; cells 2..18 are filled.
    ZCUBE cube = Cube(70, 5, 5);
    ZForm form(&cube);
    form.fill();
    for (int i = 2; i <= 69; ++i) form.emptyElement(i, 2, 2);
    ASSERT_EQ(FilledCells(form), 69 * 16 - 68);
    EXPECT_EQ(form.autoFill(), 17);
    for (int i = 2; i <= 18; ++i) EXPECT_TRUE(Filled(form, i, 2, 2)) << i;
    for (int i = 19; i <= 69; ++i) EXPECT_FALSE(Filled(form, i, 2, 2)) << i;
}

TEST(FormAutoFill, FlatAndEmptyBoxesFillNothing) {
    ZCUBE flat = Cube(6, 6, 1);
    ZForm a(&flat);
    EXPECT_EQ(a.autoFill(), 0);
    EXPECT_EQ(FilledCells(a), 0);
    ZCUBE solid = Cube(6, 6, 6);
    ZForm b(&solid);
    EXPECT_EQ(b.autoFill(), 0);
    EXPECT_EQ(FilledCells(b), 0);
    ZCUBE thin = Cube(2, 2, 2);  // one cell, on the border
    ZForm c(&thin);
    EXPECT_EQ(c.autoFill(), 0);
}

}  // namespace
