// The about box's dialog procedure through the scripted dialog layer.
#include <gtest/gtest.h>

#include "about_box.h"
#include "about_box_fixture.h"
#include "link_targets.h"
#include "recording_link_launcher.h"
#include "scripted_dialog_host.h"

namespace {

using AboutDialogProcTest = AboutBoxTest;

// Both ids must make the procedure answer TRUE and end the dialog exactly once with result 1, so
// OpenAboutBox returns 1 and g_open is back to 0.
TEST_F(AboutDialogProcTest, Ids1And2EndTheDialogWith1AndClearTheFlag) {
    for (int id : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(id);
        ScriptedDialogHost host;
        INT_PTR answer = -1;
        // The script runs while OpenAboutBox is showing the dialog; answer keeps what the
        // procedure returned for the command.
        host.script = {[&](ScriptedDialogHost& h, HWND d) { answer = h.Command(d, id); }};
        ScopedDialogHost selected(&host);
        char text[] = "t";
        EXPECT_EQ(OpenAboutBox(nullptr, text), 1);
        EXPECT_EQ(answer, TRUE);
        EXPECT_TRUE(host.ended);
        EXPECT_EQ(host.endCalls, 1);
        EXPECT_EQ(host.endResult, 1);
        EXPECT_EQ(twkabout::g_open, 0);
    }
}

// Passing 0x7777 as the third argument to Command with IDCANCEL must not hide the id: the
// procedure still answers TRUE and the dialog still ends with 1.
TEST_F(AboutDialogProcTest, TheIdIsTakenFromTheLow16BitsOfWParam) {
    ScriptedDialogHost host;
    INT_PTR answer = -1;
    host.script = {[&](ScriptedDialogHost& h, HWND d) { answer = h.Command(d, IDCANCEL, 0x7777); }};
    ScopedDialogHost selected(&host);
    char text[] = "t";
    OpenAboutBox(nullptr, text);
    EXPECT_EQ(answer, TRUE);
    EXPECT_EQ(host.endResult, 1);
}

// Ids 1004 and 1005 each launch exactly one target, the mail one and the web one. Each answers
// TRUE and leaves the dialog open with g_open still 1.
TEST_F(AboutDialogProcTest, LinkButtonsOpenTheMailAndWebTargetsAndKeepTheDialogOpen) {
    struct Case {
        int id;
        const char* target;
    };
    const Case cases[] = {{1004, twkabout::kMailLinkTarget}, {1005, twkabout::kWebLinkTarget}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        RecordingLinkLauncher launcher;
        ScopedLinkLauncher selectedLauncher(&launcher);
        ScriptedDialogHost host;
        INT_PTR answer = -1;
        // The starting values are the opposite of the expected ones, so a script that never ran
        // fails the checks.
        bool endedAfterLink = true;
        int flagAfterLink = -1;
        host.script = {[&](ScriptedDialogHost& h, HWND d) {
                           answer = h.Command(d, c.id);
                           endedAfterLink = h.ended;
                           flagAfterLink = twkabout::g_open;
                           // Closes the dialog so that OpenAboutBox can return 1.
                           h.Command(d, IDCANCEL);
                       }};
        ScopedDialogHost selected(&host);
        char text[] = "t";
        EXPECT_EQ(OpenAboutBox(nullptr, text), 1);
        EXPECT_EQ(answer, TRUE);
        EXPECT_FALSE(endedAfterLink);
        EXPECT_EQ(flagAfterLink, 1);
        ASSERT_EQ(launcher.targets.size(), 1u);
        EXPECT_EQ(launcher.targets[0], c.target);
    }
}

// Even when the launcher reports failure, the procedure answers TRUE, records one attempt, and the
// dialog ends only through the later IDCANCEL.
TEST_F(AboutDialogProcTest, ALinkThatCannotBeOpenedIsIgnored) {
    RecordingLinkLauncher launcher;
    launcher.answer = false;
    ScopedLinkLauncher selectedLauncher(&launcher);
    ScriptedDialogHost host;
    INT_PTR answer = -1;
    host.script = {[&](ScriptedDialogHost& h, HWND d) {
                       answer = h.Command(d, 1005);
                       h.Command(d, IDCANCEL);
                   }};
    ScopedDialogHost selected(&host);
    char text[] = "t";
    EXPECT_EQ(OpenAboutBox(nullptr, text), 1);
    EXPECT_EQ(answer, TRUE);
    EXPECT_EQ(launcher.targets.size(), 1u);
    EXPECT_EQ(host.endResult, 1);
}

// These ids lie at the edges (0 and 0xffff) and between or beside the handled ones (1001–1003 and
// 1006). Each must answer FALSE, leave the dialog open with g_open at 1, and launch nothing.
TEST_F(AboutDialogProcTest, AnyOtherIdReturnsFalseAndChangesNothing) {
    RecordingLinkLauncher launcher;
    ScopedLinkLauncher selectedLauncher(&launcher);
    for (int id : {0, 3, 101, 1001, 1002, 1003, 1006, 0xffff}) {
        SCOPED_TRACE(id);
        ScriptedDialogHost host;
        INT_PTR answer = -1;
        bool endedAfter = true;
        int flagAfter = -1;
        host.script = {[&](ScriptedDialogHost& h, HWND d) {
                           answer = h.Command(d, id);
                           endedAfter = h.ended;
                           flagAfter = twkabout::g_open;
                           h.Command(d, IDCANCEL);
                       }};
        ScopedDialogHost selected(&host);
        char text[] = "t";
        OpenAboutBox(nullptr, text);
        EXPECT_EQ(answer, FALSE);
        EXPECT_FALSE(endedAfter);
        EXPECT_EQ(flagAfter, 1);
    }
    EXPECT_TRUE(launcher.targets.empty());
}

// wParam carries IDCANCEL, so only the message kind keeps these from ending the dialog; the check
// inside the script confirms none of them did.
TEST_F(AboutDialogProcTest, OtherMessagesReturnFalse) {
    ScriptedDialogHost host;
    std::vector<INT_PTR> answers;
    host.script = {[&](ScriptedDialogHost& h, HWND d) {
                       for (UINT message : {0x0000u, 0x000Fu, 0x0010u, 0x0112u, 0x0200u}) {
                           answers.push_back(h.Send(d, message, MAKEWPARAM(IDCANCEL, 0), 0));
                       }
                       EXPECT_FALSE(h.ended);
                       h.Command(d, IDCANCEL);
                   }};
    ScopedDialogHost selected(&host);
    char text[] = "t";
    OpenAboutBox(nullptr, text);
    EXPECT_EQ(answers, (std::vector<INT_PTR>{FALSE, FALSE, FALSE, FALSE, FALSE}));
}

}  // namespace
