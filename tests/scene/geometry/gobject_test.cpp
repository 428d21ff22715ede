// The geometry object: construction, the description create, finishing a
// mesh, current points, bounds, selectors, groups and parts, and its handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/octree.h"
#include "geo_mesh_fixture.h"
#include "geometry/gobject.h"
#include "handles/geo_object_access.h"
#include "zelloid.h"

namespace {

// Translation is compared with ==, but the matrix is compared byte by byte with memcmp, so a
// matrix entry of -0.0f fails the check even though it equals 0.
bool IsIdentity(const ZGeoTransform& t) {
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    return t.t.x == 0 && t.t.y == 0 && t.t.z == 0 && std::memcmp(t.m.m, id, sizeof(id)) == 0;
}

TEST(GObject, ConstructedEmpty) {
    GObject g;
    EXPECT_STREQ(g.name, "Unspecified");
    // A new object holds no points, faces, lines, geon or state flags; the counts are summed so
    // one check covers all of them.
    EXPECT_EQ(g.nPts + g.nF3 + g.nF4 + g.nL2 + g.geon + g.stateFlags, 0);
    EXPECT_EQ(g.groupBits, 0u);
    EXPECT_EQ(g.meanEdge, 0.0f);
    EXPECT_EQ(g.points, nullptr);
    EXPECT_EQ(g.otree, nullptr);
    for (const ZGeoTransform& t : g.T) EXPECT_TRUE(IsIdentity(t));
}

// Each case gives a name, a geon, the expected return and the exact stderr text. An empty name
// only warns: the second case still returns 1. Geon 0 refuses the create. With both faults
// present, the name message is printed before the geon message.
TEST(GObject, DescriptionCreateMessages) {
    struct Case {
        const char* name;
        int geon;
        int result;
        std::string message;
    };
    const Case cases[] = {
        {"box", 0, 0, "GObject::GObject:  bad Geo Number (zlgeo 0)\n"},
        {"", 4, 1, "GObject::GObject:  Geo Name too short (zlgeo 4)\n"},
        {"", 0, 0,
         "GObject::GObject:  Geo Name too short (zlgeo 0)\nGObject::GObject:  bad Geo Number (zlgeo 0)\n"},
        {"box", 4, 1, ""},
    };
    for (const Case& c : cases) {
        GObject g;
        zlgeoinfo_tag info = {};
        std::strcpy(info.name, c.name);
        info.nPts = 3;
        testing::internal::CaptureStderr();
        EXPECT_EQ(g.createFromInfo(&info, c.geon, 7), c.result) << c.name << c.geon;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        // Lists are allocated only when the create succeeds.
        EXPECT_EQ(g.points != nullptr, c.result == 1);  // geon 0: nothing allocated
        // userData is stored even when the create is refused.
        EXPECT_EQ(g.userData, 7u);
    }
}

TEST(GObject, DescriptionCreateRefusesOnlyNegativeCounts) {
    // The description is the host's own memory: a count above any file's
    // limit is honoured; only a negative one is refused, with one line and the
    // mesh the object held left in place.
    const int large = (1 << 22) + 1;
    struct Case {
        int nPts, nF3, nF4, nL2;
        int result;
    };
    const Case cases[] = {
        {3, 0, 0, large, 1},
        {3, 1, 1, 1, 1},
        {-1, 0, 0, 0, 0},
        {3, -1, 0, 0, 0},
        {3, 0, -2, 0, 0},
        {3, 0, 0, -2147483647 - 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nPts << " " << c.nF3 << " " << c.nF4 << " " << c.nL2);
        GObject g;
        // The held mesh has 2 points, 1 line and geon 5. The refused cases must leave all three
        // untouched.
        MakeMesh(g, {{0, 0, 0}, {1, 0, 0}}, {}, {}, {{{1, 2}}}, 5);
        const ZVECTOR* heldPoints = g.points;
        const ZLINE2* heldLines = g.lines;
        zlgeoinfo_tag info = {};
        std::strcpy(info.name, "counts");
        info.nPts = c.nPts;
        info.nF3 = c.nF3;
        info.nF4 = c.nF4;
        info.nL2 = c.nL2;
        testing::internal::CaptureStderr();
        const int result = g.createFromInfo(&info, 8, 0);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(result, c.result) << err;
        if (c.result == 1) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(g.geon, 8);
            EXPECT_EQ(g.nL2, c.nL2);
            ASSERT_NE(g.lines, nullptr);
            EXPECT_EQ(info.lines, g.lines);
            // Lists are 1-based with slot 0 unused, so a list of nL2 lines has nL2 + 1 entries.
            // Writing index nL2 touches the last entry.
            g.lines[c.nL2] = ZLINE2{{1, 3}};  // the last entry is there
            EXPECT_EQ(g.setEltL2(c.nL2, 2, 3), 1);
        } else {
            // A refusal prints exactly one stderr line, whichever count is negative.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_EQ(g.geon, 5);
            EXPECT_EQ(g.nPts, 2);
            EXPECT_EQ(g.points, heldPoints);
            EXPECT_EQ(g.lines, heldLines);
            // The description's list pointers are only written on success.
            EXPECT_EQ(info.points, nullptr);
        }
    }
}

TEST(GObject, DescriptionCreateMakesZeroedListsAndPointsInfoAtThem) {
    GObject g;
    zlgeoinfo_tag info = {};
    // This name is longer than the object holds: only its first 19 characters,
    // "a-name-longer-than-", are kept.
    std::strcpy(info.name, "a-name-longer-than-nineteen");
    info.nPts = 4;
    info.nF3 = 2;
    info.nF4 = 1;
    info.nL2 = 1;
    info.groupBits = 8;
    info.gelNumber = 5;
    info.timeStep = 0.5f;
    ZVECTOR t1{1, 2, 3};
    ZMATRIX m2 = {{2, 0, 0, 0, 2, 0, 0, 0, 2}};
    ZVECTOR t3{9, 9, 9};
    info.t1 = &t1;
    info.m2 = &m2;
    info.t3 = &t3;  // T3 and T4 start as identity whatever info holds
    ASSERT_EQ(g.createFromInfo(&info, 3, 0), 1);
    EXPECT_STREQ(g.name, "a-name-longer-than-");
    // 8 | 2 = 10: the create adds bit 1 (group -1) to the bits the description asks for.
    EXPECT_EQ(g.groupBits, 10u);
    EXPECT_EQ(g.MGeln, 5);
    EXPECT_EQ(info.points, g.points);
    EXPECT_EQ(info.basePoints, g.basePoints);
    EXPECT_EQ(info.triangles, g.triangles);
    EXPECT_EQ(info.quads, g.quads);
    EXPECT_EQ(info.lines, g.lines);
    ASSERT_NE(g.otree, nullptr);
    // Points, base points, associations, parts and view cache all have nPts + 1 entries, indices 0
    // to 4 here, and all start zeroed.
    for (int i = 0; i <= 4; ++i) {
        EXPECT_EQ(g.basePoints[i].x, 0.0f);
        EXPECT_EQ(g.assocs[i].geln, 0);
        EXPECT_EQ(g.parts[i], 0u);
        EXPECT_EQ(g.viewCache[i].outcode, 0);
    }
    for (int t = 0; t <= 2; ++t) EXPECT_EQ(g.triangles[t].node[0] | g.triNeighbours[t].node[2] | g.triVisible[t], 0);
    EXPECT_EQ(g.quads[1].node[3] | g.quadNeighbours[1].node[0] | g.quadVisible[1], 0);
    EXPECT_EQ(g.lines[1].node[1], 0);
    // info.t1 goes to T[1].t and info.m2 to T[2].m; T[0] stays identity because t0 and m0 are
    // null.
    EXPECT_EQ(g.T[1].t.y, 2.0f);
    EXPECT_TRUE(IsIdentity(g.T[0]));
    EXPECT_EQ(g.T[2].m.m[4], 2.0f);
    EXPECT_TRUE(IsIdentity(g.T[3]));
    EXPECT_TRUE(IsIdentity(g.T[4]));
}

TEST(GObject, SecondCreateFreesTheOldListsAndOctree) {
    // Run under ASan: the first create's lists and octree must not leak.
    GObject g;
    MakeMesh(g, {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}, {{{1, 2, 3}}}, {});
    g.createOTree();
    const ZOTree* first = g.otree;
    MakeMesh(g, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, {{{1, 2, 3, 4}}});
    EXPECT_EQ(g.nPts, 4);
    EXPECT_EQ(g.nF3, 0);
    // The second mesh has no triangles, so the triangle list is left null rather than keeping the
    // first one.
    EXPECT_EQ(g.triangles, nullptr);
    ASSERT_NE(g.otree, nullptr);
    (void)first;
}

TEST(GObject, ElementSettersAndGettersCheckTheirRange) {
    GObject g;
    MakeMesh(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{1, 2, 3}}}, {{{1, 2, 3, 1}}}, {{{1, 2}}});
    struct Case {
        int i;
        bool valid;
    };
    // Points are valid from 1 to nPts (3). Index 0, nPts + 1 and negative indices are refused with
    // a null return.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{3, true}, Case{4, false}, Case{-1, false}}) {
        EXPECT_EQ(g.setEltP3(c.i, 1, 2, 3) != nullptr, c.valid) << c.i;
        float x = -1;
        // Only the x output is given; null y and z pointers are accepted.
        EXPECT_EQ(g.getEltP3(c.i, &x, nullptr, nullptr) != nullptr, c.valid) << c.i;
    }
    // Faces and lines are valid only at index 1 here. Their setters report 1 or 0.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}}) {
        EXPECT_EQ(g.setEltF3(c.i, 1, 2, 3), c.valid ? 1 : 0);
        EXPECT_EQ(g.setEltF4(c.i, 1, 2, 3, 1), c.valid ? 1 : 0);
        EXPECT_EQ(g.setEltL2(c.i, 1, 2), c.valid ? 1 : 0);
    }
    // setEltP3 writes the base point, getEltP3 reads the current point.
    g.setEltP3(2, 7, 8, 9);
    float x, y, z;
    g.getEltP3(2, &x, &y, &z);
    // Point 2 was built at (1, 0, 0); the new base point does not reach the current points yet.
    EXPECT_EQ(x, 1.0f);
    // closeSetElts carries the base points into the current points, so the next read sees (7, 8,
    // 9).
    g.closeSetElts();
    g.getEltP3(2, &x, &y, &z);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(z, 9.0f);
}

TEST(GObject, Neighbours) {
    GObject g;
    // Two triangles sharing edge 2-3. Quads 1 and 2 share side 2-3; quad 3
    // holds 1-3 (quad 1's diagonal) and 3-6 (quad 2's diagonal) as sides.
    MakeMesh(g,
             {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {3, 3, 0}},
             {{{1, 2, 3}}, {{3, 2, 4}}},
             {{{1, 2, 3, 4}}, {{2, 5, 6, 3}}, {{1, 3, 7, 6}}});
    // Row t gives, for each edge e (node e to node e + 1), the neighbouring triangle, with 0
    // meaning none. Triangle 1's edge 1 is 2-3 and triangle 2's edge 0 is 3-2.
    const int tri[3][3] = {{0, 0, 0}, {0, 2, 0}, {1, 0, 0}};
    for (int t = 1; t <= 2; ++t)
        for (int e = 0; e < 3; ++e) EXPECT_EQ(g.triNeighbours[t].node[e], tri[t][e]) << t << e;
    // Quad 1's side 1 (2-3) meets quad 2's side 3 (3-2). Quad 3 gets no neighbour, because sharing
    // another quad's diagonal does not count as sharing a side.
    const int quad[4][4] = {{0, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}};
    for (int q = 1; q <= 3; ++q)
        for (int e = 0; e < 4; ++e) EXPECT_EQ(g.quadNeighbours[q].node[e], quad[q][e]) << q << e;
}

TEST(GObject, MeanEdgeLength) {
    struct Case {
        std::vector<ZVECTOR> pts;
        std::vector<ZFACE3> tris;
        std::vector<ZFACE4> quads;
        float expected;
    };
    const Case cases[] = {
        {{{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}, {{{1, 2, 3}}}, {}, 4.0f},
        // a quad: a-b 1, a-c (diagonal) sqrt 8, a-d 2 -> (1 + sqrt 8) / 2
        {{{0, 0, 0}, {1, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {}, {{{1, 2, 3, 4}}},
         (1.0f + std::sqrt(8.0f)) / 2.0f},
        {{{0, 0, 0}}, {}, {}, std::sqrt(9e30f) / 2.0f},
    };
    for (const Case& c : cases) {
        GObject g;
        MakeMesh(g, c.pts, c.tris, c.quads);
        EXPECT_FLOAT_EQ(g.meanEdge, c.expected);
    }
}

TEST(GObject, PurifyByTransformFlags) {
    struct Case {
        int flags;
        int mode;
        ZVECTOR expected;  // of base point (1, 2, 3); T0 = +(10,0,0) with x2, T1 = +(0,1,0), T3 = +(0,0,5)
    };
    // This sentinel is written over the current point, so a mode that writes nothing leaves it
    // visible.
    const ZVECTOR unchanged{-7, -7, -7};
    const Case cases[] = {
        {1, -1, {12, 4, 6}}, {1, 0, {1, 3, 3}},  {1, -2, {1, 2, 8}},  {1, 5, unchanged},
        {2, -1, {12, 4, 6}}, {2, 0, {12, 5, 6}}, {2, -2, {12, 4, 11}}, {2, 5, unchanged},
        {0, 5, {1, 2, 3}},   {0, 0, {1, 2, 3}},  {3, 0, {1, 3, 3}},
    };
    for (const Case& c : cases) {
        GObject g;
        MakeMesh(g, {{1, 2, 3}}, {}, {});
        g.transformFlags = c.flags;
        g.T[0].t = ZVECTOR{10, 0, 0};
        g.T[0].m = ZMATRIX{{2, 0, 0, 0, 2, 0, 0, 0, 2}};
        g.T[1].t = ZVECTOR{0, 1, 0};
        g.T[3].t = ZVECTOR{0, 0, 5};
        g.points[1] = unchanged;
        g.velocities[1] = ZVECTOR{1, 1, 1};
        g.purify(c.mode);
        EXPECT_EQ(g.points[1].x, c.expected.x) << c.flags << " " << c.mode;
        EXPECT_EQ(g.points[1].y, c.expected.y) << c.flags << " " << c.mode;
        EXPECT_EQ(g.points[1].z, c.expected.z) << c.flags << " " << c.mode;
        // Velocities are zeroed whatever the flags and mode.
        EXPECT_EQ(g.velocities[1].x, 0.0f);
    }
}

TEST(GObject, Bounds) {
    GObject empty;
    ZWALLS box = {42, 0, 0, 0, 0, 0, 0};
    // An object without points keeps the caller's flag and returns the inverted extremes +9e30 and
    // -9e30.
    empty.getBounds(&box);
    EXPECT_EQ(box.flag, 42);
    for (float v : {box.xmin, box.ymin, box.zmin}) EXPECT_EQ(v, 9e30f);
    for (float v : {box.xmax, box.ymax, box.zmax}) EXPECT_EQ(v, -9e30f);
    GObject g;
    MakeMesh(g, {{0, -1, 2}, {3, 5, -4}}, {}, {});
    g.getBounds(&box);
    EXPECT_EQ(box.xmin, 0.0f);
    EXPECT_EQ(box.xmax, 3.0f);
    EXPECT_EQ(box.ymin, -1.0f);
    EXPECT_EQ(box.ymax, 5.0f);
    EXPECT_EQ(box.zmin, -4.0f);
    EXPECT_EQ(box.zmax, 2.0f);
}

TEST(GObject, SelectorsAndGroups) {
    GObject g;
    g.geon = 7;
    g.groupBits = 10;
    struct Case {
        int s;
        int inGeo;
        int inGroup;
    };
    // Group -k is bit k; groupBits 10 holds groups -1 and -3. isInGeo is 1 for the object's own
    // geon or a set group, and 0 for zero, another geon, or -32, which is outside bits 1..31.
    // isInGroup returns the bit's value, not 1.
    const Case cases[] = {{7, 1, 0}, {-1, 1, 2}, {-3, 1, 8}, {-2, 0, 0}, {-31, 0, 0},
                          {-32, 0, 0}, {0, 0, 0}, {5, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(g.isInGeo(c.s), c.inGeo) << c.s;
        EXPECT_EQ(g.isInGroup(c.s), c.inGroup) << c.s;
    }
    // Op 1 sets the group bit; -31 becomes the top bit.
    g.editGroup(-31, 1);
    EXPECT_EQ(g.groupBits, 10u | 0x80000000u);
    EXPECT_EQ(g.isInGeo(-31), 1);
    // Op -1 clears group -3. Groups -32 and 0 are ignored, and op 2 does not set group -4, leaving
    // 2 | 0x80000000.
    g.editGroup(-3, -1);
    g.editGroup(-32, 1);
    g.editGroup(0, 1);
    g.editGroup(-4, 2);
    EXPECT_EQ(g.groupBits, 2u | 0x80000000u);
    g.clearGroups();
    // clearGroups leaves bit 0 set rather than zero.
    EXPECT_EQ(g.groupBits, 1u);
}

TEST(GObject, PointParts) {
    GObject g;
    MakeMesh(g, {{0, 0, 0}, {1, 0, 0}}, {}, {});
    struct Case {
        int part;
        int point;
        uint32_t bit;  // set in parts[point] by op 1
    };
    // The part number is taken modulo 32 as an unsigned bit number.
    const Case cases[] = {{3, 1, 1u << 3}, {35, 2, 1u << 3}, {-1, 1, 1u << 31}, {32, 1, 1u}, {31, 0, 1u << 31}};
    for (const Case& c : cases) {
        g.parts[c.point] = 0;
        g.editPart(c.part, c.point, 1);
        EXPECT_EQ(g.parts[c.point], c.bit) << c.part;
        // Op 2 leaves a set bit set, so repeating it does not toggle.
        g.editPart(c.part, c.point, 2);
        EXPECT_EQ(g.parts[c.point], c.bit) << c.part;
        g.editPart(c.part, c.point, -1);
        EXPECT_EQ(g.parts[c.point], 0u) << c.part;
    }
    // Point indices above nPts (2) or below 0 are ignored.
    g.editPart(3, 3, 1);   // outside the points
    g.editPart(3, -1, 1);
    g.editPart(5, 1, 1);
    EXPECT_EQ(g.isInPart(5, 1), 1);
    EXPECT_EQ(g.isInPart(5, 2), 0);
    EXPECT_EQ(g.isInPart(5, 3), 0);
    g.parts[1] = 0xFFFFFFFFu;
    // isInPart applies no modulo: parts 0 and 32 report 0 even with every bit set, while 31
    // reports 1.
    EXPECT_EQ(g.isInPart(0, 1), 0);
    EXPECT_EQ(g.isInPart(32, 1), 0);
    EXPECT_EQ(g.isInPart(31, 1), 1);
}

TEST(GObject, InfoRecord) {
    GObject g;
    MakeMesh(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{1, 2, 3}}}, {}, {{{1, 2}}}, 9);
    zlgeoinfo_tag info = {};
    g.getInfo(&info);
    // A null record is accepted and nothing is written.
    g.getInfo(nullptr);
    EXPECT_STREQ(info.name, "mesh");
    EXPECT_EQ(info.nPts, 3);
    EXPECT_EQ(info.nF3, 1);
    EXPECT_EQ(info.nL2, 1);
    EXPECT_EQ(info.groupBits, 2u);
    // The record holds pointers into the object's transforms and lists, not copies of them.
    EXPECT_EQ(info.t0, &g.T[0].t);
    EXPECT_EQ(info.m4, &g.T[4].m);
    EXPECT_EQ(info.points, g.points);
    EXPECT_EQ(info.lines, g.lines);
}

TEST(GeoObjectHandle, ForwardsToItsObject) {
    CZLGeoObject h;
    GObject* g = ZGeoObjectAccess::get(&h);
    ASSERT_NE(g, nullptr);
    // The object points back at the handle that holds it.
    EXPECT_EQ(g->owner, &h);
    zlgeoinfo_tag info = {};
    std::strcpy(info.name, "tri");
    info.nPts = 3;
    info.nF3 = 1;
    ASSERT_EQ(h.create(&info, 6, 11), 1);
    // Point 1 is left at the origin, so the triangle has sides 3, 4 and 5 and a mean edge of 4.
    h.setEltP3(2, 3, 0, 0);
    h.setEltP3(3, 0, 4, 0);
    h.setEltF3(1, 1, 2, 3);
    h.closeSetElts();
    EXPECT_EQ(h.getNPts(), 3);
    EXPECT_EQ(h.getVList(), g->points);
    EXPECT_EQ(h.getGeon(), 6);
    EXPECT_EQ(h.getUserData(), 11u);
    char name[20];
    h.getName(name);
    EXPECT_STREQ(name, "tri");
    char other[] = "other";
    h.setName(other);
    EXPECT_STREQ(g->name, "other");
    EXPECT_EQ(h.isInGeo(6), 1);
    EXPECT_FLOAT_EQ(g->meanEdge, 4.0f);
    // With a null argument the collision reports 0.
    EXPECT_EQ(h.collision(1, nullptr, 1, 0.0f, 3), 0);
    CZLGeoObject shared;
    // The second handle's own object is deleted and its pointer cleared before the assignment, so
    // nothing it held is lost when the assignment takes h's pointer.
    delete ZGeoObjectAccess::get(&shared);
    ZGeoObjectAccess::set(&shared, nullptr);
    shared = h;
    EXPECT_EQ(ZGeoObjectAccess::get(&shared), g);
    // The assigned handle does not own the mesh: destroying it first leaves
    // the mesh to its owner h.
}

}  // namespace
