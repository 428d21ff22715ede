// gel_group_handle_test.cpp - CZLGelGroup as a host uses it: gels made by a
// form and owned by the group, the forwarders reaching the group, and the
// callback getting the group's handle.
#include <gtest/gtest.h>

#include <cstring>

#include "zelloid.h"

namespace {

CZLGelObject* MakeGel(int geln, int n) {
    ZCUBE cube = {n, n, n, 1.0f, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&cube);
    form.fill();
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    return form.createGel(geln, 30, 0, 0, &matter);
}

CZLGelGroup* g_expected = nullptr;
int g_wrong = 0;
int g_calls = 0;

int Step(CZLGelGroup* owner, int sel, unsigned long data) {
    if (owner == nullptr) return 1;
    ++g_calls;
    if (owner != g_expected || sel != -1 || data != 7u) ++g_wrong;
    return 0;
}

TEST(GelGroupHandle, ForwardersReachTheGroup) {
    auto* group = new CZLGelGroup();
    CZLGelObject* a = MakeGel(1, 2);
    CZLGelObject* b = MakeGel(2, 3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->makePhysical(0);
    b->makePhysical(0);
    group->addToZList(a);
    group->addToZList(b);
    group->setUserData(-1, 7);
    char name[] = "cube";
    group->setName(2, name);
    char out[20];
    group->getName(2, out);
    EXPECT_STREQ(out, "cube");
    EXPECT_EQ(group->getGeln(name), 2);
    EXPECT_EQ(group->getZObject(2), b);
    EXPECT_EQ(group->getNumGels(), 2);
    EXPECT_EQ(group->gelsExist(), 1);
    EXPECT_EQ(group->nextFreeGeln(), 3);
    EXPECT_EQ(group->getNPts(2), 27);
    EXPECT_EQ(group->isGel(1), 1);
    EXPECT_EQ(group->firstGeln(-1), 1);
    EXPECT_EQ(group->lastGeln(-1), 2);
    EXPECT_EQ(group->getCurMatFR(-1), 1);
    group->checkSync(-1);
    EXPECT_EQ(group->getLastFrame(-1), 0);

    g_expected = group;
    g_calls = g_wrong = 0;
    for (int f = 1; f <= 4; ++f) group->animate(-1, &Step);
    EXPECT_EQ(group->getCurrentFrame(-1), 4);
    EXPECT_EQ(a->getCurrentFrame(), 4);
    EXPECT_EQ(b->getCurrentFrame(), 4);
    EXPECT_EQ(g_calls, 4);
    EXPECT_EQ(g_wrong, 0);
    EXPECT_EQ(group->setDState(-1, 4), 1);
    EXPECT_EQ(group->isDState(-1, 4), 1);
    EXPECT_EQ(group->getNumDStates(-1), 1);
    EXPECT_EQ(group->checkDStateUnion(nullptr), 1);
    EXPECT_EQ(group->checkDStateUnion(a), 1);
    group->evaluate(-1, 8, &Step, nullptr);
    EXPECT_EQ(group->getCurrentFrame(-1), 8);
    group->evaluate(-1, 4, &Step, nullptr);
    EXPECT_EQ(group->getCurrentFrame(-1), 4);
    EXPECT_EQ(group->editRecMode(-1, 8), 2);
    EXPECT_EQ(group->getRecMode(-1), 2);
    EXPECT_EQ(group->getLoopMode(-1), 1);
    EXPECT_EQ(group->editLoopMode(-1, 5, 0), 0);
    EXPECT_EQ(group->getRecMode(-1), 0);

    // A gel removed is the caller's again; a gel destroyed by its handle
    // leaves the group.
    group->removeFromZList(a);
    EXPECT_EQ(group->getNumGels(), 1);
    delete a;
    CZLGelObject* c = MakeGel(3, 2);
    group->addToZList(c);
    delete c;
    EXPECT_EQ(group->getNumGels(), 1);
    delete group;  // destroys b with its handle
}

}  // namespace

namespace {

/// The host's view of a falling pair: gel 2 above gel 1, stepped in the
/// group's callback with the walls, the collision and the glue of the group.
struct PairHost {
    int hits = 0;
    int walls = 0;
};
PairHost g_pair;

int PairStep(CZLGelGroup* owner, int, unsigned long) {
    if (owner == nullptr) return 2;
    ZWALLS floor{1, -1e6f, 1e6f, -0.5f, 1e6f, -1e6f, 1e6f};
    owner->sustainGlue(-1, -1, 1, 1);
    owner->updateOTree(-1);
    g_pair.hits += owner->collision(-1, -1, 1, 1, 1, 0.0f, 0.0f, 0);
    g_pair.walls |= owner->sustainWalls(-1, 1, ZWALL_YMIN, &floor);
    return 0;
}

TEST(GelGroupHandle, MotionCollisionAndGlueForwarders) {
    CZLGelGroup group;
    CZLGelObject* a = MakeGel(1, 2);
    CZLGelObject* b = MakeGel(2, 2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->makePhysical(0);
    b->makePhysical(0);
    group.addToZList(a);
    group.addToZList(b);
    group.initialise(-1, ZSTATE_REST);
    ZVECTOR up{0.0f, 1.1f, 0.0f};
    group.translate(2, ZSTATE_CURRENT, &up);
    ZVECTOR c{9.0f, 9.0f, 9.0f};
    group.getPos(-1, 1, ZSTATE_CURRENT, ZAXIS_ALL, &c, nullptr, nullptr);
    EXPECT_FLOAT_EQ(c.y, 0.55f);
    ZMATTER m{};
    group.getMatter(-1, 1, 0, 0x40, &m);
    EXPECT_EQ(m.m[6], 1.0f);
    EXPECT_EQ(group.collision(0, -1, 1, 1, 1, 0.0f, 0.0f, 0), 0);
    group.checkSync(-1);
    g_pair = PairHost{};
    for (int f = 0; f < 60; ++f) group.animate(-1, &PairStep);
    EXPECT_GT(g_pair.hits, 0);
    EXPECT_EQ(g_pair.walls, 8);
    // The upper gel rests on the lower one instead of passing into it.
    ZVECTOR lo{}, hi{};
    group.getPos(1, 1, ZSTATE_CURRENT, ZAXIS_ALL, &lo, nullptr, nullptr);
    group.getPos(2, 1, ZSTATE_CURRENT, ZAXIS_ALL, &hi, nullptr, nullptr);
    EXPECT_GT(hi.y - lo.y, 0.75f);
    EXPECT_LT(hi.y - lo.y, 1.05f);
}

}  // namespace
