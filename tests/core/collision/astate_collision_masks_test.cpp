// astate_collision_masks_test.cpp - the per-node collision masks (mode table of
// setCollideMasks, the frame-end merge) and the contact lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "collision/contact_list.h"
#include "solver/astate.h"
#include "solver_fixture.h"

namespace {

// Read by the replacement nothrow operator new below; while it is true, every nothrow allocation
// in the test binary fails, so each test that sets it resets it before its next assertion that may
// allocate.
bool g_failNothrowNew = false;

}  // namespace

// Lets a test make the engine's non-throwing allocations fail.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Returning null without allocating mimics memory exhaustion for any code that allocates with
    // new(std::nothrow).
    if (g_failNothrowNew) return nullptr;
    // Otherwise forwards to the throwing global operator new and turns any exception into null,
    // keeping the noexcept contract of the nothrow form.
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

// Part 5 gives kBit = 0x20; kOther is 0x200, a bit that each test seeds and then expects to find
// unchanged.
constexpr int kPart = 5;
constexpr uint32_t kBit = 1u << kPart;
constexpr uint32_t kOther = 1u << 9;  // a bit of another part, never touched

// 4 x 4 x 4 lattice points: the 8 nodes around the centre are the inner ones.
constexpr int kN = 4;
// Maps lattice coordinates to a node number through latticeNode; the tests here use coordinates
// from 1 to kN, e.g. node(4, 4, 4) for a corner.
int node(int i, int j, int k) { return latticeNode(kN, kN, i, j, k); }

// One row of the mode table: each bool below sets kBit in one mask before the call, so a row
// states the inputs and the expected active bit together.
struct MaskCase {
    const char* name;
    int mode;
    bool surfaceNode;   // the node examined is (1, 2, 2), else the inner node (2, 2, 2)
    bool inPart;        // the node is in collision part kPart
    bool history;       // the node's history has the part
    bool ownHit;        // the node's hit mask has the part
    bool neighbourHit;  // its i+1 neighbour's hit mask has the part
    bool activeBefore;  // the part's active bit before the call
    bool expected;      // the part's active bit after the call on sub-frame 1
};

// Parameterised over MaskCase rows; the row name becomes the test name through the generator at
// the end of INSTANTIATE_TEST_SUITE_P.
class SetCollideMasksMode : public testing::TestWithParam<MaskCase> {};

TEST_P(SetCollideMasksMode, RebuildsTheActiveBitOnTheFirstSubFrame) {
    const MaskCase& c = GetParam();
    SolverGel g(kN, kN, kN);
    ZAState& s = *g.solver;
    const int e = c.surfaceNode ? node(1, 2, 2) : node(2, 2, 2);
    // The neighbour whose hit mask neighbourHit sets; the assertion guards against a node without
    // one, where the row would test nothing.
    const int nb = s.nbIp[e];
    ASSERT_NE(nb, 0);
    // Every node starts with only kOther in its mask, active and hit words and an empty history,
    // so the only kBit bits are the ones the row sets below.
    for (int n = 1; n <= s.npts; ++n) {
        s.collisionMask[n] = kOther;
        s.collActive[n] = kOther;
        s.collHit[n] = kOther;
        s.collHistory[n] = 0;
    }
    if (c.inPart) s.collisionMask[e] |= kBit;
    if (c.history) s.collHistory[e] |= kBit;
    if (c.ownHit) s.collHit[e] |= kBit;
    if (c.neighbourHit) s.collHit[nb] |= kBit;
    if (c.activeBefore) s.collActive[e] |= kBit;

    // Sub-frame 1 of 3 with the third argument 0: the first sub-frame, where the active bit is
    // rebuilt, but not the last, so no exclusion bit may appear.
    s.setCollideMasks(kPart, c.mode, 0, 1, 3);

    EXPECT_EQ((s.collActive[e] & kBit) != 0, c.expected);
    for (int n = 1; n <= s.npts; ++n) {
        // Only the part's bit is cleared from the hit masks; kOther must survive on every node,
        // including the ones the row did not touch.
        EXPECT_EQ(s.collHit[n], kOther) << "hits of the part are cleared, others kept, node " << n;
        EXPECT_NE(s.collActive[n] & kOther, 0u) << "other parts' active bits kept, node " << n;
        EXPECT_EQ(s.collExclude[n] & kBit, 0u) << "not the last sub-frame, node " << n;
    }
}

// Reading the rows: mode 1 copies the part bit; modes 2 and 3 follow the part bit when the node
// has no history for it; with history, mode 2 sets it only on a surface node whose own or
// neighbour's hit has the part (the inner node drops out even with both hits), and mode 3 only on
// the node's own hit (a neighbour hit alone drops out); modes 0 and 7 leave the bit as it was.
INSTANTIATE_TEST_SUITE_P(
    ModeTable, SetCollideMasksMode,
    testing::Values(
        MaskCase{"Mode1FollowsThePart", 1, true, true, true, false, false, false, true},
        MaskCase{"Mode1IgnoresHistoryAndHits", 1, true, false, true, true, true, true, false},
        MaskCase{"Mode2WithoutHistoryFollowsThePart", 2, true, true, false, false, false, false, true},
        MaskCase{"Mode2OwnHitOnSurface", 2, true, false, true, true, false, false, true},
        MaskCase{"Mode2NeighbourHitOnSurface", 2, true, false, true, false, true, false, true},
        MaskCase{"Mode2HistoryWithoutHitDropsOut", 2, true, true, true, false, false, true, false},
        MaskCase{"Mode2InnerNodeDropsOut", 2, false, true, true, true, true, true, false},
        MaskCase{"Mode3HistoryTakesTheHit", 3, true, false, true, true, false, false, true},
        MaskCase{"Mode3HistoryWithoutHitDropsOut", 3, true, true, true, false, true, true, false},
        MaskCase{"Mode3WithoutHistoryFollowsThePart", 3, false, true, false, false, false, false, true},
        MaskCase{"OtherModeKeepsTheBitSet", 7, true, false, false, false, false, true, true},
        MaskCase{"OtherModeKeepsTheBitClear", 0, true, true, false, false, false, false, false}),
    [](const testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

// Sub-frame 2 of 3 in mode 1: although every node is in the part, the active word stays 0, since
// only the first sub-frame rebuilds it, while the part's hits are still cleared.
TEST(SetCollideMasks, LaterSubFramesKeepTheActiveMaskButClearHits) {
    SolverGel g(kN, kN, kN);
    ZAState& s = *g.solver;
    for (int n = 1; n <= s.npts; ++n) {
        s.collisionMask[n] = kBit;
        s.collActive[n] = 0;
        s.collHit[n] = kBit;
    }
    s.setCollideMasks(kPart, 1, 0, 2, 3);
    for (int n = 1; n <= s.npts; ++n) {
        EXPECT_EQ(s.collActive[n], 0u);
        EXPECT_EQ(s.collHit[n], 0u);
    }
}

TEST(SetCollideMasks, LastSubFrameSetsOrClearsTheExclusionBit) {
    SolverGel g(kN, kN, kN);
    ZAState& s = *g.solver;
    for (int n = 1; n <= s.npts; ++n) {
        s.collisionMask[n] = kBit;
        s.collActive[n] = 0;
        s.collExclude[n] = kOther;
    }
    // One sub-frame per frame: the call is both the first and the last.
    s.setCollideMasks(kPart, 1, 1, 1, 1);
    // The combined first-and-last call both rebuilds the active bit from the mask and, with the
    // third argument 1, adds kBit to the exclusion mask beside kOther.
    for (int n = 1; n <= s.npts; ++n) {
        EXPECT_EQ(s.collExclude[n], kOther | kBit);
        EXPECT_EQ(s.collActive[n], kBit);
    }
    // Last sub-frame (3 of 3) with the third argument 0 removes kBit again; kOther stays.
    s.setCollideMasks(kPart, 1, 0, 3, 3);
    for (int n = 1; n <= s.npts; ++n) EXPECT_EQ(s.collExclude[n], kOther);
    // Third argument 1 but sub-frame 2 of 3: not the last, so the exclusion mask is left as it
    // was.
    s.setCollideMasks(kPart, 1, 1, 2, 3);
    for (int n = 1; n <= s.npts; ++n) EXPECT_EQ(s.collExclude[n], kOther) << "not the last sub-frame";
}

// Pairs a part number with the bit it must select; negatives map into 0..31, so -1 gives 31 and
// -31 gives 1, not a negative remainder.
struct PartModuloCase {
    int part;
    int bit;  // the bit the part number names, modulo 32
};

class SetCollideMasksPart : public testing::TestWithParam<PartModuloCase> {};

// All other bits are set in the mask and hit words and a fixed pattern fills the active word, so
// the exact equalities below prove the call changes only bit b in each of the three words.
TEST_P(SetCollideMasksPart, UsesThePartNumberModulo32) {
    const PartModuloCase c = GetParam();
    SolverGel g(kN, kN, kN);
    ZAState& s = *g.solver;
    const uint32_t b = 1u << c.bit;
    for (int n = 1; n <= s.npts; ++n) {
        s.collisionMask[n] = 0xffffffffu;
        s.collActive[n] = 0x0f0f0f0fu & ~b;
        s.collHit[n] = 0xffffffffu;
        s.collExclude[n] = 0;
    }
    s.setCollideMasks(c.part, 1, 1, 1, 1);
    for (int n = 1; n <= s.npts; ++n) {
        ASSERT_EQ(s.collActive[n], (0x0f0f0f0fu & ~b) | b) << "part " << c.part << ", node " << n;
        ASSERT_EQ(s.collHit[n], 0xffffffffu & ~b) << "part " << c.part << ", node " << n;
        ASSERT_EQ(s.collExclude[n], b) << "part " << c.part << ", node " << n;
    }
}

// Includes 32 and 64 wrapping to 0, 33 to 1, and the most negative int, written as -2147483647 - 1
// because 2147483648 does not fit an int literal; it maps to bit 0.
INSTANTIATE_TEST_SUITE_P(Parts, SetCollideMasksPart,
                         testing::Values(PartModuloCase{5, 5}, PartModuloCase{31, 31}, PartModuloCase{0, 0},
                                         PartModuloCase{32, 0}, PartModuloCase{33, 1}, PartModuloCase{64, 0},
                                         PartModuloCase{-1, 31}, PartModuloCase{-31, 1},
                                         PartModuloCase{-2147483647 - 1, 0}),
                         [](const testing::TestParamInfo<PartModuloCase>& i) {
                             // Test names may not contain '-', so negative parts are named "minus"
                             // plus the magnitude, negated in long long because negating the most
                             // negative int overflows an int.
                             const int p = i.param.part;
                             return (p < 0 ? "minus" + std::to_string(-static_cast<long long>(p))
                                           : std::to_string(p));
                         });

// Sub-frame 2 of 3: the merge must leave history, hits and exclusions exactly as seeded.
TEST(MergeCollideMasks, ActsOnlyOnTheLastSubFrame) {
    SolverGel g(kN, kN, kN);
    ZAState& s = *g.solver;
    for (int n = 1; n <= s.npts; ++n) s.collHit[n] = s.collHistory[n] = s.collExclude[n] = 0;
    s.collHit[node(1, 1, 1)] = kBit;
    s.collExclude[node(2, 2, 2)] = kOther;
    g.gel->clock.subFrameCount = 3;
    g.gel->clock.subFrame = 2;
    s.mergeCollideMasks();
    for (int n = 1; n <= s.npts; ++n) EXPECT_EQ(s.collHistory[n], 0u);
    EXPECT_EQ(s.collHit[node(1, 1, 1)], kBit);
    EXPECT_EQ(s.collExclude[node(2, 2, 2)], kOther);
}

// On the last sub-frame (2 of 2) the union of all nodes' hits goes into every node's history,
// minus that node's own exclusion bits; exclusions are then zeroed.
TEST(MergeCollideMasks, OneHitEntersEveryNodesHistoryLessTheExclusion) {
    SolverGel g(kN, kN, kN);
    ZAState& s = *g.solver;
    for (int n = 1; n <= s.npts; ++n) {
        s.collHit[n] = 0;
        s.collHistory[n] = 1u << 3;  // history only grows
        s.collExclude[n] = 0;
    }
    // The hit node excludes kOther, one of its own hit bits; the node at the opposite corner
    // excludes kBit.
    const int hitNode = node(1, 1, 1);
    const int excluded = node(4, 4, 4);
    s.collHit[hitNode] = kBit | kOther;
    s.collExclude[hitNode] = kOther;
    s.collExclude[excluded] = kBit;
    g.gel->clock.subFrameCount = 2;
    g.gel->clock.subFrame = 2;
    s.mergeCollideMasks();
    for (int n = 1; n <= s.npts; ++n) {
        // Worked numbers: 0x8 | 0x20 | 0x200 = 0x228 for most nodes; the hit node drops 0x200 to
        // 0x28, the excluded node drops 0x20 to 0x208.
        uint32_t history = (1u << 3) | kBit | kOther;
        if (n == hitNode) history &= ~kOther;
        if (n == excluded) history &= ~kBit;
        EXPECT_EQ(s.collHistory[n], history) << "node " << n;
        EXPECT_EQ(s.collExclude[n], 0u);
    }
    // The merge also removes the hit node's excluded kOther from its own hit mask, leaving kBit.
    EXPECT_EQ(s.collHit[hitNode], kBit);
}

// --- Contact lists ---

struct Values {
    // Passed by address to the list functions, which store copies in each record.
    ZVECTOR normal, hit, facePoint, offset;
};

// Scales all but the normal by k so records can be told apart, e.g. values(1) has hit.x 0.25 and
// facePoint.z 3, values(2) hit.x 0.5.
Values values(float k) {
    return Values{{0.0f, 0.0f, 1.0f}, {0.25f * k, 0.5f, -0.125f * k}, {k, 2.0f * k, 3.0f * k}, {0.0f, 0.0f, k}};
}

// Wraps ZAddToCList with the reserved argument 0; the tests treat its result as the list on
// success and null when nothing was added.
ZCList* add(ZCList* list, ZAState* pb, ZAState* fb, int n1, int n2, int face, const Values& v) {
    return ZAddToCList(list, pb, fb, n1, n2, face, 0, &v.normal, &v.hit, &v.facePoint, &v.offset);
}

// Encodes each record as node1 * 100 + node2 in list order, so (3, 4) becomes 304 and a node point
// (3, 0) becomes 300.
std::vector<int> nodesOf(const ZCList& list) {
    std::vector<int> out;
    for (const ZContact* c = list.head; c != nullptr; c = c->next) out.push_back(c->node1 * 100 + c->node2);
    return out;
}

TEST(ContactList, AddAppendsCopiesAtTheTail) {
    // Fake addresses that are only stored and compared, never dereferenced.
    ZAState* A = reinterpret_cast<ZAState*>(0x10);
    ZAState* B = reinterpret_cast<ZAState*>(0x20);
    ZCList list;
    Values v = values(1.0f);
    EXPECT_EQ(add(&list, A, B, 3, 0, 7, v), &list);
    // Changing the caller's vector after the add must not reach the record, whose hit.x stays
    // 0.25.
    v.hit.x = 99.0f;  // the record holds a copy
    EXPECT_EQ(add(&list, B, A, 4, 5, 8, values(2.0f)), &list);
    ASSERT_EQ(list.count, 2);
    const ZContact* first = list.head;
    EXPECT_EQ(first->pointBody, A);
    EXPECT_EQ(first->faceBody, B);
    EXPECT_EQ(first->node1, 3);
    EXPECT_EQ(first->node2, 0);
    EXPECT_EQ(first->face, 7);
    EXPECT_EQ(first->reserved, 0);
    EXPECT_EQ(first->hit.x, 0.25f);
    EXPECT_EQ(first->facePoint.z, 3.0f);
    EXPECT_EQ(first->pointOffset.z, 1.0f);
    EXPECT_EQ(first->next, list.tail);
    EXPECT_EQ(list.tail->node2, 5);
    EXPECT_EQ(list.tail->next, nullptr);
    ZClearCList(&list);
}

// The tail starts as the pair (3, 4) with other as both bodies; the merges below compare node
// pairs with the tail record only.
TEST(ContactList, MergeReplacesTheTailOfTheSamePointOnly) {
    SolverGel g(2, 2, 2);
    ZAState* self = g.solver;
    ZAState* other = reinterpret_cast<ZAState*>(0x20);
    ZCList list;
    add(&list, other, other, 3, 4, 1, values(1.0f));
    const Values near = values(0.5f);
    // Same node pair: the tail is overwritten, bodies included.
    EXPECT_EQ(self->ZAddOrMergeContact(&list, 3, 4, 2, 0, &near.normal, &near.hit, &near.facePoint, &near.offset),
              0.0625f);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.tail->face, 2);
    EXPECT_EQ(list.tail->pointBody, self);
    EXPECT_EQ(list.tail->faceBody, self);
    EXPECT_EQ(list.tail->hit.x, 0.125f);
    // Another pair (the same first node, a node point) appends.
    const Values v2 = values(2.0f);
    EXPECT_EQ(self->ZAddOrMergeContact(&list, 3, 0, 5, 0, &v2.normal, &v2.hit, &v2.facePoint, &v2.offset), 0.25f);
    EXPECT_EQ(list.count, 2);
    // The two-body merge does not compare bodies.
    const Values v3 = values(4.0f);
    // The tail (3, 0) has self as both bodies, yet a call with different bodies still replaces it.
    EXPECT_EQ(ZMergeToCList(&list, other, self, 3, 0, 6, 0, &v3.normal, &v3.hit, &v3.facePoint, &v3.offset), 0.5f);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.tail->pointBody, other);
    EXPECT_EQ(list.tail->faceBody, self);
    EXPECT_EQ(list.tail->face, 6);
    // A pair that matches an earlier record but not the tail appends.
    EXPECT_EQ(ZMergeToCList(&list, other, self, 3, 4, 9, 0, &v3.normal, &v3.hit, &v3.facePoint, &v3.offset), 0.5f);
    EXPECT_EQ(nodesOf(list), (std::vector<int>{304, 300, 304}));
    ZClearCList(&list);
}

// Unlike the merges, ZPutToCList replaces the tail only when both bodies and both nodes match in
// the same order.
TEST(ContactList, PutReplacesTheTailOfTheSameBodiesAndPointElseAppends) {
    ZAState* A = reinterpret_cast<ZAState*>(0x10);
    ZAState* B = reinterpret_cast<ZAState*>(0x20);
    struct Case {
        ZAState* pointBody;
        ZAState* faceBody;
        int node1, node2;
        bool replaces;
    };
    // The tail is A's node pair (3, 4) against B's faces.
    const Case cases[] = {
        {A, B, 3, 4, true},    // a nearer face of the same point
        {A, B, 3, 0, false},   // another point of the same search
        {A, B, 4, 3, false},   // the pair the other way round is another edge
        {B, A, 3, 4, false},   // the same node numbers in the search the other way
        {A, A, 3, 4, false},   // the same point against its own faces
    };
    for (const Case& c : cases) {
        ZCList list;
        // A head (1, 0) with face 1 that must survive every case, and the tail (3, 4) against B
        // that the cases try to replace.
        add(&list, A, B, 1, 0, 1, values(1.0f));
        add(&list, A, B, 3, 4, 2, values(1.0f));
        const Values v = values(2.0f);
        ZPutToCList(&list, c.pointBody, c.faceBody, c.node1, c.node2, 9, 0, &v.normal, &v.hit, &v.facePoint,
                    &v.offset);
        EXPECT_EQ(list.count, c.replaces ? 2 : 3) << c.node1 << " " << c.node2;
        // Replaced or appended, the new contact always ends up as the tail with face 9 and the new
        // values.
        EXPECT_EQ(list.tail->face, 9);
        EXPECT_EQ(list.tail->pointBody, c.pointBody);
        EXPECT_EQ(list.tail->faceBody, c.faceBody);
        EXPECT_EQ(list.tail->node1, c.node1);
        EXPECT_EQ(list.tail->hit.x, 0.5f);
        EXPECT_EQ(list.head->face, 1);
        ZClearCList(&list);
    }
    // The first contact of an empty list is appended.
    ZCList list;
    const Values v = values(1.0f);
    ZPutToCList(&list, A, B, 5, 0, 3, 0, &v.normal, &v.hit, &v.facePoint, &v.offset);
    EXPECT_EQ(nodesOf(list), (std::vector<int>{500}));
    // A null list is accepted and ignored without a crash.
    ZPutToCList(nullptr, A, B, 5, 0, 3, 0, &v.normal, &v.hit, &v.facePoint, &v.offset);
    ZClearCList(&list);
}

// ZEmptyCList keeps the records on the list's spare chain; the refill proves reuse by making every
// nothrow allocation fail meanwhile.
TEST(ContactList, AnEmptiedListTakesItsOwnRecordsAgainBeforeAllocating) {
    ZCList list;
    std::vector<const ZContact*> records;
    // The tail after each add is the new record, so records holds the three record addresses.
    for (int n = 1; n <= 3; ++n) records.push_back(add(&list, nullptr, nullptr, n, 0, n, values(1.0f))->tail);
    // Set by hand to show that emptying reopens a list closed by a failed allocation.
    list.full = 1;
    ZEmptyCList(&list);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.full, 0);
    // Refilled: the three records come back (no allocation can fail), then a fourth is new.
    g_failNothrowNew = true;
    std::vector<const ZContact*> again;
    for (int n = 4; n <= 6; ++n) again.push_back(add(&list, nullptr, nullptr, n, 0, n, values(2.0f))->tail);
    g_failNothrowNew = false;
    // Sorted because the test fixes which records come back, not their order.
    std::sort(records.begin(), records.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, records);
    EXPECT_EQ(nodesOf(list), (std::vector<int>{400, 500, 600}));
    EXPECT_EQ(list.tail->next, nullptr);
    // The spares are used up and the flag is off, so this add allocates a fourth record.
    EXPECT_EQ(add(&list, nullptr, nullptr, 7, 0, 7, values(1.0f)), &list);
    EXPECT_EQ(list.count, 4);
    ZEmptyCList(&list);
    ZEmptyCList(&list);  // emptying an empty list keeps the spares
    ZEmptyCList(nullptr);
    ZClearCList(&list);  // frees the spare records too (the sanitizer build checks)
    EXPECT_EQ(list.spare, nullptr);
}

TEST(ContactList, ClearFreesEveryRecord) {
    ZCList list;
    ZClearCList(&list);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.count, 0);
    for (int n = 1; n <= 3; ++n) add(&list, nullptr, nullptr, n, 0, n, values(1.0f));
    EXPECT_EQ(nodesOf(list), (std::vector<int>{100, 200, 300}));
    ZClearCList(&list);  // the sanitizer build checks that all three are freed
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(add(&list, nullptr, nullptr, 1, 0, 1, values(1.0f)), &list) << "a cleared list is reusable";
    ZClearCList(&list);
}

// A null list or a null vector adds nothing: the add returns null and the merge returns 0, leaving
// the list empty.
TEST(ContactList, NullArgumentsAddNothing) {
    ZCList list;
    const Values v = values(1.0f);
    EXPECT_EQ(ZAddToCList(nullptr, nullptr, nullptr, 1, 0, 1, 0, &v.normal, &v.hit, &v.facePoint, &v.offset), nullptr);
    EXPECT_EQ(ZAddToCList(&list, nullptr, nullptr, 1, 0, 1, 0, nullptr, &v.hit, &v.facePoint, &v.offset), nullptr);
    EXPECT_EQ(ZMergeToCList(&list, nullptr, nullptr, 1, 0, 1, 0, &v.normal, nullptr, &v.facePoint, &v.offset), 0.0f);
    EXPECT_EQ(ZMergeToCList(nullptr, nullptr, nullptr, 1, 0, 1, 0, &v.normal, &v.hit, &v.facePoint, &v.offset), 0.0f);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.head, nullptr);
    ZClearCList(nullptr);
}

// A failed allocation prints one line to stderr, returns null and sets full; further adds are
// refused silently, even with memory back, until ZClearCList resets full.
TEST(ContactList, AllocationFailureReportsAndStopsAddingWithoutEndingTheProcess) {
    ZCList list;
    const Values v = values(1.0f);
    // Succeeds first, so the failure leaves one record, 100, in the list.
    add(&list, nullptr, nullptr, 1, 0, 1, v);
    testing::internal::CaptureStderr();
    g_failNothrowNew = true;
    ZCList* result = add(&list, nullptr, nullptr, 2, 0, 1, v);
    g_failNothrowNew = false;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZAddToCList :- new failed\n");
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(list.full, 1);
    // Memory is back, but the list stays closed until it is cleared, and
    // reports only once.
    testing::internal::CaptureStderr();
    EXPECT_EQ(add(&list, nullptr, nullptr, 3, 0, 1, v), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(nodesOf(list), (std::vector<int>{100}));
    ZClearCList(&list);
    EXPECT_EQ(list.full, 0);
    EXPECT_EQ(add(&list, nullptr, nullptr, 3, 0, 1, v), &list);
    ZClearCList(&list);
}

}  // namespace
