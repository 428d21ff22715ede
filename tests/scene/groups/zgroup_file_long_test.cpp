// The group file at a size a group holds and a loader with a fixed cap on
// its gel count would refuse: every group the engine writes loads back whole.
// (Long: a file of about 110 MB and 1.9 GB of solvers; the Release tree runs it.)
#include <gtest/gtest.h>

#include <cstdio>

#include "gel/zobject.h"
#include "groups/zgroup.h"

namespace {

TEST(GelGroupFileLong, SixtyFiveThousandFiveHundredAndThirtySevenGelsLoadBack) {
    constexpr int kGels = (1 << 16) + 1;
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    long written = 0;
    {
        ZGroup g;
        for (int k = 1; k <= kGels; ++k) g.addToZList(new ZObject(0, 1, k, 30, 0, 0));
        ASSERT_EQ(g.getNumGels(), kGels);
        g.write(f);
        written = std::ftell(f);
    }
    std::rewind(f);
    ZGroup h;
    testing::internal::CaptureStderr();
    EXPECT_EQ(h.load(f, false), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(std::ftell(f), written);
    std::fclose(f);
    ASSERT_EQ(h.getNumGels(), kGels);
    int expected = 1;
    bool inOrder = true;
    for (const ZObject* o = h.head; o != nullptr; o = o->next) inOrder = inOrder && o->geln == expected++;
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(h.lastGeln(-1), kGels);
    EXPECT_NE(h.getZObject(kGels)->solver, nullptr);
}

}  // namespace
