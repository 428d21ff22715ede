// Gel form: lattice edits between forms and gels (marking a gel's cells,
// shifting lattice coordinates, extruding layers, re-placing a rest shape).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "form/form.h"
#include "gel/zobject.h"
#include "states/state_sets.h"

namespace {

// Builds a ZCUBE with the given point counts and metric and all scales 1.
ZCUBE Cube(int ni, int nj, int nk, float metric = 1.0f) {
    return ZCUBE{ni, nj, nk, metric, 1.0f, 1.0f, 1.0f};
}

// Typed views of the gel's topology and dynamics records, read as nodes 1..npts.
ZTOPREC* Top(ZObject* g) { return ZStateElements<ZTOPREC>(g->mainSet, ZSK_TOP, 0); }
ZDYNREC* Dyn(ZObject* g) { return ZStateElements<ZDYNREC>(g->mainSet, ZSK_DYN, 0); }

// Lists the filled mark of every point in index order, so comparing two lists compares two whole
// lattices of the same size.
std::vector<int> Cells(const ZForm& f) {
    std::vector<int> v;
    for (int p = 1; p <= f.pointCount(); ++p) v.push_back(f.cellAt(p));
    return v;
}

// Lists the used mark of every point in index order.
std::vector<int> Used(const ZForm& f) {
    std::vector<int> v;
    for (int p = 1; p <= f.pointCount(); ++p) v.push_back(f.usedAt(p));
    return v;
}

// reCreateObject marks, in another form of the same box, exactly the cells and used points that
// the gel's nodes describe.
TEST(FormEdit, ReCreateObjectMarksTheGelsCells) {
    ZCUBE cube = Cube(5, 4, 4);
    ZForm source(&cube);
    source.fillElement(1, 1, 1);
    source.fillElement(2, 1, 1);
    source.fillElement(3, 2, 3);
    std::unique_ptr<ZObject> gel(source.createGel(1, 30, 0, 10, nullptr));
    ZForm copy(&cube);
    copy.reCreateObject(gel.get());
    EXPECT_EQ(Cells(copy), Cells(source));
    EXPECT_EQ(Used(copy), Used(source));
    // A null gel leaves the marks already set in place.
    copy.reCreateObject(nullptr);
    EXPECT_EQ(Cells(copy), Cells(source));
}

// objectExtent shrinks the box to the used points: cells (3,2,4) and (4,2,4) use points i 3..5, j
// 2..3 and k 4..5, so 3 x 2 x 2.
TEST(FormEdit, ObjectExtentShiftsCoordinatesToOneAndWritesTheBox) {
    ZCUBE cube = Cube(7, 6, 6, 0.25f);
    cube.sx = 2.0f;
    ZForm form(&cube);
    form.fillElement(3, 2, 4);
    form.fillElement(4, 2, 4);
    std::unique_ptr<ZObject> gel(form.createGel(1, 30, 0, 10, nullptr));
    // It also shifts the gel's lattice coordinates so the lowest becomes 1; the metric is kept and
    // the scales reset to 1.
    form.objectExtent(gel.get());
    EXPECT_EQ(cube.ni, 3);
    EXPECT_EQ(cube.nj, 2);
    EXPECT_EQ(cube.nk, 2);
    EXPECT_EQ(cube.metric, 0.25f);
    EXPECT_EQ(cube.sx, 1.0f);
    EXPECT_EQ(cube.sy, 1.0f);
    EXPECT_EQ(cube.sz, 1.0f);
    ZTOPREC* top = Top(gel.get());
    EXPECT_EQ(top[1].i, 1);
    EXPECT_EQ(top[1].j, 1);
    EXPECT_EQ(top[1].k, 1);
    EXPECT_EQ(top[gel->npts].i, 3);
    // The form keeps the sizes it was built with until reCreate.
    EXPECT_EQ(form.sizeI(), 7);
    // After reCreate reads the shrunk box, the shifted gel marks cells (1,1,1) and (2,1,1).
    form.reCreate();
    form.reCreateObject(gel.get());
    EXPECT_EQ(form.cellAt(form.cellIndex(1, 1, 1)), 1);
    EXPECT_EQ(form.cellAt(form.cellIndex(2, 1, 1)), 1);
}

// A gel with no nodes gives a box of 0 points on every axis and keeps the metric.
TEST(FormEdit, ObjectExtentOfAGelWithoutNodesWritesAnEmptyBox) {
    ZCUBE cube = Cube(4, 4, 4, 0.5f);
    ZForm form(&cube);
    std::unique_ptr<ZObject> gel(form.createGel(1, 30, 0, 10, nullptr));
    form.objectExtent(gel.get());
    EXPECT_EQ(cube.ni, 0);
    EXPECT_EQ(cube.nj, 0);
    EXPECT_EQ(cube.nk, 0);
    EXPECT_EQ(cube.metric, 0.5f);
}

// Axis numbers here are 0-based (1 is j): the gel's j coordinates move up by 2 and nj grows from 3
// to 5.
TEST(FormEdit, CubeFromObjectShiftsOneAxis) {
    ZCUBE cube = Cube(3, 3, 3);
    ZForm form(&cube);
    form.fill();
    std::unique_ptr<ZObject> gel(form.createGel(1, 30, 0, 10, nullptr));
    form.cubeFromObject(gel.get(), 1, 2);
    EXPECT_EQ(cube.ni, 3);
    EXPECT_EQ(cube.nj, 5);
    EXPECT_EQ(cube.nk, 3);
    EXPECT_EQ(Top(gel.get())[1].j, 3);
    EXPECT_EQ(Top(gel.get())[1].i, 1);
    form.cubeFromObject(gel.get(), 7, 2);  // no such axis: only the box is written
    EXPECT_EQ(cube.nj, 5);
}

struct ExtrudeCase {
    int axis;
    int n;
};

class FormExtrude : public testing::TestWithParam<ExtrudeCase> {};

// New layers copy the marks of the nearest old layer; a negative axis grows below, a positive one
// above.
TEST_P(FormExtrude, NewLayersRepeatTheOutermostLayer) {
    // A 4 x 4 x 4 box with an uneven pattern, grown by n along the axis.
    const ExtrudeCase c = GetParam();
    // The signed axis numbers 1..3 become the 0-based index a used by cubeFromObject and by size.
    const int a = (c.axis > 0 ? c.axis : -c.axis) - 1;
    int size[3] = {4, 4, 4};
    ZCUBE small = Cube(4, 4, 4);
    ZForm before(&small);
    before.fillElement(1, 1, 1);
    before.fillElement(3, 2, 1);
    before.fillElement(2, 3, 3);
    before.fillElement(3, 3, 3);
    std::unique_ptr<ZObject> gel(before.createGel(1, 30, 0, 10, nullptr));

    ZCUBE grown = small;
    ZForm form(&grown);
    // Growing below first shifts the gel's coordinates up by n along that axis, leaving the new
    // layers at the low end.
    if (c.axis < 0) form.cubeFromObject(gel.get(), a, c.n);  // room below
    size[a] += c.n;
    // The box is then overwritten with the grown sizes, which the form only reads in reCreate.
    grown.ni = size[0];
    grown.nj = size[1];
    grown.nk = size[2];
    form.reCreate();
    form.reCreateObject(gel.get());
    form.extrudeCells(c.axis, c.n);

    // Old coordinates are new ones minus the shift; for axis -1 with n = 2, i = 1 maps to -1 and
    // takes its marks from layer 1.
    const int shift = c.axis < 0 ? c.n : 0;
    for (int k = 1; k <= size[2]; ++k)
        for (int j = 1; j <= size[1]; ++j)
            for (int i = 1; i <= size[0]; ++i) {
                int s[3] = {i, j, k};
                s[a] -= shift;
                // The old coordinate this point takes its marks from.
                const int pointSrc = s[a] < 1 ? 1 : s[a] > 4 ? 4 : s[a];
                const int cellSrc = s[a] < 1 ? 1 : s[a] > 3 ? 3 : s[a];
                int ps[3] = {s[0], s[1], s[2]};
                int cs[3] = {s[0], s[1], s[2]};
                ps[a] = pointSrc;
                cs[a] = cellSrc;
                const int p = form.cellIndex(i, j, k);
                EXPECT_EQ(form.usedAt(p), before.usedAt(before.cellIndex(ps[0], ps[1], ps[2])))
                    << i << " " << j << " " << k;
                // Cells live below the last point layer of each axis.
                const bool isCell = i < size[0] && j < size[1] && k < size[2];
                const int want = isCell ? before.cellAt(before.cellIndex(cs[0], cs[1], cs[2])) : 0;
                EXPECT_EQ(form.cellAt(p), want) << i << " " << j << " " << k;
            }
}

INSTANTIATE_TEST_SUITE_P(Axes, FormExtrude,
                         testing::Values(ExtrudeCase{1, 2}, ExtrudeCase{-1, 2}, ExtrudeCase{2, 1},
                                         ExtrudeCase{-2, 3}, ExtrudeCase{3, 2}, ExtrudeCase{-3, 1}));

// An axis outside ±1..±3 or a count below 1 leaves every mark as it was.
TEST(FormExtrude, BadAxisOrCountDoesNothing) {
    ZCUBE cube = Cube(4, 4, 4);
    ZForm form(&cube);
    form.fillElement(1, 1, 1);
    form.fillElement(3, 3, 3);
    const std::vector<int> cells = Cells(form), used = Used(form);
    for (int axis : {0, 4, -4, 100}) form.extrudeCells(axis, 1);
    form.extrudeCells(1, 0);
    form.extrudeCells(-2, -3);
    EXPECT_EQ(Cells(form), cells);
    EXPECT_EQ(Used(form), used);
}

class FormExtrudeFlat : public testing::TestWithParam<int> {};

// Extruding a flat 4 x 3 sheet by 2 along k gives 3 point layers: every layer repeats the used
// marks, and the 2 layers below the top hold the sheet's cells.
TEST_P(FormExtrudeFlat, AFlatLayerGrowsIntoSolidCellLayers) {
    const int axis = GetParam();
    const int n = 2;
    ZCUBE flat = Cube(4, 3, 1);
    ZForm sheet(&flat);
    sheet.fillElement(1, 1, 1);
    sheet.fillElement(3, 2, 1);
    std::unique_ptr<ZObject> gel(sheet.createGel(1, 30, 0, 10, nullptr));

    ZCUBE grown = flat;
    ZForm form(&grown);
    // Along -3 the gel is first shifted up by n on axis 2 so the sheet ends up as the top layer.
    if (axis < 0) form.cubeFromObject(gel.get(), 2, n);
    grown.ni = 4;
    grown.nj = 3;
    grown.nk = 1 + n;
    form.reCreate();
    form.reCreateObject(gel.get());
    form.extrudeCells(axis, n);
    for (int k = 1; k <= 1 + n; ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 4; ++i) {
                const int p = form.cellIndex(i, j, k);
                EXPECT_EQ(form.usedAt(p), sheet.usedAt(sheet.cellIndex(i, j, 1))) << i << j << k;
                const int want = k <= n ? sheet.cellAt(sheet.cellIndex(i, j, 1)) : 0;
                EXPECT_EQ(form.cellAt(p), want) << i << j << k;
            }
    std::unique_ptr<ZObject> solid(form.createGel(1, 30, 0, 10, nullptr));
    // The cells (1,1) and (3,2) use separate 2 x 2 point columns, each 3 layers high: 2 * 4 * 3 =
    // 24 nodes.
    EXPECT_EQ(solid->npts, 8 * 3);
    // Each column has 2 cells of 6 faces, less the 2 faces they share.
    EXPECT_EQ(solid->faces, 2 * 6 * 2 - 2 * 2);  // two columns of two cells
}

INSTANTIATE_TEST_SUITE_P(Ends, FormExtrudeFlat, testing::Values(3, -3));

// alignObjects moves the reference shape so its lattice point (1, 1, 1) lands on the target,
// leaving current positions alone and keeping relative offsets.
TEST(FormEdit, AlignObjectsMovesTheRestShapeOnly) {
    ZCUBE cube = Cube(4, 4, 4, 0.5f);
    ZForm form(&cube);
    form.fillElement(2, 1, 3);
    form.fillElement(2, 2, 3);
    std::unique_ptr<ZObject> gel(form.createGel(1, 30, 0, 10, nullptr));
    ZVECTOR origin0;
    ASSERT_TRUE(ZForm::latticeOrigin(gel.get(), &origin0));
    // In a 4-point box of metric 0.5, point 1 lies at (0 - 1.5) * 0.5 = -0.75 on each axis.
    EXPECT_EQ(origin0.x, -0.75f);  // where point (1, 1, 1) of the centred box lies
    EXPECT_EQ(origin0.y, -0.75f);
    EXPECT_EQ(origin0.z, -0.75f);
    std::vector<ZVECTOR> pos;
    for (int n = 1; n <= gel->npts; ++n) pos.push_back(Dyn(gel.get())[n].pos);

    ZVECTOR target{10.0f, -2.0f, 0.5f};
    form.alignObjects(gel.get(), &target);
    ZVECTOR moved;
    ASSERT_TRUE(ZForm::latticeOrigin(gel.get(), &moved));
    EXPECT_EQ(moved.x, 10.0f);
    EXPECT_EQ(moved.y, -2.0f);
    EXPECT_EQ(moved.z, 0.5f);
    ZDYNREC* dyn = Dyn(gel.get());
    for (int n = 1; n <= gel->npts; ++n) {
        EXPECT_EQ(dyn[n].pos.x, pos[n - 1].x);
        EXPECT_EQ(dyn[n].pos.z, pos[n - 1].z);
        EXPECT_FLOAT_EQ(dyn[n].refPos.x - dyn[1].refPos.x, pos[n - 1].x - pos[0].x);
    }
    // A null gel or a null target makes the call do nothing.
    form.alignObjects(nullptr, &target);
    form.alignObjects(gel.get(), nullptr);
}

TEST(FormEdit, EditsStayWithinTheRecordsAGelHolds) {
    // A gel whose node count claims more than its stored records hold, as a
    // damaged record could leave it: only the stored nodes are visited.
    ZCUBE cube = Cube(3, 3, 3);
    ZForm form(&cube);
    form.fillElement(2, 2, 2);
    std::unique_ptr<ZObject> gel(form.createGel(1, 30, 0, 10, nullptr));
    // Raises the claimed node count far above the 8 records the gel stores.
    gel->npts = 100000;
    ZForm other(&cube);
    other.reCreateObject(gel.get());
    EXPECT_EQ(other.cellAt(other.cellIndex(2, 2, 2)), 1);
    ZVECTOR origin{1.0f, 2.0f, 3.0f};
    other.alignObjects(gel.get(), &origin);
    other.objectExtent(gel.get());
    // The one cell still spans 2 points along i.
    EXPECT_EQ(cube.ni, 2);
    // Axis 0 with a shift of 1 grows ni from 2 to 3.
    other.cubeFromObject(gel.get(), 0, 1);
    EXPECT_EQ(cube.ni, 3);
    // Puts back the count that matches the stored records before the gel is freed at the end of
    // the scope.
    gel->npts = 8;
}

// copyCube copies all seven fields, and does nothing when either pointer is null.
TEST(FormEdit, CopyCubeCopiesAllSevenFields) {
    ZCUBE a{3, 4, 5, 0.5f, 1.5f, 2.5f, 3.5f};
    ZCUBE b{};
    ZForm::copyCube(&a, &b);
    EXPECT_EQ(b.ni, 3);
    EXPECT_EQ(b.nj, 4);
    EXPECT_EQ(b.nk, 5);
    EXPECT_EQ(b.metric, 0.5f);
    EXPECT_EQ(b.sx, 1.5f);
    EXPECT_EQ(b.sy, 2.5f);
    EXPECT_EQ(b.sz, 3.5f);
    ZForm::copyCube(nullptr, &b);
    ZForm::copyCube(&a, nullptr);
}

}  // namespace
