// The exported gel-object handle: ownership, sharing and forwarding.
#include <gtest/gtest.h>

#include <cstdio>

#include "base/octree.h"
#include "folded_gel_fixture.h"
#include "gel/zobject.h"
#include "handles/gel_object_access.h"
#include "zelloid.h"

namespace {

TEST(GelObjectHandle, ConstructorsMakeTheHandleTheOwner) {
    // The handle built from these arguments owns its gel: the gel names it as owner and reports 8
    // points and number 3.
    CZLGelObject h(1, 8, 3, 30, 0, 100);
    ZObject* g = ZGelObjectAccess::get(&h);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->owner, &h);
    EXPECT_EQ(h.getNPts(), 8);
    EXPECT_EQ(h.getGeln(), 3);
    EXPECT_EQ(h.isValid(), 1);
}

TEST(GelObjectHandle, CopiesShareTheGelAndKeepTheOwner) {
    CZLGelObject a(0, 4, 1, 30, 0, 100);
    CZLGelObject b;
    b = a;
    CZLGelObject c(a);
    EXPECT_EQ(ZGelObjectAccess::get(&b), ZGelObjectAccess::get(&a));
    EXPECT_EQ(ZGelObjectAccess::get(&c), ZGelObjectAccess::get(&a));
    // A change made through the assigned copy shows through a, since both reach one gel, whose
    // owner stays a.
    b.setGeln(9);
    EXPECT_EQ(a.getGeln(), 9);
    EXPECT_EQ(ZGelObjectAccess::get(&a)->owner, &a);
    // b and c go before a and only let go of the gel; a frees it.
}

// Without gel, getters answer 0, and out-parameters such as v, name and sub keep whatever they
// held.
TEST(GelObjectHandle, WithoutGelEveryMethodDoesNothing) {
    CZLGelObject h;
    EXPECT_EQ(h.isValid(), 0);
    EXPECT_EQ(h.getNPts(), 0);
    EXPECT_EQ(h.getUserData(), 0ul);
    EXPECT_EQ(h.nextPart(1, 2), 0);
    EXPECT_FLOAT_EQ(h.getMetric(), 0.0f);
    ZVECTOR v{5, 5, 5};
    h.getPos(1, 0, ZAXIS_ALL, &v, nullptr, nullptr);
    h.setAngVel(1, 0, ZAXIS_ALL, &v);
    h.getPosElt(1, ZSTATE_CURRENT, ZAXIS_ALL, &v);
    EXPECT_EQ(v.x, 5.0f);
    char name[20] = "keep";
    h.getName(name);
    EXPECT_STREQ(name, "keep");
    h.write(nullptr);
    h.editPart(5, 2, 1, 1);
    int sub = -1, count = -1;
    h.getCurrentSubFrame(&sub, &count);
    EXPECT_EQ(sub, -1);
}

TEST(GelObjectHandle, StreamConstructorReadsWhatWriteWrote) {
    CZLGelObject a(1, 3, 5, 30, 2, 60);
    a.setName(const_cast<char*>("handle"));
    a.setUserData(77ul);
    // A gel without neighbours: every node its own (empty) cell.
    ZObject* g = ZGelObjectAccess::get(&a);
    // Clears the top records of elements 0 to 3 in states 0 and 1, so the written record holds no
    // neighbours.
    for (int st = 0; st <= 1; ++st) {
        auto* top = ZStateElements<ZTOPREC>(g->mainSet, ZSK_TOP, st);
        for (int n = 0; n <= 3; ++n) top[n] = ZTOPREC{};
    }
    FILE* f = std::tmpfile();
    a.write(f);
    std::rewind(f);
    CZLGelObject b(f);
    std::fclose(f);
    EXPECT_EQ(b.isValid(), 1);
    EXPECT_EQ(ZGelObjectAccess::get(&b)->owner, &b);
    char name[20];
    b.getName(name);
    EXPECT_STREQ(name, "handle");
    EXPECT_EQ(b.getGeln(), 5);
    EXPECT_EQ(b.getFirstFrame(), 2);
    // The user word set on a is not carried over by the record.
    EXPECT_EQ(b.getUserData(), 0ul);  // the record does not hold it
}

// A 5-byte record is refused with one line on standard error, and the handle reports invalid with
// no points.
TEST(GelObjectHandle, AStreamConstructorOnARefusedRecordReportsInvalid) {
    FILE* f = std::tmpfile();
    std::fputs("short", f);
    std::rewind(f);
    testing::internal::CaptureStderr();
    CZLGelObject h(f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZObject: bad gel record\n");
    std::fclose(f);
    EXPECT_EQ(h.isValid(), 0);
    EXPECT_EQ(h.getNPts(), 0);
}

TEST(GelObjectHandle, CollisionAndOTreeForward) {
    FoldedGel g(0.15f);
    driveThrough(g);
    CZLGelObject handle;
    // Before the handle reaches a gel, the collision and edge calls answer 0 and the octree calls
    // do nothing.
    EXPECT_EQ(handle.collision(1, 1, 1, 0.0f, 0), 0);
    EXPECT_EQ(handle.getNumEdges(), 0);
    handle.createOTree();
    handle.updateOTree();
    handle.destroyOTree();
    ZGelObjectAccess::set(&handle, g.gel);
    EXPECT_EQ(handle.getNumEdges(), g.solver->edges);
    EXPECT_GT(handle.getNumEdges(), 0);
    handle.createOTree();
    // The octree built through the handle answers a query at the origin; after destroyOTree the
    // same query gives null.
    EXPECT_NE(g.solver->otree->query(0, 0, 0), nullptr);
    handle.destroyOTree();
    EXPECT_EQ(g.solver->otree->query(0, 0, 0), nullptr);
    handle.updateOTree();
    // After updateOTree, collision answers 1 for the driven folded gel.
    EXPECT_EQ(handle.collision(1, 1, 1, 0.0f, 0), 1);
    // The handle is detached before it goes out of scope, as the gel belongs to the fixture.
    ZGelObjectAccess::set(&handle, nullptr);
}

}  // namespace
