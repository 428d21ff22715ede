// zgroup_motion_test.cpp - the selection as one body: mass centre, velocity,
// angular velocity and matter summed over gels, the edits that move the
// selection as one, the constraints across gels and the handle's forwarders.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gel_group_fixture.h"
#include "groups/zgroup.h"
#include "handles/gel_group_access.h"
#include "base/zl_math.h"
#include "solver/astate.h"
#include "states/state_sets.h"

namespace {

using zltest::CurrentPositions;
using zltest::Gel;
using zltest::NewBareGel;
using zltest::NewGroupGel;
using zltest::SameBits;

/// Positions of stored state s of a gel.
std::vector<ZVECTOR> StoredPositions(ZObject* g, int s) {
    const ZDYNREC* dyn = ZStateElements<ZDYNREC>(g->mainSet, ZSK_DYN, s);
    std::vector<ZVECTOR> out;
    for (int e = 1; e <= g->npts; ++e) out.push_back(dyn[e].pos);
    return out;
}

/// Writes matter field f of every node of stored state 0 and of the solver.
void SetField(ZObject* g, int f, float v) {
    ZMATTER* mat = ZStateElements<ZMATTER>(g->mainSet, ZSK_MAT, 0);
    for (int e = 1; e <= g->npts; ++e) mat[e].m[f] = v;
    if (g->solver != nullptr)
        for (int e = 1; e <= g->npts; ++e) g->solver->matter[e].m[f] = v;
}

/// Moves a gel's stored state 0, rest shape and current positions by dx along x.
void ShiftX(ZObject* g, float dx) {
    ZVECTOR v{dx, 0.0f, 0.0f};
    g->translate(0, &v);
    g->translate(ZSTATE_REST, &v);
    g->translate(ZSTATE_CURRENT, &v);
}

/// A group of two equal 2 x 2 x 2 gels whose centres lie at x = 0 and x = 2.
struct TwoGels {
    ZGroup g;
    ZObject* a;
    ZObject* b;
    TwoGels() {
        a = NewBareGel(1, 2);
        b = NewBareGel(2, 2);
        g.addToZList(a);
        g.addToZList(b);
        ShiftX(b, 2.0f);  // form-built gels are centred at the origin
    }
};

/// Puts the gels' clocks inside a sub-frame of one, at 30 frames per second.
void InSubFrame(ZGroup& g) {
    for (ZObject* o = g.head; o != nullptr; o = o->next) {
        o->clock.subFrameCount = 1;
        o->clock.subFrame = 1;
        o->clock.inSubFrame = 1;
    }
    g.clock.subFrameCount = 1;
    g.clock.subFrame = 1;
    g.clock.inSubFrame = 1;
}

TEST(GelGroupMotion, CentreOfTwoGelsInEveryState) {
    // Stored state, rest state, current and predicted positions all give x = 1.
    for (int state : {0, -1, -2, -3}) {
        TwoGels t;
        ZVECTOR c{7.0f, 7.0f, 7.0f};
        t.g.getPos(-1, 1, state, ZAXIS_ALL, &c, nullptr, nullptr);
        EXPECT_FLOAT_EQ(c.x, 1.0f) << state;
        EXPECT_FLOAT_EQ(c.y, 0.0f) << state;
        EXPECT_FLOAT_EQ(c.z, 0.0f) << state;
    }
}

TEST(GelGroupMotion, GetPosSelectorZeroAndAxisMask) {
    TwoGels t;
    ZVECTOR c{7.0f, 7.0f, 7.0f};
    t.g.getPos(0, 1, 0, ZAXIS_ALL, &c, nullptr, nullptr);
    EXPECT_EQ(c.x, 7.0f);
    EXPECT_EQ(c.y, 7.0f);
    // No origin and no frame: all three components, the unmasked ones unsummed.
    t.g.getPos(-1, 1, 0, ZAXIS_X, &c, nullptr, nullptr);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_EQ(c.y, 0.0f);
    EXPECT_EQ(c.z, 0.0f);
    // With an origin only the masked components are written.
    ZVECTOR o{0.5f, 0.0f, 0.0f};
    ZVECTOR d{7.0f, 7.0f, 7.0f};
    // (The y sum is 0 here whatever the mask; the origin shows the mask.)
    t.g.getPos(-1, 1, 0, ZAXIS_X, &d, &o, nullptr);
    EXPECT_FLOAT_EQ(d.x, 0.5f);
    EXPECT_EQ(d.y, 7.0f);
}

TEST(GelGroupMotion, SetPosMovesEachGelByTheSameStep) {
    struct Case {
        int state;
    };
    for (const Case& k : {Case{0}, Case{ZSTATE_CURRENT}}) {
        TwoGels t;
        const std::vector<ZVECTOR> a0 = k.state == 0 ? StoredPositions(t.a, 0) : CurrentPositions(*t.a);
        const std::vector<ZVECTOR> b0 = k.state == 0 ? StoredPositions(t.b, 0) : CurrentPositions(*t.b);
        ZVECTOR target{5.0f, 9.0f, 9.0f};
        t.g.setPos(-1, 1, k.state, ZAXIS_X, &target, nullptr, nullptr);
        const std::vector<ZVECTOR> a1 = k.state == 0 ? StoredPositions(t.a, 0) : CurrentPositions(*t.a);
        const std::vector<ZVECTOR> b1 = k.state == 0 ? StoredPositions(t.b, 0) : CurrentPositions(*t.b);
        for (size_t e = 0; e < a0.size(); ++e) {
            EXPECT_FLOAT_EQ(a1[e].x - a0[e].x, 4.0f);
            EXPECT_FLOAT_EQ(b1[e].x - b0[e].x, 4.0f);
            EXPECT_EQ(a1[e].y, a0[e].y);
            EXPECT_EQ(b1[e].z, b0[e].z);
        }
        ZVECTOR c{};
        t.g.getPos(-1, 1, k.state, ZAXIS_ALL, &c, nullptr, nullptr);
        EXPECT_FLOAT_EQ(c.x, 5.0f);
    }
}

TEST(GelGroupMotion, SetPosOfAPartAndSetPosOAgree) {
    // A part above 1 in a stored state: nothing.
    TwoGels t;
    t.g.editPart(1, 4, 2, 1, 1);
    t.g.editPart(2, 4, 2, 1, 1);
    const std::vector<ZVECTOR> s0 = StoredPositions(t.a, 0);
    ZVECTOR target{5.0f, 0.0f, 0.0f};
    t.g.setPos(-1, 4, 0, ZAXIS_X, &target, nullptr, nullptr);
    EXPECT_TRUE(SameBits(StoredPositions(t.a, 0), s0));
    // The current state through the solvers: only node 1 of each gel moves.
    const std::vector<ZVECTOR> a0 = CurrentPositions(*t.a);
    t.g.setPos(-1, 4, ZSTATE_CURRENT, ZAXIS_X, &target, nullptr, nullptr);
    const std::vector<ZVECTOR> a1 = CurrentPositions(*t.a);
    EXPECT_NE(a1[0].x, a0[0].x);
    for (size_t e = 1; e < a0.size(); ++e) EXPECT_EQ(a1[e].x, a0[e].x);
    ZVECTOR c{};
    t.g.getPos(-1, 4, ZSTATE_CURRENT, ZAXIS_ALL, &c, nullptr, nullptr);
    EXPECT_FLOAT_EQ(c.x, 5.0f);

    // The handle's setPosO is the group's setPos.
    CZLGelGroup h1, h2;
    for (CZLGelGroup* h : {&h1, &h2}) {
        h->addToZList(NewGroupGel(1, 2));
        h->addToZList(NewGroupGel(2, 2));
        ZVECTOR shift{1.5f, 0.0f, 0.0f};
        h->translate(2, ZSTATE_CURRENT, &shift);
    }
    ZVECTOR to{3.0f, 1.0f, -2.0f};
    ZVECTOR origin{0.25f, 0.0f, 0.0f};
    h1.setPos(-1, 1, ZSTATE_CURRENT, ZAXIS_ALL, &to, &origin, nullptr);
    h2.setPosO(-1, 1, ZSTATE_CURRENT, ZAXIS_ALL, &to, &origin, nullptr);
    for (int n = 1; n <= 2; ++n)
        EXPECT_TRUE(SameBits(CurrentPositions(*Gel(h1.getZObject(n))), CurrentPositions(*Gel(h2.getZObject(n)))));
}

TEST(GelGroupMotion, EditsOfOneSelectionLeaveTheOtherGelsAlone) {
    TwoGels t;
    const std::vector<ZVECTOR> stored = StoredPositions(t.b, 0);
    const std::vector<ZVECTOR> current = CurrentPositions(*t.b);
    ZVECTOR v{1.0f, 2.0f, 3.0f};
    t.g.setPos(1, 1, 0, ZAXIS_ALL, &v, nullptr, nullptr);
    t.g.setPos(1, 1, ZSTATE_CURRENT, ZAXIS_ALL, &v, nullptr, nullptr);
    t.g.setVel(1, 1, 0, ZAXIS_ALL, &v);
    t.g.setVelU(1, 1, 0, ZAXIS_ALL, &v);
    t.g.setAngVel(1, 1, 0, ZAXIS_ALL, &v);
    EXPECT_TRUE(SameBits(StoredPositions(t.b, 0), stored));
    EXPECT_TRUE(SameBits(CurrentPositions(*t.b), current));
    const ZDYNREC* dyn = ZStateElements<ZDYNREC>(t.b->mainSet, ZSK_DYN, 0);
    for (int e = 1; e <= t.b->npts; ++e) EXPECT_EQ(dyn[e].vel.x, 0.0f);
}

TEST(GelGroupMotion, MeanVelocityAndItsEdits) {
    TwoGels t;
    ZVECTOR va{1.0f, 0.0f, -2.0f};
    ZVECTOR vb{3.0f, 0.0f, 4.0f};
    t.g.setVelU(1, 1, 0, ZAXIS_ALL, &va);
    t.g.setVelU(2, 1, 0, ZAXIS_ALL, &vb);
    ZVECTOR v{9.0f, 9.0f, 9.0f};
    t.g.getVel(-1, 1, 0, ZAXIS_X | ZAXIS_Z, &v);
    EXPECT_FLOAT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.y, 9.0f);  // not masked: untouched
    EXPECT_FLOAT_EQ(v.z, 1.0f);
    // The rest state does not move.
    ZVECTOR r{9.0f, 9.0f, 9.0f};
    t.g.getVel(-1, 1, ZSTATE_REST, ZAXIS_X, &r);
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.y, 9.0f);
    // setVel adds the same step to every node: the gels keep their difference.
    ZVECTOR target{0.0f, 0.0f, 0.0f};
    t.g.setVel(-1, 1, 0, ZAXIS_ALL, &target);
    const ZDYNREC* da = ZStateElements<ZDYNREC>(t.a->mainSet, ZSK_DYN, 0);
    const ZDYNREC* db = ZStateElements<ZDYNREC>(t.b->mainSet, ZSK_DYN, 0);
    EXPECT_FLOAT_EQ(da[1].vel.x, -1.0f);
    EXPECT_FLOAT_EQ(db[1].vel.x, 1.0f);
    EXPECT_FLOAT_EQ(da[1].vel.z, -3.0f);
    EXPECT_FLOAT_EQ(db[1].vel.z, 3.0f);
}

TEST(GelGroupMotion, ZeroTotalMassGivesZero) {
    TwoGels t;
    SetField(t.a, 6, 0.0f);
    SetField(t.b, 6, 0.0f);
    ZVECTOR v{1.0f, 1.0f, 1.0f};
    t.g.setVelU(-1, 1, 0, ZAXIS_ALL, &v);
    ZVECTOR c{7.0f, 7.0f, 7.0f}, u{7.0f, 7.0f, 7.0f}, w{7.0f, 7.0f, 7.0f};
    t.g.getPos(-1, 1, 0, ZAXIS_ALL, &c, nullptr, nullptr);
    t.g.getVel(-1, 1, 0, ZAXIS_ALL, &u);
    t.g.getAngVel(-1, 1, 0, ZAXIS_ALL, &w);
    for (const ZVECTOR& q : {c, u, w}) {
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.y, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
    }
}

TEST(GelGroupMotion, AngularVelocityOfASpinningPair) {
    // Both gels turn as one about the z axis through their common centre
    // (1, 0, 0): v = w x (x - c) with w = (0, 0, 1.5).
    TwoGels t;
    const ZVECTOR c{1.0f, 0.0f, 0.0f};
    const float w = 1.5f;
    for (ZObject* o : {t.a, t.b}) {
        ZDYNREC* dyn = ZStateElements<ZDYNREC>(o->mainSet, ZSK_DYN, 0);
        for (int e = 1; e <= o->npts; ++e) {
            const float rx = dyn[e].pos.x - c.x, ry = dyn[e].pos.y - c.y;
            dyn[e].vel = ZVECTOR{-w * ry, w * rx, 0.0f};
        }
    }
    ZVECTOR omega{9.0f, 9.0f, 9.0f};
    t.g.getAngVel(-1, 1, 0, ZAXIS_ALL, &omega);
    EXPECT_NEAR(omega.x, 0.0f, 1e-5f);
    EXPECT_NEAR(omega.y, 0.0f, 1e-5f);
    EXPECT_NEAR(omega.z, 1.5f, 1e-5f);
    // A rigid turn has the same angular velocity about every point: one gel alone agrees.
    ZVECTOR one{};
    t.a->getAngVel(1, 0, ZAXIS_ALL, &one);
    EXPECT_NEAR(one.z, 1.5f, 1e-5f);
    // The momentum of the pair is zero; setAngVel to 0.5 leaves it so.
    ZVECTOR target{0.0f, 0.0f, 0.5f};
    t.g.setAngVel(-1, 1, 0, ZAXIS_Z, &target);
    t.g.getAngVel(-1, 1, 0, ZAXIS_ALL, &omega);
    EXPECT_NEAR(omega.z, 0.5f, 1e-5f);
    ZVECTOR v{9.0f, 9.0f, 9.0f};
    t.g.getVel(-1, 1, 0, ZAXIS_ALL, &v);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
    // Every node now moves as the slower turn about the common centre.
    const ZDYNREC* db = ZStateElements<ZDYNREC>(t.b->mainSet, ZSK_DYN, 0);
    EXPECT_NEAR(db[1].vel.y, 0.5f * (db[1].pos.x - c.x), 1e-5f);
}

TEST(GelGroupMotion, MatterSummaryOverTwoGels) {
    struct Case {
        int field;
        float a, b, expected;
    };
    // Density keeps the smallest; every other field the largest, also when
    // both lie below the search start value (the summary starts from the
    // part's first node).
    const Case cases[] = {{6, 2.0f, 3.0f, 2.0f}, {6, 3.0f, 2.0f, 2.0f}, {3, 5.0f, 7.0f, 7.0f},
                          {7, 0.5f, 0.25f, 0.5f}, {9, -1.0f, -2.0f, -1.0f}, {9, -2.0f, -1.0f, -1.0f}};
    for (const Case& k : cases) {
        for (int state : {0, -1, -2}) {
            TwoGels t;
            SetField(t.a, k.field, k.a);
            SetField(t.b, k.field, k.b);
            ZMATTER m{};
            t.g.getMatter(-1, 1, state, kMatterFieldBit[k.field], &m);
            EXPECT_EQ(m.m[k.field], k.expected) << k.field << " " << state;
        }
    }
    // sel 0: nothing.
    TwoGels t;
    ZMATTER m{};
    m.m[6] = 42.0f;
    t.g.getMatter(0, 1, 0, 0xFFFF, &m);
    EXPECT_EQ(m.m[6], 42.0f);
}

TEST(GelGroupMotion, SetMatterReachesEverySelectedGel) {
    TwoGels t;
    ZMATTER m{};
    m.m[3] = 12.0f;
    t.g.setMatter(-1, 1, 0, kMatterFieldBit[3], &m);
    t.g.setMatter(2, 1, ZSTATE_CURRENT, kMatterFieldBit[3], &m);
    const ZMATTER* ma = ZStateElements<ZMATTER>(t.a->mainSet, ZSK_MAT, 0);
    const ZMATTER* mb = ZStateElements<ZMATTER>(t.b->mainSet, ZSK_MAT, 0);
    EXPECT_EQ(ma[1].m[3], 12.0f);
    EXPECT_EQ(mb[t.b->npts].m[3], 12.0f);
    EXPECT_EQ(t.b->solver->matter[1].m[3], 12.0f);
    EXPECT_NE(t.a->solver->matter[1].m[3], 12.0f);
}

TEST(GelGroupMotion, WallsOfAGroupReturnTheCombinedBits) {
    TwoGels t;
    InSubFrame(t.g);
    // Gel a heads through the lower x wall, gel b through the upper y wall.
    for (int e = 1; e <= t.a->npts; ++e) t.a->dispX[e] = -1.0f;
    for (int e = 1; e <= t.b->npts; ++e) t.b->dispY[e] = 1.0f;
    ZWALLS box{1, -0.75f, 10.0f, -10.0f, 1.25f, -10.0f, 10.0f};
    EXPECT_EQ(t.g.sustainWalls(-1, 1, ZWALL_ALL, &box), 2 | 16);
    EXPECT_EQ(t.g.sustainWalls(0, 1, ZWALL_ALL, &box), 0);
    ZGroup empty;
    EXPECT_EQ(empty.sustainWalls(-1, 1, ZWALL_ALL, &box), 0);
}

TEST(GelGroupMotion, PlaneOfAGroup) {
    TwoGels t;
    InSubFrame(t.g);
    for (int e = 1; e <= t.b->npts; ++e) t.b->dispY[e] = -1.0f;
    ZVECTOR p{0.0f, -1.0f, 0.0f}, n{0.0f, 1.0f, 0.0f};
    EXPECT_EQ(t.g.sustainPlane(1, 1, &p, &n, nullptr), 0);
    EXPECT_EQ(t.g.sustainPlane(-1, 1, &p, &n, nullptr), 1);
    EXPECT_EQ(t.g.sustainPlane(0, 1, &p, &n, nullptr), 0);
}

}  // namespace
