// The bounded string copy of the Windows layer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win32_strings.h"

namespace {

// maxLength counts the terminating zero: "abcdef" with 6 gives "abcde", and with 1 only the zero.
// A null source gives an empty string.
TEST(LstrcpynA, CopiesAtMostMaxLengthMinusOneCharactersAndAlwaysEndsWithZero) {
    struct Case {
        const char* source;
        int maxLength;
        const char* expected;
    };
    const Case cases[] = {
        {"abcdef", 7, "abcdef"}, {"abcdef", 6, "abcde"}, {"abcdef", 2, "a"}, {"abcdef", 1, ""},
        {"", 5, ""},             {nullptr, 5, ""},        {"ab", 100, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxLength);
        char buffer[16];
        // Filling with 'Z' makes any write beyond maxLength visible in the loop below.
        std::memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(lstrcpynA(buffer, c.source, c.maxLength), buffer);
        EXPECT_STREQ(buffer, c.expected);
        // Nothing is written past the limit.
        for (int i = c.maxLength; i < static_cast<int>(sizeof buffer); ++i) EXPECT_EQ(buffer[i], 'Z');
    }
}

// A zero length leaves the buffer untouched, and a null destination returns null.
TEST(LstrcpynA, ZeroLengthAndNullDestinationWriteNothing) {
    char buffer[4] = {'Q', 'Q', 'Q', '\0'};
    EXPECT_EQ(lstrcpynA(buffer, "abc", 0), buffer);
    EXPECT_STREQ(buffer, "QQQ");
    EXPECT_EQ(lstrcpynA(nullptr, "abc", 4), nullptr);
}

}  // namespace
