// Gel form: point index, node numbering, topology and dynamics records of the
// gels it builds, and its guard against a box changed behind its back.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <string>

#include "form/form.h"
#include "gel/zobject.h"
#include "states/state_sets.h"

namespace {

// Builds a ZCUBE with its own metric and per-axis scales so position tests can tell the three axes
// apart.
ZCUBE Cube(int ni, int nj, int nk, float metric = 1.0f, float sx = 1.0f, float sy = 1.0f,
           float sz = 1.0f) {
    return ZCUBE{ni, nj, nk, metric, sx, sy, sz};
}

// Returns the gel's topology records; nodes are read as 1..npts throughout, and slot 0 only
// appears in the mask checks.
ZTOPREC* Top(ZObject* g) { return ZStateElements<ZTOPREC>(g->mainSet, ZSK_TOP, 0); }
ZDYNREC* Dyn(ZObject* g) { return ZStateElements<ZDYNREC>(g->mainSet, ZSK_DYN, 0); }
ZMATTER* Mat(ZObject* g) { return ZStateElements<ZMATTER>(g->mainSet, ZSK_MAT, 0); }

// Counts the non-zero neighbour slots of a node, that is, how many lattice links it has.
int LinkCount(const ZTOPREC& t) {
    int n = 0;
    for (int w : t.nb) n += w != 0;
    return n;
}

// Box sizes for the index layout check, including flat boxes and a single point.
struct IndexCase {
    int ni, nj, nk;
};

class FormIndex : public testing::TestWithParam<IndexCase> {};

// cellIndex gives 1 + (i-1) + (j-1)*ni + (k-1)*ni*nj for in-range coordinates and 0 for any
// coordinate outside 1..n; for a 3 x 4 x 2 box, (1, 1, 2) gives 3*4 + 1 = 13.
TEST_P(FormIndex, SinkOutsideAndIFastestInside) {
    const IndexCase c = GetParam();
    ZCUBE cube = Cube(c.ni, c.nj, c.nk);
    ZForm form(&cube);
    const int N = c.ni * c.nj * c.nk;
    EXPECT_EQ(form.pointCount(), N);
    EXPECT_EQ(form.cellIndex(0, 1, 1), 0);
    EXPECT_EQ(form.cellIndex(c.ni + 1, 1, 1), 0);
    EXPECT_EQ(form.cellIndex(1, 0, 1), 0);
    EXPECT_EQ(form.cellIndex(1, c.nj + 1, 1), 0);
    EXPECT_EQ(form.cellIndex(1, 1, 0), 0);
    EXPECT_EQ(form.cellIndex(1, 1, c.nk + 1), 0);
    EXPECT_EQ(form.cellIndex(1, 1, 1), 1);
    EXPECT_EQ(form.cellIndex(c.ni, c.nj, c.nk), N);
    // When an axis has only one point, stepping to coordinate 2 leaves the box and must give 0
    // rather than wrapping into the next row.
    EXPECT_EQ(form.cellIndex(2, 1, 1), c.ni > 1 ? 2 : 0);
    EXPECT_EQ(form.cellIndex(1, 2, 1), c.nj > 1 ? c.ni + 1 : 0);
    EXPECT_EQ(form.cellIndex(1, 1, 2), c.nk > 1 ? c.ni * c.nj + 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Boxes, FormIndex,
                         testing::Values(IndexCase{5, 5, 5}, IndexCase{3, 4, 2}, IndexCase{4, 3, 1},
                                         IndexCase{1, 1, 1}, IndexCase{7, 2, 3}));

// A fully filled default box of 5 x 5 x 5 points gives 125 nodes numbered in the same i-fastest
// order as the point index.
TEST(FormBuild, FullDefaultBoxNumbersSurfaceAndLinks) {
    ZCUBE cube;
    ZSetDefaultCube(&cube);
    ZForm form(&cube);
    form.fill();
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    std::unique_ptr<ZObject> gel(form.createGel(7, 30, 0, 100, &matter));
    ASSERT_NE(gel, nullptr);
    ASSERT_EQ(gel->npts, 125);
    EXPECT_EQ(gel->geln, 7);
    ZTOPREC* top = Top(gel.get());
    ASSERT_NE(top, nullptr);
    // Node 2 is (2, 1, 1) and node 6 is (1, 2, 1), the first steps along i and then j.
    EXPECT_EQ(top[2].i, 2);
    EXPECT_EQ(top[2].j, 1);
    EXPECT_EQ(top[6].i, 1);
    EXPECT_EQ(top[6].j, 2);
    int interior = 0;
    for (int n = 1; n <= 125; ++n) {
        const ZTOPREC& t = top[n];
        const int m = n - 1;
        ASSERT_EQ(t.i, m % 5 + 1) << n;
        ASSERT_EQ(t.j, m / 5 % 5 + 1) << n;
        ASSERT_EQ(t.k, m / 25 + 1) << n;
        const bool onFace = t.i == 1 || t.i == 5 || t.j == 1 || t.j == 5 || t.k == 1 || t.k == 5;
        interior += !onFace;
        // Surface nodes carry motion mask 6 and collision mask 2, interior nodes 10 and 0, both in
        // the top record and in the gel's per-node mask arrays.
        EXPECT_EQ(t.motionMask, onFace ? 6 : 10) << n;
        EXPECT_EQ(t.collisionMask, onFace ? 2 : 0) << n;
        EXPECT_EQ(gel->motionMask[n], onFace ? 6u : 10u) << n;
        EXPECT_EQ(gel->collisionMask[n], onFace ? 2u : 0u) << n;
        EXPECT_EQ(t.reserved0, 0);
        EXPECT_EQ(t.reserved2, 0);
        EXPECT_EQ(t.fixed, 0);
        EXPECT_EQ(t.gluePartner, 0);
        // Cells sit at their lowest corner, so the last point layer of each axis owns no cell.
        EXPECT_EQ(t.cellFilled, (t.i < 5 && t.j < 5 && t.k < 5) ? 1 : 0) << n;
        // Every lattice edge of a full box touches a filled cell.
        EXPECT_EQ(t.nb[0], t.i > 1 ? n - 1 : 0) << n;
        EXPECT_EQ(t.nb[1], t.i < 5 ? n + 1 : 0) << n;
        EXPECT_EQ(t.nb[2], t.j > 1 ? n - 5 : 0) << n;
        EXPECT_EQ(t.nb[3], t.j < 5 ? n + 5 : 0) << n;
        EXPECT_EQ(t.nb[4], t.k > 1 ? n - 25 : 0) << n;
        EXPECT_EQ(t.nb[5], t.k < 5 ? n + 25 : 0) << n;
        // Mirrors reflect a coordinate c to 6 - c across the middle plane: node 1 at i = 1 mirrors
        // to 1 + 4 = 5, which is i = 5.
        EXPECT_EQ(t.mirror[0], n + (6 - 2 * t.i)) << n;
        EXPECT_EQ(t.mirror[1], n + (6 - 2 * t.j) * 5) << n;
        EXPECT_EQ(t.mirror[2], n + (6 - 2 * t.k) * 25) << n;
    }
    // Only the 3 x 3 x 3 block away from every face is interior, so 27 nodes.
    EXPECT_EQ(interior, 27);
    // Slot 0 of the mask arrays belongs to no node and stays 0.
    EXPECT_EQ(gel->motionMask[0], 0u);
    EXPECT_EQ(gel->collisionMask[0], 0u);
    EXPECT_EQ(gel->faces, 96);  // 16 per side of the box
    EXPECT_EQ(gel->edges, 48);  // 4 along each of the box's 12 edges
}

// Positions are centred on the box: each is (index - 1 - (n - 1) / 2) times the metric times the
// axis scale, so for nj = 4 the offset is 1.5.
TEST(FormBuild, PositionsCentredSpacedAndScaled) {
    ZCUBE cube = Cube(5, 4, 3, 0.5f, 1.0f, 2.0f, 3.0f);
    ZForm form(&cube);
    form.fill();
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    std::unique_ptr<ZObject> gel(form.createGel(1, 30, 0, 10, &matter));
    ASSERT_EQ(gel->npts, 60);
    EXPECT_FLOAT_EQ(gel->metric, 0.5f);
    ZTOPREC* top = Top(gel.get());
    ZDYNREC* dyn = Dyn(gel.get());
    for (int n = 1; n <= gel->npts; ++n) {
        // The expected values come out exactly in float, which is why the checks compare them with
        // plain equality.
        const float x = (static_cast<float>(top[n].i - 1) - 2.0f) * 0.5f * 1.0f;
        const float y = (static_cast<float>(top[n].j - 1) - 1.5f) * 0.5f * 2.0f;
        const float z = (static_cast<float>(top[n].k - 1) - 1.0f) * 0.5f * 3.0f;
        EXPECT_EQ(dyn[n].refPos.x, x) << n;
        EXPECT_EQ(dyn[n].refPos.y, y) << n;
        EXPECT_EQ(dyn[n].refPos.z, z) << n;
        EXPECT_EQ(dyn[n].pos.x, x) << n;
        EXPECT_EQ(dyn[n].pos.y, y) << n;
        EXPECT_EQ(dyn[n].pos.z, z) << n;
        // A freshly built gel starts at rest with its current position on the reference position
        // and zero velocity, strain and rest offsets.
        EXPECT_EQ(dyn[n].vel.x, 0.0f);
        EXPECT_EQ(dyn[n].curStrain[0][3], 0.0f);
        EXPECT_EQ(dyn[n].restOffset[2][6], 0.0f);
    }
    // The corners span -2..2 metrics along i, -1.5..1.5 along j (times 2), -1..1 along k (times 3).
    EXPECT_EQ(dyn[1].refPos.x, -1.0f);
    EXPECT_EQ(dyn[1].refPos.y, -1.5f);
    EXPECT_EQ(dyn[1].refPos.z, -1.5f);
    EXPECT_EQ(dyn[60].refPos.x, 1.0f);
    EXPECT_EQ(dyn[60].refPos.y, 1.5f);
    EXPECT_EQ(dyn[60].refPos.z, 1.5f);
}

// A box whose metric is refused, either solid (two layers) or flat.
struct BadMetricCase {
    int nk;        ///< 1 for a flat box
    float metric;  ///< the box's metric
};

class FormBadMetric : public testing::TestWithParam<BadMetricCase> {};

// A NaN or infinite metric counts as the bad metric 0: the gel is built, with
// metric 0 and every lattice position at the origin, never NaN.
TEST_P(FormBadMetric, BuildsTheGelOfMetricZero) {
    const BadMetricCase c = GetParam();
    ZCUBE cube = Cube(3, 3, c.nk, c.metric);
    ZForm form(&cube);
    form.fill();
    std::unique_ptr<ZObject> gel(form.createGel(1, 30, 0, 10, nullptr));
    ASSERT_EQ(gel->npts, 9 * c.nk);
    // The stored metric is 0, and so every node's volume share is 0 as well.
    EXPECT_EQ(gel->metric, 0.0f);
    ZDYNREC* dyn = Dyn(gel.get());
    for (int n = 1; n <= gel->npts; ++n) {
        EXPECT_EQ(dyn[n].refPos.x, 0.0f) << n;
        EXPECT_EQ(dyn[n].refPos.y, 0.0f) << n;
        EXPECT_EQ(dyn[n].refPos.z, 0.0f) << n;
        EXPECT_EQ(dyn[n].pos.x, 0.0f) << n;
        EXPECT_EQ(dyn[n].pos.y, 0.0f) << n;
        EXPECT_EQ(dyn[n].pos.z, 0.0f) << n;
        EXPECT_EQ(gel->volumeShare[n], 0.0f) << n;
    }
    // The form's own position lookup must agree with the gel and report the origin for every
    // point.
    for (int p = 1; p <= form.pointCount(); ++p) {
        const ZVECTOR q = form.positionAt(p);
        EXPECT_TRUE(q.x == 0.0f && q.y == 0.0f && q.z == 0.0f) << p;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Metrics, FormBadMetric,
    testing::Values(BadMetricCase{2, 0.0f}, BadMetricCase{2, std::numeric_limits<float>::quiet_NaN()},
                    BadMetricCase{2, std::numeric_limits<float>::infinity()},
                    BadMetricCase{2, -std::numeric_limits<float>::infinity()},
                    BadMetricCase{1, std::numeric_limits<float>::quiet_NaN()},
                    BadMetricCase{1, std::numeric_limits<float>::infinity()}));

// All nodes get the same copy of the given matter; a null matter gives every node the values
// ZSetDefaultMatter writes.
TEST(FormBuild, MatterCopiedToEveryNodeAndNullMatterGivesDefault) {
    ZCUBE cube = Cube(3, 3, 3);
    ZForm form(&cube);
    form.fill();
    ZMATTER matter;
    // Distinct values 0.25, 0.5, ... 3.0 let a copy from the wrong field show up.
    for (int f = 0; f < 12; ++f) matter.m[f] = 0.25f * static_cast<float>(f + 1);
    std::unique_ptr<ZObject> gel(form.createGel(1, 30, 0, 10, &matter));
    ZMATTER* mat = Mat(gel.get());
    for (int n = 1; n <= gel->npts; ++n)
        for (int f = 0; f < 12; ++f) ASSERT_EQ(mat[n].m[f], matter.m[f]);

    // The same form can build a second gel; filling stays as it was.
    std::unique_ptr<ZObject> plain(form.createGel(2, 30, 0, 10, nullptr));
    ZMATTER def;
    ZSetDefaultMatter(&def);
    mat = Mat(plain.get());
    for (int n = 1; n <= plain->npts; ++n)
        for (int f = 0; f < 12; ++f) ASSERT_EQ(mat[n].m[f], def.m[f]);
}

// One filled cell in a 3 x 3 x 3 box gives its 8 corners as nodes, each on the surface and linked
// to 3 neighbours.
TEST(FormBuild, SingleCellGivesEightSurfaceNodesWithThreeLinks) {
    ZCUBE cube = Cube(3, 3, 3);
    ZForm form(&cube);
    form.fillElement(1, 1, 1);
    std::unique_ptr<ZObject> gel(form.createGel(1, 30, 0, 10, nullptr));
    ASSERT_EQ(gel->npts, 8);
    ZTOPREC* top = Top(gel.get());
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(top[n].motionMask, 6) << n;
        EXPECT_EQ(top[n].collisionMask, 2) << n;
        EXPECT_EQ(LinkCount(top[n]), 3) << n;
        // Mirrors of coordinate 1 fall on the unused layer 3; coordinate 2 mirrors onto itself.
        EXPECT_EQ(top[n].mirror[0], top[n].i == 2 ? n : 0) << n;
        EXPECT_EQ(top[n].mirror[1], top[n].j == 2 ? n : 0) << n;
        EXPECT_EQ(top[n].mirror[2], top[n].k == 2 ? n : 0) << n;
    }
    // Node 1 is the origin corner of the one filled cell; node 2 at (2, 1, 1) owns the empty cell
    // (2, 1, 1).
    EXPECT_EQ(top[1].cellFilled, 1);
    EXPECT_EQ(top[2].cellFilled, 0);
    // A single cube has 6 faces and 12 edges.
    EXPECT_EQ(gel->faces, 6);
    EXPECT_EQ(gel->edges, 12);
}

TEST(FormBuild, LShapeLinksOnlyAlongFilledCellsAndMarksInnerCorner) {
    // Cells (1,1,1), (2,1,1), (1,2,1): the points around the missing cell
    // (2,2,1) are still used, but the edge (3,2)-(3,3) touches no filled cell.
    ZCUBE cube = Cube(4, 4, 2);
    ZForm form(&cube);
    form.fillElement(1, 1, 1);
    form.fillElement(2, 1, 1);
    form.fillElement(1, 2, 1);
    std::unique_ptr<ZObject> gel(form.createGel(1, 30, 0, 10, nullptr));
    // Layer k = 1 uses all of the 3 x 3 points except (3, 3), which only the missing cell touches;
    // the layer above repeats that, so 8 + 8.
    ASSERT_EQ(gel->npts, 16);  // 8 points per layer, two layers
    const int p22 = form.nodeAt(form.cellIndex(2, 2, 1));
    const int p32 = form.nodeAt(form.cellIndex(3, 2, 1));
    const int p23 = form.nodeAt(form.cellIndex(2, 3, 1));
    ASSERT_NE(p22, 0);
    ASSERT_NE(p32, 0);
    ASSERT_NE(p23, 0);
    EXPECT_EQ(form.nodeAt(form.cellIndex(3, 3, 1)), 0);
    ZTOPREC* top = Top(gel.get());
    // A link is made only along an edge of a filled cell, so the two edges of the missing cell's
    // far corner get no link.
    EXPECT_EQ(top[p22].nb[1], p32);  // i+1 along the filled cell (2,1,1)
    EXPECT_EQ(top[p22].nb[3], p23);  // j+1 along the filled cell (1,2,1)
    EXPECT_EQ(top[p32].nb[3], 0);    // j+1 of (3,2) would need cell (2,2,1)
    EXPECT_EQ(top[p23].nb[1], 0);
    // The inner corner (2,2): three filled cells around it, so it is unbalanced along i and j.
    EXPECT_EQ(form.surfaceAt(form.cellIndex(2, 2, 1)), 3);
}

// A flat box of one layer gives nodes at height 0, with no k links and the scale sz ignored for
// height.
TEST(FormBuild, FlatBoxGivesFourSurfaceNodesAtZeroWithoutKLinks) {
    ZCUBE cube = Cube(3, 3, 1, 2.0f, 1.0f, 1.0f, 5.0f);
    ZForm form(&cube);
    form.fillElement(1, 1, 1);
    std::unique_ptr<ZObject> gel(form.createGel(1, 30, 0, 10, nullptr));
    ASSERT_EQ(gel->npts, 4);
    ZTOPREC* top = Top(gel.get());
    ZDYNREC* dyn = Dyn(gel.get());
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(top[n].motionMask, 6) << n;
        EXPECT_EQ(top[n].collisionMask, 2) << n;
        EXPECT_EQ(top[n].nb[4], 0);
        EXPECT_EQ(top[n].nb[5], 0);
        EXPECT_EQ(LinkCount(top[n]), 2) << n;
        EXPECT_EQ(top[n].mirror[2], n);  // layer 1 mirrors onto itself
        EXPECT_EQ(dyn[n].refPos.z, 0.0f);
        // With ni = 3 and metric 2 the x positions are (i - 2) * 2, that is -2 and 0 for the two
        // used columns.
        EXPECT_EQ(dyn[n].refPos.x, (static_cast<float>(top[n].i - 1) - 1.0f) * 2.0f);
    }
    // The single flat cell counts as one face bounded by 4 edges.
    EXPECT_EQ(gel->faces, 1);
    EXPECT_EQ(gel->edges, 4);
}

// An empty form still yields a gel object, with no nodes and no faces.
TEST(FormBuild, EmptyFormBuildsAGelWithoutNodes) {
    ZCUBE cube = Cube(4, 4, 4);
    ZForm form(&cube);
    std::unique_ptr<ZObject> gel(form.createGel(3, 30, 0, 10, nullptr));
    ASSERT_NE(gel, nullptr);
    EXPECT_EQ(gel->npts, 0);
    EXPECT_EQ(gel->faces, 0);
}

// Building again must clear the node numbers of the previous build rather than keep them.
TEST(FormBuild, RebuildAfterEmptyingClearsStaleNodeNumbers) {
    ZCUBE cube = Cube(3, 3, 3);
    ZForm form(&cube);
    form.fill();
    std::unique_ptr<ZObject> a(form.createGel(1, 30, 0, 10, nullptr));
    const int corner = form.cellIndex(3, 3, 3);
    EXPECT_EQ(form.nodeAt(corner), 27);
    // Point (3, 3, 3) of a 3-point box belongs only to cell (2, 2, 2), so emptying that cell
    // leaves it unused.
    form.emptyElement(2, 2, 2);
    std::unique_ptr<ZObject> b(form.createGel(1, 30, 0, 10, nullptr));
    EXPECT_EQ(b->npts, 26);
    // The stale number 27 must not survive; the unused corner reads 0 and the count drops to 26.
    EXPECT_EQ(form.nodeAt(corner), 0);
    EXPECT_EQ(form.lastNodeCount(), 26);
}

// The form copies the box sizes when it is built; later changes to the ZCUBE are ignored by every
// edit and by createGel until reCreate reads them again.
TEST(FormGuard, BoxChangedAfterConstructionIsNotReadUntilReCreate) {
    ZCUBE cube = Cube(3, 3, 3);
    ZForm form(&cube);
    cube.ni = 40;  // the caller grows the box without telling the form
    cube.nk = 1;
    form.fill();
    // i = 30 is outside the 3-point box the form still holds, so this fill does nothing.
    form.fillElement(30, 1, 1);
    ZMVECTOR mv{0, 0, 0.0f, 0.0f, 0.0f};
    form.createMAssoc(10.0f, 0.0f, 0.0f, &mv);
    EXPECT_EQ(form.autoFill(), 0);
    std::unique_ptr<ZObject> gel(form.createGel(1, 30, 0, 10, nullptr));
    ASSERT_EQ(gel->npts, 27);
    // The last node sits at x = (3 - 1 - 1) * 1 = 1, the centred place in a 3-point box, and at z
    // = 1, so the box was still read as 3 layers deep.
    EXPECT_EQ(Dyn(gel.get())[27].refPos.x, 1.0f);  // still centred for three points
    EXPECT_EQ(Dyn(gel.get())[27].refPos.z, 1.0f);  // and still solid
    // reCreate takes the new sizes, 40 x 3 x 1 = 120 points, and starts with no point marked used.
    form.reCreate();
    EXPECT_EQ(form.sizeI(), 40);
    EXPECT_EQ(form.sizeK(), 1);
    EXPECT_EQ(form.pointCount(), 120);
    EXPECT_EQ(form.usedAt(1), 0);
}

// Point counts the constructor must refuse.
struct BadCube {
    int ni, nj, nk;
};

class FormBadSize : public testing::TestWithParam<BadCube> {};

// A refused box prints one line to stderr from reCreate and leaves the form without arrays; every
// edit after that is a no-op.
TEST_P(FormBadSize, RefusedWithDiagnosticAndNoArrays) {
    const BadCube c = GetParam();
    ZCUBE cube = Cube(c.ni, c.nj, c.nk);
    testing::internal::CaptureStderr();
    ZForm form(&cube);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "ZForm::reCreate: bad cube size " + std::to_string(c.ni) + " x " +
                       std::to_string(c.nj) + " x " + std::to_string(c.nk) + "\n");
    EXPECT_FALSE(form.hasArrays());
    EXPECT_EQ(form.pointCount(), 0);
    form.fill();
    form.fillElement(1, 1, 1);
    form.fillCube(1, 1, 1, 3, 3, 3);
    form.emptyElement(1, 1, 1);
    EXPECT_EQ(form.autoFill(), 0);
    ZMVECTOR mv{5, 6, 1.0f, 2.0f, 3.0f};
    // With no arrays createMAssoc leaves the association alone, so element keeps its 6, and the
    // cast returns 0.
    form.createMAssoc(0.0f, 0.0f, 0.0f, &mv);
    EXPECT_EQ(form.castMAssoc(1, &mv), 0);
    EXPECT_EQ(mv.element, 6);
    // createGel returns nullptr here, whereas an empty but valid form yields a gel of 0 nodes.
    EXPECT_EQ(form.createGel(1, 30, 0, 10, nullptr), nullptr);
}

// Zero or negative sizes, a product too large to hold, and products that overflow 32-bit integers
// are all refused.
INSTANTIATE_TEST_SUITE_P(Sizes, FormBadSize,
                         testing::Values(BadCube{0, 5, 5}, BadCube{5, -1, 5}, BadCube{5, 5, 0},
                                         BadCube{2000, 2000, 2000},
                                         // wraps to a small product in 32 bits
                                         BadCube{65536, 65536, 1}, BadCube{INT_MAX, INT_MAX, 2},
                                         BadCube{INT_MAX, INT_MAX, INT_MAX}));

// A null box is reported with its own line; lookups give 0 and the edit calls below, given a null
// gel or a form without arrays, do nothing.
TEST(FormGuard, NullCubeGivesAFormWithoutArrays) {
    testing::internal::CaptureStderr();
    ZForm form(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZForm::reCreate: no cube\n");
    EXPECT_FALSE(form.hasArrays());
    EXPECT_EQ(form.createGel(1, 30, 0, 10, nullptr), nullptr);
    form.objectExtent(nullptr);
    form.extrudeCells(1, 1);
    EXPECT_EQ(form.cellIndex(1, 1, 1), 0);
}

// A form starts empty: createGel on it builds a gel of 0 nodes, and says so.
TEST(FormBuild, EmptyFormGivesAGelOfNoNodesWithALine) {
    ZCUBE cube = Cube(3, 3, 3);
    ZForm form(&cube);
    testing::internal::CaptureStderr();
    std::unique_ptr<ZObject> empty(form.createGel(1, 30, 0, 0, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZForm::createGel: the form has no filled cell (fill, fillElement or fillCube first): the gel has 0 nodes\n");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->npts, 0);
    form.fill();
    testing::internal::CaptureStderr();
    std::unique_ptr<ZObject> full(form.createGel(2, 30, 0, 0, nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->npts, 27);
}

}  // namespace
