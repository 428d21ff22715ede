// Binding a mesh to a gel: transforms, sizing, building a gel around a mesh,
// ties, following the lattice and the gel's lifetime.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/zl_math.h"
#include "form/form.h"
#include "gel/zobject.h"
#include "geo_mesh_fixture.h"
#include "geometry/gobject.h"
#include "handles/gel_object_access.h"
#include "zelloid.h"

namespace {

ZMATRIX Identity() {
    ZMATRIX m;
    std::memset(&m, 0, sizeof(m));
    m.m[0] = m.m[4] = m.m[8] = 1.0f;
    return m;
}

// Rotation by a about y (row-vector convention p m).
ZMATRIX TurnY(float a) {
    ZMATRIX m = Identity();
    m.m[0] = std::cos(a);
    m.m[2] = -std::sin(a);
    m.m[6] = std::sin(a);
    m.m[8] = std::cos(a);
    return m;
}

ZVECTOR Times(const ZVECTOR& v, const ZMATRIX& M) {
    return ZVECTOR{v.x * M.m[0] + v.y * M.m[3] + v.z * M.m[6], v.x * M.m[1] + v.y * M.m[4] + v.z * M.m[7],
                   v.x * M.m[2] + v.y * M.m[5] + v.z * M.m[8]};
}

// A mesh of points on a 5 x 5 x 5 grid over [x0, x0 + 2] x [0, 2] x [0, 2],
// inside the lattice that createGGel sizes over it.
void MakeGridMesh(GObject& g, float x0 = 0.0f) {
    std::vector<ZVECTOR> pts;
    for (int k = 0; k < 5; ++k)
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i) pts.push_back(ZVECTOR{x0 + 0.5f * i, 0.5f * j, 0.5f * k});
    MakeMesh(g, pts, {ZFACE3{{1, 2, 3}}}, {});
}

struct Built {
    ZCUBE cube{};
    ZMATTER matter{};
    ZObject* gel = nullptr;
};

Built Build(GObject& g, int geln = 4, const char* name = "bound", int dim = 3, int mode = 0) {
    Built b;
    ZSetDefaultMatter(&b.matter);
    b.gel = g.createGGel(geln, 25, 0, 0, mode, name, 13, dim, 4, 5, &b.cube, &b.matter, 77);
    return b;
}

void ExpectNear(const ZVECTOR& a, const ZVECTOR& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST(GeoTransforms, SlotCodesAndCascade) {
    struct Case {
        int k;
        bool written[5];
    };
    const Case cases[] = {
        {-1, {true, false, false, false, false}}, {0, {false, true, true, true, true}},
        {-5, {false, false, true, true, true}},   {-2, {false, false, false, true, true}},
        {-4, {false, false, false, false, true}}, {-3, {false, false, false, false, false}},
        {1, {false, false, false, false, false}}, {-6, {false, false, false, false, false}},
    };
    const int read[5] = {-1, 0, -5, -2, -4};
    for (const Case& c : cases) {
        GObject g;
        const ZVECTOR t{1.0f, 2.0f, 3.0f};
        const ZMATRIX m = TurnY(0.3f);
        g.setTransform(c.k, &t, &m);
        for (int s = 0; s < 5; ++s) {
            ZVECTOR got{-9.0f, -9.0f, -9.0f};
            ZMATRIX gm = Identity();
            g.getTransform(read[s], &got, &gm);
            SCOPED_TRACE("k " + std::to_string(c.k) + " slot " + std::to_string(s));
            EXPECT_EQ(got.x, c.written[s] ? 1.0f : 0.0f);
            EXPECT_EQ(got.z, c.written[s] ? 3.0f : 0.0f);
            EXPECT_EQ(gm.m[2], c.written[s] ? m.m[2] : 0.0f);
        }
        g.clearTransform(c.k);
        for (int s = 0; s < 5; ++s) {
            EXPECT_EQ(g.T[s].t.x, 0.0f);
            EXPECT_EQ(g.T[s].m.m[0], 1.0f);
        }
    }
    GObject g;
    ZVECTOR t{5.0f, 5.0f, 5.0f};
    ZMATRIX m = TurnY(1.0f);
    g.getTransform(-3, &t, &m);  // writes nothing
    EXPECT_EQ(t.x, 5.0f);
    EXPECT_EQ(m.m[0], std::cos(1.0f));
}

TEST(GeoBinding, FitCubeToBoundsTable) {
    struct Case {
        float ex, ey, ez;
        int axis, ncells;
        int ok, ni, nj, nk;
        float metric;
    };
    const float inf = INFINITY;
    const Case cases[] = {
        {10, 4, 1, 1, 11, 1, 11, 5, 2, 1.0f},
        {10, 4, 1, 4, 11, 1, 11, 5, 2, 1.0f},
        {10, 4.1f, 1, 1, 11, 1, 11, 5, 2, 1.0f},
        {10, 4.5f, 1, 1, 11, 1, 11, 6, 2, 1.0f},
        {10, 4, 0, 1, 11, 1, 11, 5, 1, 1.0f},   // flat across the sizing axis: one layer
        {4, 10, 1, 2, 11, 1, 5, 11, 2, 1.0f},
        {10, 4, 1, 1, 1, 0, 0, 0, 0, 0.0f},     // too few cells
        {10, 4, 1, 5, 11, 0, 0, 0, 0, 0.0f},    // no such axis
        {0, 4, 1, 1, 11, 0, 0, 0, 0, 0.0f},     // flat along the sizing axis
        {0, 0, 0, 4, 11, 0, 0, 0, 0, 0.0f},     // coincident points
        {inf, 4, 1, 1, 11, 0, 0, 0, 0, 0.0f},   // infinite extent
        {10, inf, 1, 1, 11, 0, 0, 0, 0, 0.0f},
        {10, 1e30f, 1, 1, 11, 1, 11, 101, 2, 1.0f},  // huge count kept above 100
    };
    for (const Case& c : cases) {
        const ZWALLS b{1, 0.0f, c.ex, 0.0f, c.ey, 0.0f, c.ez};
        ZCUBE cube{7, 7, 7, 3.0f, 2.0f, 2.0f, 2.0f};
        SCOPED_TRACE(std::to_string(c.ex) + " x " + std::to_string(c.ey) + " x " + std::to_string(c.ez));
        EXPECT_EQ(fitCubeToBounds(&b, c.axis, c.ncells, &cube), c.ok);
        EXPECT_EQ(cube.ni, c.ni);
        EXPECT_EQ(cube.nj, c.nj);
        EXPECT_EQ(cube.nk, c.nk);
        EXPECT_EQ(cube.metric, c.metric);
    }
    // The bounds of a mesh without points (9e30 / -9e30) make no box.
    const ZWALLS empty{1, 9e30f, -9e30f, 9e30f, -9e30f, 9e30f, -9e30f};
    ZCUBE cube{};
    EXPECT_EQ(fitCubeToBounds(&empty, 4, 11, &cube), 0);
}

TEST(GeoBinding, SizingLineForTooLargeBoxes) {
    const float heights[] = {100.0f, 1e30f};
    for (float h : heights) {
        ZWALLS b{1, 0.0f, 10.0f, 0.0f, h, 0.0f, 1.0f};
        ZCUBE cube{};
        ZMATTER matter;
        ZSetDefaultMatter(&matter);
        const float m0 = matter.m[0];
        ZVECTOR centre{7.0f, 7.0f, 7.0f};
        testing::internal::CaptureStderr();
        EXPECT_EQ(ZCreateGGel(3, 1, 11, &b, &centre, &cube, &matter), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZCreateGGel: Cube dims too large\n");
        EXPECT_EQ(matter.m[0], m0);
        EXPECT_EQ(centre.x, 7.0f);
        EXPECT_EQ(ZGelFormInUse(), nullptr);
    }
    // A mesh 10 x 100 x 1 needs 101 points along y: no gel.
    GObject g;
    MakeMesh(g, {ZVECTOR{0, 0, 0}, ZVECTOR{10, 100, 1}}, {}, {});
    ZCUBE cube{};
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    testing::internal::CaptureStderr();
    EXPECT_EQ(g.createGGel(1, 25, 0, 0, 0, "big", 13, 3, 1, 11, &cube, &matter, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZCreateGGel: Cube dims too large\n");
    EXPECT_EQ(g.MGel, nullptr);
    EXPECT_EQ(ZGelFormInUse(), nullptr);
}

TEST(GeoBinding, DimChoosesFlatOrSolidGel) {
    const int dims[] = {2, 3};
    for (int dim : dims) {
        GObject g;
        MakeGridMesh(g);
        Built b = Build(g, 4, "bound", dim);
        ASSERT_NE(b.gel, nullptr);
        EXPECT_EQ(b.cube.nk, dim == 2 ? 1 : 5);
        EXPECT_EQ(b.gel->isFlat(), dim == 2 ? 1 : 0);
        EXPECT_EQ(b.cube.metric, 0.5f);
        EXPECT_EQ(b.matter.m[0], 0.5f);
        EXPECT_EQ(b.gel->getUserData(), 77u);
        EXPECT_EQ(g.MGel, b.gel);
        EXPECT_EQ(g.MGeln, 4);
        EXPECT_NE(g.stateFlags & kGeoStateAssociated, 0);
        EXPECT_EQ(ZGelFormInUse(), nullptr);
        delete b.gel;
    }
    // A mesh flat in z: dim 3 still makes two point layers.
    GObject g;
    MakeMesh(g, {ZVECTOR{0, 0, 0}, ZVECTOR{2, 2, 0}, ZVECTOR{1, 1, 0}}, {}, {});
    Built b = Build(g);
    ASSERT_NE(b.gel, nullptr);
    EXPECT_EQ(b.cube.nk, 2);
    delete b.gel;
}

TEST(GeoBinding, CreateGGelRefusesBeforeChangingTheMesh) {
    struct Case {
        const char* what;
        int geln, dim, axis, ncells;
        bool nullCube, nullMatter;
    };
    const Case cases[] = {
        {"dim 1", 1, 1, 4, 5, false, false},        {"axis 0", 1, 3, 0, 5, false, false},
        {"ncells 1", 1, 3, 4, 1, false, false},     {"null cube", 1, 3, 4, 5, true, false},
        {"null matter", 1, 3, 4, 5, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GObject g;
        MakeGridMesh(g);
        g.transformFlags = 1;
        g.T[0].t = ZVECTOR{1.0f, 0.0f, 0.0f};
        g.updateEltP3Dyn(3, 9.0f, 9.0f, 9.0f, 1.0f, 1.0f, 1.0f);
        g.assocs[3] = ZMVECTOR{6, 2, 0.1f, 0.2f, 0.3f};
        ZCUBE cube{};
        ZMATTER matter;
        ZSetDefaultMatter(&matter);
        ZObject* gel = g.createGGel(c.geln, 25, 0, 0, 0, "x", 13, c.dim, c.axis, c.ncells,
                                    c.nullCube ? nullptr : &cube, c.nullMatter ? nullptr : &matter, 0);
        EXPECT_EQ(gel, nullptr);
        EXPECT_EQ(g.points[3].x, 9.0f);
        EXPECT_EQ(g.velocities[3].x, 1.0f);
        EXPECT_EQ(g.assocs[3].geln, 6);
        EXPECT_EQ(g.assocs[1].geln, 0);
        EXPECT_EQ(g.MGel, nullptr);
        EXPECT_EQ(ZGelFormInUse(), nullptr);
    }
    GObject none;  // no points
    ZCUBE cube{};
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    EXPECT_EQ(none.createGGel(1, 25, 0, 0, 0, "x", 13, 3, 4, 5, &cube, &matter, 0), nullptr);
}

TEST(GeoBinding, CreateGGelRefusesGelNumbersBelow1OnceTheMeshIsAtRestAndTheBoxSized) {
    // A gel number below 1 is refused after purify(-1) and the sizing: the
    // current points are the rest points under T0, the velocities zero, the
    // box is in cube and its metric in matter field 0. No gel, no ties.
    const int gelns[] = {0, -1, -40};
    for (int geln : gelns) {
        SCOPED_TRACE(geln);
        GObject g;
        MakeGridMesh(g);
        g.transformFlags = 1;
        g.T[0].t = ZVECTOR{1.0f, 0.0f, 0.0f};
        g.updateEltP3Dyn(3, 9.0f, 9.0f, 9.0f, 1.0f, 1.0f, 1.0f);
        g.assocs[3] = ZMVECTOR{6, 2, 0.1f, 0.2f, 0.3f};
        ZCUBE cube{};
        ZMATTER matter;
        ZSetDefaultMatter(&matter);
        EXPECT_EQ(g.createGGel(geln, 25, 0, 0, 0, "x", 13, 3, 4, 5, &cube, &matter, 0), nullptr);
        // Point 3 is base point (1, 0, 0) moved by T0.
        EXPECT_EQ(g.points[3].x, 2.0f);
        EXPECT_EQ(g.points[3].y, 0.0f);
        EXPECT_EQ(g.points[3].z, 0.0f);
        EXPECT_EQ(g.velocities[3].x, 0.0f);
        // The 2 x 2 x 2 box on 5 cells along its longest side.
        EXPECT_EQ(cube.ni, 5);
        EXPECT_EQ(cube.nj, 5);
        EXPECT_EQ(cube.nk, 5);
        EXPECT_EQ(cube.metric, 0.5f);
        EXPECT_EQ(matter.m[0], 0.5f);
        EXPECT_EQ(g.assocs[3].geln, 6);
        EXPECT_EQ(g.assocs[1].geln, 0);
        EXPECT_EQ(g.MGel, nullptr);
        EXPECT_EQ(g.MGeln, 0);
        EXPECT_EQ(g.stateFlags & kGeoStateAssociated, 0);
        EXPECT_EQ(ZGelFormInUse(), nullptr);
    }
}

TEST(GeoBinding, GelStandsOnTheMeshWithOrWithoutName) {
    const char* names[] = {"named", "", nullptr};
    for (const char* name : names) {
        SCOPED_TRACE(name == nullptr ? "null" : name);
        GObject g;
        MakeGridMesh(g, 10.0f);
        Built b = Build(g, 2, name);
        ASSERT_NE(b.gel, nullptr);
        ZVECTOR c{0.0f, 0.0f, 0.0f};
        b.gel->getPos(1, ZSTATE_REST, ZAXIS_ALL, &c, nullptr, nullptr);
        ExpectNear(c, ZVECTOR{11.0f, 1.0f, 1.0f}, 1e-4f);
        g.update();
        for (int i = 1; i <= g.nPts; ++i) ExpectNear(g.points[i], g.basePoints[i], 1e-4f);
        delete b.gel;
    }
}

TEST(GeoBinding, MeshFollowsTranslationT1) {
    GObject g;
    MakeGridMesh(g);
    g.transformFlags = 1;
    const ZVECTOR t{3.0f, -1.0f, 2.0f};
    const ZMATRIX I = Identity();
    g.setTransform(0, &t, &I);
    Built b = Build(g);
    ASSERT_NE(b.gel, nullptr);
    g.update();
    for (int i = 1; i <= g.nPts; ++i) {
        const ZVECTOR& p = g.basePoints[i];
        ExpectNear(g.points[i], ZVECTOR{p.x + t.x, p.y + t.y, p.z + t.z}, 1e-4f);
    }
    delete b.gel;
}

TEST(GeoBinding, MeshFollowsRigidAndSquashedGel) {
    GObject g;
    MakeGridMesh(g);
    Built b = Build(g);
    ASSERT_NE(b.gel, nullptr);
    ZObject* gel = b.gel;
    // Rigid: turn about the box centre and move.
    ZVECTOR centre{1.0f, 1.0f, 1.0f};
    ZMATRIX R = TurnY(0.7f);
    ZVECTOR move{0.5f, 2.0f, -1.0f};
    gel->rotate(ZSTATE_CURRENT, &centre, &R);
    gel->translate(ZSTATE_CURRENT, &move);
    g.update();
    for (int i = 1; i <= g.nPts; ++i) {
        const ZVECTOR& p = g.basePoints[i];
        const ZVECTOR d = Times(ZVECTOR{p.x - 1.0f, p.y - 1.0f, p.z - 1.0f}, R);
        ExpectNear(g.points[i], ZVECTOR{d.x + 1.0f + move.x, d.y + 1.0f + move.y, d.z + 1.0f + move.z}, 2e-4f);
    }
    // Squashed to half height about y = 0.
    gel->initialise(ZSTATE_REST);
    for (int e = 1; e <= gel->npts; ++e) gel->pos[e].y *= 0.5f;
    g.update();
    for (int i = 1; i <= g.nPts; ++i) {
        const ZVECTOR& p = g.basePoints[i];
        ExpectNear(g.points[i], ZVECTOR{p.x, 0.5f * p.y, p.z}, 2e-4f);
    }
    delete gel;
}

TEST(GeoBinding, SuspendFreezesTheMesh) {
    GObject g;
    MakeGridMesh(g);
    Built b = Build(g, 4);
    ASSERT_NE(b.gel, nullptr);
    g.suspendGelMassocs(5);  // another gel: nothing
    EXPECT_NE(g.stateFlags & kGeoStateAssociated, 0);
    g.suspendGelMassocs(-1);
    EXPECT_EQ(g.stateFlags & kGeoStateAssociated, 0);
    EXPECT_EQ(g.MGel, b.gel);
    const std::vector<ZVECTOR> before(g.points, g.points + g.nPts + 1);
    ZVECTOR move{4.0f, 0.0f, 0.0f};
    b.gel->translate(ZSTATE_CURRENT, &move);
    g.update();
    for (int i = 1; i <= g.nPts; ++i) EXPECT_EQ(g.points[i].x, before[i].x);
    // massocGeo ties again (where the gel lies) and switches the ties on.
    ZVECTOR back{-4.0f, 0.0f, 0.0f};
    b.gel->translate(ZSTATE_CURRENT, &back);
    g.massocGeo(b.gel);
    b.gel->translate(ZSTATE_CURRENT, &move);
    EXPECT_NE(g.stateFlags & kGeoStateAssociated, 0);
    g.update();
    for (int i = 1; i <= g.nPts; ++i) EXPECT_NEAR(g.points[i].x, before[i].x + 4.0f, 1e-4f);
    g.suspendMassocs();
    EXPECT_EQ(g.MGel, nullptr);
    EXPECT_EQ(g.MGeln, 0);
    EXPECT_EQ(g.getMGelElt(1), 0);
    delete b.gel;
}

TEST(GeoBinding, InterpolateSkipsTiesOfOtherGelsAndWildElements) {
    GObject g;
    MakeGridMesh(g);
    Built b = Build(g, 4);
    ASSERT_NE(b.gel, nullptr);
    ZVECTOR move{0.0f, 3.0f, 0.0f};
    b.gel->translate(ZSTATE_CURRENT, &move);
    const ZMVECTOR wild[] = {{5, 1, 0.5f, 0.5f, 0.5f}, {4, 0, 0.5f, 0.5f, 0.5f},
                             {4, -7, 0.5f, 0.5f, 0.5f}, {4, 1 << 30, 0.5f, 0.5f, 0.5f}};
    for (int w = 0; w < 4; ++w) {
        g.assocs[w + 1] = wild[w];
        g.points[w + 1] = ZVECTOR{-5.0f, -5.0f, -5.0f};
    }
    g.interpolate();
    for (int w = 1; w <= 4; ++w) EXPECT_EQ(g.points[w].y, -5.0f);
    for (int i = 5; i <= g.nPts; ++i) EXPECT_NEAR(g.points[i].y, g.basePoints[i].y + 3.0f, 1e-4f);
    delete b.gel;
}

TEST(GeoBinding, MassocGeoAndClearGelMassocs) {
    ZCUBE cube{3, 3, 3, 1.0f, 1.0f, 1.0f, 1.0f};
    ZForm form(&cube);
    form.fill();
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    ZObject* gel = form.createGel(0, 25, 0, 0, &matter);
    ASSERT_NE(gel, nullptr);
    gel->createAState(-1);
    GObject g;
    MakeMesh(g, {ZVECTOR{0.2f, 0.1f, 0.3f}, ZVECTOR{-0.5f, 0.5f, 0.5f}, ZVECTOR{50, 50, 50}}, {}, {});
    // A gel numbered 0 only becomes MGel.
    g.massocGeo(gel);
    EXPECT_EQ(g.MGel, gel);
    EXPECT_EQ(g.MGeln, 0);
    EXPECT_EQ(g.stateFlags & kGeoStateAssociated, 0);
    EXPECT_EQ(g.assocs[1].geln, 0);
    gel->setGeln(6);
    g.massocGeo(gel);
    EXPECT_EQ(g.MGeln, 6);
    EXPECT_EQ(g.assocs[1].geln, 6);
    EXPECT_GE(g.getMGelElt(1), 1);
    // A number no tie carries: the binding stays while ties remain.
    g.clearGelMassocs(9);
    EXPECT_EQ(g.MGel, gel);
    EXPECT_EQ(g.MGeln, 6);
    g.clearGelMassocs(6);
    EXPECT_EQ(g.MGel, nullptr);
    EXPECT_EQ(g.MGeln, 0);
    EXPECT_EQ(g.stateFlags & kGeoStateAssociated, 0);
    // No tie at all: any number clears the binding.
    g.setMGel(gel);
    g.setMGeln(6);
    g.clearGelMassocs(9);
    EXPECT_EQ(g.MGel, nullptr);
    EXPECT_EQ(g.MGeln, 0);
    delete gel;
}

TEST(GeoBinding, DestroyedGelUnbindsEveryMesh) {
    GObject a;
    GObject b;
    MakeGridMesh(a);
    MakeGridMesh(b);
    Built built = Build(a, 4);
    ASSERT_NE(built.gel, nullptr);
    b.massocGeo(built.gel);
    EXPECT_EQ(b.MGel, built.gel);
    delete built.gel;
    for (GObject* g : {&a, &b}) {
        EXPECT_EQ(g->MGel, nullptr);
        EXPECT_EQ(g->MGeln, 0);
        EXPECT_EQ(g->stateFlags & kGeoStateAssociated, 0);
        const std::vector<ZVECTOR> before(g->points, g->points + g->nPts + 1);
        g->update();
        g->interpolate();
        g->resetGGel(0);
        for (int i = 1; i <= g->nPts; ++i) EXPECT_EQ(g->points[i].x, before[i].x);
    }
    // A mesh destroyed before its gel leaves no watcher behind.
    Built again = Build(a, 4);
    ASSERT_NE(again.gel, nullptr);
    {
        GObject c;
        MakeGridMesh(c);
        c.massocGeo(again.gel);
    }
    a.clearMassocs();
    EXPECT_EQ(again.gel->findWatcher(nullptr), nullptr);
    delete again.gel;  // ASan: no watcher of a dead mesh is called
}

TEST(GeoBinding, HandleCreateGGelAndGetMGel) {
    CZLGeoObject geo;
    zlgeoinfo_tag info = {};
    std::strcpy(info.name, "h");
    info.nPts = 8;
    ASSERT_EQ(geo.create(&info, 1, 0), 1);
    for (int i = 0; i < 8; ++i) geo.setEltP3(i + 1, float(i & 1), float((i >> 1) & 1), float(i >> 2));
    geo.closeSetElts();
    ZCUBE cube{};
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    char name[] = "hgel";
    CZLGelObject* gel = geo.createGGel(3, 25, 0, 0, 0, name, 13, 3, 4, 3, &cube, &matter, 1);
    ASSERT_NE(gel, nullptr);
    EXPECT_EQ(geo.getMGel(), gel);
    EXPECT_EQ(geo.getMGeln(), 3);
    geo.massocGeo(nullptr);
    geo.setMGel(nullptr);
    EXPECT_EQ(geo.getMGel(), gel);
    delete gel;
    EXPECT_EQ(geo.getMGel(), nullptr);
    EXPECT_EQ(geo.getMGeln(), 0);
}

TEST(GeoBinding, PlacementNeedsASolver) {
    ZCUBE cube{3, 3, 3, 1.0f, 1.0f, 1.0f, 1.0f};
    ZForm form(&cube);
    form.fill();
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    ZObject* gel = form.createGel(2, 25, 0, 0, &matter);
    ASSERT_NE(gel, nullptr);
    ASSERT_EQ(gel->solver, nullptr);
    GObject g;
    MakeMesh(g, {ZVECTOR{0.2f, 0.1f, 0.3f}}, {}, {});
    g.transformFlags = 1 | 16;
    g.T[1].t = ZVECTOR{5.0f, 0.0f, 0.0f};
    g.timeStep = 0.04f;
    g.massocGeo(gel);
    ZVECTOR before{0.0f, 0.0f, 0.0f};
    gel->getPos(1, 0, ZAXIS_ALL, &before, nullptr, nullptr);
    g.resetGGel(0);
    g.resetGelNIINs(2, 0);
    g.resetGelNIINs(2, -1);
    ZVECTOR after{0.0f, 0.0f, 0.0f};
    gel->getPos(1, 0, ZAXIS_ALL, &after, nullptr, nullptr);
    EXPECT_EQ(after.x, before.x);
    delete gel;
}

TEST(GeoBinding, PlaceAndUnplaceRoundTrip) {
    GObject g;
    MakeGridMesh(g);
    g.transformFlags = 1 | 4;
    g.timeStep = 0.04f;
    const ZMATRIX I = Identity();
    const ZVECTOR t1{2.0f, 0.0f, 0.0f};
    const ZVECTOR t2{2.0f, 0.1f, 0.0f};
    g.setTransform(0, &t1, &I);
    g.setTransform(-5, &t2, &I);
    Built b = Build(g, 4);
    ASSERT_NE(b.gel, nullptr);
    ZVECTOR p0{0.0f, 0.0f, 0.0f}, v0{0.0f, 0.0f, 0.0f}, rest{0.0f, 0.0f, 0.0f};
    b.gel->getPos(1, 0, ZAXIS_ALL, &p0, nullptr, nullptr);
    b.gel->getVel(1, 0, ZAXIS_ALL, &v0);
    b.gel->getPos(1, ZSTATE_REST, ZAXIS_ALL, &rest, nullptr, nullptr);
    ExpectNear(p0, ZVECTOR{3.0f, 1.0f, 1.0f}, 1e-4f);
    ExpectNear(v0, ZVECTOR{0.0f, 2.5f, 0.0f}, 1e-3f);  // 0.1 per 0.04 s
    ExpectNear(rest, ZVECTOR{1.0f, 1.0f, 1.0f}, 1e-4f);
    g.resetGelNIINs(4, 0);
    b.gel->getPos(1, ZSTATE_REST, ZAXIS_ALL, &rest, nullptr, nullptr);
    ExpectNear(rest, ZVECTOR{1.0f, 1.0f, 1.0f}, 1e-4f);
    delete b.gel;
}

// --- A mesh-built gel is as stiff as the same matter on a form-built gel ---

TEST(GeoBinding, SizingFoldsTheOldFirstScaleIntoStiffnessAndDamping) {
    // Field 0 becomes the metric the way absScMatter mode 2 makes it so:
    // stiffness and damping times the old field 0 over the metric. The
    // products m0 m3 (squared into the elastic coefficients) and m0 m5 (into
    // the damping ones) stay those of the matter as given. Gel number 0: the
    // box is sized and the matter written, and no gel is made.
    struct Case {
        float side;  // of the cube mesh, sized on 5 points along its longest side
        float m0, stiffness, damping;
        float metric, wantStiffness, wantDamping;
    };
    const Case cases[] = {
        {2.0f, 1.0f, 1.0f, 1.0f, 0.5f, 2.0f, 2.0f},
        {2.0f, 1.0f, 3.0f, 0.25f, 0.5f, 6.0f, 0.5f},
        {2.0f, 2.0f, 1.5f, 1.0f, 0.5f, 6.0f, 4.0f},
        {0.4f, 1.0f, 1.0f, 1.0f, 0.1f, 10.0f, 10.0f},
        {0.004f, 1.0f, 1.0f, 1.0f, 0.01f, 100.0f, 100.0f},  // the metric raised to 0.01
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.side) + ", m0 " + std::to_string(c.m0));
        GObject g;
        MakeMesh(g, {ZVECTOR{0.0f, 0.0f, 0.0f}, ZVECTOR{c.side, c.side, c.side}}, {}, {});
        ZCUBE cube{};
        ZMATTER matter;
        ZSetDefaultMatter(&matter);
        matter.m[0] = c.m0;
        matter.m[3] = c.stiffness;
        matter.m[5] = c.damping;
        const ZMATTER given = matter;
        EXPECT_EQ(g.createGGel(0, 25, 0, 0, 0, "x", 13, 3, 4, 5, &cube, &matter, 0), nullptr);
        EXPECT_FLOAT_EQ(cube.metric, c.metric);
        EXPECT_EQ(matter.m[0], cube.metric);
        EXPECT_FLOAT_EQ(matter.m[3], c.wantStiffness);
        EXPECT_FLOAT_EQ(matter.m[5], c.wantDamping);
        EXPECT_FLOAT_EQ(matter.m[0] * matter.m[3], given.m[0] * given.m[3]);
        EXPECT_FLOAT_EQ(matter.m[0] * matter.m[5], given.m[0] * given.m[5]);
        // Bit for bit the rule of absScMatter mode 2.
        ZMATTER folded = given;
        ZAbsScaleMatter(2, cube.metric, &folded);
        EXPECT_EQ(std::memcmp(&folded, &matter, sizeof matter), 0);
        for (int f : {1, 2, 4, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(matter.m[f], given.m[f]) << "field " << f;
    }
}

namespace {

constexpr int kHeldPart = 4;  // motion part of a hung gel's top layer
int g_hangSubFrames = 1;

int HoldTopLayer(CZLGelObject* gel, int, unsigned long) {
    if (gel == nullptr) return g_hangSubFrames;
    gel->sustainLFix(kHeldPart, nullptr, nullptr);
    return 0;
}

// The gel's current mean node height.
float MeanHeight(CZLGelObject& gel) {
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    gel.getPos(1, ZSTATE_CURRENT, ZAXIS_ALL, &c, nullptr, nullptr);
    return c.y;
}

// Hangs a gel at rest by its top layer under the gravity of its matter and
// returns how far its mean height has dropped, averaged over the last of
// `frames` frames, when it has settled.
float HungSag(CZLGelObject& gel, int frames) {
    gel.initialise(ZSTATE_REST);
    gel.setState(0);
    float top = -1e30f;
    for (int e = 1; e <= gel.getNPts(); ++e) {
        ZVECTOR p{0.0f, 0.0f, 0.0f};
        gel.getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &p);
        top = std::fmax(top, p.y);
    }
    for (int e = 1; e <= gel.getNPts(); ++e) {
        ZVECTOR p{0.0f, 0.0f, 0.0f};
        gel.getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &p);
        if (p.y == top) gel.editPart(kHeldPart, ZKIND_MOTION, e, 1);
    }
    gel.setLFix(kHeldPart, nullptr, nullptr);
    gel.setState(0);
    const float start = MeanHeight(gel);
    const int averaged = frames / 4;
    double sum = 0.0;
    for (int f = 1; f <= frames; ++f) {
        gel.animate(&HoldTopLayer);
        if (f > frames - averaged) sum += MeanHeight(gel);
    }
    return start - static_cast<float>(sum / averaged);
}

}  // namespace

TEST(GeoBinding, MeshBuiltGelSagsAsTheSameBoxThroughTheForm) {
    // A cube mesh builds a gel over the whole box; the same box through a
    // form with the matter as given builds the other. Hung by their top
    // layers under gravity, both sag alike, whatever the metric.
    constexpr int kFps = 60;
    const float metrics[] = {0.1f, 0.25f, 1.0f};
    for (float h : metrics) {
        SCOPED_TRACE("metric " + std::to_string(h));
        const float side = 3.0f * h;  // 4 lattice points along each side
        CZLGeoObject geo;
        zlgeoinfo_tag info = {};
        std::strcpy(info.name, "box");
        info.nPts = 8;
        ASSERT_EQ(geo.create(&info, 1, 0), 1);
        for (int i = 0; i < 8; ++i)
            geo.setEltP3(i + 1, side * float(i & 1), side * float((i >> 1) & 1), side * float(i >> 2));
        geo.closeSetElts();
        ZMATTER given;
        ZSetDefaultMatter(&given);
        given.m[3] = 2.0f;
        given.m[9] = -9.81f;
        ZMATTER matter = given;
        ZCUBE cube{};
        char name[] = "mesh-built";
        CZLGelObject* meshBuilt = geo.createGGel(1, kFps, 0, 0, ZSTATE_REST, name, 13, 3, 4, 4, &cube, &matter, 0);
        ASSERT_NE(meshBuilt, nullptr);
        ASSERT_EQ(cube.ni, 4);
        ASSERT_EQ(cube.nj, 4);
        ASSERT_EQ(cube.nk, 4);
        ASSERT_FLOAT_EQ(cube.metric, h);
        CZLGelForm form(&cube);
        form.fill();
        CZLGelObject* formBuilt = form.createGel(2, kFps, 0, 0, &given);
        ASSERT_NE(formBuilt, nullptr);
        formBuilt->makePhysical(0);
        ASSERT_EQ(formBuilt->getNPts(), meshBuilt->getNPts());
        const int need = static_cast<int>(std::ceil(ZGetOptimumFr(kFps, h, &given)));
        g_hangSubFrames = need > 4 ? need : 4;
        const float formSag = HungSag(*formBuilt, 2 * kFps);
        const float meshSag = HungSag(*meshBuilt, 2 * kFps);
        EXPECT_GT(formSag, 0.0f);
        EXPECT_LT(formSag, 0.5f * side);  // hung, not torn down
        EXPECT_NEAR(meshSag / formSag, 1.0f, 0.05f) << "mesh-built sag " << meshSag << ", form-built " << formSag;
        delete formBuilt;
        delete meshBuilt;
    }
}

// A mesh whose points leave lattice layers without a filled cell builds a
// gel of parts that share no node: built all the same, and said in one line.
struct PartsCase {
    const char* name;
    std::vector<float> layers;  // heights of 5 x 5 grids of points over [0, 0.5] x [0, 0.5]
    int fill;
    const char* said;
};

class GeoBindingParts : public testing::TestWithParam<PartsCase> {};

TEST_P(GeoBindingParts, AGelInPartsThatShareNoNodeIsSaidOnce) {
    const PartsCase& c = GetParam();
    std::vector<ZVECTOR> pts;
    for (float y : c.layers)
        for (int k = 0; k < 5; ++k)
            for (int i = 0; i < 5; ++i) pts.push_back(ZVECTOR{0.125f * i, y, 0.125f * k});
    GObject g;
    MakeMesh(g, pts, {ZFACE3{{1, 2, 3}}}, {});
    ZCUBE cube{};
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    // 5 lattice points along the longest extent (0.5 m): cells of 0.125 m.
    testing::internal::CaptureStderr();
    ZObject* gel = g.createGGel(3, 25, 0, 0, 0, "parts", c.fill, 3, 4, 5, &cube, &matter, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    ASSERT_NE(gel, nullptr);
    EXPECT_NE(gel->solver, nullptr);
    delete gel;
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, GeoBindingParts,
    testing::Values(
        PartsCase{"TwoGridsTwoLayersApart", {0.0f, 0.5f}, 12,
                  "GObject::createGGel: gel 3 falls into 2 parts that share no node\n"},
        PartsCase{"ThreeGridsOneLayerApart", {0.0f, 0.25f, 0.5f}, 12,
                  "GObject::createGGel: gel 3 falls into 2 parts that share no node\n"},
        PartsCase{"TwoGridsFilledBox", {0.0f, 0.5f}, 13, ""},
        PartsCase{"GridsInEveryLayer", {0.0f, 0.125f, 0.25f, 0.375f, 0.5f}, 12, ""}),
    [](const testing::TestParamInfo<PartsCase>& i) { return std::string(i.param.name); });
