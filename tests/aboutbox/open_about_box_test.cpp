// OpenAboutBox through the scripted dialog layer: the text buffer, the open
// flag and the call into the dialog layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "about_box.h"
#include "about_box_fixture.h"
#include "dialog_resource.h"
#include "recording_link_launcher.h"
#include "scripted_dialog_host.h"

namespace {

using OpenAboutBoxTestCase = AboutBoxTest;

// at() throws for an id the resource never had, so reading a missing control fails loudly instead
// of yielding an empty string.
std::string TextOf(ScriptedDialogHost& host, int id) { return host.texts.at(id); }

// The parent handle is only compared, never used as a window. The checks cover one run, the about
// resource, the owner, init parameter 0 and a result of 1.
TEST_F(OpenAboutBoxTestCase, RunsResource101OwnedByParentWithInitValueZero) {
    ScriptedDialogHost host;
    host.script = {[](ScriptedDialogHost& h, HWND d) { h.Command(d, IDCANCEL); }};
    ScopedDialogHost selected(&host);
    char text[] = "line";
    HWND parent = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x4a0001));
    EXPECT_EQ(OpenAboutBox(parent, text), 1);
    EXPECT_EQ(host.runCount, 1);
    EXPECT_EQ(host.resource, &twkabout::AboutDialogResource());
    EXPECT_EQ(host.owner, parent);
    EXPECT_EQ(host.initParam, 0);
}

// The caller's text is already in control 1002 when the first step runs, that is, right after
// WM_INITDIALOG. The procedure answers FALSE to that message.
TEST_F(OpenAboutBoxTestCase, InitDialogPutsTheCallersTextInControl1002) {
    ScriptedDialogHost host;
    std::string shownAtInit;
    host.script = {[&](ScriptedDialogHost& h, HWND d) {
                       shownAtInit = TextOf(h, 1002);
                       h.Command(d, IDCANCEL);
                   }};
    ScopedDialogHost selected(&host);
    char text[] = "Licensed to A. Tester, build 42";
    EXPECT_EQ(OpenAboutBox(nullptr, text), 1);
    EXPECT_EQ(shownAtInit, "Licensed to A. Tester, build 42");
    EXPECT_EQ(host.initDialogAnswer, FALSE);
}

// Null and empty input behave the same: the control and the buffer both end up empty.
TEST_F(OpenAboutBoxTestCase, EmptyAndNullTextsGiveAnEmptyLineInPlaceOfTheDash) {
    for (bool useNull : {false, true}) {
        SCOPED_TRACE(useNull ? "null text" : "empty text");
        ScriptedDialogHost host;
        std::string shownAtInit = "unset";
        host.script = {[&](ScriptedDialogHost& h, HWND d) {
                           shownAtInit = TextOf(h, 1002);
                           h.Command(d, IDOK);
                       }};
        ScopedDialogHost selected(&host);
        char empty[] = "";
        EXPECT_EQ(OpenAboutBox(nullptr, useNull ? nullptr : empty), 1);
        EXPECT_EQ(shownAtInit, "");
        EXPECT_EQ(twkabout::g_text[0], '\0');
    }
}

// The buffer keeps at most 255 characters plus its zero. For example, length 300 keeps the first
// 255 and length 254 keeps all.
TEST_F(OpenAboutBoxTestCase, TextsLongerThan255CharactersAreCutTo255) {
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {254, 254}, {255, 255}, {256, 255}, {300, 255}, {4096, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ScriptedDialogHost host;
        std::string shownAtInit;
        host.script = {[&](ScriptedDialogHost& h, HWND d) {
                           shownAtInit = TextOf(h, 1002);
                           h.Command(d, IDCANCEL);
                       }};
        ScopedDialogHost selected(&host);
        std::string text;
        // Letters cycle a to z, so a copy cut at the wrong place or shifted differs from the
        // expected substring.
        for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
        EXPECT_EQ(OpenAboutBox(nullptr, &text[0]), 1);
        EXPECT_EQ(shownAtInit, text.substr(0, c.kept));
        EXPECT_EQ(std::string(twkabout::g_text), text.substr(0, c.kept));
    }
}

TEST_F(OpenAboutBoxTestCase, FlagIsSetWhileShownAndClearedAfterClose) {
    ScriptedDialogHost host;
    int flagWhileShown = -1;
    host.script = {[&](ScriptedDialogHost& h, HWND d) {
                       // Read from inside a step, while RunModal is still running the dialog.
                       flagWhileShown = twkabout::g_open;
                       h.Command(d, IDCANCEL);
                   }};
    ScopedDialogHost selected(&host);
    char text[] = "x";
    EXPECT_EQ(OpenAboutBox(nullptr, text), 1);
    EXPECT_EQ(flagWhileShown, 1);
    EXPECT_EQ(twkabout::g_open, 0);
}

// A call made while the box is running returns 1 at once without a second run. It overwrites the
// buffer, but the control keeps the text set at WM_INITDIALOG.
TEST_F(OpenAboutBoxTestCase, SecondCallWhileOpenOnlyReplacesTheBufferedText) {
    ScriptedDialogHost host;
    int secondResult = -1;
    std::string bufferAfterSecond;
    std::string shownAfterSecond;
    host.script = {[&](ScriptedDialogHost& h, HWND d) {
                       char second[] = "second caller";
                       secondResult = OpenAboutBox(nullptr, second);
                       bufferAfterSecond = twkabout::g_text;
                       shownAfterSecond = TextOf(h, 1002);
                       EXPECT_EQ(twkabout::g_open, 1);
                       h.Command(d, IDCANCEL);
                   }};
    ScopedDialogHost selected(&host);
    char first[] = "first caller";
    EXPECT_EQ(OpenAboutBox(nullptr, first), 1);
    EXPECT_EQ(secondResult, 1);
    EXPECT_EQ(host.runCount, 1);
    EXPECT_EQ(bufferAfterSecond, "second caller");
    EXPECT_EQ(shownAfterSecond, "first caller");
    EXPECT_EQ(twkabout::g_open, 0);
}

// With the flag set by hand, a call only stores the new text and leaves the flag as it was.
TEST_F(OpenAboutBoxTestCase, CallWhileFlagIsSetShowsNothingAndReturns1) {
    ScriptedDialogHost host;
    ScopedDialogHost selected(&host);
    twkabout::g_open = 1;
    char text[] = "late";
    EXPECT_EQ(OpenAboutBox(nullptr, text), 1);
    EXPECT_EQ(host.runCount, 0);
    EXPECT_STREQ(twkabout::g_text, "late");
    EXPECT_EQ(twkabout::g_open, 1);
}

// failToCreate makes RunModal return -1. The flag must still be cleared, or the later call would
// be refused.
TEST_F(OpenAboutBoxTestCase, DialogThatCannotBeCreatedLeavesTheFlagClearSoALaterCallOpens) {
    ScriptedDialogHost host;
    host.failToCreate = true;
    ScopedDialogHost selected(&host);
    char text[] = "no display";
    EXPECT_EQ(OpenAboutBox(nullptr, text), 1);
    EXPECT_EQ(twkabout::g_open, 0);

    host.failToCreate = false;
    host.script = {[](ScriptedDialogHost& h, HWND d) { h.Command(d, IDCANCEL); }};
    EXPECT_EQ(OpenAboutBox(nullptr, text), 1);
    EXPECT_EQ(host.runCount, 1);
}

TEST_F(OpenAboutBoxTestCase, WithoutTheModuleHandleTheResourceIsNotFoundAndTheFlagIsCleared) {
    ScriptedDialogHost host;
    ScopedDialogHost selected(&host);
    // A null module handle makes the resource lookup fail before the host is ever asked to run, so
    // runCount stays 0.
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    char text[] = "x";
    EXPECT_EQ(OpenAboutBox(nullptr, text), 1);
    EXPECT_EQ(host.runCount, 0);
    EXPECT_EQ(twkabout::g_open, 0);
}

// With no scripted host selected, the real dialog layer runs. Without DISPLAY it cannot create the
// box.
TEST_F(OpenAboutBoxTestCase, WithoutADisplayTheRealDialogLayerFailsAndTheFlagIsCleared) {
    const char* saved = std::getenv("DISPLAY");
    const std::string display = saved != nullptr ? saved : "";
    unsetenv("DISPLAY");
    char text[] = "headless";
    const int result = OpenAboutBox(nullptr, text);
    const int flag = twkabout::g_open;
    // The flag is read and DISPLAY restored, when it had been set, before any check.
    if (saved != nullptr) setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(flag, 0);
}

// Only DLL_PROCESS_ATTACH stores the handle; the other reasons still answer TRUE and leave it at
// a. The previous handle is put back at the end.
TEST(EntryRoutine, KeepsTheModuleHandleAtProcessAttachOnlyAndAlwaysReportsSuccess) {
    HINSTANCE a = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(0x10000));
    HINSTANCE b = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(0x20000));
    const HINSTANCE saved = twkabout::g_module;
    EXPECT_EQ(DllMain(a, DLL_PROCESS_ATTACH, nullptr), TRUE);
    EXPECT_EQ(twkabout::g_module, a);
    for (DWORD reason : {DWORD{DLL_THREAD_ATTACH}, DWORD{DLL_THREAD_DETACH}, DWORD{DLL_PROCESS_DETACH}}) {
        EXPECT_EQ(DllMain(b, reason, nullptr), TRUE);
        EXPECT_EQ(twkabout::g_module, a);
    }
    twkabout::g_module = saved;
}

}  // namespace
