/*
 * Tests ZCrc: a fresh start value is 0, and a run over no bytes returns the value it was given.
 * Whole strings give the expected check values, and a run may be split at any byte with the first
 * part's result fed in as the next start. ZCrcReflect is checked on reversing the low n bits.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>

#include "base/crc.h"

namespace {

TEST(Crc, StartIsZeroAndEmptyRunKeepsTheValue) {
    ZCrc crc(1);
    EXPECT_EQ(crc.start(), 0u);
    EXPECT_EQ(crc.run(0, nullptr, 0), 0u);
    EXPECT_EQ(crc.run(0x12345678u, nullptr, 0), 0x12345678u);
}

struct CrcCase {
    const char* text;
    unsigned expected;
};

// Lets gtest name each parameter by its text in test output.
void PrintTo(const CrcCase& c, std::ostream* os) { *os << c.text; }


class CrcTable : public ::testing::TestWithParam<CrcCase> {};

TEST_P(CrcTable, MatchesTheStandardCheckValues) {
    ZCrc crc(1);
    const CrcCase c = GetParam();
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.text);
    EXPECT_EQ(crc.run(crc.start(), bytes, static_cast<unsigned>(std::strlen(c.text))), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Vectors, CrcTable,
                         ::testing::Values(CrcCase{"123456789", 0xCBF43926u}, CrcCase{"a", 0xE8B7BE43u},
                                           CrcCase{"The quick brown fox jumps over the lazy dog",
                                                   0x414FA339u}));

TEST(Crc, ContinuationOverRangesEqualsOneRun) {
    ZCrc crc(1);
    const unsigned char data[] = "continuation over several byte ranges";
    const unsigned n = sizeof data - 1;
    const unsigned whole = crc.run(crc.start(), data, n);
    // Cuts run from 0 to n inclusive, so both an empty first range and an empty second range are
    // covered.
    for (unsigned cut = 0; cut <= n; ++cut) {
        const unsigned first = crc.run(crc.start(), data, cut);
        EXPECT_EQ(crc.run(first, data + cut, n - cut), whole) << "cut at " << cut;
    }
}

TEST(Crc, ReflectReversesTheLowBits) {
    EXPECT_EQ(ZCrcReflect(0x1u, 8), 0x80u);
    EXPECT_EQ(ZCrcReflect(0x3u, 4), 0xCu);
    EXPECT_EQ(ZCrcReflect(0xFFFFFFFFu, 32), 0xFFFFFFFFu);
    EXPECT_EQ(ZCrcReflect(0x04C11DB7u, 32), 0xEDB88320u);
    EXPECT_EQ(ZCrcReflect(0xF0u, 4), 0u);  // only the low n bits count
    EXPECT_EQ(ZCrcReflect(0x1u, 0), 0u);
}

}  // namespace
