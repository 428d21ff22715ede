// Grid2D storage and its bounds messages.
#include <gtest/gtest.h>

#include <string>

#include "Grid2D.h"
#include "Vec3.h"

using namespace torlume;

// Cells are stored row by row at index x + y * width, so (2, 1) in a 4-wide grid is element 6.
TEST(Grid2D, StoresByRowsAndStartsAtZero) {
    Grid2D<float> g(4, 3);
    EXPECT_EQ(g.width(), 4);
    EXPECT_EQ(g.height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(g.at(x, y), 0.0f);
    g.at(2, 1) = 7.0f;
    EXPECT_EQ(g.data()[2 + 1 * 4], 7.0f);
}

// Assignment takes b's size and copies its cells; changing a afterwards leaves b as it was.
TEST(Grid2D, CopyTakesTheOtherSize) {
    Grid2D<Vec3> a(2, 2), b(5, 1);
    b.at(4, 0) = Vec3(1.0f, 2.0f, 3.0f);
    a = b;
    EXPECT_EQ(a.width(), 5);
    EXPECT_EQ(a.height(), 1);
    EXPECT_EQ(a.at(4, 0).z, 3.0f);
    a.at(4, 0).z = 9.0f;
    EXPECT_EQ(b.at(4, 0).z, 3.0f);
}

struct BoundsCase {
    int x, y;
    // Selects the const overload of at(), whose message starts with "(C) ".
    bool constAccess;
    const char* message;
};

class Grid2DBounds : public ::testing::TestWithParam<BoundsCase> {};

// An out-of-range at() prints one bounds line to stderr and gives 0, while in range it prints
// nothing. On the non-const path the output of the first read and the write is thrown away by
// capturing again, so only the final read's line is compared. Every cell keeping 5 shows that an
// out-of-range write reached no cell.
TEST_P(Grid2DBounds, WritesTheBoundsLineAndReadsNothingOutside) {
    const BoundsCase& c = GetParam();
    Grid2D<float> g(4, 3);
    g.fill(5.0f);
    float value = -1.0f;
    ::testing::internal::CaptureStderr();
    if (c.constAccess) {
        const Grid2D<float>& cg = g;
        value = cg.at(c.x, c.y);
    } else {
        value = g.at(c.x, c.y);
        g.at(c.x, c.y) = 42.0f;  // may only land in the grid when in range
        ::testing::internal::GetCapturedStderr();
        ::testing::internal::CaptureStderr();
        value = g.at(c.x, c.y);
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, c.message);
    const bool inside = c.x >= 0 && c.y >= 0 && c.x < 4 && c.y < 3;
    if (inside) {
        EXPECT_EQ(value, c.constAccess ? 5.0f : 42.0f);
    } else {
        EXPECT_EQ(value, 0.0f);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(g.at(x, y), 5.0f);
    }
}

// On the 4 x 3 grid the message compares against 3 and 2, the largest valid x and y, so (3, 2) is
// the last cell that prints nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Grid2DBounds,
    ::testing::Values(BoundsCase{4, 0, false, "Bounds error: 4 > 3 or 0 > 2\n"},
                      BoundsCase{0, 3, false, "Bounds error: 0 > 3 or 3 > 2\n"},
                      BoundsCase{4, 0, true, "(C) Bounds error: 4 > 3 or 0 > 2\n"},
                      BoundsCase{7, 9, true, "(C) Bounds error: 7 > 3 or 9 > 2\n"},
                      BoundsCase{-1, 0, false, "Bounds error: -1 > 3 or 0 > 2\n"},
                      BoundsCase{2, -5, true, "(C) Bounds error: 2 > 3 or -5 > 2\n"},
                      BoundsCase{3, 2, false, ""},
                      BoundsCase{0, 0, true, ""}));
