// The geometry object's creates under failing allocations: whichever
// allocation throws std::bad_alloc, the object keeps its mesh, lists,
// octree, user data and written bytes, the host's description keeps its list
// pointers, and nothing made meanwhile stays allocated.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "failing_new.h"
#include "geo_mesh_fixture.h"
#include "geometry/gobject.h"

namespace {

// A snapshot of the list pointers themselves (not their contents), the written bytes, the user
// data and the four counts; equal snapshots mean a failed create changed none of these.
struct Held {
    std::vector<const void*> lists;
    std::vector<unsigned char> bytes;
    unsigned long userData;
    int counts[4];

    explicit Held(GObject& g)
        : lists{g.points, g.basePoints, g.assocs,    g.triangles, g.quads,    g.lines,     g.triNeighbours,
                g.triVisible, g.quadNeighbours, g.quadVisible, g.velocities, g.parts, g.viewCache, g.otree},
          bytes(WrittenBytes(g)),
          userData(g.userData),
          counts{g.nPts, g.nF3, g.nF4, g.nL2} {}
    bool operator==(const Held& o) const {
        return lists == o.lists && bytes == o.bytes && userData == o.userData &&
               std::memcmp(counts, o.counts, sizeof counts) == 0;
    }
};

// Gives geon 9, a tie, a part entry and user data 41, so the snapshot holds more than zeros.
void MakeHeld(GObject& g) {
    MakeMesh(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}, {{{1, 2, 3}}}, {{{1, 2, 4, 3}}}, {{{1, 4}}}, 9);
    g.assocs[2] = ZMVECTOR{5, 7, 0.5f, 0.25f, 0.0f};
    g.parts[3] = 4;
    g.userData = 41;
}

TEST(GObjectAlloc, CreateFromInfoLeavesTheObjectAndTheDescriptionAsTheyWere) {
    GObject g;
    MakeHeld(g);
    const Held before(g);
    zlgeoinfo_tag info = {};
    std::strcpy(info.name, "next");
    info.nPts = 6;
    info.nF3 = 2;
    info.nF4 = 1;
    info.nL2 = 3;
    // The second lambda checks the state after a run in which allocation k threw; threw must
    // exceed 10, so many distinct allocation points are covered.
    const int threw = zltest::FailEachAllocation([&] { g.createFromInfo(&info, 3, 77); },
                                                 [&](int64_t k) {
                                                     EXPECT_TRUE(Held(g) == before) << "allocation " << k;
                                                     // The host's description gets list pointers only on
                                                     // success; after the successful run info.points
                                                     // equals g.points.
                                                     EXPECT_EQ(info.points, nullptr) << k;
                                                     EXPECT_EQ(info.lines, nullptr) << k;
                                                 });
    EXPECT_GT(threw, 10);
    // The run that went through replaced the mesh: 6 points and user data 77.
    EXPECT_EQ(g.nPts, 6);
    EXPECT_EQ(g.userData, 77u);
    EXPECT_EQ(info.points, g.points);
}

TEST(GObjectAlloc, CreateFromFileLeavesTheObjectAsItWas) {
    GObject src;
    MakeMesh(src, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}, {1, 1, 3}}, {{{1, 2, 5}}, {{2, 4, 5}}},
             {{{1, 2, 4, 3}}}, {{{3, 5}}}, 4);
    const std::vector<unsigned char> bytes = WrittenBytes(src);
    // Written once; each run rewinds the file, so createFromFile always reads from the first byte.
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    GObject g;
    MakeHeld(g);
    const Held before(g);
    const int threw = zltest::FailEachAllocation(
        [&] {
            std::rewind(f);
            g.createFromFile(f, 0);
        },
        [&](int64_t k) { EXPECT_TRUE(Held(g) == before) << "allocation " << k; });
    std::fclose(f);
    EXPECT_GT(threw, 10);
    // The successful read reproduces the source's written bytes exactly, and user data 41 is
    // replaced by 0.
    EXPECT_EQ(WrittenBytes(g), bytes);
    EXPECT_EQ(g.userData, 0u);
}

}  // namespace
