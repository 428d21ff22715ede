// Gel screen operations: the link pass by gel link mode, projection, node,
// link and face iteration, clipping of links leaving the view, the draw
// masks, rectangle selection and picking of nodes and faces.
#include "screen/gel_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "camera_fixture.h"
#include "gel_drive_fixture.h"
#include "handles/camera_access.h"
#include "handles/gel_object_access.h"
#include "lattice_fixture.h"
#include "solver/astate.h"
#include "zelloid.h"

namespace {

using zltest::DefaultCamera;
using zltest::PlainCamera;
using zltest::Window640;

/// A 2 x 2 x 2 gel from the form: nodes 1..8 at (+-0.5, +-0.5, +-0.5), i fastest;
/// faces 1 z-, 2 z+, 3 y-, 4 y+, 5 x-, 6 x+ with outward normals.
std::unique_ptr<ZObject> Cube() { return zltest::MakeDriveGel(2, false); }

/// A flat 3 x 3 gel at z = 0, nodes 1..9 at x, y in {-1, 0, 1}, i fastest.
std::unique_ptr<ZObject> Sheet() {
    zltest::LatticeSpec s;
    s.ni = 3;
    s.nj = 3;
    s.nk = 1;
    s.cells = zltest::AllCells(3, 3, 1);
    return zltest::MakeLatticeGel(s);
}

/// The node whose view record holds the view point p.
int NodeOfView(const ZObject* gel, const ZVECTOR2* p) {
    const auto* rec = reinterpret_cast<const ZVIEWREC*>(reinterpret_cast<const char*>(p) - offsetof(ZVIEWREC, view));
    return static_cast<int>(rec - gel->viewRecords);
}

struct Link {
    int a, b;
    ZVECTOR2 va, vb;
};

// The callbacks write into these.
std::vector<Link>* g_links = nullptr;
const ZObject* g_gel = nullptr;
std::vector<const void*>* g_points = nullptr;
std::vector<unsigned long>* g_words = nullptr;

void CollectLink(CZLGelObject*, ZVECTOR2* a, ZVECTOR2* b, unsigned long word) {
    g_links->push_back(Link{NodeOfView(g_gel, a), NodeOfView(g_gel, b), *a, *b});
    if (g_words) g_words->push_back(word);
}
void CollectV2(CZLGelObject*, ZVECTOR2* v, unsigned long) { g_points->push_back(v); }
void CollectV3(CZLGelObject*, ZVECTOR* v, unsigned long) { g_points->push_back(v); }
void CollectF4(CZLGelObject*, ZVECTOR* a, ZVECTOR* b, ZVECTOR* c, ZVECTOR* d, unsigned long) {
    for (ZVECTOR* p : {a, b, c, d}) g_points->push_back(p);
}

std::vector<Link> Links(ZObject* gel, const ZCamera& cam) {
    std::vector<Link> links;
    g_links = &links;
    g_gel = gel;
    zlscreen::iterateL2(gel, &cam, CollectLink);
    g_links = nullptr;
    return links;
}

std::set<std::pair<int, int>> LinkSet(const std::vector<Link>& links) {
    std::set<std::pair<int, int>> s;
    for (const Link& l : links) s.insert({std::min(l.a, l.b), std::max(l.a, l.b)});
    return s;
}

/// Node numbers of the view points iterateV2 reports.
std::vector<int> V2Nodes(ZObject* gel, int part, int kind, int draw, const ZCamera& cam) {
    std::vector<const void*> pts;
    g_points = &pts;
    zlscreen::iterateV2(gel, part, kind, draw, &cam, CollectV2);
    g_points = nullptr;
    std::vector<int> nodes;
    for (const void* p : pts) nodes.push_back(NodeOfView(gel, static_cast<const ZVECTOR2*>(p)));
    return nodes;
}

ZVECTOR PixelOf(const ZCamera& cam, const ZVECTOR& p) {
    const ZGWININFO win = Window640();
    ZVECTOR v;
    cam.tf3DTo2D(&p, &v);
    ZCamera::tf2DToWin2D(&win, &v, &v);
    return v;
}

}  // namespace

// ---- Link pass and link drawing ----

TEST(GelScreen, LinkCountsPerGelLinkMode) {
    struct Case {
        const char* what;
        int mode;
        bool corner;  // seen from above, right and in front; else straight on
        size_t links;
    };
    const Case cases[] = {
        {"default mode 1 draws nothing", 1, true, 0},
        {"mode 0 draws nothing", 0, true, 0},
        {"mode 2 from a corner: three faces", 2, true, 9},
        {"mode 6 from a corner: three faces", 6, true, 9},
        {"mode 2 straight on: one face", 2, false, 4},
        {"mode 4: every link", 4, true, 12},
        {"mode 4 straight on: every link", 4, false, 12},
    };
    for (const Case& k : cases) {
        auto gel = Cube();
        ZCamera cam = DefaultCamera();
        if (k.corner) {
            cam.incViewAngX(-30.0f);
            cam.incViewAngY(40.0f);
        }
        cam.gelLinkMode = k.mode;
        const std::vector<Link> links = Links(gel.get(), cam);
        EXPECT_EQ(links.size(), k.links) << k.what;
        EXPECT_EQ(LinkSet(links).size(), k.links) << k.what << ": each link once";
        // A link is kept at its lower node.
        for (const Link& l : links) EXPECT_LT(l.a, l.b) << k.what;
        if (k.corner && k.mode != 4 && k.links == 9) {
            // The three faces facing the camera meet at node 8, the corner
            // nearest to it; node 1, the far corner, is on none of them.
            for (const Link& l : links) EXPECT_NE(l.a, 1) << k.what;
        }
    }
}

TEST(GelScreen, DefaultModeStillProjectsNodes) {
    auto gel = Cube();
    const ZCamera cam = DefaultCamera();
    EXPECT_TRUE(Links(gel.get(), cam).empty());
    EXPECT_EQ(V2Nodes(gel.get(), 1, 2, 0, cam).size(), 8u);
    // The link pass of mode 1 records the links of the face in view all the same.
    int recorded = 0;
    for (int n = 1; n <= gel->npts; ++n)
        for (int p : gel->viewRecords[n].partner) recorded += p != 0;
    EXPECT_EQ(recorded, 4);
}

TEST(GelScreen, FlatGelShowsItsLinksFromEitherSide) {
    for (float yaw : {0.0f, 180.0f}) {
        auto gel = Sheet();
        ZCamera cam = DefaultCamera();
        cam.setViewAngY(yaw);
        cam.gelLinkMode = 2;
        EXPECT_EQ(LinkSet(Links(gel.get(), cam)).size(), 12u) << yaw;
    }
}

TEST(GelScreen, ProjectionFillsEveryViewRecord) {
    auto gel = Cube();
    ZCamera cam = DefaultCamera();
    cam.incViewAngY(25.0f);
    zlscreen::viewTransform(gel.get(), &cam);
    for (int n = 1; n <= gel->npts; ++n) {
        const ZVIEWREC& r = gel->viewRecords[n];
        ZVECTOR v;
        cam.tf3DTo2D(&gel->pos[n], &v);
        EXPECT_EQ(r.view.x, v.x);
        EXPECT_EQ(r.view.y, v.y);
        EXPECT_EQ(r.cam.z, v.z);
        EXPECT_EQ(r.outcode, 0);
    }
}

TEST(GelScreen, LinkLeavingTheViewIsClippedAtTheSidePlane) {
    // Camera points: x = world x, y = world y, depth 2 - z. The cube of side
    // 2 moved to x 0..2 has its nodes at x 0 and 2, y +-1, depth 1 and 3:
    // the four nodes at x 2, depth 1 lie right of the view.
    zltest::LatticeSpec s;
    s.cells = zltest::AllCells(2, 2, 2);
    s.metric = 2.0f;
    auto gel = zltest::MakeLatticeGel(s);
    for (int n = 1; n <= gel->npts; ++n) gel->pos[n].x += 1.0f;
    ZCamera cam = PlainCamera({0.0f, 0.0f, 2.0f});
    cam.gelLinkMode = 4;
    const std::vector<Link> links = Links(gel.get(), cam);
    // Of the 12 links only the one between the two outside nodes (2, -1, 1)
    // and (2, 1, 1) has both ends outside: it is not reported.
    EXPECT_EQ(links.size(), 11u);
    for (const Link& l : links) EXPECT_FALSE(gel->viewRecords[l.a].outcode != 0 && gel->viewRecords[l.b].outcode != 0);
    int clipped = 0;
    for (const Link& l : links) {
        const ZVECTOR& pa = gel->pos[l.a];
        const ZVECTOR& pb = gel->pos[l.b];
        for (const ZVECTOR2& v : {l.va, l.vb}) {
            EXPECT_LE(std::fabs(v.x), 1.0f);
            EXPECT_LE(std::fabs(v.y), 1.0f);
        }
        // (0, y, 1) - (2, y, 1) leaves the view at x = z = 1: view (1, y).
        if (pa.z == 1.0f && pb.z == 1.0f && pa.y == pb.y && pa.x != pb.x) {
            EXPECT_EQ(l.va.x, 0.0f);
            EXPECT_EQ(l.vb.x, 1.0f);
            EXPECT_EQ(l.vb.y, pa.y);
            ++clipped;
        }
        // (2, y, 3) - (2, y, 1) leaves it at depth 2: view (1, y / 2).
        if (pa.x == 2.0f && pb.x == 2.0f && pa.y == pb.y) {
            EXPECT_EQ(l.va.x, 2.0f / 3.0f);
            EXPECT_EQ(l.vb.x, 1.0f);
            EXPECT_EQ(l.vb.y, pa.y / 2.0f);
            ++clipped;
        }
    }
    EXPECT_EQ(clipped, 4);
}

TEST(GelScreen, LinkWithAnEndBehindTheCameraIsClippedOnTheRightSide) {
    // Node 1 in view at camera point (0.2, 0, 1); node 5 behind at (0.2, 0, -1).
    // The link runs into the apex at x 0.2 > depth: it leaves the view at its
    // right side (view x = 1), not at the left.
    auto gel = Cube();
    for (int n = 1; n <= gel->npts; ++n) gel->pos[n] = ZVECTOR{0.0f, 0.0f, -3.0f};
    gel->pos[1] = ZVECTOR{0.2f, 0.0f, -0.5f};
    gel->pos[5] = ZVECTOR{0.2f, 0.0f, 1.5f};
    ZCamera cam = PlainCamera({0.0f, 0.0f, 0.5f});
    cam.gelLinkMode = 4;
    int found = 0;
    for (const Link& l : Links(gel.get(), cam)) {
        if (l.a != 1 || l.b != 5) continue;
        ++found;
        EXPECT_EQ(l.va.x, 0.2f);
        EXPECT_FLOAT_EQ(l.vb.x, 1.0f);
        EXPECT_EQ(l.vb.y, 0.0f);
    }
    EXPECT_EQ(found, 1);
    // A link with both ends outside is not reported, even across the view.
    gel->pos[1] = ZVECTOR{-5.0f, 0.0f, -1.0f};
    gel->pos[5] = ZVECTOR{5.0f, 0.0f, -1.0f};
    gel->pos[2] = ZVECTOR{5.0f, 0.0f, -1.0f};
    for (const Link& l : Links(gel.get(), cam)) EXPECT_FALSE(l.a == 1 && (l.b == 5 || l.b == 2));
}

TEST(GelScreen, LinkCallbackGetsOwnerAndUserData) {
    CZLGelObject handle;
    auto gel = Cube();
    gel->owner = &handle;
    gel->userData = 77;
    ZCamera cam = DefaultCamera();
    cam.gelLinkMode = 4;
    std::vector<unsigned long> words;
    g_words = &words;
    Links(gel.get(), cam);
    g_words = nullptr;
    ASSERT_EQ(words.size(), 12u);
    for (unsigned long w : words) EXPECT_EQ(w, 77u);
    zlscreen::iterateL2(gel.get(), &cam, nullptr);  // no callback: nothing
}

// ---- Node and face iteration ----

TEST(GelScreen, NodeIterationByPartAndKind) {
    struct Case {
        const char* what;
        int part, kind, draw;
        std::vector<int> nodes;
    };
    auto gel = Cube();
    gel->editPart(4, 2, 3, 1);
    gel->editPart(4, 2, 6, 1);
    gel->editPart(5, 8, 7, 1);
    const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<int> twice = all;
    twice.insert(twice.end(), all.begin(), all.end());
    const Case cases[] = {
        {"motion part 1", 1, 2, 0, all},
        {"part 33 is part 1", 33, 2, 0, all},
        {"motion part 4", 4, 2, 0, {3, 6}},
        {"collision part 5", 5, 8, 0, {7}},
        {"collision part 1", 1, 8, 0, all},
        {"both kinds: once per kind", 1, 10, 0, twice},
        {"motion part 3: empty", 3, 2, 0, {}},
        {"active kind without solver", 1, 16, 0, {}},
        {"draw 2 with an empty draw mask", 1, 2, 2, {}},
    };
    const ZCamera cam = DefaultCamera();
    for (const Case& k : cases) {
        EXPECT_EQ(V2Nodes(gel.get(), k.part, k.kind, k.draw, cam), k.nodes) << k.what;
        std::vector<const void*> pts;
        g_points = &pts;
        zlscreen::iterateV3(gel.get(), k.part, k.kind, k.draw, CollectV3);
        g_points = nullptr;
        ASSERT_EQ(pts.size(), k.nodes.size()) << k.what;
        for (size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(pts[i], &gel->pos[k.nodes[i]]) << k.what;
    }
    // Draw masks replace part and kind: motion draw bit 4, collision draw bit 5.
    zlscreen::editDrawPart(gel.get(), 4, 2, 1);
    EXPECT_EQ(V2Nodes(gel.get(), 1, 0, 2, cam), (std::vector<int>{3, 6}));
    zlscreen::editDrawPart(gel.get(), 5, 8, 1);
    EXPECT_EQ(V2Nodes(gel.get(), 1, 0, 2 | 8, cam), (std::vector<int>{3, 6, 7}));
    EXPECT_EQ(V2Nodes(gel.get(), 1, 0, 8 | 16, cam), (std::vector<int>{7}));
}

TEST(GelScreen, ActiveCollisionMaskOfTheSolver) {
    auto gel = zltest::MakeDriveGel(2, true);
    ASSERT_NE(gel->solver, nullptr);
    const ZCamera cam = DefaultCamera();
    EXPECT_TRUE(V2Nodes(gel.get(), 1, 16, 0, cam).empty());
    gel->solver->collActive[6] = 2u;
    EXPECT_EQ(V2Nodes(gel.get(), 1, 16, 0, cam), (std::vector<int>{6}));
    zlscreen::editDrawPart(gel.get(), 1, 16, 1);
    EXPECT_EQ(V2Nodes(gel.get(), 9, 0, 16, cam), (std::vector<int>{6}));
}

TEST(GelScreen, FaceIterationReportsEveryFaceInOrder) {
    auto gel = Cube();
    std::vector<const void*> pts;
    g_points = &pts;
    zlscreen::iterateF4(gel.get(), CollectF4);
    g_points = nullptr;
    ASSERT_EQ(pts.size(), 4u * static_cast<size_t>(gel->faces));
    for (int f = 1; f <= gel->faces; ++f)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(pts[4 * (f - 1) + k], &gel->pos[gel->faceList[f].node[k]]);
}

// ---- Draw masks ----

TEST(GelScreen, DrawMaskEdits) {
    struct Case {
        const char* what;
        int part, kind, op;
        uint32_t before[3], after[3];
    };
    const Case cases[] = {
        {"set bit 0 of the motion draw mask", 0, 2, 1, {0, 0, 0}, {1, 0, 0}},
        {"op 3 clears all three", 5, 26, 3, {7, 8, 9}, {0, 0, 0}},
        {"set bit 31 of the active draw mask", 31, 16, 1, {0, 0, 0}, {0, 0, 0x80000000u}},
        {"op 0 clears the bit", 3, 10, 0, {0xF, 0xF, 0xF}, {0x7, 0x7, 0xF}},
        {"part 32 is refused", 32, 26, 1, {0, 0, 0}, {0, 0, 0}},
        {"part -1 is refused", -1, 26, 1, {0, 0, 0}, {0, 0, 0}},
        {"part 40 cannot clear", 40, 26, 3, {1, 1, 1}, {1, 1, 1}},
        {"op 2 does nothing", 1, 26, 2, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        auto gel = Cube();
        for (int i = 0; i < 3; ++i) gel->drawMasks[i] = k.before[i];
        zlscreen::editDrawPart(gel.get(), k.part, k.kind, k.op);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(gel->drawMasks[i], k.after[i]) << k.what << " mask " << i;
    }
}

// ---- Rectangle selection ----

TEST(GelScreen, RectangleSelectsNodesStrictlyInside) {
    const ZCamera cam = DefaultCamera();
    const ZGWININFO win = Window640();
    auto pixel = [&](const ZObject& g, int n) {
        const ZVIEWREC& r = g.viewRecords[n];
        return std::make_pair(320 + static_cast<int>(640.0f * r.view.x / 2.0f),
                              240 - static_cast<int>(480.0f * r.view.y / 2.0f));
    };
    auto gel = Cube();
    zlscreen::viewTransform(gel.get(), &cam);
    const auto p8 = pixel(*gel, 8);
    struct Case {
        const char* what;
        int x0, y0, x1, y1;
        std::vector<int> selected;
    };
    const Case cases[] = {
        {"around node 8", p8.first - 3, p8.second + 3, p8.first + 3, p8.second - 3, {8}},
        {"corners swapped", p8.first + 3, p8.second - 3, p8.first - 3, p8.second + 3, {8}},
        {"x0 = x1 selects nothing", p8.first, 0, p8.first, 480, {}},
        {"on the border: not selected", p8.first, p8.second - 3, p8.first + 3, p8.second + 3, {}},
        {"the whole window", 0, 0, 640, 480, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& k : cases) {
        auto g = Cube();
        zlscreen::editLoopedPart(g.get(), 4, 2, 1, &win, &cam, k.x0, k.y0, k.x1, k.y1);
        std::vector<int> in;
        for (int n = 1; n <= g->npts; ++n)
            if (g->isInPart(4, 2, n)) in.push_back(n);
        EXPECT_EQ(in, k.selected) << k.what;
    }
    // op -1 removes; part 2 of the motion kind is the engine's and refused.
    auto g = Cube();
    zlscreen::editLoopedPart(g.get(), 4, 2, 1, &win, &cam, 0, 0, 640, 480);
    zlscreen::editLoopedPart(g.get(), 4, 2, -1, &win, &cam, p8.first - 3, p8.second + 3, p8.first + 3,
                             p8.second - 3);
    EXPECT_EQ(g->isInPart(4, 2, 8), 0);
    EXPECT_EQ(g->isInPart(4, 2, 7), 1);
    const uint32_t before = g->motionMask[1];
    zlscreen::editLoopedPart(g.get(), 2, 2, -1, &win, &cam, 0, 0, 640, 480);
    EXPECT_EQ(g->motionMask[1], before);
}

TEST(GelScreen, RectangleSelectionOfFarAndDegenerateProjections) {
    // Camera at the origin looking along -z with unit scales: view = (x, y) / -z.
    const ZCamera cam = PlainCamera({0.0f, 0.0f, 0.0f});
    const ZGWININFO win = Window640();
    auto gel = Cube();
    const ZVECTOR at[8] = {
        {0.5f, 0.0f, -1.0f},       // 1: pixel (480, 240)
        {-156.25f, 0.0f, -1.0f},   // 2: pixel (-49680, 240), far outside the window
        {1.0f, 0.0f, -1e-30f},     // 3: at the camera's plane: its pixel fits no int
        {0.5f, 0.25f, 1.0f},       // 4: behind: mirrored to pixel (160, 300)
        {3.0f, 3.0f, 0.0f},        // 5: depth 0: view (0, 0), pixel (320, 240)
        {0.0f, 1e6f, -1e-3f},      // 6: pixel row beyond the int range
        {-0.25f, -0.5f, -2.0f},    // 7: pixel (280, 300)
        {2000.0f, 0.0f, -1.0f},    // 8: pixel (640320, 240), outside the rectangle
    };
    for (int n = 1; n <= 8; ++n) gel->pos[n] = at[n - 1];
    zlscreen::editLoopedPart(gel.get(), 4, 2, 1, &win, &cam, -100000, -100000, 100000, 100000);
    const int expected[9] = {0, 1, 1, 0, 1, 1, 0, 1, 0};
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(gel->isInPart(4, 2, n), expected[n]) << "node " << n;
    // The widest rectangle takes every node whose pixel fits an int, and never the others.
    auto all = Cube();
    for (int n = 1; n <= 8; ++n) all->pos[n] = at[n - 1];
    zlscreen::editLoopedPart(all.get(), 4, 2, 1, &win, &cam, std::numeric_limits<int>::min(),
                             std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                             std::numeric_limits<int>::max());
    const int widest[9] = {0, 1, 1, 0, 1, 1, 0, 1, 1};
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(all->isInPart(4, 2, n), widest[n]) << "node " << n;
}

// ---- Picking ----

TEST(GelScreen, NearestNodeToAPixel) {
    auto gel = Cube();
    ZCamera cam = DefaultCamera();
    cam.incViewAngY(20.0f);
    const ZGWININFO win = Window640();
    for (int target = 1; target <= 8; ++target) {
        const ZVECTOR p = PixelOf(cam, gel->pos[target]);
        int node = -1;
        ZVECTOR out;
        zlscreen::nearestR2(gel.get(), 1, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)),
                            &win, &cam, &node, &out);
        EXPECT_EQ(node, target);
        EXPECT_EQ(out.x, p.x);
        EXPECT_EQ(out.y, p.y);
        EXPECT_EQ(out.z, p.z);
    }
    // Two nodes on one pixel: the lower-numbered wins; part 33 is part 1.
    gel->pos[6] = gel->pos[3];
    const ZVECTOR p = PixelOf(cam, gel->pos[3]);
    int node = -1;
    zlscreen::nearestR2(gel.get(), 33, static_cast<int>(p.x), static_cast<int>(p.y), &win, &cam, &node, nullptr);
    EXPECT_EQ(node, 3);
    // No node in the part.
    ZVECTOR out{9, 9, 9};
    zlscreen::nearestR2(gel.get(), 7, 320, 240, &win, &cam, &node, &out);
    EXPECT_EQ(node, 0);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
}

TEST(GelScreen, NearestNodeToAPoint) {
    auto gel = Cube();
    gel->pos[8] = ZVECTOR{1.0f, 1.0f, 1.0f};
    int node = -1;
    ZVECTOR out;
    zlscreen::nearestR3(gel.get(), 1, 2, 1, 1, &node, &out);
    EXPECT_EQ(node, 8);
    EXPECT_EQ(out.x, 1.0f);
    zlscreen::nearestR3(gel.get(), 1, -1, -1, -1, &node, &out);
    EXPECT_EQ(node, 1);
    EXPECT_EQ(out.z, -0.5f);
    zlscreen::nearestR3(gel.get(), 6, 0, 0, 0, &node, &out);
    EXPECT_EQ(node, 0);
    EXPECT_EQ(out.x, gel->pos[0].x);
}

TEST(GelScreen, NearestFaceOfASolidGel) {
    auto gel = Cube();
    const ZCamera cam = DefaultCamera();  // straight on: face 2 (z+) faces the camera
    const ZGWININFO win = Window640();
    int face = -1, dir = -1;
    ZVECTOR out;
    zlscreen::nearestF4(gel.get(), 1, 320, 240, 0, &win, &cam, &face, &dir, &out);
    EXPECT_EQ(face, 2);
    EXPECT_EQ(dir, 0);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.z, 0.5f);
    // Within 31.6 pixels of the centre, not beyond.
    zlscreen::nearestF4(gel.get(), 1, 320 + 31, 240, 0, &win, &cam, &face, &dir, &out);
    EXPECT_EQ(face, 2);
    zlscreen::nearestF4(gel.get(), 1, 320 + 22, 240 + 23, 0, &win, &cam, &face, &dir, &out);
    EXPECT_EQ(face, 0);
    zlscreen::nearestF4(gel.get(), 1, 0, 0, 0, &win, &cam, &face, &dir, &out);
    EXPECT_EQ(face, 0);
    // The face counts for a part only with all four nodes in it.
    gel->editPart(4, 2, 5, 1);
    gel->editPart(4, 2, 6, 1);
    gel->editPart(4, 2, 7, 1);
    zlscreen::nearestF4(gel.get(), 4, 320, 240, 0, &win, &cam, &face, &dir, &out);
    EXPECT_EQ(face, 0);
    gel->editPart(4, 2, 8, 1);
    zlscreen::nearestF4(gel.get(), 4, 320, 240, 0, &win, &cam, &face, &dir, &out);
    EXPECT_EQ(face, 2);
    zlscreen::nearestF4(gel.get(), 0, 320, 240, 0, &win, &cam, &face, &dir, &out);
    EXPECT_EQ(face, 0);
}

TEST(GelScreen, NearestCellOfAFlatGel) {
    // The sheet's cells: node 1 (x -1..0, y -1..0), 2 (0..1, -1..0), 4 (-1..0, 0..1), 5 (0..1, 0..1).
    auto gel = Sheet();
    const ZCamera cam = DefaultCamera();
    const ZGWININFO win = Window640();
    struct Case {
        ZVECTOR at;
        int face, dir;
    };
    const Case cases[] = {
        {{0.3f, 0.5f, 0.0f}, 5, 1},   // nearest the j link 5-8, right of it
        {{-0.3f, 0.5f, 0.0f}, 4, 1},  // left of it: the cell of node 4
        {{0.5f, 0.2f, 0.0f}, 5, 2},   // nearest the i link 5-6, above it
        {{0.5f, -0.2f, 0.0f}, 2, 2},  // below it: the cell of node 2
        {{-1.2f, -0.5f, 0.0f}, 1, 1}, // left of the sheet: node 1 has no i-1 neighbour
    };
    for (const Case& k : cases) {
        const ZVECTOR p = PixelOf(cam, k.at);
        int face = -1, dir = -1;
        ZVECTOR out;
        zlscreen::nearestF4(gel.get(), 0, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)), 0,
                            &win, &cam, &face, &dir, &out);
        EXPECT_EQ(face, k.face) << k.at.x << " " << k.at.y;
        EXPECT_EQ(dir, k.dir) << k.at.x << " " << k.at.y;
    }
}

// ---- The exported handle ----

TEST(GelScreenHandle, ForwardsWithTheCameraBehindTheHandle) {
    CZLGelObject h;
    ZGelObjectAccess::attach(&h, Cube().release());
    CZLCamera cam;
    ZWALLS box{};
    ZSetWalls(&box, 1.0f);
    cam.setDefault(&box, 640, 480);
    cam.setDefaultMode();
    ZGWININFO win = Window640();
    const ZVECTOR p = PixelOf(*ZCameraAccess::get(&cam), ZGelObjectAccess::get(&h)->pos[8]);
    int node = -5;
    h.nearestR2(1, static_cast<int>(p.x), static_cast<int>(p.y), &win, nullptr, &node, nullptr);
    EXPECT_EQ(node, -5);  // a null camera handle does nothing
    h.nearestR2(1, static_cast<int>(p.x), static_cast<int>(p.y), &win, &cam, &node, nullptr);
    EXPECT_EQ(node, 8);
    int face = -1, dir = -1;
    h.nearestF4(1, 320, 240, 0, &win, &cam, &face, &dir, nullptr);
    EXPECT_EQ(face, 2);
    h.editDrawPart(3, 2, 1);
    EXPECT_EQ(ZGelObjectAccess::get(&h)->drawMasks[0], 8u);
}

// A null window makes picking and rectangle selection do nothing: the outputs
// and the part masks stay as they were.
TEST(GelScreenHandle, NullWindowDoesNothing) {
    struct Out {
        int a = -5, b = -6;
        ZVECTOR v{7.0f, 8.0f, 9.0f};
    };
    struct Case {
        const char* what;
        bool flat;
        void (*call)(CZLGelObject& h, CZLCamera& cam, Out& o);
    };
    const Case cases[] = {
        {"nearestR2", false,
         [](CZLGelObject& h, CZLCamera& cam, Out& o) { h.nearestR2(1, 320, 240, nullptr, &cam, &o.a, &o.v); }},
        {"nearestF4 of a solid gel", false,
         [](CZLGelObject& h, CZLCamera& cam, Out& o) { h.nearestF4(1, 320, 240, 0, nullptr, &cam, &o.a, &o.b, &o.v); }},
        {"nearestF4 of a flat gel", true,
         [](CZLGelObject& h, CZLCamera& cam, Out& o) { h.nearestF4(1, 320, 240, 0, nullptr, &cam, &o.a, &o.b, &o.v); }},
        {"editLoopedPart", false,
         [](CZLGelObject& h, CZLCamera& cam, Out&) { h.editLoopedPart(4, 2, 1, nullptr, &cam, 0, 0, 640, 480); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CZLGelObject h;
        ZGelObjectAccess::attach(&h, (k.flat ? Sheet() : Cube()).release());
        CZLCamera cam;
        ZWALLS box{};
        ZSetWalls(&box, 1.0f);
        cam.setDefault(&box, 640, 480);
        cam.setDefaultMode();
        const ZObject* gel = ZGelObjectAccess::get(&h);
        const std::vector<uint32_t> masks(gel->motionMask, gel->motionMask + gel->npts + 1);
        Out o;
        k.call(h, cam, o);
        EXPECT_EQ(o.a, -5);
        EXPECT_EQ(o.b, -6);
        EXPECT_EQ(o.v.x, 7.0f);
        EXPECT_EQ(o.v.y, 8.0f);
        EXPECT_EQ(o.v.z, 9.0f);
        EXPECT_EQ(std::vector<uint32_t>(gel->motionMask, gel->motionMask + gel->npts + 1), masks);
    }
}

namespace {

std::vector<float>* g_coords = nullptr;
void CoordsV2(CZLGelObject*, ZVECTOR2* v, unsigned long) { g_coords->insert(g_coords->end(), {v->x, v->y}); }
void CoordsL2(CZLGelObject*, ZVECTOR2* a, ZVECTOR2* b, unsigned long) {
    g_coords->insert(g_coords->end(), {a->x, a->y, b->x, b->y});
}

}  // namespace

// A minimised window reports a width or height of 0. Whichever camera set-up
// runs with that size, the points the iterations report stay finite.
TEST(GelScreenHandle, WindowWithoutAreaReportsNoNaN) {
    struct Size {
        int w, h;
    };
    struct SetUp {
        const char* what;
        void (*run)(CZLCamera& cam, ZGWININFO* win);
    };
    const Size sizes[] = {{640, 0}, {0, 480}, {0, 0}};
    const SetUp setUps[] = {
        {"setViewTransform", [](CZLCamera& c, ZGWININFO* win) { c.setViewTransform(win); }},
        {"setViewAngV", [](CZLCamera& c, ZGWININFO* win) { c.setViewAngV(60.0f, win->word[2], win->word[3]); }},
        {"incViewAngV", [](CZLCamera& c, ZGWININFO* win) { c.incViewAngV(-20.0f, win->word[2], win->word[3]); }},
        {"setDefault", [](CZLCamera& c, ZGWININFO* win) {
             ZWALLS box{};
             ZSetWalls(&box, 1.0f);
             c.setDefault(&box, win->word[2], win->word[3]);
         }},
    };
    for (const Size& size : sizes)
        for (const SetUp& k : setUps) {
            SCOPED_TRACE(testing::Message() << k.what << " " << size.w << " x " << size.h);
            CZLGelObject h;
            ZGelObjectAccess::attach(&h, Cube().release());
            CZLCamera cam;
            ZWALLS box{};
            ZSetWalls(&box, 1.0f);
            cam.setDefault(&box, 640, 480);
            cam.setDefaultMode();
            ZCameraAccess::get(&cam)->gelLinkMode = 4;
            ZGWININFO win = Window640();
            win.word[2] = size.w;
            win.word[3] = size.h;
            k.run(cam, &win);
            std::vector<float> coords;
            g_coords = &coords;
            h.iterateV2(1, ZKIND_MOTION, 0, &cam, CoordsV2);
            const size_t nodeCoords = coords.size();
            h.iterateL2(&cam, CoordsL2);
            g_coords = nullptr;
            EXPECT_EQ(nodeCoords, 16u);
            EXPECT_EQ(coords.size(), 16u + 12u * 4u);  // 8 nodes, 12 links, all in view
            for (size_t i = 0; i < coords.size(); ++i) EXPECT_TRUE(std::isfinite(coords[i])) << "coordinate " << i;
        }
}
