// ShellExecuteExA of the Windows layer, with a recording launcher and with
// the real desktop opener (a fake xdg-open first on PATH).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "about_box.h"
#include "fake_opener.h"
#include "recording_link_launcher.h"
#include "win32_shell.h"

namespace {

// Fields not set here stay zero, so lpVerb and lpParameters are null unless a test fills them.
SHELLEXECUTEINFOA OpenRecord(const char* target, unsigned long mask) {
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = mask;
    info.lpFile = target;
    info.nShow = SW_SHOWNORMAL;
    return info;
}

// hInstApp carries a number: above 32 means success, and 32 or less is an error code.
ULONG_PTR Code(HINSTANCE h) { return reinterpret_cast<ULONG_PTR>(h); }

// With SEE_MASK_DOENVSUBST the reference is expanded; without it the launcher gets the target
// exactly as written.
TEST(ShellExecuteExA, ExpandsEnvironmentReferencesOnlyWithTheFlag) {
    setenv("TWK_SHELL_USER", "ann", 1);
    RecordingLinkLauncher launcher;
    ScopedLinkLauncher selected(&launcher);
    SHELLEXECUTEINFOA with = OpenRecord("mailto:%TWK_SHELL_USER%@example.org", SEE_MASK_DOENVSUBST);
    SHELLEXECUTEINFOA without = OpenRecord("mailto:%TWK_SHELL_USER%@example.org", SEE_MASK_DEFAULT);
    EXPECT_EQ(ShellExecuteExA(&with), TRUE);
    EXPECT_EQ(ShellExecuteExA(&without), TRUE);
    EXPECT_GT(Code(with.hInstApp), 32u);
    ASSERT_EQ(launcher.targets.size(), 2u);
    EXPECT_EQ(launcher.targets[0], "mailto:ann@example.org");
    EXPECT_EQ(launcher.targets[1], "mailto:%TWK_SHELL_USER%@example.org");
    unsetenv("TWK_SHELL_USER");
}

// Each rejected record leaves the launcher untouched: null, cbSize one byte short, null or empty
// file, a verb other than "open", or parameters. An explicit "open" verb is then accepted like a
// null one.
TEST(ShellExecuteExA, RejectsRecordsItCannotServeWithoutStartingAnything) {
    RecordingLinkLauncher launcher;
    ScopedLinkLauncher selected(&launcher);
    EXPECT_EQ(ShellExecuteExA(nullptr), FALSE);

    SHELLEXECUTEINFOA wrongSize = OpenRecord("https://x/", 0);
    wrongSize.cbSize = sizeof wrongSize - 1;
    EXPECT_EQ(ShellExecuteExA(&wrongSize), FALSE);

    SHELLEXECUTEINFOA noFile = OpenRecord(nullptr, 0);
    EXPECT_EQ(ShellExecuteExA(&noFile), FALSE);
    EXPECT_EQ(Code(noFile.hInstApp), static_cast<ULONG_PTR>(SE_ERR_FNF));

    SHELLEXECUTEINFOA emptyFile = OpenRecord("", 0);
    EXPECT_EQ(ShellExecuteExA(&emptyFile), FALSE);

    SHELLEXECUTEINFOA otherVerb = OpenRecord("https://x/", 0);
    otherVerb.lpVerb = "print";
    EXPECT_EQ(ShellExecuteExA(&otherVerb), FALSE);
    EXPECT_EQ(Code(otherVerb.hInstApp), static_cast<ULONG_PTR>(SE_ERR_NOASSOC));

    SHELLEXECUTEINFOA parameters = OpenRecord("https://x/", 0);
    parameters.lpParameters = "--flag";
    EXPECT_EQ(ShellExecuteExA(&parameters), FALSE);

    EXPECT_TRUE(launcher.targets.empty());

    SHELLEXECUTEINFOA openVerb = OpenRecord("https://x/", 0);
    openVerb.lpVerb = "open";
    EXPECT_EQ(ShellExecuteExA(&openVerb), TRUE);
    EXPECT_EQ(launcher.targets.size(), 1u);
}

// A launcher answering false gives FALSE and an error code of 32 or less.
TEST(ShellExecuteExA, ReportsALauncherThatCouldNotStart) {
    RecordingLinkLauncher launcher;
    launcher.answer = false;
    ScopedLinkLauncher selected(&launcher);
    SHELLEXECUTEINFOA info = OpenRecord("https://x/", SEE_MASK_DOENVSUBST);
    EXPECT_EQ(ShellExecuteExA(&info), FALSE);
    EXPECT_LE(Code(info.hInstApp), 32u);
}

// The targets hold shell substitutions, quotes, pipes and a leading dash. Each must arrive as the
// single, unchanged argument; any shell interpretation would create the marker file.
TEST(DesktopOpener, GetsTheTargetAsItsOneArgumentWithoutAShell) {
    FakeOpener opener;
    const std::string marker = opener.directory() + "/injected";
    const std::string targets[] = {
        "https://twk.example.org/",
        "mailto:twk@example.org?subject=Hello World",
        "https://x/$(touch " + marker + ")",
        "https://x/`touch " + marker + "`; touch " + marker + " && echo 'q' \"d\" | cat > " + marker,
        "-not-an-option",
        "back\\slash\\n%HOME",
    };
    std::size_t expectedCalls = 0;
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        EXPECT_EQ(twkabout::OpenLink(target.c_str()), TRUE);
        ++expectedCalls;
        // OpenLink can return before the opener has written its record, so each call is awaited
        // before the next.
        ASSERT_TRUE(opener.WaitForCalls(expectedCalls, 10.0));
    }
    const auto calls = opener.Calls();
    ASSERT_EQ(calls.size(), expectedCalls);
    for (const std::string& target : targets) {
        bool found = false;
        // Directory iteration order is unspecified, so each target is searched for among all
        // records rather than matched by position.
        for (const auto& call : calls) found = found || call == std::vector<std::string>{target};
        EXPECT_TRUE(found) << target;
    }
    struct stat st;
    // stat fails only when the marker does not exist.
    EXPECT_NE(stat(marker.c_str(), &st), 0) << "a shell ran the target";
}

// The set name is expanded before the opener starts, while the unset reference reaches it
// verbatim.
TEST(DesktopOpener, ExpandsReferencesBeforeStarting) {
    FakeOpener opener;
    setenv("TWK_OPENER_SITE", "twk.example.org", 1);
    EXPECT_EQ(twkabout::OpenLink("https://%TWK_OPENER_SITE%/%TWK_OPENER_UNSET%"), TRUE);
    unsetenv("TWK_OPENER_SITE");
    ASSERT_TRUE(opener.WaitForCalls(1, 10.0));
    EXPECT_EQ(opener.Calls().at(0), std::vector<std::string>{"https://twk.example.org/%TWK_OPENER_UNSET%"});
}

TEST(DesktopOpener, ReportsFailureWhenNoOpenerCanBeFound) {
    PathWithoutOpener noOpener;
    // With only an empty directory on PATH, no opener can start and OpenLink answers FALSE.
    EXPECT_EQ(twkabout::OpenLink("https://twk.example.org/"), FALSE);
}

}  // namespace
