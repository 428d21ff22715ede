// zgroup_list_test.cpp - the gel group's list, selection and queries: adding,
// removing and deleting gels (with their handles), numbering and iteration,
// per-gel queries, parts across a selection and placement of whole gels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gel_group_fixture.h"
#include "groups/zgroup.h"
#include "handles/gel_group_access.h"

namespace {

using zltest::FreedGels;
using zltest::Gel;
using zltest::NewBareGel;
using zltest::NewGroupGel;

/// The gel numbers of the list, in list order.
std::vector<int> Order(const ZGroup& g) {
    std::vector<int> out;
    for (const ZObject* o = g.head; o != nullptr; o = o->next) out.push_back(o->geln);
    return out;
}

/// A group holding new gels (without handles) with the given numbers.
void Fill(ZGroup& group, const std::vector<int>& numbers, int n = 2) {
    for (int k : numbers) group.addToZList(NewBareGel(k, n, false));
}

TEST(GelGroupList, ConstructionAndEmptyAnswers) {
    ZGroup g;
    EXPECT_EQ(g.head, nullptr);
    EXPECT_EQ(g.owner, nullptr);
    EXPECT_EQ(g.userData, 0u);
    EXPECT_EQ(g.clock.fps, 30);
    EXPECT_EQ(g.clock.firstFrame, 0);
    EXPECT_EQ(g.clock.lastFrame, 100);
    EXPECT_EQ(g.gelsExist(), 0);
    EXPECT_EQ(g.getNumGels(), 0);
    EXPECT_EQ(g.getNPts(-1), 0);
    EXPECT_EQ(g.getMetric(-1), 0.0f);
    EXPECT_EQ(g.nextGeln(0, -1, 1), 0);
    EXPECT_EQ(g.nextGrpn(0, 1), 0);
}

TEST(GelGroupList, NextFreeGelnTable) {
    struct Case {
        std::vector<int> numbers;
        int expected;
    };
    const Case cases[] = {{{}, 1}, {{3, 7}, 8}, {{7, 3}, 8}, {{0, -4}, 1}, {{1}, 2}};
    for (const Case& c : cases) {
        ZGroup g;
        Fill(g, c.numbers);
        EXPECT_EQ(g.nextFreeGeln(), c.expected) << "gels " << c.numbers.size();
    }
}

TEST(GelGroupList, IsInGelTable) {
    ZGroup g;
    Fill(g, {2, 3});
    g.getZObject(3)->editGroup(-5, 1);
    g.getZObject(2)->clearGroups();
    struct Case {
        int geln, s, expected;
    };
    const Case cases[] = {
        {5, 5, 1},    // equal numbers, no gel numbered 5
        {0, 0, 1},    // equal, even below 1
        {0, -1, 0},   // geln < 1
        {3, 2, 0},    // s >= 0
        {3, -32, 0},  // s < -31
        {9, -1, 0},   // no gel numbered 9
        {3, -1, 1},   // group -1 from construction
        {2, -1, 0},   // cleared groups
        {3, -5, 1},
        {3, -6, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(g.isInGel(c.geln, c.s), c.expected) << c.geln << ", " << c.s;
    EXPECT_EQ(g.isGel(3), 1);
    EXPECT_EQ(g.isGel(2), 0);
}

TEST(GelGroupList, SelectionRule) {
    ZGroup g;
    Fill(g, {1, 2, 3});
    g.getZObject(2)->editGroup(-4, 1);
    struct Case {
        int sel;
        std::vector<int> selected;
    };
    const Case cases[] = {{2, {2}}, {-1, {1, 2, 3}}, {-4, {2}}, {-2, {}}, {0, {}}, {-32, {}}, {-40, {}}, {9, {}}};
    for (const Case& c : cases) {
        std::vector<int> got;
        for (ZObject* o = g.head; o != nullptr; o = o->next)
            if (ZGroup::matches(o, c.sel)) got.push_back(o->geln);
        EXPECT_EQ(got, c.selected) << "sel " << c.sel;
    }
}

TEST(GelGroupList, UserDataRoundTrip) {
    ZGroup g;
    CZLGelObject* a = NewGroupGel(1, 2, false);
    CZLGelObject* b = NewGroupGel(2, 2, false);
    a->setUserData(11);
    b->setUserData(22);
    g.addToZList(Gel(a));
    EXPECT_EQ(g.userData, 11u);
    g.addToZList(Gel(b));
    EXPECT_EQ(g.userData, 22u);
    b->setUserData(33);
    g.addToZList(Gel(b));  // already listed: nothing changes, not even the word
    EXPECT_EQ(g.userData, 22u);
    EXPECT_EQ(g.getNumGels(), 2);

    g.setUserData(2, 77);
    EXPECT_EQ(g.userData, 77u);
    EXPECT_EQ(g.getUserData(2), 77u);
    EXPECT_EQ(g.getUserData(1), 11u);
    g.setUserData(-1, 99);  // negative selectors change only the group's word
    EXPECT_EQ(g.userData, 99u);
    EXPECT_EQ(g.getUserData(1), 11u);
    EXPECT_EQ(g.getUserData(-1), 0u);
    EXPECT_EQ(g.getUserData(0), 0u);
    EXPECT_EQ(g.getUserData(5), 0u);
    g.destroy(-1);  // the gels with their handles
}

TEST(GelGroupList, RemoveKeepsTheOrder) {
    struct Case {
        int removed;
        std::vector<int> left;
    };
    const Case cases[] = {{1, {2, 3}}, {2, {1, 3}}, {3, {1, 2}}};
    for (const Case& c : cases) {
        ZGroup g;
        Fill(g, {1, 2, 3});
        ZObject* r = g.getZObject(c.removed);
        g.removeFromZList(r);
        EXPECT_EQ(Order(g), c.left);
        EXPECT_EQ(r->next, nullptr);
        EXPECT_EQ(ZGroup::groupOf(r), nullptr);
        delete r;  // handed back to the caller
    }
    ZGroup g;
    Fill(g, {1, 2});
    CZLGelObject* outside = NewGroupGel(5, 2, false);
    g.removeFromZList(Gel(outside));
    g.removeFromZList(nullptr);
    EXPECT_EQ(Order(g), (std::vector<int>{1, 2}));
    delete outside;
}

TEST(GelGroupList, DestroyBySelector) {
    struct Case {
        std::vector<int> numbers;
        std::vector<int> groupMinus3;  // list positions in gel group -3
        int sel;
        std::vector<int> left;
    };
    const Case cases[] = {
        {{1, 2, 3}, {}, -1, {}},
        {{1, 2, 3, 4}, {1, 2}, -3, {1, 4}},      // two matching gels next to each other
        {{1, 2, 3, 4}, {0, 1, 3}, -3, {3}},      // the head and later ones
        {{5, 2, 5}, {}, 5, {2, 5}},              // a number that is the head: only the head
        {{1, 5, 5}, {}, 5, {1}},                 // past the head: every gel of that number
        {{1, 2}, {}, 0, {1, 2}},
        {{1, 2}, {}, 9, {1, 2}},
    };
    for (const Case& c : cases) {
        FreedGels watch;
        ZGroup g;
        Fill(g, c.numbers);
        std::vector<ZObject*> gels;
        for (ZObject* o = g.head; o != nullptr; o = o->next) gels.push_back(o);
        for (int i : c.groupMinus3) gels[i]->editGroup(-3, 1);
        for (ZObject* o : gels) watch.watch(o);
        g.destroy(c.sel);
        EXPECT_EQ(Order(g), c.left) << "sel " << c.sel;
        EXPECT_EQ(watch.freed.size(), c.numbers.size() - c.left.size());
        for (ZObject* o = g.head; o != nullptr; o = o->next) EXPECT_FALSE(watch.wasFreed(o));
        g.destroyGels(-1);
        EXPECT_EQ(watch.freed.size(), c.numbers.size());
    }
}

// A gel has one link: listing it in a second group would cut the first
// group's list and let both delete it.
TEST(GelGroupList, AGelIsInOneListOnly) {
    FreedGels watch;
    ZGroup first, second;
    Fill(first, {1, 2, 3});
    ZObject* middle = first.getZObject(2);
    watch.watch(middle);
    testing::internal::CaptureStderr();
    second.addToZList(middle);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "ZGroup::addToZList: gel 2 is in another group\n");
    EXPECT_EQ(Order(first), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(second.getNumGels(), 0);
    EXPECT_EQ(ZGroup::groupOf(middle), &first);
    // Once taken off the first list it may join the second.
    first.removeFromZList(middle);
    second.addToZList(middle);
    EXPECT_EQ(Order(first), (std::vector<int>{1, 3}));
    EXPECT_EQ(Order(second), (std::vector<int>{2}));
    EXPECT_EQ(ZGroup::groupOf(middle), &second);
    second.destroy(-1);
    first.destroy(-1);
    EXPECT_TRUE(watch.wasFreed(middle));
}

// After a = c the handle a refers to c's gel: deleting a would delete the
// wrong gel. The gel itself is deleted, by pointer.
TEST(GelGroupList, DestroyAfterHandleAssignmentDeletesTheListedGel) {
    FreedGels watch;
    CZLGelObject* a = NewGroupGel(1, 2, false);
    CZLGelObject* c = NewGroupGel(1, 3, false);  // the same number: never look up by number
    ZObject* listed = Gel(a);
    ZObject* other = Gel(c);
    watch.watch(listed);
    watch.watch(other);
    {
        ZGroup g;
        g.addToZList(listed);
        *a = *c;
        g.destroy(-1);
        EXPECT_EQ(g.getNumGels(), 0);
    }
    EXPECT_TRUE(watch.wasFreed(listed));
    EXPECT_FALSE(watch.wasFreed(other));
    EXPECT_EQ(c->getNPts(), 27);
    EXPECT_EQ(a->getNPts(), 27);
    ZGelObjectAccess::set(a, nullptr);
    delete a;
    delete c;
}

// The group deletes a gel's owner handle only while the owner points at the
// gel; a copy that points at it does not stand in for the owner, and lets go
// of the gel either way.
TEST(GelGroupList, DestroyDeletesTheOwnerOnlyWhileItPointsAtTheGel) {
    struct Case {
        const char* what;
        bool ownerAssignedAnother;
    };
    const Case cases[] = {{"owner points at the gel", false}, {"owner assigned another gel", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreedGels watch;
        CZLGelObject* a = NewGroupGel(1, 2, false);
        CZLGelObject* second = NewGroupGel(2, 3, false);
        ZObject* listed = Gel(a);
        ZObject* other = Gel(second);
        watch.watch(listed);
        watch.watch(other);
        auto* copy = new CZLGelObject(*a);
        ZGroup g;
        g.addToZList(listed);
        if (c.ownerAssignedAnother) *a = *second;
        g.destroy(-1);
        EXPECT_EQ(g.getNumGels(), 0);
        EXPECT_TRUE(watch.wasFreed(listed));
        EXPECT_FALSE(watch.wasFreed(other));
        EXPECT_EQ(Gel(copy), nullptr);
        EXPECT_EQ(second->getNPts(), 27);
        delete copy;
        if (c.ownerAssignedAnother) {
            // a was not deleted: it still points at the other gel.
            EXPECT_EQ(Gel(a), other);
            ZGelObjectAccess::set(a, nullptr);
            delete a;
        }
        delete second;
        EXPECT_TRUE(watch.wasFreed(other));
    }
}

// A gel destroyed through its own handle leaves its group's list first.
TEST(GelGroupList, AGelDestroyedThroughItsHandleLeavesTheList) {
    struct Case {
        int destroyed;
        std::vector<int> left;
    };
    const Case cases[] = {{1, {2, 3}}, {2, {1, 3}}, {3, {1, 2}}};
    for (const Case& c : cases) {
        FreedGels watch;
        ZGroup g;
        for (int k = 1; k <= 3; ++k) g.addToZList(Gel(NewGroupGel(k, 2, false)));
        for (ZObject* o = g.head; o != nullptr; o = o->next) watch.watch(o);
        ZObject* gone = g.getZObject(c.destroyed);
        delete gone->owner;
        EXPECT_TRUE(watch.wasFreed(gone));
        EXPECT_EQ(Order(g), c.left);
        EXPECT_EQ(g.getNumGels(), 2);
        EXPECT_EQ(g.nextFreeGeln(), c.left.back() + 1);
        // The other two are deleted with their handles once each (ASan checks).
        g.destroy(-1);
        EXPECT_EQ(watch.freed.size(), 3u);
    }
}

TEST(GelGroupList, HandleDestructorDestroysGelsWithTheirHandles) {
    FreedGels watch;
    auto* group = new CZLGelGroup();
    ZGroup* g = ZGelGroupAccess::get(group);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->owner, group);
    CZLGelObject* a = NewGroupGel(1, 2, false);
    CZLGelObject* b = NewGroupGel(2, 2, false);
    watch.watch(Gel(a));
    watch.watch(Gel(b));
    group->addToZList(a);
    group->addToZList(b);
    group->addToZList(nullptr);
    EXPECT_EQ(group->getNumGels(), 2);
    EXPECT_EQ(group->getZObject(2), b);
    EXPECT_EQ(group->getZObject(3), nullptr);
    EXPECT_EQ(group->getZObject(0), nullptr);
    delete group;
    EXPECT_EQ(watch.freed.size(), 2u);  // a and b were freed by the group (ASan: no leak)
}

TEST(GelGroupList, NamesAreBoundedAndNullOutputsDoNothing) {
    ZGroup g;
    Fill(g, {1, 2});
    char thirty[] = "abcdefghijklmnopqrstuvwxyz0123";
    g.setName(1, thirty);
    g.setName(7, thirty);  // no such gel
    char out[32];
    std::memset(out, 'x', sizeof out);
    g.getName(1, out);
    EXPECT_STREQ(out, "abcdefghijklmnopqrs");
    EXPECT_EQ(out[20], 'x');  // 20 bytes with the terminator, no more
    std::memset(out, 'x', sizeof out);
    g.getName(2, out);
    EXPECT_STREQ(out, "");
    std::memset(out, 'x', sizeof out);
    g.getName(9, out);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(out[1], 'x');
    g.getName(1, nullptr);
    EXPECT_EQ(g.getGeln(const_cast<char*>("abcdefghijklmnopqrs")), 1);
    EXPECT_EQ(g.getGeln(thirty), 0);
    EXPECT_EQ(g.getGeln(const_cast<char*>("")), 2);
    EXPECT_EQ(g.getGeln(nullptr), 0);
}

TEST(GelGroupList, GelAndGroupIteration) {
    ZGroup g;
    Fill(g, {4, 2, 9});
    g.getZObject(2)->editGroup(-3, 1);
    g.getZObject(9)->editGroup(-7, 1);
    // Every gel is in group -1; groups in use: -1, -3, -7.
    struct Case {
        const char* what;
        int got, expected;
    };
    const Case cases[] = {
        {"firstGeln", g.firstGeln(-1), 4},
        {"lastGeln", g.lastGeln(-1), 9},
        {"nextGeln 4", g.nextGeln(4, -1, 0), 2},
        {"nextGeln 9", g.nextGeln(9, -1, 0), 0},
        {"nextGeln 9 wrap", g.nextGeln(9, -1, 1), 4},
        {"nextGeln -3 sel", g.nextGeln(0, -3, 0), 2},
        {"prevGeln 2", g.prevGeln(2, -1, 0), 4},
        {"prevGeln 4", g.prevGeln(4, -1, 0), 0},
        {"prevGeln 4 wrap", g.prevGeln(4, -1, 1), 9},
        {"nextGrpn 0", g.nextGrpn(0, 0), -1},
        {"nextGrpn -1", g.nextGrpn(-1, 0), -3},
        {"nextGrpn -7", g.nextGrpn(-7, 0), 0},
        {"nextGrpn -7 wrap", g.nextGrpn(-7, 1), -1},
        {"prevGrpn 0", g.prevGrpn(0, 0), -7},
        {"prevGrpn -3", g.prevGrpn(-3, 0), -1},
        {"prevGrpn -1 wrap", g.prevGrpn(-1, 1), -7},
        {"nextGelns 0 wrap", g.nextGelns(0, 1), 4},
        {"nextGelns after last gel", g.nextGelns(9, 1), -1},
        {"nextGelns -3", g.nextGelns(-3, 1), -7},
        {"nextGelns last group wrap", g.nextGelns(-7, 1), 4},
        {"nextGelns last group", g.nextGelns(-7, 0), 0},
        {"prevGelns first gel wrap", g.prevGelns(4, 1), -7},
        {"prevGelns 9", g.prevGelns(9, 0), 2},
        {"prevGelns -1", g.prevGelns(-1, 0), 9},
        {"isInGroup -7", g.isInGroup(-1, -7), 1},
        {"isInGroup -8", g.isInGroup(-1, -8), 0},
        {"isInGroup -32", g.isInGroup(-1, -32), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    g.editGroup(-1, -3, 0);  // any op but 1 removes
    EXPECT_EQ(g.isInGroup(-1, -3), 0);
    g.editGroup(4, -3, 1);
    EXPECT_EQ(g.isInGroup(4, -3), 1);
    g.clearGroups(-1);
    EXPECT_EQ(g.getZObject(9)->groups, 1u);
    EXPECT_EQ(g.nextGrpn(0, 1), 0);
}

TEST(GelGroupList, PartsAcrossTheSelection) {
    ZGroup g;
    Fill(g, {1, 2});
    g.editPart(1, 7, 2, 3, 1);
    g.editPart(2, 12, 2, 1, 1);
    g.editPart(2, 5, 8, 1, 1);
    g.editPart(-1, 9, 2, 1, 1);  // a selector below 1 does nothing
    struct Case {
        const char* what;
        int got, expected;
    };
    const Case cases[] = {
        {"isInPart gel 1", g.isInPart(-1, 7, 2, 3), 1},
        {"isInPart gel 2 node 3", g.isInPart(2, 7, 2, 3), 0},
        {"isInPart 9", g.isInPart(-1, 9, 2, 1), 0},
        {"nextPart 3", g.nextPart(-1, 3, 2), 7},
        {"nextPart 7", g.nextPart(-1, 7, 2), 12},
        {"nextPart 12", g.nextPart(-1, 12, 2), 1},
        {"nextPart 30", g.nextPart(-1, 30, 2), 1},
        {"nextPart 0", g.nextPart(-1, 0, 2), 1},
        {"prevPart 1", g.prevPart(-1, 1, 2), 12},
        {"prevPart 12", g.prevPart(-1, 12, 2), 7},
        {"prevPart 32", g.prevPart(-1, 32, 2), 12},
        {"prevPart sel 1", g.prevPart(1, 1, 2), 7},
        {"nextPart collision", g.nextPart(-1, 1, 8), 5},
        {"prevPart none selected", g.prevPart(0, 5, 2), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(g.partMaskUnion(0, 10), 0u);
}

TEST(GelGroupList, BoundsAndFloor) {
    ZGroup empty;
    ZWALLS box{7, 1, 2, 3, 4, 5, 6};
    empty.getBoundsPart(-1, 1, ZSTATE_CURRENT, &box);
    EXPECT_EQ(box.flag, 7);
    EXPECT_EQ(box.xmin, 9e30f);
    EXPECT_EQ(box.ymax, -9e30f);

    ZGroup g;
    Fill(g, {1, 2});
    ZObject* a = g.getZObject(1);
    ZObject* b = g.getZObject(2);
    a->putOnFloor(1.0f);
    b->putOnFloor(3.0f);
    ZWALLS kept{7, 1, 2, 3, 4, 5, 6};
    g.getBoundsPart(-1, 1, 0, &kept);
    EXPECT_EQ(kept.xmin, 1.0f);
    EXPECT_EQ(kept.zmax, 6.0f);
    g.getBoundsPart(-1, 1, ZSTATE_CURRENT, &box);
    EXPECT_EQ(box.ymin, 1.0f);
    const float top = box.ymax;  // b's top
    g.putOnFloor(-1, 0.0f);
    g.getBoundsPart(1, 1, ZSTATE_CURRENT, &box);
    EXPECT_EQ(box.ymin, 0.0f);
    g.getBoundsPart(2, 1, ZSTATE_CURRENT, &box);
    EXPECT_EQ(box.ymin, 2.0f);
    EXPECT_EQ(box.ymax, top - 1.0f);  // both moved down by 1
}

TEST(GelGroupList, QueriesTakeTheFirstSelectedGel) {
    ZGroup g;
    Fill(g, {1}, 2);
    Fill(g, {2}, 3);
    EXPECT_EQ(g.getNPts(-1), 8);
    EXPECT_EQ(g.getNPts(2), 27);
    EXPECT_EQ(g.getNumFaces(-1), g.getZObject(1)->getNumFaces());
    EXPECT_EQ(g.getNumEdges(2), g.getZObject(2)->getNumEdges());
    EXPECT_EQ(g.getNPts(0), 0);
    EXPECT_EQ(g.isFlat(-1), 0);
    ZCUBE cube{0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f};
    g.getCubeStruct(2, &cube);
    EXPECT_EQ(cube.ni, 3);
    EXPECT_EQ(cube.nk, 3);
    EXPECT_EQ(cube.metric, 1.0f);
    ZCUBE untouched{9, 9, 9, 9.0f, 9.0f, 9.0f, 9.0f};
    g.getCubeStruct(5, &untouched);
    EXPECT_EQ(untouched.ni, 9);
    // The last selected gel that has the face decides.
    ZFACE4 face{};
    const int last = g.getZObject(2)->getNumFaces();
    g.getFace(-1, last, &face);
    ZFACE4 expected{};
    g.getZObject(2)->getFace(last, &expected);
    EXPECT_EQ(std::memcmp(&face, &expected, sizeof face), 0);
    g.setMetric(-1, 2.0f);
    EXPECT_EQ(g.getMetric(2), 2.0f);
}

TEST(GelGroupList, ClockFieldBroadcast) {
    ZGroup g;
    Fill(g, {1, 2});
    g.getZObject(2)->clearGroups();
    ZFrameClock src;
    src.init(30, 0, 100);
    src.loopLength = 44;
    src.recMode = 2;
    g.copyClockFields(-1, &src, ZCLK_LOOPLENGTH);
    EXPECT_EQ(g.clock.loopLength, 44);
    EXPECT_EQ(g.getZObject(1)->clock.loopLength, 44);
    EXPECT_EQ(g.getZObject(2)->clock.loopLength, 44);
    EXPECT_EQ(g.clock.recMode, 0);
    g.clock.recMode = 4;
    g.copyClockFields(2, &g.clock, ZCLK_RECMODE);
    EXPECT_EQ(g.getZObject(1)->clock.recMode, 0);
    EXPECT_EQ(g.getZObject(2)->clock.recMode, 4);
    g.copyClockFields(-1, nullptr, ZCLK_RECMODE);
    EXPECT_EQ(g.getZObject(1)->clock.recMode, 0);
}

}  // namespace
