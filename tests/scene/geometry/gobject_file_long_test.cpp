// The geometry file at a size the description record allows and a file
// reader with a fixed cap would refuse: every mesh the engine writes reads
// back whole. (Long: about 33 MB of file; the Release tree runs it.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "geo_mesh_fixture.h"
#include "geometry/gobject.h"

namespace {

TEST(GObjectFileLong, FourPointsAndMoreThanFourMillionLinesReadBack) {
    constexpr int kLines = (1 << 22) + 1;
    zlgeoinfo_tag info = {};
    std::strcpy(info.name, "wires");
    info.nPts = 4;
    info.nL2 = kLines;
    GObject g;
    ASSERT_EQ(g.createFromInfo(&info, 1, 0), 1);
    for (int i = 1; i <= 4; ++i) g.setEltP3(i, float(i), float(i * i), 0.0f);
    for (int l = 1; l <= kLines; ++l) g.setEltL2(l, l % 4 + 1, (l + 1) % 4 + 1);
    g.closeSetElts();
    const std::vector<unsigned char> bytes = WrittenBytes(g);
    // Lead, header, points, associations, lines, the four block counts, parts.
    ASSERT_EQ(bytes.size(), 8u + 300 + 4 * 12 + 4 + 4 * 20 + 8 * size_t(kLines) + 16 + 4 + 4 * 4);
    GObject back;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadBytes(back, bytes), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(back.nL2, kLines);
    EXPECT_EQ(back.lines[kLines].node[0], kLines % 4 + 1);
    EXPECT_EQ(WrittenBytes(back), bytes);
}

}  // namespace
