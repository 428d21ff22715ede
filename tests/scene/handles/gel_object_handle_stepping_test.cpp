// gel_object_handle_stepping_test.cpp - driving a gel through its exported handle:
// the callback sees the handle, a host-side pin holds nodes in place, the
// snapshot and recording forwarders reach the gel, and a handle without gel
// answers 0.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "zelloid.h"

namespace {

// State shared between HostCallback and the tests; it is global, so each test resets it with
// Host{} before animating.
struct Host {
    CZLGelObject* expected = nullptr;
    int nullCalls = 0;
    int subCalls = 0;
    int wrongOwner = 0;
    std::vector<int> pinned;  // nodes held at their current positions
};
Host g_host;

// A null owner asks for the frame's sub-frame count and gets 2: over 5 frames that gives 5 null
// calls and 5 x 2 = 10 sub-frame calls, as the first test expects.
int HostCallback(CZLGelObject* owner, int geln, unsigned long user) {
    if (owner == nullptr) {
        ++g_host.nullCalls;
        return 2;
    }
    ++g_host.subCalls;
    // A call counts as wrong when the owner is not the gel under test, its number disagrees with
    // getGeln, or the user word is not the 5 the tests set.
    if (owner != g_host.expected || geln != owner->getGeln() || user != 5u) ++g_host.wrongOwner;
    // Copying each pinned node's current position into its predicted one on every sub-frame keeps
    // it where it is.
    for (int e : g_host.pinned) {
        ZVECTOR p{0.0f, 0.0f, 0.0f};
        owner->getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &p);
        owner->setPosElt(e, ZSTATE_PREDICTED, ZAXIS_ALL, &p);
    }
    return 0;
}

// Fills the whole form and builds a gel from it with default matter; callers check for a null
// result.
CZLGelObject* MakeGel(CZLGelForm& form) {
    form.fill();
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    return form.createGel(3, 30, 0, 0, &matter);
}

// Elements are numbered from 1, so element e is stored at index e - 1.
std::vector<ZVECTOR> Positions(CZLGelObject& g) {
    std::vector<ZVECTOR> out(g.getNPts());
    for (int e = 1; e <= g.getNPts(); ++e) g.getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &out[e - 1]);
    return out;
}

TEST(GelSteppingHandle, AnimateDrivesThroughTheHandleAndThePinHolds) {
    ZCUBE cube = {3, 3, 3, 1.0f, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&cube);
    CZLGelObject* gel = MakeGel(form);
    ASSERT_NE(gel, nullptr);
    gel->makePhysical(0);
    gel->setUserData(5);
    g_host = Host{};
    g_host.expected = gel;
    g_host.pinned = {1, 2, 3};
    const auto start = Positions(*gel);
    for (int f = 1; f <= 5; ++f) gel->animate(&HostCallback);
    EXPECT_EQ(gel->getCurrentFrame(), 5);
    EXPECT_EQ(g_host.nullCalls, 5);
    EXPECT_EQ(g_host.subCalls, 10);
    EXPECT_EQ(g_host.wrongOwner, 0);
    const auto now = Positions(*gel);
    // memcmp demands bit-identical positions, not merely close ones.
    for (int e : g_host.pinned) EXPECT_EQ(std::memcmp(&now[e - 1], &start[e - 1], sizeof(ZVECTOR)), 0);
    // Index 26 is node 27, the last of the 3 x 3 x 3 cube's 27 nodes, which is not pinned and so
    // falls.
    EXPECT_LT(now[26].y, start[26].y);  // a free node falls
    delete gel;
}

TEST(GelSteppingHandle, SnapshotsRecordingAndEvaluateForward) {
    ZCUBE cube = {3, 3, 3, 1.0f, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&cube);
    CZLGelObject* gel = MakeGel(form);
    ASSERT_NE(gel, nullptr);
    gel->makePhysical(0);
    g_host = Host{};
    g_host.expected = gel;
    gel->setUserData(5);
    // Recording from frame 0 on: switched on only after frame 4, the recorded
    // range would end at frame 0, since evaluate then resumes from the
    // snapshot at frame 4 and frames 1..4 are never recorded.
    EXPECT_EQ(gel->editRecMode(2), 2);
    EXPECT_EQ(gel->getLoopMode(), 1);
    // Stepping to frame 4 first gives setDState a frame to snapshot.
    gel->evaluate(4, &HostCallback, nullptr);
    EXPECT_EQ(gel->setDState(4), 1);
    EXPECT_EQ(gel->getNumDStates(), 1);
    EXPECT_EQ(gel->isDState(4), 1);
    // With one snapshot at frame 4: frame 9 maps to snapshot 1, the snapshot before 9 is at 4, and
    // the one after frame 1 is also at 4.
    EXPECT_EQ(gel->frameToDStateN(9), 1);
    EXPECT_EQ(gel->dStateNToFrame(1, 0), 4);
    EXPECT_EQ(gel->prevDStateFrame(9), 4);
    EXPECT_EQ(gel->nextDStateFrame(1), 4);
    EXPECT_EQ(gel->stepDSFrame(0, 1), 4);
    gel->evaluate(10, &HostCallback, nullptr);
    EXPECT_EQ(gel->getRecMode(), 2);
    // Recording from frame 0, the recorded range reaches frame 10 after stepping there.
    EXPECT_EQ(gel->getR3Frame(), 10);
    EXPECT_GE(gel->getR3Length(), 10);
    const auto at10 = Positions(*gel);
    gel->evaluate(7, &HostCallback, nullptr);
    // Stepping back to frame 7 changes the recording mode from 2 to 4.
    EXPECT_EQ(gel->getRecMode(), 4);
    const int calls = g_host.subCalls;
    // Returning to frame 10 makes no sub-frame callbacks and gives the same bits as before, so
    // frames 8 to 10 come from the recording rather than from stepping.
    gel->evaluate(10, &HostCallback, nullptr);
    EXPECT_EQ(g_host.subCalls, calls);
    EXPECT_EQ(std::memcmp(Positions(*gel).data(), at10.data(), at10.size() * sizeof(ZVECTOR)), 0);
    gel->touch(2);
    gel->setR3Frame(3);
    EXPECT_EQ(gel->getR3Frame(), 3);
    gel->destroyR3Rec();
    EXPECT_EQ(gel->getR3Length(), 0);
    gel->destroyDState(4);
    EXPECT_EQ(gel->getNumDStates(), 0);
    // Destroying the recording empties it; checkR3Rec(0, 5) then gives it length 5.
    gel->checkR3Rec(0, 5);
    EXPECT_EQ(gel->getR3Length(), 5);
    EXPECT_EQ(gel->editLoopMode(5, 4), 1);
    // The gel is still animated after makeNonPhysical; only a clean return is checked.
    gel->makeNonPhysical();
    gel->animate(&HostCallback);
    delete gel;
}

TEST(GelSteppingHandle, RigidEditsForward) {
    ZCUBE cube = {3, 3, 3, 1.0f, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&cube);
    CZLGelObject* gel = MakeGel(form);
    ASSERT_NE(gel, nullptr);
    // putOnFloor(2.0f) sets node 1's height to 2.
    gel->putOnFloor(2.0f);
    ZVECTOR low{0.0f, 0.0f, 0.0f};
    gel->getPosElt(1, ZSTATE_CURRENT, ZAXIS_ALL, &low);
    EXPECT_EQ(low.y, 2.0f);
    ZVECTOR v{1.0f, 0.0f, 0.0f};
    gel->translate(ZSTATE_CURRENT, &v);
    // A null translation leaves the gel where the first translation put it, as the x check shows.
    gel->translate(ZSTATE_CURRENT, nullptr);
    ZVECTOR moved{0.0f, 0.0f, 0.0f};
    gel->getPosElt(1, ZSTATE_CURRENT, ZAXIS_ALL, &moved);
    EXPECT_EQ(moved.x, low.x + 1.0f);
    gel->setMetric(2.0f);
    EXPECT_EQ(gel->getMetric(), 2.0f);
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    ZMATRIX I = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    // The identity rotation about the origin is applied; the null arguments that follow are
    // accepted and leave node 1's x equal to its x in state 0.
    gel->rotate(0, &c, &I);
    gel->rotate(0, nullptr, nullptr);
    gel->rotateRDS(0, &c, &I);
    ZVECTOR s0{0.0f, 0.0f, 0.0f};
    gel->getPosElt(1, 0, ZAXIS_ALL, &s0);
    gel->getPosElt(1, ZSTATE_CURRENT, ZAXIS_ALL, &moved);
    EXPECT_EQ(moved.x, s0.x);
    gel->initialise(0);
    gel->setState(0);
    delete gel;
}

// Every call on a handle without gel returns without effect, and each counting or editing query
// answers 0.
TEST(GelSteppingHandle, HandleWithoutGelAnswersZero) {
    CZLGelObject none;
    none.makePhysical(0);
    none.animate(&HostCallback);
    none.evaluate(3, &HostCallback, nullptr);
    none.touch(1);
    none.setMetric(2.0f);
    EXPECT_EQ(none.setDState(1), 0);
    EXPECT_EQ(none.editLoopMode(3, 1), 0);
    EXPECT_EQ(none.getNumDStates(), 0);
    EXPECT_EQ(none.dStateNToFrame(1, 9), 0);
    EXPECT_EQ(none.editRecMode(8), 0);
    EXPECT_EQ(none.getR3Length(), 0);
}

}  // namespace
