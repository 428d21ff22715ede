// Readers of the "P5" and "P6" image files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ImageReader.h"
#include "TempDir.h"

using namespace torlume;

namespace {

// Each header field ends in a newline; callers append the pixel bytes.
std::string header(const char* magic, const char* size, const char* maxValue) {
    return std::string(magic) + "\n" + size + "\n" + maxValue + "\n";
}

}  // namespace

// Reading replaces the grid's 1 x 1 size with the file's 4 x 2 and skips the '#' comment line.
// Each byte becomes byte / 255, which the expected 128 / 255 shows.
TEST(ReadPGM, CommentLinesAndPixelValues) {
    TempDir dir;
    const std::string bytes("\xff\x33\x00\x80\x01\x02\x03\x04", 8);
    const std::string path = dir.write("a.pgm", "P5\n# made by hand\n4 2\n255\n" + bytes);
    Grid2D<float> g(1, 1);
    ASSERT_TRUE(readPGM(g, path));
    ASSERT_EQ(g.width(), 4);
    ASSERT_EQ(g.height(), 2);
    EXPECT_FLOAT_EQ(g.at(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(g.at(1, 0), 0.2f);
    EXPECT_FLOAT_EQ(g.at(2, 0), 0.0f);
    EXPECT_FLOAT_EQ(g.at(3, 0), static_cast<float>(128 / 255.0));
    EXPECT_FLOAT_EQ(g.at(0, 1), static_cast<float>(1 / 255.0));
    EXPECT_FLOAT_EQ(g.at(3, 1), static_cast<float>(4 / 255.0));
}

// A '#' line may come before every header field. With a max value of 15, a byte of 15 still gives
// 15 / 255 rather than 1, so values are divided by 255 whatever the header says.
TEST(ReadPGM, CommentsBeforeEveryHeaderLineAndSmallMaxValue) {
    TempDir dir;
    const std::string path =
        dir.write("b.pgm", "# first\nP5\n# size\n# next\n2 1\n# max\n15\n" + std::string("\x0f\xff", 2));
    Grid2D<float> g(1, 1);
    ASSERT_TRUE(readPGM(g, path));
    ASSERT_EQ(g.width(), 2);
    EXPECT_FLOAT_EQ(g.at(0, 0), static_cast<float>(15 / 255.0));  // still over 255
    EXPECT_FLOAT_EQ(g.at(1, 0), 1.0f);
}

// Three bytes per pixel fill x, y and z in file order.
TEST(ReadPPM, ColourChannelsInOrder) {
    TempDir dir;
    const std::string bytes("\xff\x00\x33\x00\x80\xff", 6);
    const std::string path = dir.write("c.ppm", "P6\n# colours\n2 1\n255\n" + bytes);
    Grid2D<Vec3> g(1, 1);
    ASSERT_TRUE(readPPM(g, path));
    ASSERT_EQ(g.width(), 2);
    ASSERT_EQ(g.height(), 1);
    EXPECT_FLOAT_EQ(g.at(0, 0).x, 1.0f);
    EXPECT_FLOAT_EQ(g.at(0, 0).y, 0.0f);
    EXPECT_FLOAT_EQ(g.at(0, 0).z, 0.2f);
    EXPECT_FLOAT_EQ(g.at(1, 0).x, 0.0f);
    EXPECT_FLOAT_EQ(g.at(1, 0).y, static_cast<float>(128 / 255.0));
    EXPECT_FLOAT_EQ(g.at(1, 0).z, 1.0f);
}

struct BadFileCase {
    const char* name;
    // The name labels each instantiated test through PrintTo and the name generator, so failures
    // show it instead of binary contents.
    std::string contents;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class BadImage : public ::testing::TestWithParam<BadFileCase> {};

// Every rejected file leaves both kinds of grid exactly as they were.
TEST_P(BadImage, LeavesTheGridUnchanged) {
    TempDir dir;
    const std::string path = dir.write("bad", GetParam().contents);
    // The two grids have different shapes (3 x 2 and 2 x 3) and are filled, so any resize or write
    // by a failed read would show.
    Grid2D<float> heights(3, 2);
    heights.fill(0.5f);
    Grid2D<Vec3> colours(2, 3);
    colours.fill(Vec3(0.25f));
    // Both readers read the same file, so each case has to fail for the P5 and the P6 reader
    // alike.
    EXPECT_FALSE(readPGM(heights, path));
    EXPECT_FALSE(readPPM(colours, path));
    ASSERT_EQ(heights.width(), 3);
    ASSERT_EQ(heights.height(), 2);
    ASSERT_EQ(colours.width(), 2);
    ASSERT_EQ(colours.height(), 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(heights.at(x, y), 0.5f);
            // The indices are swapped because colours is 2 wide and 3 tall; the loop still visits
            // all six of its cells.
            EXPECT_EQ(colours.at(y, x).x, 0.25f);
        }
}

// The cases cover each header field missing, non-numeric or out of range, and pixel data shorter
// than width x height x channels. For example, TruncatedP5 has 15 bytes where 4 x 4 needs 16, and
// TruncatedP6 has 11 where 2 x 2 x 3 needs 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadImage,
    ::testing::Values(
        BadFileCase{"Empty", ""},
        BadFileCase{"BadMagic", header("P3", "1 1", "255") + "abc"},
        BadFileCase{"OnlyComments", "# a\n# b\n"},
        BadFileCase{"NoSizeLine", "P5\n"},
        BadFileCase{"OneNumberSize", header("P5", "4", "255") + std::string(16, 'a')},
        BadFileCase{"TextSize", header("P6", "four two", "255") + std::string(24, 'a')},
        BadFileCase{"ZeroWidth", header("P5", "0 4", "255")},
        BadFileCase{"NegativeHeight", header("P6", "4 -2", "255") + std::string(24, 'a')},
        BadFileCase{"HugeSize", header("P5", "100000 100000", "255") + std::string(64, 'a')},
        BadFileCase{"ProductOverflow", header("P6", "2147483647 2147483647", "255") + std::string(64, 'a')},
        BadFileCase{"MissingMaxValue", "P5\n2 2\n"},
        BadFileCase{"TextMaxValue", header("P6", "1 1", "max") + "abc"},
        BadFileCase{"TwoByteMaxValue", header("P5", "1 1", "65535") + "ab"},
        BadFileCase{"TruncatedP5", header("P5", "4 4", "255") + std::string(15, 'a')},
        BadFileCase{"TruncatedP6", header("P6", "2 2", "255") + std::string(11, 'a')},
        BadFileCase{"LargestSizeNoData", header("P6", "4096 4096", "255") + "x"}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

// Each reader rejects the other's magic. A successful read then takes the file's size: the P5 file
// makes heights 3 tall, and the P6 file makes colours 1 wide.
TEST(ReadImages, WrongKindOfFileIsRejected) {
    TempDir dir;
    const std::string ppm = dir.write("x.ppm", header("P6", "1 1", "255") + "abc");
    const std::string pgm = dir.write("x.pgm", header("P5", "1 3", "255") + "abc");
    Grid2D<float> heights(2, 2);
    Grid2D<Vec3> colours(2, 2);
    EXPECT_FALSE(readPGM(heights, ppm));
    EXPECT_FALSE(readPPM(colours, pgm));
    EXPECT_EQ(heights.width(), 2);
    EXPECT_EQ(colours.width(), 2);
    EXPECT_TRUE(readPGM(heights, pgm));
    EXPECT_TRUE(readPPM(colours, ppm));
    EXPECT_EQ(heights.height(), 3);
    EXPECT_EQ(colours.width(), 1);
}

// A file that does not exist gives false, and the grid keeps its old value.
TEST(ReadImages, MissingFileLeavesTheGrid) {
    TempDir dir;
    Grid2D<float> heights(1, 1);
    heights.at(0, 0) = 0.75f;
    EXPECT_FALSE(readPGM(heights, dir.path() + "/none.pgm"));
    EXPECT_EQ(heights.at(0, 0), 0.75f);
}
