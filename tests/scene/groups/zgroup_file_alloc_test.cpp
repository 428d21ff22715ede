// The group file's load under failing allocations: whichever allocation
// throws std::bad_alloc, the group keeps its gels, their handles and its
// written bytes, and nothing made meanwhile stays allocated.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "failing_new.h"
#include "gel_group_fixture.h"
#include "groups/zgroup.h"
#include "handles/gel_group_access.h"

namespace {

using zltest::NewGroupGel;

std::vector<unsigned char> Written(ZGroup& g) {
    FILE* f = std::tmpfile();
    g.write(f);
    std::vector<unsigned char> out(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
    std::fclose(f);
    return out;
}

std::vector<const ZObject*> Gels(const ZGroup& g) {
    std::vector<const ZObject*> out;
    for (const ZObject* o = g.head; o != nullptr; o = o->next) out.push_back(o);
    return out;
}

TEST(GelGroupFileAlloc, LoadLeavesTheGroupItsGelsAndHandles) {
    // The file: three physical gels, two of them glued.
    FILE* f = std::tmpfile();
    {
        ZGroup source;
        for (int k : {3, 1, 2}) source.addToZList(zltest::NewBareGel(k, 2, true));
        source.setGlue(3, 1, 1, 1, 1, 5.0f);
        source.write(f);
    }
    CZLGelGroup group;
    ZGroup* g = ZGelGroupAccess::get(&group);
    CZLGelObject* h7 = NewGroupGel(7, 2, true);
    CZLGelObject* h8 = NewGroupGel(8, 3, true);
    group.addToZList(h7);
    group.addToZList(h8);
    const std::vector<const ZObject*> gels = Gels(*g);
    const std::vector<unsigned char> bytes = Written(*g);
    const int threw = zltest::FailEachAllocation(
        [&] {
            std::rewind(f);
            group.load(f);
        },
        [&](int64_t k) {
            ASSERT_EQ(Gels(*g), gels) << "allocation " << k;
            EXPECT_EQ(group.getZObject(7), h7) << k;
            EXPECT_EQ(group.getZObject(8), h8) << k;
            EXPECT_EQ(Written(*g), bytes) << k;
            // The list's tail is kept: a gel added now goes last.
            g->addToZList(zltest::NewBareGel(9, 2, false));
            EXPECT_EQ(g->lastGeln(-1), 9) << k;
            g->destroyGels(9);
        });
    std::fclose(f);
    EXPECT_GT(threw, 100);
    EXPECT_EQ(g->getNumGels(), 3);
}

}  // namespace
