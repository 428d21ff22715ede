// Dialog units to pixels.
#include <gtest/gtest.h>

#include "dialog_units.h"

namespace {

using twkabout::DialogBaseUnits;

// Expects a*b/c rounded half away from zero, with the sign taken from all three operands: 10*1/4 =
// 2.5 gives 3, and -7*1/2 = -3.5 gives -4. A zero divisor gives -1.
TEST(MulDiv, RoundsHalfAwayFromZero) {
    struct Case {
        int a, b, c, expected;
    };
    const Case cases[] = {
        {10, 1, 4, 3},   {9, 1, 2, 5},   {7, 1, 2, 4},  {-7, 1, 2, -4}, {7, -1, 2, -4}, {7, 1, -2, -4},
        {-7, -1, 2, 4},  {0, 5, 3, 0},   {8, 3, 4, 6},  {246, 13, 8, 400}, {1, 1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "*" << c.b << "/" << c.c);
        EXPECT_EQ(twkabout::MulDiv(c.a, c.b, c.c), c.expected);
    }
    // 2000000000*3 does not fit in 32 bits, so the product must be formed in a wider type.
    EXPECT_EQ(twkabout::MulDiv(2000000000, 3, 4), 1500000000);  // no overflow in the product
}

// X is units times the base width over 4, and Y is units times the base height over 8; for example
// 246*13/8 = 399.75 rounds to 400.
TEST(DialogUnits, ConvertWithQuartersOfTheBaseWidthAndEighthsOfTheBaseHeight) {
    const DialogBaseUnits base{6, 13};
    EXPECT_EQ(twkabout::DialogUnitsToPixelsX(256, base), 384);
    EXPECT_EQ(twkabout::DialogUnitsToPixelsY(246, base), 400);  // 399.75
    EXPECT_EQ(twkabout::DialogUnitsToPixelsX(43, base), 65);    // 64.5
    EXPECT_EQ(twkabout::DialogUnitsToPixelsY(14, base), 23);    // 22.75
    EXPECT_EQ(twkabout::DialogUnitsToPixelsX(0, base), 0);
    const DialogBaseUnits wide{7, 14};
    EXPECT_EQ(twkabout::DialogUnitsToPixelsX(256, wide), 448);
    EXPECT_EQ(twkabout::DialogUnitsToPixelsY(9, wide), 16);  // 15.75
}

// The total width is divided by 52 and rounded: 286/52 = 5.5 gives 6, and 285/52 ≈ 5.48 gives 5.
TEST(DialogUnits, BaseWidthComesFromTheAverageOfTheFiftyTwoLetters) {
    EXPECT_EQ(twkabout::BaseUnitXFromAlphabetWidth(312), 6);  // 6.0 per letter
    EXPECT_EQ(twkabout::BaseUnitXFromAlphabetWidth(286), 6);  // 5.5 rounds up
    EXPECT_EQ(twkabout::BaseUnitXFromAlphabetWidth(285), 5);
    EXPECT_EQ(twkabout::BaseUnitXFromAlphabetWidth(364), 7);
}

}  // namespace
