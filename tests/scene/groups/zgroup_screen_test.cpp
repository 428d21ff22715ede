// zgroup_screen_test.cpp - drawing parts, iteration and picking across the
// gels of a group, through the group handle: each gel in list order with its
// own handle and word, the nearest answer over the gels, rectangle selection
// of every selected gel and the draw-mask rules.
#include <gtest/gtest.h>

#include <vector>

#include "camera_fixture.h"
#include "gel_group_fixture.h"
#include "groups/zgroup.h"
#include "handles/camera_access.h"
#include "handles/gel_group_access.h"
#include "screen/gel_screen.h"
#include "zelloid.h"

namespace {

using zltest::Gel;
using zltest::NewGroupGel;
using zltest::Window640;

/// Window pixel and depth of a world point.
ZVECTOR PixelOf(const ZCamera* cam, const ZVECTOR& p) {
    // Projects the point to the camera's 2D coordinates, then maps them into the same 640-pixel
    // window the picking tests pass in, so truncating the result gives a pixel that lands on that
    // point.
    const ZGWININFO win = Window640();
    ZVECTOR v;
    cam->tf3DTo2D(&p, &v);
    ZCamera::tf2DToWin2D(&win, &v, &v);
    return v;
}

/// Gel 1: a 2 x 2 x 2 cube at the origin; gel 2: a 3 x 3 x 3 cube moved to
/// x = 3 (words 11 and 22); a camera on +z looking along -z that records
/// every lattice link.
struct TwoGelScene {
    CZLGelGroup group;
    CZLGelObject* a;
    CZLGelObject* b;
    CZLCamera camera;
    ZCamera* cam;
    ZGWININFO win = Window640();
    TwoGelScene() {
        a = NewGroupGel(1, 2);
        b = NewGroupGel(2, 3);
        group.addToZList(a);
        group.addToZList(b);
        ZVECTOR shift{3.0f, 0.0f, 0.0f};
        // Gel 2 is built centred at the origin, with nodes at -1, 0 and 1 on each axis, so this
        // step puts its columns at x = 2, 3 and 4, while gel 1's stay at -0.5 and 0.5.
        group.translate(2, ZSTATE_CURRENT, &shift);
        // The distinct words let each recorded callback be traced back to its gel: 11 for gel 1
        // and 22 for gel 2.
        Gel(a)->setUserData(11);
        Gel(b)->setUserData(22);
        cam = ZCameraAccess::get(&camera);
        ZWALLS box{};
        ZSetWalls(&box, 3.0f);
        cam->setDefault(&box, 640, 480);
        cam->setDefaultMode();
        // The camera sits on +z at x = 1.5, between the two gels, and the identity view matrix
        // keeps it looking straight down -z, so both cubes are in the picture.
        cam->position = ZVECTOR{1.5f, 0.0f, 12.0f};
        ZInitialiseMatrix(&cam->view);
        cam->gelLinkMode = 4;
    }
};

/// The handles and words the callbacks saw, in call order.
struct Calls {
    std::vector<CZLGelObject*> owners;
    std::vector<unsigned long> words;
};
// The callbacks are plain function pointers with no context argument, so they record into this
// shared global, and every run resets it first.
Calls g_calls;

void Note(CZLGelObject* o, unsigned long d) {
    g_calls.owners.push_back(o);
    g_calls.words.push_back(d);
}
// Each callback ignores the geometry it is given and records only the owner and the word.
void OnV2(CZLGelObject* o, ZVECTOR2*, unsigned long d) { Note(o, d); }
void OnV3(CZLGelObject* o, ZVECTOR*, unsigned long d) { Note(o, d); }
void OnL2(CZLGelObject* o, ZVECTOR2*, ZVECTOR2*, unsigned long d) { Note(o, d); }
void OnF4(CZLGelObject* o, ZVECTOR*, ZVECTOR*, ZVECTOR*, ZVECTOR*, unsigned long d) { Note(o, d); }

enum class Iter { V2, V3, L2, F4 };

// Runs one iteration kind through the group handle with selector sel; -1 selects every gel, 0
// selects none, and n selects gel n.
void RunGroup(TwoGelScene& s, Iter it, int sel) {
    switch (it) {
        case Iter::V2: s.group.iterateV2(sel, 1, ZKIND_MOTION, 0, &s.camera, OnV2); break;
        case Iter::V3: s.group.iterateV3(sel, 1, ZKIND_MOTION | ZKIND_COLLISION, 0, OnV3); break;
        case Iter::L2: s.group.iterateL2(sel, &s.camera, OnL2); break;
        case Iter::F4: s.group.iterateF4(sel, OnF4); break;
    }
}

// Runs the per-gel screen iteration on one gel alone and returns its call count, which the group
// test uses as that gel's expected share.
size_t GelCount(TwoGelScene& s, Iter it, CZLGelObject* h) {
    g_calls = Calls{};
    switch (it) {
        case Iter::V2: zlscreen::iterateV2(Gel(h), 1, ZKIND_MOTION, 0, s.cam, OnV2); break;
        case Iter::V3: zlscreen::iterateV3(Gel(h), 1, ZKIND_MOTION | ZKIND_COLLISION, 0, OnV3); break;
        case Iter::L2: zlscreen::iterateL2(Gel(h), s.cam, OnL2); break;
        case Iter::F4: zlscreen::iterateF4(Gel(h), OnF4); break;
    }
    return g_calls.owners.size();
}

TEST(GroupScreen, IterationRunsEachSelectedGelInListOrder) {
    struct Case {
        const char* what;
        Iter it;
    } cases[] = {{"iterateV2", Iter::V2}, {"iterateV3", Iter::V3}, {"iterateL2", Iter::L2}, {"iterateF4", Iter::F4}};
    for (const Case& k : cases) {
        TwoGelScene s;
        const size_t na = GelCount(s, k.it, s.a);
        const size_t nb = GelCount(s, k.it, s.b);
        ASSERT_GT(na, 0u) << k.what;
        // Gel 2 has 27 nodes against gel 1's 8, so it must yield more calls; this also makes na a
        // clear boundary between gel 1's calls and gel 2's.
        ASSERT_GT(nb, na) << k.what;

        g_calls = Calls{};
        RunGroup(s, k.it, -1);
        ASSERT_EQ(g_calls.owners.size(), na + nb) << k.what;
        for (size_t i = 0; i < na + nb; ++i) {
            // The group must finish every one of gel 1's calls before it starts gel 2's, with each
            // call carrying its own gel's handle and word.
            EXPECT_EQ(g_calls.owners[i], i < na ? s.a : s.b) << k.what << " call " << i;
            EXPECT_EQ(g_calls.words[i], i < na ? 11u : 22u) << k.what << " call " << i;
        }

        g_calls = Calls{};
        RunGroup(s, k.it, 2);
        EXPECT_EQ(g_calls.owners.size(), nb) << k.what << ": gel 2 only";
        g_calls = Calls{};
        RunGroup(s, k.it, 0);
        EXPECT_TRUE(g_calls.owners.empty()) << k.what << ": selector 0";
    }
}

TEST(GroupScreen, NullCameraOrCallbackDoesNothing) {
    TwoGelScene s;
    g_calls = Calls{};
    // A null camera is passed to iterateV2 and iterateL2, and a null callback to iterateV3; none
    // of them may reach Note.
    s.group.iterateV2(-1, 1, ZKIND_MOTION, 0, nullptr, OnV2);
    s.group.iterateL2(-1, nullptr, OnL2);
    s.group.iterateV3(-1, 1, ZKIND_MOTION, 0, nullptr);
    EXPECT_TRUE(g_calls.owners.empty());
    int geln = 7, node = 7;
    // With a null camera, both output numbers keep their sentinel value of 7.
    s.group.nearestR2(-1, 1, 320, 240, &s.win, nullptr, &geln, &node, nullptr);
    EXPECT_EQ(geln, 7);
    EXPECT_EQ(node, 7);
}

TEST(GroupScreen, NearestNodeInSpaceAcrossGels) {
    TwoGelScene s;
    // Gel 2's nodes lie at x = 2, 3, 4; gel 1's at x = -0.5, 0.5.
    struct Case {
        const char* what;
        int sel, x, y, z;
        int geln;
    } cases[] = {
        {"near gel 1", -1, 0, 0, 0, 1},
        {"near gel 2", -1, 4, 1, 1, 2},
        {"gel 2 alone", 2, 0, 0, 0, 2},
        {"gel 1 alone", 1, 4, 1, 1, 1},
    };
    for (const Case& k : cases) {
        int geln = -5, node = -5;
        ZVECTOR p{-9.0f, -9.0f, -9.0f};
        // The group's answer must match the gel's own nearestR3 exactly, in node number and in
        // point, so the group only chooses between gels. In the "gel 2 alone" case the selector
        // overrides nearness: the origin lies much closer to gel 1.
        s.group.nearestR3(k.sel, 1, k.x, k.y, k.z, &geln, &node, &p);
        ASSERT_EQ(geln, k.geln) << k.what;
        ZObject* g = Gel(k.geln == 1 ? s.a : s.b);
        int ownNode = 0;
        ZVECTOR own{};
        zlscreen::nearestR3(g, 1, k.x, k.y, k.z, &ownNode, &own);
        EXPECT_EQ(node, ownNode) << k.what;
        EXPECT_EQ(p.x, own.x) << k.what;
        EXPECT_EQ(p.y, own.y) << k.what;
        EXPECT_EQ(p.z, own.z) << k.what;
    }
}

TEST(GroupScreen, NearestNodeTieKeepsTheFirstGelAndEmptyPartsTakeNoPart) {
    TwoGelScene s;
    // Gel 2's nodes moved to -0.5, 0.5, 1.5 on every axis: its node 1 meets
    // gel 1's, and the origin lies 0.75 (squared) from the nearest of both.
    ZVECTOR back{-2.5f, 0.5f, 0.5f};
    // Gel 2's columns go from 2, 3, 4 to -0.5, 0.5, 1.5 on x, and from -1, 0, 1 to -0.5, 0.5, 1.5
    // on y and z.
    s.group.translate(2, ZSTATE_CURRENT, &back);
    int geln = 0, node = 0;
    s.group.nearestR3(-1, 1, 0, 0, 0, &geln, &node, nullptr);
    // Both candidates lie 3 × 0.25 = 0.75 (squared) from the origin, and the equal distance goes
    // to the gel earlier in the list.
    EXPECT_EQ(geln, 1);
    EXPECT_EQ(node, 1);

    // Gel 1 has no node in part 6: gel 2 answers even where gel 1 lies nearer.
    s.group.editPart(2, 6, ZKIND_MOTION, 1, 1);
    s.group.nearestR3(-1, 6, 0, 0, 0, &geln, &node, nullptr);
    EXPECT_EQ(geln, 2);
    EXPECT_EQ(node, 1);

    // No gel has a node in part 7: numbers 0, the point untouched.
    ZVECTOR p{5.0f, 6.0f, 7.0f};
    node = 3;
    // The node is set to 3 first, so resetting it to 0 is actually observed.
    s.group.nearestR3(-1, 7, 0, 0, 0, &geln, &node, &p);
    EXPECT_EQ(geln, 0);
    EXPECT_EQ(node, 0);
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_EQ(p.y, 6.0f);
    EXPECT_EQ(p.z, 7.0f);
}

TEST(GroupScreen, NearestNodeOnScreenAcrossGels) {
    TwoGelScene s;
    ZObject* gb = Gel(s.b);
    // These are the first, middle-numbered and last of gel 2's 27 nodes. The expected node comes
    // from gel 2's own nearestR2 at the same truncated pixel, not from n, since nodes at different
    // depths may project near one another.
    for (int n : {1, 14, 27}) {
        const ZVECTOR px = PixelOf(s.cam, gb->pos[n]);
        int geln = 0, node = 0;
        ZVECTOR p{};
        s.group.nearestR2(-1, 1, static_cast<int>(px.x), static_cast<int>(px.y), &s.win, &s.camera, &geln, &node,
                          &p);
        EXPECT_EQ(geln, 2) << "node " << n;
        int ownNode = 0;
        zlscreen::nearestR2(gb, 1, static_cast<int>(px.x), static_cast<int>(px.y), &s.win, s.cam, &ownNode,
                            nullptr);
        EXPECT_EQ(node, ownNode) << "node " << n;
    }
    // A pixel on gel 1's node 1 must be answered by gel 1, so the search reaches beyond the last
    // gel added.
    const ZVECTOR pa = PixelOf(s.cam, Gel(s.a)->pos[1]);
    int geln = 0, node = 0;
    s.group.nearestR2(-1, 1, static_cast<int>(pa.x), static_cast<int>(pa.y), &s.win, &s.camera, &geln, &node,
                      nullptr);
    EXPECT_EQ(geln, 1);
}

TEST(GroupScreen, NearestFaceAcrossGels) {
    TwoGelScene s;
    // The front (z+) faces' centres: gel 1 at (0, 0, 0.5), gel 2's at z = 1.
    struct Case {
        const char* what;
        ZVECTOR at;
        int geln;
    } cases[] = {{"gel 1's front", {0.0f, 0.0f, 0.5f}, 1}, {"gel 2's front", {3.5f, 0.5f, 1.0f}, 2}};
    for (const Case& k : cases) {
        const ZVECTOR px = PixelOf(s.cam, k.at);
        int geln = 0, face = 0, dir = 9;
        ZVECTOR p{};
        // The dir output starts at 9, so the expected 0 shows that the call actually wrote it.
        s.group.nearestF4(-1, 1, static_cast<int>(px.x), static_cast<int>(px.y), 0, &s.win, &s.camera, &geln,
                          &face, &dir, &p);
        ASSERT_EQ(geln, k.geln) << k.what;
        int ownFace = 0, ownDir = 0;
        ZVECTOR own{};
        zlscreen::nearestF4(Gel(k.geln == 1 ? s.a : s.b), 1, static_cast<int>(px.x), static_cast<int>(px.y), 0,
                            &s.win, s.cam, &ownFace, &ownDir, &own);
        EXPECT_NE(face, 0) << k.what;
        EXPECT_EQ(face, ownFace) << k.what;
        EXPECT_EQ(dir, 0) << k.what;
        EXPECT_EQ(p.x, own.x) << k.what;
        EXPECT_EQ(p.z, own.z) << k.what;
    }
    // Far from every face centre: no gel.
    int geln = 4, face = 4, dir = 4;
    // Pixel (2, 2) sits in the window corner, far from both cubes. All three outputs start at 4
    // and must be reset to 0.
    s.group.nearestF4(-1, 1, 2, 2, 0, &s.win, &s.camera, &geln, &face, &dir, nullptr);
    EXPECT_EQ(geln, 0);
    EXPECT_EQ(face, 0);
    EXPECT_EQ(dir, 0);
}

TEST(GroupScreen, RectangleSelectionAcrossGels) {
    TwoGelScene s;
    // A rectangle from left of gel 1 to the middle column of gel 2 (x = 3).
    const ZVECTOR left = PixelOf(s.cam, ZVECTOR{-1.0f, -2.0f, 0.0f});
    // x = 3.25 falls between gel 2's x = 3 and x = 4 columns, so the rectangle covers all of gel 1
    // and gel 2's first two columns.
    const ZVECTOR mid = PixelOf(s.cam, ZVECTOR{3.25f, 2.0f, 0.0f});
    const int x0 = static_cast<int>(left.x), y0 = static_cast<int>(left.y);
    const int x1 = static_cast<int>(mid.x), y1 = static_cast<int>(mid.y);
    s.group.editLoopedPart(-1, 9, ZKIND_MOTION, 1, &s.win, &s.camera, x0, y0, x1, y1);
    const uint32_t bit = 1u << 9;
    for (CZLGelObject* h : {s.a, s.b}) {
        ZObject* g = Gel(h);
        for (int n = 1; n <= g->npts; ++n) {
            const bool inside = g->pos[n].x < 3.25f;
            EXPECT_EQ((g->motionMask[n] & bit) != 0, inside) << "gel " << g->geln << " node " << n;
        }
    }
    // Selector 0 and a negative part select nothing.
    s.group.editLoopedPart(0, 10, ZKIND_MOTION, 1, &s.win, &s.camera, x0, y0, x1, y1);
    s.group.editLoopedPart(-1, -1, ZKIND_MOTION, 1, &s.win, &s.camera, x0, y0, x1, y1);
    // Bits 10 and 31 must stay clear in the union of every gel's motion masks after the selector-0
    // and part -1 calls.
    EXPECT_EQ(ZGelGroupAccess::get(&s.group)->partMaskUnion(-1, ZKIND_MOTION) & ((1u << 10) | (1u << 31)), 0u);
}

// Each gel has three draw masks, all starting at 1. From the table: kind 2 writes mask 0 and kind
// 24 writes masks 1 and 2, while part 33 maps to bit 1 (value 2). A gel outside the selector is
// cleared as well, as gel 1 shows under selector 2.
TEST(GroupScreen, DrawPartRules) {
    struct Case {
        const char* what;
        int sel, part, kind;
        uint32_t a[3], b[3];
    } cases[] = {
        {"gel 2, part 5, motion", 2, 5, 2, {0, 0, 0}, {32, 0, 0}},
        {"every gel, part 3, collision and active", -1, 3, 24, {0, 8, 8}, {0, 8, 8}},
        {"part 33 is bit 1", 1, 33, 2, {2, 0, 0}, {0, 0, 0}},
        {"sel 0: nothing", 0, 5, 2, {1, 1, 1}, {1, 1, 1}},
        {"part 0: nothing", -1, 0, 2, {1, 1, 1}, {1, 1, 1}},
    };
    for (const Case& k : cases) {
        TwoGelScene s;
        for (CZLGelObject* h : {s.a, s.b})
            for (uint32_t& m : Gel(h)->drawMasks) m = 1;
        s.group.setDrawPart(k.sel, k.part, k.kind);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Gel(s.a)->drawMasks[i], k.a[i]) << k.what << " gel 1 mask " << i;
            EXPECT_EQ(Gel(s.b)->drawMasks[i], k.b[i]) << k.what << " gel 2 mask " << i;
        }
    }
}

// Draw mask 0 starts at 4 (bit 2). From the table: op 1 sets the part's bit, so part 4 gives 4 |
// 16, while ops 0 and 3 clear it. Part 0 is accepted and sets bit 0, giving 5.
TEST(GroupScreen, EditDrawPartOnTheSelection) {
    struct Case {
        const char* what;
        int sel, part, kind, op;
        uint32_t a, b;
    } cases[] = {
        {"part 0 accepted", -1, 0, 2, 1, 1u | 4u, 1u | 4u},
        {"gel 1 only", 1, 4, 2, 1, 4u | 16u, 4u},
        {"clear bit 2 of gel 2", 2, 2, 2, 0, 4u, 0u},
        {"op 3 clears", -1, 9, 2, 3, 0u, 0u},
        {"negative part: nothing", -1, -1, 2, 3, 4u, 4u},
        {"sel 0: nothing", 0, 5, 2, 3, 4u, 4u},
    };
    for (const Case& k : cases) {
        TwoGelScene s;
        Gel(s.a)->drawMasks[0] = 4;
        Gel(s.b)->drawMasks[0] = 4;
        s.group.editDrawPart(k.sel, k.part, k.kind, k.op);
        EXPECT_EQ(Gel(s.a)->drawMasks[0], k.a) << k.what;
        EXPECT_EQ(Gel(s.b)->drawMasks[0], k.b) << k.what;
    }
}

// A null window makes the group's picking and rectangle selection do
// nothing: the outputs and every gel's part masks stay as they were.
TEST(GroupScreen, NullWindowDoesNothing) {
    // The sentinel defaults show whether a call wrote any output.
    struct Out {
        int geln = -4, item = -5, dir = -6;
        ZVECTOR v{7.0f, 8.0f, 9.0f};
    };
    struct Case {
        const char* what;
        // The captureless lambdas below convert to this plain function pointer.
        void (*call)(TwoGelScene& s, Out& o);
    };
    const Case cases[] = {
        {"nearestR2",
         [](TwoGelScene& s, Out& o) {
             s.group.nearestR2(-1, 1, 320, 240, nullptr, &s.camera, &o.geln, &o.item, &o.v);
         }},
        {"nearestF4",
         [](TwoGelScene& s, Out& o) {
             s.group.nearestF4(-1, 1, 320, 240, 0, nullptr, &s.camera, &o.geln, &o.item, &o.dir, &o.v);
         }},
        {"editLoopedPart",
         [](TwoGelScene& s, Out&) {
             s.group.editLoopedPart(-1, 9, ZKIND_MOTION, 1, nullptr, &s.camera, 0, 0, 640, 480);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TwoGelScene s;
        std::vector<std::vector<uint32_t>> masks;
        for (CZLGelObject* h : {s.a, s.b})
            masks.emplace_back(Gel(h)->motionMask, Gel(h)->motionMask + Gel(h)->npts + 1);
        Out o;
        k.call(s, o);
        EXPECT_EQ(o.geln, -4);
        EXPECT_EQ(o.item, -5);
        EXPECT_EQ(o.dir, -6);
        EXPECT_EQ(o.v.x, 7.0f);
        EXPECT_EQ(o.v.y, 8.0f);
        EXPECT_EQ(o.v.z, 9.0f);
        size_t i = 0;
        for (CZLGelObject* h : {s.a, s.b})
            EXPECT_EQ(std::vector<uint32_t>(Gel(h)->motionMask, Gel(h)->motionMask + Gel(h)->npts + 1), masks[i++]);
    }
}

}  // namespace
