// zgroup_collision_test.cpp - gels of a group colliding with each other and
// glued node to node: momentum balance, fixed nodes, symmetry modes, the
// resolution of every solver of a contact list, the zero-rate clock, and the
// glue links with their partner gels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/part_mask.h"
#include "collision/contact_list.h"
#include "collision/contact_relaxation.h"
#include "cube_gel_fixture.h"
#include "form/form.h"
#include "groups/zgroup.h"
#include "solver/astate.h"
#include "states/state_sets.h"

namespace {

/// Puts the group and its gels inside sub-frame 1 of one at 30 frames per second.
void InSubFrame(ZGroup& g, int fps = 30) {
    g.clock.fps = fps;
    g.clock.subFrameCount = 1;
    g.clock.subFrame = 1;
    g.clock.inSubFrame = 1;
    for (ZObject* o = g.head; o != nullptr; o = o->next) {
        o->clock.fps = fps;
        o->clock.subFrameCount = 1;
        o->clock.subFrame = 1;
        o->clock.inSubFrame = 1;
    }
}

/// Sum of mass x step displacement over every node of the group's gels.
ZVECTOR Momentum(ZGroup& g) {
    double s[3] = {0.0, 0.0, 0.0};
    for (ZObject* o = g.head; o != nullptr; o = o->next) {
        const ZAState* a = o->solver;
        for (int e = 1; e <= a->npts; ++e) {
            s[0] += a->mass[e] * a->dispX[e];
            s[1] += a->mass[e] * a->dispY[e];
            s[2] += a->mass[e] * a->dispZ[e];
        }
    }
    return ZVECTOR{static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2])};
}

void SetDisp(ZObject* g, float dx, float dy, float dz) {
    for (int e = 1; e <= g->npts; ++e) {
        g->dispX[e] = dx;
        g->dispY[e] = dy;
        g->dispZ[e] = dz;
    }
}

std::vector<float> Disps(const ZObject* g) {
    std::vector<float> d;
    for (int e = 1; e <= g->npts; ++e) {
        d.push_back(g->dispX[e]);
        d.push_back(g->dispY[e]);
        d.push_back(g->dispZ[e]);
    }
    return d;
}

bool AllFinite(const ZObject* g) {
    for (int e = 1; e <= g->npts; ++e)
        if (!std::isfinite(g->dispX[e]) || !std::isfinite(g->dispY[e]) || !std::isfinite(g->dispZ[e])) return false;
    return true;
}

float PredictedY(const ZObject* g, int e) { return g->pos[e].y + g->dispY[e]; }

/// Of a 3 x 3 x 3 gel: the centre node of the top face and of the bottom face.
constexpr int kTopCentre = 17;
constexpr int kBottomCentre = 11;

/// Gel 1 at the origin and gel 2 a little above it, falling into it.
struct Stack {
    ZGroup g;
    ZObject* a;
    ZObject* b;
    explicit Stack(float gap = 0.05f, float fall = -0.2f) {
        a = MakeCubeGel(1, 3, 1.0f, ZVECTOR{0.0f, 0.0f, 0.0f});
        b = MakeCubeGel(2, 3, 1.0f, ZVECTOR{0.1f, 2.0f + gap, -0.15f});
        g.addToZList(a);
        g.addToZList(b);
        InSubFrame(g);
        SetDisp(b, 0.0f, fall, 0.0f);
    }
};

TEST(GelGroupCollision, FallingGelIsStoppedAndMomentumIsKept) {
    struct Case {
        float gap;  // of the current positions; negative: already overlapping
        int symmetry;
    };
    const Case cases[] = {{0.05f, 0}, {0.05f, 2}, {-0.05f, 0}, {-0.05f, 2}};
    for (const Case& k : cases) {
        Stack s(k.gap);
        const ZVECTOR p0 = Momentum(s.g);
        const float overlap0 = PredictedY(s.a, kTopCentre) - PredictedY(s.b, kBottomCentre);
        ASSERT_GT(overlap0, 0.0f);
        EXPECT_EQ(s.g.collision(2, 1, 1, 1, 1, 0.0f, 0.0f, k.symmetry), 1) << k.gap;
        const ZVECTOR p1 = Momentum(s.g);
        EXPECT_NEAR(p1.x, p0.x, 1e-4f * std::fabs(p0.y));
        EXPECT_NEAR(p1.y, p0.y, 1e-4f * std::fabs(p0.y));
        EXPECT_NEAR(p1.z, p0.z, 1e-4f * std::fabs(p0.y));
        EXPECT_TRUE(AllFinite(s.a));
        EXPECT_TRUE(AllFinite(s.b));
        // The lower gel is pushed down, the upper one held up: the overlap of
        // the facing centres shrinks.
        EXPECT_LT(PredictedY(s.a, kTopCentre) - PredictedY(s.b, kBottomCentre), 0.5f * overlap0) << k.gap;
        EXPECT_LT(PredictedY(s.a, kTopCentre), 1.0f);
    }
}

TEST(GelGroupCollision, PointsAlreadyBehindAFaceAreFoundWhateverTheirMotion) {
    // The upper gel sits a little into the lower one and barely moves: its
    // bottom nodes lie behind the lower gel's top face, deeper than twice
    // their motion. They are still found and pushed back out, the depth they
    // started with at the contacts' push-out speed.
    struct Case {
        float depth;  // of the upper gel's bottom below the lower gel's top
        float fall;   // the upper gel's step displacement along y
        int symmetry;
    };
    const Case cases[] = {{0.05f, 0.0f, 0}, {0.1f, 0.0f, 2}, {0.2f, -0.01f, 0}, {0.2f, 0.0f, 2}};
    for (const Case& k : cases) {
        Stack s(-k.depth, k.fall);
        const float overlap0 = PredictedY(s.a, kTopCentre) - PredictedY(s.b, kBottomCentre);
        ASSERT_GT(overlap0, 0.0f);
        EXPECT_EQ(s.g.collision(2, 1, 1, 1, 1, 0.0f, 0.0f, k.symmetry), 1) << k.depth << " " << k.fall;
        const float moved = overlap0 - (PredictedY(s.a, kTopCentre) - PredictedY(s.b, kBottomCentre));
        const float cap = kContactPushOutSpeed * s.a->solver->stepContext().contactDt;
        // Pushed out, by this sub-frame's approach and at most the push-out
        // speed's step of the depth it started with, not all at once.
        EXPECT_GT(moved, 0.8f * cap) << k.depth;
        EXPECT_LT(moved, 1.2f * (cap + std::fabs(k.fall))) << k.depth;
        EXPECT_TRUE(AllFinite(s.a));
        EXPECT_TRUE(AllFinite(s.b));
    }
}

TEST(GelGroupCollision, NodeOnATopFaceIsNotPushedOutThroughTheSideBelowItsEdge) {
    // The lower gel's +x side leans out (its top edge moved 0.1 along x), and
    // a column of the upper gel's bottom nodes stands on the lower top face
    // 0.2 inside that edge, a thousandth above it. Those nodes lie behind the
    // side face's plane, and project inside that face just under its top
    // edge, but they are outside the gel: the top face is nearer. Standing
    // still they touch nothing; falling they are stopped by the top face
    // alone, not pushed sideways out of the side face at the push-out speed.
    struct Case {
        float fall;  // of the upper gel along y
        int result;
    };
    const Case cases[] = {{0.0f, 0}, {-0.01f, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "fall " << k.fall);
        ZGroup g;
        ZObject* a = MakeCubeGel(1, 3, 1.0f, ZVECTOR{0.0f, 0.0f, 0.0f});
        ZObject* b = MakeCubeGel(2, 3, 1.0f, ZVECTOR{1.9f, 2.001f, 0.3f});
        g.addToZList(a);
        g.addToZList(b);
        InSubFrame(g);
        int edge = 0;
        for (int e = 1; e <= a->npts; ++e)
            if (a->pos[e].x == 1.0f && a->pos[e].y == 1.0f) {
                a->pos[e].x = 1.1f;
                ++edge;
            }
        ASSERT_EQ(edge, 3);
        SetDisp(b, 0.0f, k.fall, 0.0f);
        const std::vector<float> da = Disps(a), db = Disps(b);
        EXPECT_EQ(g.collision(2, 1, 1, 1, 1, 0.0f, 0.0f, 0), k.result);
        if (k.result == 0) {
            EXPECT_EQ(Disps(a), da);
            EXPECT_EQ(Disps(b), db);
            continue;
        }
        const float cap = kContactPushOutSpeed * b->solver->stepContext().contactDt;
        int standing = 0;
        for (int e = 1; e <= b->npts; ++e) {
            if (std::fabs(b->pos[e].x - 0.9f) > 1e-4f || std::fabs(b->pos[e].y - 1.001f) > 1e-4f) continue;
            ++standing;
            EXPECT_LT(std::fabs(b->dispX[e]), 0.01f * cap) << "node " << e;
            EXPECT_GT(PredictedY(b, e), b->pos[e].y + 0.8f * k.fall) << "node " << e << ": its fall shortened";
        }
        EXPECT_EQ(standing, 3);
    }
}

TEST(GelGroupCollision, TheFaceTreeFindsWhatEveryFaceFinds) {
    // A gel of spacing 0.1 falls onto another that slides sideways: the
    // contacts found through the lower gel's octree (filed at the predicted
    // face centres) are those found by testing every face.
    struct Case {
        float dx, dz;  // of the upper gel over the lower
    };
    const Case cases[] = {{0.0f, 0.0f}, {0.03f, -0.02f}, {0.047f, 0.012f}, {-0.021f, 0.038f}};
    for (const Case& k : cases) {
        ZGroup g;
        ZObject* a = MakeCubeGel(1, 6, 0.1f, ZVECTOR{0.0f, 0.0f, 0.0f});
        ZObject* b = MakeCubeGel(2, 6, 0.1f, ZVECTOR{k.dx, 0.505f, k.dz});
        g.addToZList(a);
        g.addToZList(b);
        InSubFrame(g);
        SetDisp(a, 0.02f, 0.0f, 0.0f);
        SetDisp(b, 0.0f, -0.03f, 0.0f);
        for (ZObject* o : {a, b}) o->solver->setCollideMasks(1, 1, 0, 1, 1);
        auto contacts = [&]() {
            ZCList list;
            ZGroup::collideGelPair(&list, b->solver, a->solver, 1, 1, 0.0f, 0.0f, b->solver->stepContext());
            std::vector<std::array<int, 3>> found;
            for (const ZContact* c = list.head; c != nullptr; c = c->next)
                found.push_back({c->node1, c->node2, c->face});
            ZClearCList(&list);
            std::sort(found.begin(), found.end());
            return found;
        };
        a->solver->createOTree();
        const std::vector<std::array<int, 3>> withTree = contacts();
        a->solver->destroyOTree();
        const std::vector<std::array<int, 3>> everyFace = contacts();
        EXPECT_GT(everyFace.size(), 30u);
        EXPECT_EQ(withTree, everyFace) << k.dx << " " << k.dz;
    }
}

TEST(GelGroupCollision, FixedNodeIsNotMoved) {
    Stack s;
    // Every node of the lower gel is fixed: it takes no correction at all.
    for (int e = 1; e <= s.a->npts; ++e) s.a->solver->fixed[e] = 1;
    const std::vector<float> before = Disps(s.a);
    EXPECT_EQ(s.g.collision(2, 1, 1, 1, 1, 0.0f, 0.0f, 0), 1);
    EXPECT_EQ(Disps(s.a), before);
    // The falling gel alone gives way: its bottom centre comes back near the top face.
    EXPECT_GT(PredictedY(s.b, kBottomCentre), 1.0f - 0.05f);
}

TEST(GelGroupCollision, GelsApartFindNothing) {
    ZGroup g;
    ZObject* a = MakeCubeGel(1, 3, 1.0f, ZVECTOR{0.0f, 0.0f, 0.0f});
    ZObject* b = MakeCubeGel(2, 3, 1.0f, ZVECTOR{5.0f, 0.0f, 0.0f});
    g.addToZList(a);
    g.addToZList(b);
    InSubFrame(g);
    SetDisp(b, -0.2f, 0.0f, 0.0f);
    const std::vector<float> da = Disps(a), db = Disps(b);
    EXPECT_EQ(g.collision(-1, -1, 1, 1, 1, 0.0f, 0.0f, 2), 0);
    EXPECT_EQ(Disps(a), da);
    EXPECT_EQ(Disps(b), db);
    // Selector 0 does nothing either.
    Stack s;
    const std::vector<float> sb = Disps(s.b);
    EXPECT_EQ(s.g.collision(0, 1, 1, 1, 1, 0.0f, 0.0f, 2), 0);
    EXPECT_EQ(s.g.collision(2, 0, 1, 1, 1, 0.0f, 0.0f, 2), 0);
    EXPECT_EQ(Disps(s.b), sb);
    for (int e = 1; e <= s.b->npts; ++e) EXPECT_EQ(s.b->solver->collHit[e], 0u);
}

// A group clock without a sub-frame rate still sets the masks and runs the
// searches: each pair search takes its time step from the point gel's own
// clock, and the resolution runs every iteration.
TEST(GelGroupCollision, GroupClockWithoutARateStillCollides) {
    struct Case {
        int fps, subFrameCount;
    };
    const Case cases[] = {{0, 1}, {30, 0}, {0, 0}};
    const uint32_t bit = ZPartBitModulo32(1);
    for (const Case& k : cases) {
        Stack s;
        s.g.clock.fps = k.fps;
        s.g.clock.subFrameCount = k.subFrameCount;
        for (ZObject* o : {s.a, s.b})
            for (int e = 1; e <= o->npts; ++e) o->solver->collActive[e] &= ~bit;
        const ZVECTOR p0 = Momentum(s.g);
        const float overlap0 = PredictedY(s.a, kTopCentre) - PredictedY(s.b, kBottomCentre);
        EXPECT_EQ(s.g.collision(2, 1, 1, 1, 1, 0.0f, 0.0f, 2), 1) << k.fps << " " << k.subFrameCount;
        int inPart = 0;
        for (ZObject* o : {s.a, s.b}) {
            for (int e = 1; e <= o->npts; ++e) {
                if ((o->solver->collisionMask[e] & bit) == 0) continue;
                ++inPart;
                EXPECT_NE(o->solver->collActive[e] & bit, 0u) << e;
            }
        }
        EXPECT_GT(inPart, 0);
        uint32_t hits = 0;
        for (int e = 1; e <= s.b->npts; ++e) hits |= s.b->solver->collHit[e];
        EXPECT_NE(hits & bit, 0u);
        EXPECT_LT(PredictedY(s.a, kTopCentre) - PredictedY(s.b, kBottomCentre), 0.5f * overlap0);
        const ZVECTOR p1 = Momentum(s.g);
        EXPECT_NEAR(p1.y, p0.y, 1e-4f * std::fabs(p0.y));
        EXPECT_TRUE(AllFinite(s.a));
        EXPECT_TRUE(AllFinite(s.b));
    }
}

TEST(GelGroupCollision, SymmetryModes) {
    // A small gel (spacing 0.25) sinks into the top of a large one (spacing
    // 1): its points reach the large gel's faces, while no point of the large
    // gel comes near a face of the small one. Only symmetry 2 also searches
    // the second selection's points against the first selection's faces.
    struct Case {
        int sel1, sel2, symmetry, expected;
    };
    const Case cases[] = {{1, 2, 0, 0}, {1, 2, 1, 0}, {1, 2, 2, 1}, {2, 1, 0, 1}, {2, 1, 1, 1}, {2, 1, 2, 1}};
    for (const Case& k : cases) {
        ZGroup g;
        ZObject* big = MakeCubeGel(1, 3, 1.0f, ZVECTOR{0.0f, 0.0f, 0.0f});
        ZObject* small = MakeCubeGel(2, 2, 0.25f, ZVECTOR{0.25f, 1.145f, 0.25f});
        g.addToZList(big);
        g.addToZList(small);
        InSubFrame(g);
        SetDisp(small, 0.0f, -0.1f, 0.0f);
        EXPECT_EQ(g.collision(k.sel1, k.sel2, 1, 1, 1, 0.0f, 0.0f, k.symmetry), k.expected)
            << k.sel1 << " " << k.sel2 << " " << k.symmetry;
    }
}

TEST(GelGroupCollision, EveryGelOfTheContactListIsResolved) {
    // Three gels in a column, each falling into the one below: the contacts of
    // the upper pair are resolved as well as those of the first contact's pair.
    ZGroup g;
    ZObject* a = MakeCubeGel(1, 3, 1.0f, ZVECTOR{0.0f, 0.0f, 0.0f});
    ZObject* b = MakeCubeGel(2, 3, 1.0f, ZVECTOR{0.1f, 2.05f, -0.15f});
    ZObject* c = MakeCubeGel(3, 3, 1.0f, ZVECTOR{-0.1f, 4.1f, 0.15f});
    for (ZObject* o : {a, b, c}) g.addToZList(o);
    InSubFrame(g);
    SetDisp(b, 0.0f, -0.2f, 0.0f);
    SetDisp(c, 0.0f, -0.4f, 0.0f);
    const ZVECTOR p0 = Momentum(g);
    const float overlapBC = PredictedY(b, kTopCentre) - PredictedY(c, kBottomCentre);
    ASSERT_GT(overlapBC, 0.0f);
    EXPECT_EQ(g.collision(-1, -1, 1, 1, 1, 0.0f, 0.0f, 0), 1);
    const ZVECTOR p1 = Momentum(g);
    EXPECT_NEAR(p1.y, p0.y, 1e-4f * std::fabs(p0.y));
    EXPECT_LT(PredictedY(b, kTopCentre) - PredictedY(c, kBottomCentre), 0.5f * overlapBC);
    for (ZObject* o : {a, b, c}) EXPECT_TRUE(AllFinite(o));
}

TEST(GelGroupCollision, ContactsOfTwoGelsAtTheSameNodeNumberAreBothKept) {
    // Two small gels fall side by side onto a large one; of each only its
    // bottom centre is in collision part 3, so both searches find a contact
    // of node 11, one after the other in the same list.
    ZGroup g;
    ZObject* a = MakeCubeGel(1, 3, 1.0f, ZVECTOR{0.0f, 0.0f, 0.0f});
    ZObject* b = MakeCubeGel(2, 3, 0.4f, ZVECTOR{-0.5f, 1.45f, 0.1f});
    ZObject* c = MakeCubeGel(3, 3, 0.4f, ZVECTOR{0.5f, 1.45f, -0.1f});
    for (ZObject* o : {a, b, c}) g.addToZList(o);
    InSubFrame(g);
    for (int e = 1; e <= a->npts; ++e) g.editPart(1, 3, 8, e, 1);
    g.editPart(2, 3, 8, kBottomCentre, 1);
    g.editPart(3, 3, 8, kBottomCentre, 1);
    SetDisp(b, 0.0f, -0.2f, 0.0f);
    SetDisp(c, 0.0f, -0.2f, 0.0f);
    EXPECT_EQ(g.collision(-1, 1, 3, 3, 1, 0.0f, 0.0f, 0), 1);
    for (ZObject* o : {b, c}) EXPECT_GT(PredictedY(o, kBottomCentre), 0.85f + 0.05f) << o->geln;
}

// ---- Glue ----

/// Two single-gel-apart gels whose facing nodes lie 0.3 apart along x.
struct GluePair {
    ZGroup g;
    ZObject* a;
    ZObject* b;
    GluePair() {
        a = MakeCubeGel(1, 2, 1.0f, ZVECTOR{0.0f, 0.0f, 0.0f});
        b = MakeCubeGel(2, 2, 1.0f, ZVECTOR{1.3f, 0.0f, 0.0f});
        g.addToZList(a);
        g.addToZList(b);
        InSubFrame(g);
    }
};

int Word15(ZObject* g, int node) {
    return ZStateElements<ZTOPREC>(g->mainSet, ZSK_TOP, 0)[node].gluePartner;
}

TEST(GelGroupGlue, SetGlueLinksFacingNodesBothWays) {
    GluePair p;
    p.g.setGlue(1, 2, 1, 1, 1, 0.35f);
    // The x = 0.5 face of gel 1 (nodes 2, 4, 6, 8) meets the x = 0.8 face of gel 2 (1, 3, 5, 7).
    for (int i : {2, 4, 6, 8}) {
        EXPECT_EQ(p.a->solver->gluePartner[i], i - 1);
        EXPECT_EQ(p.b->solver->gluePartner[i - 1], i);
        EXPECT_EQ(Word15(p.a, i), i - 1);
        EXPECT_EQ(Word15(p.b, i - 1), i);
        EXPECT_EQ(p.g.gluePartnerGel(p.a, i), 2);
        EXPECT_EQ(p.g.gluePartnerGel(p.b, i - 1), 1);
    }
    for (int i : {1, 3, 5, 7}) EXPECT_EQ(p.a->solver->gluePartner[i], 0);
    // Other modes change nothing; mode 0 unglues whatever the distance.
    p.g.setGlue(1, 2, 1, 1, 5, 0.35f);
    EXPECT_EQ(p.a->solver->gluePartner[2], 1);
    p.g.setGlue(1, 2, 1, 1, 0, 0.0f);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(p.a->solver->gluePartner[i], 0);
        EXPECT_EQ(p.b->solver->gluePartner[i], 0);
        EXPECT_EQ(Word15(p.a, i), 0);
    }
}

TEST(GelGroupGlue, OneGelGluesEachPairOnceAndNeverANodeToItself) {
    ZGroup g;
    ZObject* a = MakeCubeGel(1, 2, 1.0f, ZVECTOR{0.0f, 0.0f, 0.0f});
    g.addToZList(a);
    g.setGlue(-1, -1, 1, 1, 1, 1.0f);
    // Every node has three neighbours at distance 1; the last in scan order wins.
    for (int i = 1; i <= 8; ++i) EXPECT_NE(a->solver->gluePartner[i], i);
    EXPECT_EQ(a->solver->gluePartner[1], 5);
    EXPECT_EQ(a->solver->gluePartner[8], 7);
}

TEST(GelGroupGlue, SustainGlueMeetsAtTheMassWeightedPoint) {
    struct Case {
        bool fixA, fixB;
        float expectA, expectB;  // share of the gap closed by each node
    };
    const Case cases[] = {{false, false, 0.5f, 0.5f}, {true, false, 0.0f, 0.5f}, {false, true, 0.5f, 0.0f},
                          {true, true, 0.0f, 0.0f}};
    for (const Case& k : cases) {
        GluePair p;
        p.g.setGlue(1, 2, 1, 1, 1, 0.35f);
        SetDisp(p.b, 0.0f, 0.1f, 0.0f);
        if (k.fixA) p.a->solver->fixed[2] = 1;
        if (k.fixB) p.b->solver->fixed[1] = 1;
        const ZVECTOR p0 = Momentum(p.g);
        p.g.sustainGlue(1, 2, 1, 1);
        // Node 2 of gel 1 at (0.5, ...) and node 1 of gel 2 at (0.8, ..., +0.1 in y).
        EXPECT_FLOAT_EQ(p.a->dispX[2], k.expectA * 0.3f);
        EXPECT_FLOAT_EQ(p.a->dispY[2], k.expectA * 0.1f);
        EXPECT_FLOAT_EQ(p.b->dispX[1], -k.expectB * 0.3f);
        EXPECT_FLOAT_EQ(p.b->dispY[1], 0.1f - k.expectB * 0.1f);
        if (!k.fixA && !k.fixB) {
            const ZVECTOR p1 = Momentum(p.g);
            EXPECT_NEAR(p1.x, p0.x, 1e-6f);
            EXPECT_NEAR(p1.y, p0.y, 1e-6f);
            const float ax = p.a->pos[2].x + p.a->dispX[2], bx = p.b->pos[1].x + p.b->dispX[1];
            EXPECT_FLOAT_EQ(ax, bx);
            EXPECT_FLOAT_EQ(ax, 0.65f);
        }
    }
}

TEST(GelGroupGlue, OneSidedAndOutOfRangePartnersAreNotSustained) {
    GluePair p;
    p.g.setGlue(1, 2, 1, 1, 1, 0.35f);
    // One-sided: gel 2's node 1 names another node.
    p.b->solver->gluePartner[1] = 3;
    // Out of range: gel 1's node 4 names node 99 of gel 2, which has 8 nodes.
    p.a->solver->gluePartner[4] = 99;
    p.g.sustainGlue(1, 2, 1, 1);
    EXPECT_EQ(p.a->dispX[2], 0.0f);
    EXPECT_EQ(p.a->dispX[4], 0.0f);
    // The remaining links (6 - 5, 8 - 7) still pull.
    EXPECT_GT(p.a->dispX[6], 0.0f);
    EXPECT_GT(p.a->dispX[8], 0.0f);
}

TEST(GelGroupGlue, LinksSurviveAReinitialisationFromStateZero) {
    GluePair p;
    p.g.setGlue(1, 2, 1, 1, 1, 0.35f);
    p.g.initialise(-1, 0);
    InSubFrame(p.g);
    EXPECT_EQ(p.a->solver->gluePartner[2], 1);
    EXPECT_EQ(p.b->solver->gluePartner[1], 2);
    p.g.sustainGlue(1, 2, 1, 1);
    EXPECT_FLOAT_EQ(p.a->dispX[2], 0.15f);
    EXPECT_FLOAT_EQ(p.b->dispX[1], -0.15f);
}

/// Three gels in a row: node 2 of gel 1 glued to node 1 of gel 2, and node
/// 2 of gel 2 glued to node 1 of gel 3. Gel 3's node 1 names node 2 back, as
/// does gel 2's node 1: only the gel numbers tell the links apart.
struct GlueRow {
    ZGroup g;
    ZObject* gel[3];
    GlueRow() {
        for (int k = 0; k < 3; ++k) {
            gel[k] = MakeCubeGel(k + 1, 2, 1.0f, ZVECTOR{1.3f * k, 0.0f, 0.0f});
            g.addToZList(gel[k]);
        }
        InSubFrame(g);
        g.editPart(1, 5, 2, 2, 1);
        g.editPart(2, 5, 2, 1, 1);
        g.editPart(2, 6, 2, 2, 1);
        g.editPart(3, 6, 2, 1, 1);
        g.setGlue(1, 2, 5, 5, 1, 0.35f);
        g.setGlue(2, 3, 6, 6, 1, 0.35f);
    }
};

TEST(GelGroupGlue, ThreeGelsLinkTheRightTwo) {
    GlueRow r;
    EXPECT_EQ(r.gel[0]->solver->gluePartner[2], 1);
    EXPECT_EQ(r.gel[2]->solver->gluePartner[1], 2);
    EXPECT_EQ(r.g.gluePartnerGel(r.gel[0], 2), 2);
    EXPECT_EQ(r.g.gluePartnerGel(r.gel[2], 1), 2);
    // Sustaining gel 1 against gel 3 finds no link of theirs.
    r.g.sustainGlue(1, 3, 1, 1);
    for (ZObject* o : r.gel) EXPECT_EQ(o->dispX[1] + o->dispX[2], 0.0f);
    // Gel 1 against every gel: node 2 of gel 1 moves toward gel 2 by half the gap.
    r.g.sustainGlue(1, -1, 1, 1);
    EXPECT_FLOAT_EQ(r.gel[0]->dispX[2], 0.15f);
    EXPECT_FLOAT_EQ(r.gel[1]->dispX[1], -0.15f);
    EXPECT_EQ(r.gel[2]->dispX[1], 0.0f);
}

TEST(GelGroupGlue, RelinkFindsTheNearestMutualGelAndKeepsEveryWord) {
    GlueRow r;
    // A one-sided word, as read from a file: node 3 of gel 1 names node 4 of
    // a gel that does not name it back.
    r.gel[0]->solver->gluePartner[3] = 4;
    ZStateElements<ZTOPREC>(r.gel[0]->mainSet, ZSK_TOP, 0)[3].gluePartner = 4;
    r.g.relinkGlue();
    EXPECT_EQ(r.g.gluePartnerGel(r.gel[0], 2), 2);
    EXPECT_EQ(r.g.gluePartnerGel(r.gel[1], 1), 1);
    EXPECT_EQ(r.g.gluePartnerGel(r.gel[1], 2), 3);
    EXPECT_EQ(r.g.gluePartnerGel(r.gel[2], 1), 2);
    // The one-sided word stays; it has no partner gel, so it is never sustained.
    EXPECT_EQ(r.gel[0]->solver->gluePartner[3], 4);
    EXPECT_EQ(Word15(r.gel[0], 3), 4);
    EXPECT_EQ(r.g.gluePartnerGel(r.gel[0], 3), 0);
    EXPECT_EQ(r.gel[0]->solver->gluePartner[2], 1);
    r.g.sustainGlue(-1, -1, 1, 1);
    EXPECT_EQ(r.gel[0]->dispX[3], 0.0f);
}

}  // namespace
