// Expansion of %NAME% references in link targets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "environment_expansion.h"

namespace {

// Sets the variables the cases rely on before each test. TWK_EXPAND_PCT holds a reference of its
// own, so the table can check that a value is inserted once and not expanded again.
// TWK_EXPAND_UNSET is removed so it is unset whatever the environment held.
class EnvironmentExpansion : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TWK_EXPAND_USER", "ann", 1);
        setenv("TWK_EXPAND_HOST", "example.org", 1);
        setenv("TWK_EXPAND_EMPTY", "", 1);
        setenv("TWK_EXPAND_PCT", "%TWK_EXPAND_USER%", 1);
        unsetenv("TWK_EXPAND_UNSET");
    }
    // Removes the four names SetUp set, so they do not leak into later tests in the same process.
    void TearDown() override {
        for (const char* name : {"TWK_EXPAND_USER", "TWK_EXPAND_HOST", "TWK_EXPAND_EMPTY", "TWK_EXPAND_PCT"}) {
            unsetenv(name);
        }
    }
};

TEST_F(EnvironmentExpansion, ReplacesSetNamesAndKeepsEverythingElse) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The expected outputs fix the parsing rules. "50%%TWK_EXPAND_USER%" stays whole: the "%%"
    // pair is kept as written, and its second percent does not open a new reference. Likewise
    // "%TWK_EXPAND_UNSET%TWK_EXPAND_USER%" keeps the unset reference, and its closing percent is
    // not reused, so USER is not expanded.
    const Case cases[] = {
        {"", ""},
        {"https://twk.example.org/", "https://twk.example.org/"},
        {"%TWK_EXPAND_USER%", "ann"},
        {"mailto:%TWK_EXPAND_USER%@%TWK_EXPAND_HOST%", "mailto:ann@example.org"},
        {"%TWK_EXPAND_USER%%TWK_EXPAND_USER%", "annann"},
        {"a%TWK_EXPAND_EMPTY%b", "ab"},
        {"%TWK_EXPAND_UNSET%", "%TWK_EXPAND_UNSET%"},
        {"x/%TWK_EXPAND_UNSET%/%TWK_EXPAND_USER%", "x/%TWK_EXPAND_UNSET%/ann"},
        {"%TWK_EXPAND_UNSET%TWK_EXPAND_USER%", "%TWK_EXPAND_UNSET%TWK_EXPAND_USER%"},
        {"100%", "100%"},
        {"%", "%"},
        {"%%", "%%"},
        {"50%%TWK_EXPAND_USER%", "50%%TWK_EXPAND_USER%"},
        {"%TWK_EXPAND_USER", "%TWK_EXPAND_USER"},
        {"%A=B%", "%A=B%"},
        {"%TWK_EXPAND_PCT%", "%TWK_EXPAND_USER%"},  // values are not expanded again
        {"http://h/?q=a%20b", "http://h/?q=a%20b"},
    };
    for (const Case& c : cases) {
        // Names the input in any failure message.
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ExpandEnvironmentReferences(c.in), c.out);
    }
}

// A lower-case spelling of a set name is left as written.
TEST_F(EnvironmentExpansion, NamesAreCaseSensitive) {
    EXPECT_EQ(ExpandEnvironmentReferences("%twk_expand_user%"), "%twk_expand_user%");
}

}  // namespace
