// The engine as a host sees it: loaded as a shared library.
#include <gtest/gtest.h>

#include "zelloid.h"

// Passes only if loading the library has already set g_pZL; the next test calls through it.
TEST(SharedLibrary, EntryRoutineSetsTheTopObject) {
    ASSERT_NE(g_pZL, nullptr);
}

TEST(SharedLibrary, IsSteadySharesOneKeptValueAcrossCopies) {
    ASSERT_NE(g_pZL, nullptr);
    // a and b hold equal points at different addresses, so a matching answer shows that IsSteady
    // compares contents, not where the array lives.
    POINT a[3] = {{1, 2}, {3, 4}, {5, 6}};
    POINT b[3] = {{1, 2}, {3, 4}, {5, 6}};
    CZelloid other;
    // This call keeps the checksum of a; its own answer depends on whatever was kept before, so it
    // is not checked.
    g_pZL->IsSteady(a, 3);
    // Equal contents at another address, asked through another instance.
    EXPECT_EQ(other.IsSteady(b, 3), 1);
    b[2].y = 7;
    // The change makes the checksum differ, so g_pZL answers 0 and keeps the new checksum.
    EXPECT_EQ(g_pZL->IsSteady(b, 3), 0);
    // other answers 1 only because the kept checksum is shared between instances: g_pZL's call
    // just above already kept the changed one.
    EXPECT_EQ(other.IsSteady(b, 3), 1);
}

// ---- The named argument values of the public header ----

namespace {

/// A 3 x 3 x 3 gel of the default matter at 30 fps, physical and at rest in
/// the form's shape (the lattice spans -1 to 1 on each axis).
CZLGelObject* NewHostGel() {
    ZCUBE cube;
    ZSetDefaultCube(&cube);
    cube.ni = cube.nj = cube.nk = 3;
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    CZLGelForm form(&cube);
    form.fill();
    CZLGelObject* gel = form.createGel(1, 30, 0, 0, &matter);
    // Callers assert on the null this returns when createGel fails.
    if (gel == nullptr) return nullptr;
    gel->makePhysical(0);
    // Starting from the rest state makes the current positions equal the rest ones, which the axis
    // test relies on when it expects current to be rest plus the shift.
    gel->initialise(ZSTATE_REST);
    gel->setState(0);
    return gel;
}

}  // namespace

TEST(SharedLibrary, MatterMaskNamesSelectTheirFields) {
    struct Case {
        int mask;
        int first, last;  // the fields it selects
    };
    const Case cases[] = {
        {ZMASK_SCALE0, 0, 0},       {ZMASK_SCALE1, 1, 1},      {ZMASK_SUBFRAMES, 2, 2},
        {ZMASK_STIFFNESS, 3, 3},    {ZMASK_INCOMPRESSIBILITY, 4, 4},
        {ZMASK_DAMPING, 5, 5},      {ZMASK_DENSITY, 6, 6},     {ZMASK_FRICTION, 7, 7},
        {ZMASK_GRAVITY_X, 8, 8},    {ZMASK_GRAVITY_Y, 9, 9},   {ZMASK_GRAVITY_Z, 10, 10},
        {ZMASK_GRAVITY, 8, 10},     {ZMASK_THIRD_WEIGHT, 11, 11}, {ZMASK_ALL, 0, 11},
    };
    CZLGelObject* gel = NewHostGel();
    ASSERT_NE(gel, nullptr);
    // A value getMatterElt should never write: any field still holding it was left alone by the
    // mask.
    constexpr float kUnset = -12345.0f;
    ZMATTER all;
    for (float& f : all.m) f = kUnset;
    // The ZMASK_ALL read gives the expected value of every field.
    gel->getMatterElt(1, 0, ZMASK_ALL, &all);
    for (const Case& c : cases) {
        ZMATTER out;
        for (float& f : out.m) f = kUnset;
        gel->getMatterElt(1, 0, c.mask, &out);
        for (int i = 0; i < 12; ++i) {
            // Example: ZMASK_GRAVITY selects fields 8 to 10, so those three must equal all.m and
            // the other nine must keep kUnset.
            const bool selected = i >= c.first && i <= c.last;
            EXPECT_EQ(out.m[i], selected ? all.m[i] : kUnset) << "mask " << c.mask << ", field " << i;
        }
    }
    delete gel;
}

TEST(SharedLibrary, StateAndAxisNamesReadTheirPositionsAndComponents) {
    struct Case {
        int axes;
        bool x, y, z;  // the components written
    };
    const Case cases[] = {{ZAXIS_X, true, false, false}, {ZAXIS_Y, false, true, false},
                          {ZAXIS_Z, false, false, true}, {ZAXIS_ALL, true, true, true}};
    CZLGelObject* gel = NewHostGel();
    ASSERT_NE(gel, nullptr);
    // The count is used as the index of the final node.
    const int last = gel->getNPts();
    ZVECTOR rest{0.0f, 0.0f, 0.0f};
    gel->getPosElt(last, ZSTATE_REST, ZAXIS_ALL, &rest);
    ZVECTOR shift{0.5f, -0.25f, 2.0f};
    // Only the current state moves, and the rest reads below check that translate left the rest
    // state alone.
    gel->translate(ZSTATE_CURRENT, &shift);
    constexpr float kUnset = -99.0f;
    for (const Case& c : cases) {
        ZVECTOR now{kUnset, kUnset, kUnset}, kept{kUnset, kUnset, kUnset};
        gel->getPosElt(last, ZSTATE_CURRENT, c.axes, &now);
        gel->getPosElt(last, ZSTATE_REST, c.axes, &kept);
        // Worked case: with ZAXIS_Y only now.y is written, as rest.y - 0.25, while now.x and now.z
        // keep -99.
        EXPECT_EQ(now.x, c.x ? rest.x + shift.x : kUnset) << c.axes;
        EXPECT_EQ(now.y, c.y ? rest.y + shift.y : kUnset) << c.axes;
        EXPECT_EQ(now.z, c.z ? rest.z + shift.z : kUnset) << c.axes;
        EXPECT_EQ(kept.x, c.x ? rest.x : kUnset) << c.axes;
        EXPECT_EQ(kept.y, c.y ? rest.y : kUnset) << c.axes;
        EXPECT_EQ(kept.z, c.z ? rest.z : kUnset) << c.axes;
    }
    delete gel;
}

TEST(SharedLibrary, PartKindNamesNameTheirMasks) {
    CZLGelObject* gel = NewHostGel();
    ASSERT_NE(gel, nullptr);
    // Parts 5, 6 and 7 each take one node under a different kind; part 7 sets both kind bits, so
    // its node must be found under each kind.
    gel->editPart(5, ZKIND_MOTION, 2, 1);
    gel->editPart(6, ZKIND_COLLISION, 3, 1);
    gel->editPart(7, ZKIND_MOTION | ZKIND_COLLISION, 4, 1);
    EXPECT_EQ(gel->isInPart(5, ZKIND_MOTION, 2), 1);
    EXPECT_EQ(gel->isInPart(5, ZKIND_COLLISION, 2), 0);
    EXPECT_EQ(gel->isInPart(6, ZKIND_MOTION, 3), 0);
    EXPECT_EQ(gel->isInPart(6, ZKIND_COLLISION, 3), 1);
    EXPECT_EQ(gel->isInPart(7, ZKIND_MOTION, 4), 1);
    EXPECT_EQ(gel->isInPart(7, ZKIND_COLLISION, 4), 1);
    delete gel;
}

namespace {

// Shared with KeepAllWalls, which animate calls without a context pointer, so each case resets
// both before animating.
ZWALLS g_walls{};
int g_wallsHit = 0;

/// One sub-frame per frame, in which every wall of g_walls is kept.
int KeepAllWalls(CZLGelObject* gel, int, unsigned long) {
    if (gel == nullptr) return 1;
    // OR gathers the walls reported over every sub-frame of the run.
    g_wallsHit |= gel->sustainWalls(1, ZWALL_ALL, &g_walls);
    return 0;
}

}  // namespace

TEST(SharedLibrary, WallMaskNamesNameTheWallsHit) {
    // A box far around the gel but for one side, which cuts through its middle.
    struct Case {
        int wall;
        float ZWALLS::*side;
    };
    const Case cases[] = {{ZWALL_XMIN, &ZWALLS::xmin}, {ZWALL_XMAX, &ZWALLS::xmax}, {ZWALL_YMIN, &ZWALLS::ymin},
                          {ZWALL_YMAX, &ZWALLS::ymax}, {ZWALL_ZMIN, &ZWALLS::zmin}, {ZWALL_ZMAX, &ZWALLS::zmax}};
    int every = 0;
    for (const Case& c : cases) {
        CZLGelObject* gel = NewHostGel();
        ASSERT_NE(gel, nullptr);
        // The bounds of a million keep five sides far from the lattice, which spans -1 to 1; only
        // the side set to 0 just after this cuts through it.
        g_walls = ZWALLS{1, -1e6f, 1e6f, -1e6f, 1e6f, -1e6f, 1e6f};
        g_walls.*c.side = 0.0f;
        g_wallsHit = 0;
        gel->animate(&KeepAllWalls);
        // Example: zeroing xmax must give back ZWALL_XMAX and no other bit.
        EXPECT_EQ(g_wallsHit, c.wall);
        every |= c.wall;
        delete gel;
    }
    // The six single-wall masks together must make ZWALL_ALL.
    EXPECT_EQ(every, ZWALL_ALL);
}
