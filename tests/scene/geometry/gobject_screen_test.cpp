// Geometry objects through a camera: back-face culling, the edges reported
// for drawing (each shared edge once), clipping of edges leaving the view,
// picking of the nearest point, and the exported methods.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "camera/zcamera.h"
#include "camera_fixture.h"
#include "geo_mesh_fixture.h"
#include "geometry/gobject.h"
#include "handles/camera_access.h"
#include "handles/geo_object_access.h"
#include "zelloid.h"

namespace {

using zltest::PlainCamera;
using zltest::Window640;

/// Corners of the unit cube at (+-0.5, +-0.5, +-0.5), point 1 + i + 2j + 4k.
std::vector<ZVECTOR> CubePoints() {
    std::vector<ZVECTOR> p;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) p.push_back(ZVECTOR{i - 0.5f, j - 0.5f, k - 0.5f});
    return p;
}

/// Six quads wound so that (D - A) x (B - A) points out of the cube: z-, z+, y-, y+, x-, x+.
std::vector<ZFACE4> CubeQuads() {
    return {{{1, 2, 4, 3}}, {{5, 7, 8, 6}}, {{1, 5, 6, 2}}, {{3, 4, 8, 7}}, {{1, 3, 7, 5}}, {{2, 6, 8, 4}}};
}

/// The twelve triangles of the same cube, each quad split along A-C with the same winding.
std::vector<ZFACE3> CubeTriangles() {
    std::vector<ZFACE3> t;
    for (const ZFACE4& q : CubeQuads()) {
        t.push_back(ZFACE3{{q.node[0], q.node[1], q.node[2]}});
        t.push_back(ZFACE3{{q.node[0], q.node[2], q.node[3]}});
    }
    return t;
}

struct Edge {
    int a, b;
    ZVECTOR2 va, vb;
};

std::vector<Edge>* g_edges = nullptr;
const GObject* g_mesh = nullptr;
std::vector<unsigned long>* g_words = nullptr;
std::vector<CZLGeoObject*>* g_owners = nullptr;
int g_faceCalls = 0;

int PointOfView(const ZVECTOR2* p) {
    const auto* rec = reinterpret_cast<const ZVIEWREC*>(reinterpret_cast<const char*>(p) - offsetof(ZVIEWREC, view));
    return static_cast<int>(rec - g_mesh->viewCache);
}

void CollectEdge(CZLGeoObject* owner, ZVECTOR2* a, ZVECTOR2* b, unsigned long word) {
    g_edges->push_back(Edge{PointOfView(a), PointOfView(b), *a, *b});
    if (g_words) g_words->push_back(word);
    if (g_owners) g_owners->push_back(owner);
}

void CountFace(CZLGeoObject*, ZVECTOR*, ZVECTOR*, ZVECTOR*, ZVECTOR*, unsigned long) { ++g_faceCalls; }

std::vector<Edge> Edges(GObject& g, const ZCamera& cam, int cull) {
    std::vector<Edge> edges;
    g_edges = &edges;
    g_mesh = &g;
    g.iterateL2(&cam, cull, CollectEdge);
    g_edges = nullptr;
    return edges;
}

/// How often each undirected edge was reported.
std::map<std::pair<int, int>, int> EdgeCounts(const std::vector<Edge>& edges) {
    std::map<std::pair<int, int>, int> m;
    for (const Edge& e : edges) ++m[{std::min(e.a, e.b), std::max(e.a, e.b)}];
    return m;
}

// Seen from (0.8, 0.9, 4) the cube turns its faces x+, y+ and z+ to the camera.
const ZVECTOR kFront{0.8f, 0.9f, 4.0f};

}  // namespace

TEST(GeoScreen, FixtureCubeIsWoundOutwards) {
    const std::vector<ZVECTOR> p = CubePoints();
    for (const ZFACE4& q : CubeQuads()) {
        const ZVECTOR& A = p[q.node[0] - 1];
        const ZVECTOR& B = p[q.node[1] - 1];
        const ZVECTOR& D = p[q.node[3] - 1];
        const ZVECTOR u{D.x - A.x, D.y - A.y, D.z - A.z}, v{B.x - A.x, B.y - A.y, B.z - A.z};
        const ZVECTOR n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const ZVECTOR c{0.5f * (A.x + p[q.node[2] - 1].x), 0.5f * (A.y + p[q.node[2] - 1].y),
                        0.5f * (A.z + p[q.node[2] - 1].z)};
        EXPECT_GT(n.x * c.x + n.y * c.y + n.z * c.z, 0.0f);
    }
}

TEST(GeoScreen, BackFacesCulledAndSharedEdgesReportedOnce) {
    struct Case {
        const char* what;
        bool quads;   // the six quads, else the twelve triangles
        int cull;
        int flags;    // state flags
        size_t edges; // distinct edges, each reported once
    };
    const Case cases[] = {
        {"quads, culled", true, 1, 0, 9},
        {"quads, no culling flag", true, 1, kGeoStateNoCulling, 12},
        {"quads, cull 0", true, 0, 0, 12},
        {"triangles, culled", false, 1, 0, 12},  // 9 cube edges + 3 diagonals
        {"triangles, no culling flag", false, 1, kGeoStateNoCulling, 18},
        {"triangles, cull 0", false, 0, 0, 18},
    };
    const ZCamera cam = PlainCamera(kFront);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GObject g;
        if (c.quads)
            MakeMesh(g, CubePoints(), {}, CubeQuads());
        else
            MakeMesh(g, CubePoints(), CubeTriangles(), {});
        g.stateFlags |= c.flags;
        const std::vector<Edge> edges = Edges(g, cam, c.cull);
        const auto counts = EdgeCounts(edges);
        EXPECT_EQ(edges.size(), c.edges);
        EXPECT_EQ(counts.size(), c.edges);
        for (const auto& kv : counts) EXPECT_EQ(kv.second, 1) << kv.first.first << "-" << kv.first.second;
        // Point 1, the corner away from the camera, is on no face towards it.
        if (c.cull != 0 && c.flags == 0) {
            EXPECT_EQ(counts.count({1, 2}) + counts.count({1, 3}) + counts.count({1, 5}), 0u);
            EXPECT_EQ(counts.count({7, 8}) + counts.count({6, 8}) + counts.count({4, 8}), 3u);
        }
        // No mark survives the pass.
        for (int n = 1; n <= g.nPts; ++n) EXPECT_EQ(g.viewCache[n].outcode & 128, 0);
    }
}

TEST(GeoScreen, VisibilityFlagsAndSkippedPoints) {
    GObject g;
    MakeMesh(g, CubePoints(), {}, CubeQuads());
    const ZCamera cam = PlainCamera(kFront);
    g.projectVisible(&cam, 1);
    const int visible[6] = {0, 1, 0, 1, 0, 1};
    for (int q = 1; q <= 6; ++q) EXPECT_EQ(g.quadVisible[q], visible[q - 1]) << q;
    // Point 1 is skipped: its record keeps its earlier (here zero) projection.
    EXPECT_EQ(g.viewCache[1].cam.z, 0.0f);
    EXPECT_EQ(g.viewCache[8].cam.z, 3.5f);
    // Both halves of the pass give the same records and flags.
    GObject h;
    MakeMesh(h, CubePoints(), {}, CubeQuads());
    h.markVisibleFaces(&cam, 1);
    h.projectPoints(&cam, 1);
    for (int q = 1; q <= 6; ++q) EXPECT_EQ(h.quadVisible[q], g.quadVisible[q]);
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(h.viewCache[n].outcode, g.viewCache[n].outcode);
        EXPECT_EQ(h.viewCache[n].view.x, g.viewCache[n].view.x);
        EXPECT_EQ(h.viewCache[n].view.y, g.viewCache[n].view.y);
    }
    // A camera inside the cube sees every face from behind.
    const ZCamera inside = PlainCamera({0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(Edges(g, inside, 1).empty());
}

TEST(GeoScreen, TriangleAndQuadSharingAnEdgeBothReportIt) {
    // A triangle and a quad side by side in the plane z = 0, facing +z.
    const std::vector<ZVECTOR> pts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0.5f, 0}};
    // (D - A) x (B - A) = +z for the quad 1 4 3 2; (C - A) x (B - A) = +z for 2 3 5.
    GObject g;
    MakeMesh(g, pts, {{{2, 3, 5}}}, {{{1, 4, 3, 2}}});
    const ZCamera cam = PlainCamera({0.5f, 0.5f, 3.0f});
    const auto counts = EdgeCounts(Edges(g, cam, 1));
    EXPECT_EQ(counts.size(), 6u);
    EXPECT_EQ(counts.at({2, 3}), 2);
    // From behind (turned to look along +z) nothing faces the camera unless
    // culling is off.
    ZCamera behind = PlainCamera({0.5f, 0.5f, -3.0f});
    behind.view.m[0] = -1.0f;
    behind.view.m[8] = -1.0f;
    EXPECT_TRUE(Edges(g, behind, 1).empty());
    EXPECT_EQ(EdgeCounts(Edges(g, behind, 0)).size(), 6u);
    g.stateFlags |= kGeoStateNoCulling;
    EXPECT_EQ(EdgeCounts(Edges(g, behind, 1)).size(), 6u);
}

TEST(GeoScreen, EdgeLeavingTheViewIsClippedAtTheSidePlane) {
    // Camera at the origin: camera point (x, y, -z). Point 1 is in view; the
    // others lie right of it or behind the camera.
    struct Case {
        const char* what;
        ZVECTOR inside, outside;
        ZVECTOR2 clipped;  // view coordinates of the outside end
    };
    const Case cases[] = {
        // (0, 0, 1) - (2, 0, 1) leaves the view at x = z = 1.
        {"right of the view", {0.0f, 0.0f, -1.0f}, {2.0f, 0.0f, -1.0f}, {1.0f, 0.0f}},
        // (0, 0.5, 1) - (2, 0, 1) crosses x = z half way, at y = 0.25.
        {"right, sloping", {0.0f, 0.5f, -1.0f}, {2.0f, 0.0f, -1.0f}, {1.0f, 0.25f}},
        // (0.5, 0, 1) - (0.5, 0, -1) runs into the apex and leaves at its right: (0.5, 0, 0.5).
        {"behind the camera", {0.5f, 0.0f, -1.0f}, {0.5f, 0.0f, 1.0f}, {1.0f, 0.0f}},
        // (0, -0.25, 2) - (0, -3, 1) leaves at the bottom, y = -z.
        {"below the view", {0.0f, -0.25f, -2.0f}, {0.0f, -3.0f, -1.0f}, {0.0f, -1.0f}},
    };
    const ZCamera cam = PlainCamera({0.0f, 0.0f, 0.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int order = 0; order < 2; ++order) {
            // The edge is emitted once, as 1-2 or 2-1 by the winding.
            const std::vector<ZFACE3> tri = {order == 0 ? ZFACE3{{1, 2, 3}} : ZFACE3{{2, 1, 3}}};
            const ZVECTOR distant{c.inside.x - 100.0f, c.inside.y, c.inside.z};  // point 3, left of the view
            GObject g;
            MakeMesh(g, {c.inside, c.outside, distant}, tri, {});
            const std::vector<Edge> edges = Edges(g, cam, 0);
            // 1-2 is reported clipped, 1-3 as well; 2-3 has both ends outside.
            ASSERT_EQ(edges.size(), 2u);
            int seen = 0;
            for (const Edge& e : edges) {
                if (!((e.a == 1 && e.b == 2) || (e.a == 2 && e.b == 1))) continue;
                ++seen;
                const ZVECTOR2 in = e.a == 1 ? e.va : e.vb;
                const ZVECTOR2 out = e.a == 1 ? e.vb : e.va;
                EXPECT_FLOAT_EQ(in.x, c.inside.x / -c.inside.z);
                EXPECT_FLOAT_EQ(in.y, c.inside.y / -c.inside.z);
                EXPECT_FLOAT_EQ(out.x, c.clipped.x);
                EXPECT_FLOAT_EQ(out.y, c.clipped.y);
            }
            EXPECT_EQ(seen, 1);
        }
    }
}

TEST(GeoScreen, EdgeWithBothEndsOutsideIsNotReported) {
    // 1 and 2 lie left and right of the view; the edge between them crosses it.
    GObject g;
    MakeMesh(g, {{-5.0f, 0.0f, -1.0f}, {5.0f, 0.0f, -1.0f}, {0.0f, 0.1f, -1.0f}}, {{{1, 2, 3}}}, {});
    const auto counts = EdgeCounts(Edges(g, PlainCamera({0.0f, 0.0f, 0.0f}), 0));
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts.count({1, 2}), 0u);
}

TEST(GeoScreen, NearestPointIgnoresHiddenPoints) {
    GObject g;
    MakeMesh(g, CubePoints(), {}, CubeQuads());
    const ZCamera cam = PlainCamera(kFront);
    const ZGWININFO win = Window640();
    auto pixelOf = [&](int n) {
        ZVECTOR v;
        cam.tf3DTo2D(&g.points[n], &v);
        ZCamera::tf2DToWin2D(&win, &v, &v);
        return std::pair<int, int>{static_cast<int>(std::lround(v.x)), static_cast<int>(std::lround(v.y))};
    };
    for (int n : {2, 3, 4, 5, 6, 7, 8}) {
        const auto p = pixelOf(n);
        EXPECT_EQ(g.nearestPt2(&win, &cam, p.first, p.second), n) << n;
    }
    // Point 1 is on no face towards the camera: a visible point is found in its place.
    const auto p1 = pixelOf(1);
    const int near1 = g.nearestPt2(&win, &cam, p1.first, p1.second);
    EXPECT_NE(near1, 1);
    EXPECT_NE(near1, 0);
    // Seen from inside, no face faces the camera.
    const ZCamera inside = PlainCamera({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(g.nearestPt2(&win, &inside, 320, 240), 0);
    // Two points on one line of sight: the lower number wins the tie.
    GObject h;
    MakeMesh(h, {{0, 0, -2}, {1, 0, -2}, {0, 1, -2}, {0, 0, -4}}, {{{1, 3, 2}}, {{4, 3, 2}}}, {});
    const ZCamera origin = PlainCamera({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(h.nearestPt2(&win, &origin, 320, 240), 1);
    h.points[1] = ZVECTOR{0.0f, 0.0f, -6.0f};  // 1 now behind 4 on the same line: still the tie
    EXPECT_EQ(h.nearestPt2(&win, &origin, 320, 240), 1);
    h.points[1] = ZVECTOR{0.1f, 0.0f, -2.0f};  // 1 moved off the line: 4 is nearer
    EXPECT_EQ(h.nearestPt2(&win, &origin, 320, 240), 4);
}

TEST(GeoScreen, ExportedMethods) {
    CZLGeoObject handle;
    GObject* g = ZGeoObjectAccess::get(&handle);
    MakeMesh(*g, CubePoints(), {}, CubeQuads());
    g->userData = 31;
    CZLCamera camera;
    ZCamera* cam = ZCameraAccess::get(&camera);
    ASSERT_NE(cam, nullptr);
    *cam = PlainCamera(kFront);
    cam->owner = &camera;
    std::vector<Edge> edges;
    std::vector<unsigned long> words;
    std::vector<CZLGeoObject*> owners;
    g_edges = &edges;
    g_words = &words;
    g_owners = &owners;
    g_mesh = g;
    handle.iterateL2(&camera, 1, CollectEdge);
    handle.iterateL2(nullptr, 1, CollectEdge);  // no camera: nothing
    handle.iterateL2(&camera, 1, nullptr);      // no callback: nothing
    g_edges = nullptr;
    g_words = nullptr;
    g_owners = nullptr;
    EXPECT_EQ(edges.size(), 9u);
    for (unsigned long w : words) EXPECT_EQ(w, 31u);
    for (CZLGeoObject* o : owners) EXPECT_EQ(o, &handle);
    ZGWININFO win = Window640();
    EXPECT_EQ(handle.nearestPt2(&win, nullptr, 320, 240), 0);
    EXPECT_NE(handle.nearestPt2(&win, &camera, 320, 240), 0);
    g_faceCalls = 0;
    handle.iterateF4(&camera, 0, CountFace);
    handle.iterateF4(&camera, 1, CountFace);
    EXPECT_EQ(g_faceCalls, 0);
    CZLGeoObject empty;
    EXPECT_EQ(empty.nearestPt2(&win, &camera, 320, 240), 0);
}
