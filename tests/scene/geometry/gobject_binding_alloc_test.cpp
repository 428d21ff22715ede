// Building a gel around a mesh under failing allocations: whichever
// allocation throws std::bad_alloc, createGGel leaves the mesh (its points,
// velocities, ties and bound gel), the host's box and matter and the gel the
// mesh was bound to as they were, and nothing made meanwhile stays allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "failing_new.h"
#include "gel/zobject.h"
#include "geo_mesh_fixture.h"
#include "geometry/gobject.h"
#include "handles/gel_object_access.h"
#include "handles/geo_object_access.h"
#include "zelloid.h"

namespace {

template <typename T>
std::vector<unsigned char> Raw(const T* p, int n) {
    if (p == nullptr) return {};
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::vector<unsigned char>(b, b + sizeof(T) * static_cast<size_t>(n));
}

/// What the host sees of a bound mesh and of the box and matter it hands in.
struct Bound {
    std::vector<unsigned char> points, velocities, ties, bytes, cube, matter;
    ZObject* gel;
    int geln, flags;
    Bound(GObject& g, const ZCUBE& c, const ZMATTER& m)
        : points(Raw(g.points, g.nPts + 1)),
          velocities(Raw(g.velocities, g.nPts + 1)),
          ties(Raw(g.assocs, g.nPts + 1)),
          bytes(WrittenBytes(g)),
          cube(Raw(&c, 1)),
          matter(Raw(&m, 1)),
          gel(g.MGel),
          geln(g.MGeln),
          flags(g.stateFlags) {}
    bool operator==(const Bound& o) const {
        return points == o.points && velocities == o.velocities && ties == o.ties && bytes == o.bytes &&
               cube == o.cube && matter == o.matter && gel == o.gel && geln == o.geln && flags == o.flags;
    }
};

TEST(GeoBindingAlloc, CreateGGelLeavesTheMeshItsGelAndTheOutputsAsTheyWere) {
    CZLGeoObject geo;
    zlgeoinfo_tag info = {};
    std::strcpy(info.name, "mesh");
    info.nPts = 27;
    ASSERT_EQ(geo.create(&info, 1, 0), 1);
    for (int i = 0; i < 27; ++i) geo.setEltP3(i + 1, 0.5f * float(i % 3), 0.5f * float(i / 3 % 3), 0.5f * float(i / 9));
    geo.closeSetElts();
    GObject& g = *ZGeoObjectAccess::get(&geo);

    // The mesh bound to a first gel, then moved and turned away from its rest.
    ZCUBE cube{};
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    char name[] = "next";
    std::unique_ptr<CZLGelObject> first(geo.createGGel(3, 25, 0, 0, 0, name, 13, 3, 4, 3, &cube, &matter, 1));
    ASSERT_NE(first, nullptr);
    ZObject* firstGel = ZGelObjectAccess::get(first.get());
    g.transformFlags = 1;
    g.T[0].t = ZVECTOR{0.25f, 0.0f, 0.0f};
    g.updateEltP3Dyn(5, 9.0f, 8.0f, 7.0f, 1.0f, 2.0f, 3.0f);
    ZSetDefaultMatter(&matter);
    matter.m[0] = 2.0f;
    cube = ZCUBE{9, 9, 9, 3.0f, 2.0f, 2.0f, 2.0f};
    const Bound before(g, cube, matter);
    const std::vector<ZVECTOR> firstPositions(firstGel->pos, firstGel->pos + firstGel->npts + 1);

    testing::internal::CaptureStderr();
    const int threw = zltest::FailEachAllocation(
        [&] { delete geo.createGGel(4, 25, 0, 0, 0, name, 12, 3, 4, 4, &cube, &matter, 2); },
        [&](int64_t k) {
            EXPECT_TRUE(Bound(g, cube, matter) == before) << "allocation " << k;
            EXPECT_TRUE(firstGel->isWatchedBy(&g)) << k;
            EXPECT_EQ(std::memcmp(firstGel->pos, firstPositions.data(), firstPositions.size() * sizeof(ZVECTOR)),
                      0)
                << k;
            EXPECT_EQ(ZGelFormInUse(), nullptr) << k;
        });
    testing::internal::GetCapturedStderr();
    EXPECT_GT(threw, 50);
    // The call that went through bound the mesh to its gel (gone with its handle).
    EXPECT_FALSE(Bound(g, cube, matter) == before);
    EXPECT_FALSE(firstGel->isWatchedBy(&g));
    EXPECT_EQ(g.MGel, nullptr);
}

}  // namespace
