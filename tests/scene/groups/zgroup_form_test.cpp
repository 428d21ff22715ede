// zgroup_form_test.cpp - the form's edits of a gel in a gel group: filling
// and emptying the cell beside a face, extruding along each axis, the old
// gel's deletion through its group, the re-pointed handle, refused edits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "form/form.h"
#include "gel_group_fixture.h"
#include "../geometry/geo_mesh_fixture.h"
#include "geometry/gobject.h"
#include "groups/zgroup.h"
#include "groups/zgroup_form.h"
#include "handles/gel_group_access.h"
#include "states/state_sets.h"

namespace {

using zltest::Gel;

/// A group handle with a form-built, physical gel of n x n x n points.
struct Scene {
    ZCUBE cube;
    CZLGelForm form;
    CZLGelGroup group;
    CZLGelObject* h = nullptr;
    // The members are built in declaration order, so cube exists before form takes its address;
    // the tests read s.cube after an edit to see the lattice size the form now holds. With the
    // default n of 3 the gel has 27 points, and createAState gives it the solver that later checks
    // expect.
    explicit Scene(int n = 3, int geln = 1) : cube{n, n, n, 1.0f, 1.0f, 1.0f, 1.0f}, form(&cube) {
        form.fill();
        h = form.createGel(geln, 30, 0, 0, nullptr);
        Gel(h)->createAState(0);
        group.addToZList(h);
    }
    // The ZGroup behind the handle, used to check list order and the head directly.
    ZGroup* g() { return ZGelGroupAccess::get(&group); }
};

// The lattice coordinates i, j, k of a node, read from its topology record in the main set; axis
// 0, 1, 2 picks i, j, k. The tests show they start at 1, so a 3-point side runs 1..3.
int Coord(const ZObject* gel, int node, int axis) {
    const ZTOPREC& t = ZStateElements<ZTOPREC>(gel->mainSet, ZSK_TOP, 0)[node];
    return axis == 0 ? t.i : axis == 1 ? t.j : t.k;
}

/// A surface face normal to axis whose nodes lie at lattice coordinate c.
int FaceAt(const ZObject* gel, int axis, int c) {
    // Faces are numbered from 1 and each has four nodes; a face counts only when all four share
    // coordinate c on the axis. It returns 0 when no face matches, which the callers assert
    // against. For example, axis 0 with c 3 finds a face on the high-x side of a 3x3x3 gel.
    for (int f = 1; f <= gel->faces; ++f) {
        bool all = true;
        for (int q = 0; q < 4; ++q) all = all && Coord(gel, gel->faceList[f].node[q], axis) == c;
        if (all) return f;
    }
    return 0;
}

// If latticeOrigin fails, the test records a failure and the zero vector is returned.
ZVECTOR Origin(ZObject* gel) {
    ZVECTOR o{0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(ZForm::latticeOrigin(gel, &o));
    return o;
}

float Along(const ZVECTOR& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

TEST(GelFormGroupEdit, FillAndEmptyCellsOfAGroupedGel) {
    struct Case {
        int op, axis, coord;  // the face: normal to axis, at lattice coordinate coord
        int npts, faces;
        float originShift;    // along axis, in metrics
    };
    // Filling the cell beside a face adds 4 points and 4 faces (27 to 31, 24 to 28). A cell filled
    // on the low side (coordinate 1) moves the origin back one spacing. Emptying a cell leaves 26
    // points and 24 faces, and op 0 rebuilds the gel unchanged.
    const Case cases[] = {
        {1, 0, 3, 31, 28, 0.0f},  {1, 1, 3, 31, 28, 0.0f}, {1, 2, 3, 31, 28, 0.0f},
        {1, 0, 1, 31, 28, -1.0f}, {1, 2, 1, 31, 28, -1.0f}, {-1, 0, 3, 26, 24, 0.0f},
        {-1, 1, 1, 26, 24, 0.0f}, {0, 0, 1, 27, 24, 0.0f},
    };
    for (const Case& c : cases) {
        Scene s;
        // A second gel, numbered 2, with no solver; it must keep its place and stay untouched.
        CZLGelObject* other = s.form.createGel(2, 30, 0, 0, nullptr);
        s.group.addToZList(other);
        ZObject* old = Gel(s.h);
        const ZVECTOR o0 = Origin(old);
        const int face = FaceAt(old, c.axis, c.coord);
        ASSERT_NE(face, 0);
        ZMATTER m{};
        ZObject* kept = Gel(other);
        // The same handle is returned, now pointing at the rebuilt gel. The old gel is deleted
        // through the group and the new one is appended at the tail, so the kept gel becomes the
        // head.
        EXPECT_EQ(s.form.editTopology(&s.group, s.h, &m, c.op, face), s.h) << c.op << " " << c.axis;
        ZObject* made = Gel(s.h);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->owner, s.h);
        EXPECT_EQ(made->geln, 1);
        EXPECT_EQ(made->npts, c.npts) << c.op << " " << c.axis << " " << c.coord;
        EXPECT_EQ(made->faces, c.faces) << c.op << " " << c.axis << " " << c.coord;
        EXPECT_NE(made->solver, nullptr);
        // The new gel is the last of the list; the other gel is untouched.
        EXPECT_EQ(s.g()->head, kept);
        EXPECT_EQ(kept->next, made);
        EXPECT_EQ(made->next, nullptr);
        EXPECT_EQ(s.group.getNumGels(), 2);
        EXPECT_NEAR(Along(Origin(made), c.axis), Along(o0, c.axis) + c.originShift, 1e-5f);
        // The matter the edit fills in must be nonzero.
        EXPECT_GT(m.m[0] + m.m[1] + m.m[2], 0.0f);
        // The rebuilt gel animates.
        s.group.animate(-1, nullptr);
        EXPECT_EQ(made->clock.getCurrentFrame(), 1);
        for (int n = 1; n <= made->npts; ++n) EXPECT_TRUE(std::isfinite(made->pos[n].y));
    }
}

TEST(GelFormGroupEdit, NullMatterAndNoGroupTakeTheGelOffItsList) {
    Scene s;
    const int face = FaceAt(Gel(s.h), 0, 3);
    // Without a group the gel still leaves the list that holds it.
    EXPECT_EQ(s.form.editTopology(nullptr, s.h, nullptr, 1, face), s.h);
    EXPECT_EQ(s.group.getNumGels(), 0);
    EXPECT_EQ(ZGroup::groupOf(Gel(s.h)), nullptr);
    EXPECT_EQ(Gel(s.h)->npts, 31);
    s.group.animate(-1, nullptr);
    delete s.h;
}

TEST(GelFormGroupEdit, MeshBoundToTheEditedGelIsUnbound) {
    for (bool extrude : {false, true}) {
        Scene s;
        GObject mesh;
        std::vector<ZVECTOR> pts;
        for (int k = 0; k < 3; ++k) pts.push_back(ZVECTOR{0.5f * k, 0.5f, 0.5f});
        MakeMesh(mesh, pts, {ZFACE3{{1, 2, 3}}}, {});
        // The mesh is bound to the gel before the edit. After it, the binding must be cleared, so
        // that update touches no deleted gel.
        mesh.massocGeo(Gel(s.h));
        ASSERT_EQ(mesh.MGel, Gel(s.h));
        CZLGelObject* r = extrude ? s.form.extrudeObject(&s.group, s.h, nullptr, 2, 1)
                                  : s.form.editTopology(&s.group, s.h, nullptr, 1, FaceAt(Gel(s.h), 0, 3));
        ASSERT_EQ(r, s.h);
        EXPECT_EQ(mesh.MGel, nullptr) << extrude;
        EXPECT_EQ(mesh.MGeln, 0) << extrude;
        mesh.update();
        // Extrusion leaves the new gel in no group, so only then does the handle need deleting
        // here.
        if (extrude) delete s.h;
    }
}

TEST(GelFormGroupEdit, TheEditedGelIsRemovedByPointerNotByNumber) {
    Scene s;
    // A twin with the same number 1, so that removing by number would take the wrong gel.
    CZLGelObject* twin = s.form.createGel(1, 30, 0, 0, nullptr);
    Gel(twin)->createAState(0);
    s.group.addToZList(twin);
    ZObject* first = Gel(s.h);
    const int face = FaceAt(Gel(twin), 0, 3);
    EXPECT_EQ(s.form.editTopology(&s.group, twin, nullptr, 1, face), twin);
    EXPECT_EQ(s.g()->head, first);
    EXPECT_EQ(first->npts, 27);
    EXPECT_EQ(first->next, Gel(twin));
    EXPECT_EQ(Gel(twin)->npts, 31);
    EXPECT_EQ(s.group.getNumGels(), 2);
}

TEST(GelFormGroupEdit, RefusedEditsLeaveGelAndHandleAsTheyWere) {
    Scene s;
    CZLGelGroup stranger;
    ZObject* old = Gel(s.h);
    const int faces = old->faces;
    const ZCUBE box = s.cube;
    struct Edit {
        bool extrude;
        bool wrongGroup;
        int a, b;  // op and face, or axis and n
    };
    // Refused edits: face 0, a face past the last, a group that does not hold the gel, a negative
    // layer count, and 98 layers that would take a side of 3 to 101. Each must return null and
    // leave gel, handle, list and cube as they were.
    const Edit edits[] = {{false, false, 1, 0}, {false, false, 1, faces + 1}, {false, true, 1, 1},
                          {true, false, 1, -2}, {true, false, 0, -1},         {true, false, 2, 98},
                          {true, false, -3, 98}, {true, true, 1, 1}};
    for (const Edit& e : edits) {
        CZLGelGroup* grp = e.wrongGroup ? &stranger : &s.group;
        CZLGelObject* r = e.extrude ? s.form.extrudeObject(grp, s.h, nullptr, e.a, e.b)
                                    : s.form.editTopology(grp, s.h, nullptr, e.a, e.b);
        EXPECT_EQ(r, nullptr) << e.extrude << " " << e.a << " " << e.b;
        EXPECT_EQ(Gel(s.h), old);
        EXPECT_EQ(s.g()->head, old);
        EXPECT_EQ(old->npts, 27);
        EXPECT_EQ(s.cube.ni, box.ni);
        EXPECT_EQ(s.cube.nj, box.nj);
        EXPECT_EQ(s.cube.nk, box.nk);
        // The first node still sits at lattice coordinate 1, so the lattice was not renumbered.
        EXPECT_EQ(Coord(old, 1, 0), 1);
    }
    // 97 more points reach exactly 100 along an axis: accepted.
    EXPECT_EQ(s.form.extrudeObject(&s.group, s.h, nullptr, 1, 97), s.h);
    EXPECT_EQ(s.cube.ni, 100);
    delete s.h;
}

// n = 0, or an axis other than +-1..3, adds no layer: the gel is rebuilt as
// it is, in the same place, with no solver and in no group.
TEST(GelFormGroupEdit, ExtrudeWithoutALayerRebuildsTheGel) {
    struct Case {
        int axis, n;
    };
    // Each case either adds no layers or names no valid axis.
    const Case cases[] = {{1, 0}, {-2, 0}, {0, 1}, {4, 1}, {-4, 2}, {7, 0}};
    for (const Case& c : cases) {
        Scene s;
        ZObject* old = Gel(s.h);
        ZVECTOR shift{0.5f, -1.25f, 2.0f};
        // The current state and the rest state are both shifted, so the origin being kept is a
        // real check, not zeros matching zeros.
        old->translate(0, &shift);
        old->translate(ZSTATE_REST, &shift);
        const ZVECTOR o0 = Origin(old);
        const int faces = old->faces;
        std::vector<int> coords;
        for (int e = 1; e <= old->npts; ++e)
            for (int a = 0; a < 3; ++a) coords.push_back(Coord(old, e, a));
        ZMATTER m{};
        EXPECT_EQ(s.form.extrudeObject(&s.group, s.h, &m, c.axis, c.n), s.h) << c.axis << " " << c.n;
        ZObject* made = Gel(s.h);
        ASSERT_NE(made, old);
        EXPECT_EQ(made->geln, 1);
        EXPECT_EQ(made->npts, 27) << c.axis << " " << c.n;
        EXPECT_EQ(made->faces, faces);
        EXPECT_EQ(made->solver, nullptr);
        EXPECT_EQ(ZGroup::groupOf(made), nullptr);
        EXPECT_EQ(s.group.getNumGels(), 0);
        EXPECT_EQ(s.cube.ni, 3);
        EXPECT_EQ(s.cube.nj, 3);
        EXPECT_EQ(s.cube.nk, 3);
        std::vector<int> now;
        for (int e = 1; e <= made->npts; ++e)
            for (int a = 0; a < 3; ++a) now.push_back(Coord(made, e, a));
        // Every node keeps its i, j, k, in the same order.
        EXPECT_EQ(now, coords);
        const ZVECTOR o1 = Origin(made);
        EXPECT_NEAR(o1.x, o0.x, 1e-5f);
        EXPECT_NEAR(o1.y, o0.y, 1e-5f);
        EXPECT_NEAR(o1.z, o0.z, 1e-5f);
        delete s.h;
    }
}

TEST(GelFormGroupEdit, ExtrudeAlongEveryAxis) {
    for (int axis : {1, 2, 3, -1, -2, -3}) {
        // Scene(2) builds a 2x2x2 gel. Two layers along one axis make that side 4, giving 4*2*2 =
        // 16 points.
        Scene s(2);
        const ZVECTOR o0 = Origin(Gel(s.h));
        ZMATTER m{};
        m.m[0] = 3.0f;
        const ZMATTER before = m;
        EXPECT_EQ(s.form.extrudeObject(&s.group, s.h, &m, axis, 2), s.h) << axis;
        ZObject* made = Gel(s.h);
        // Maps +-1..3 to the coordinate index 0..2.
        const int a = axis > 0 ? axis - 1 : -axis - 1;
        EXPECT_EQ(made->npts, 16) << axis;
        EXPECT_EQ(made->solver, nullptr);
        EXPECT_EQ(ZGroup::groupOf(made), nullptr);
        EXPECT_EQ(s.group.getNumGels(), 0);
        EXPECT_EQ(a == 0 ? s.cube.ni : a == 1 ? s.cube.nj : s.cube.nk, 4);
        // Extrusion leaves the caller's matter as it was.
        EXPECT_EQ(m.m[0], before.m[0]);
        // Layers added on the negative side move the origin back two spacings of 1.
        EXPECT_NEAR(Along(Origin(made), a), Along(o0, a) + (axis < 0 ? -2.0f : 0.0f), 1e-5f) << axis;
        delete s.h;
    }
}

}  // namespace
