// The real about box under Windows (wine in the test script): twkabout.dll
// is loaded by name, OpenAboutBox runs on the test thread, and a driver
// thread finds the dialog, reads it back and answers it with keys, button
// clicks and the caption's close command. The link buttons reach a fake
// opener that the shell starts for the web and mail schemes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dialog_resource.h"
#include "link_targets.h"

namespace {

using OpenAboutBoxFn = int (*)(HWND, char*);
using Clock = std::chrono::steady_clock;

// Loads the DLL by name once per process through the static handle, which is never freed; a failed
// load stays null, so every later call returns null too. The export is looked up on each call and
// is null when the DLL lacks OpenAboutBox.
OpenAboutBoxFn LoadOpenAboutBox() {
    static HMODULE library = LoadLibraryA("twkabout.dll");
    if (library == nullptr) return nullptr;
    return reinterpret_cast<OpenAboutBoxFn>(reinterpret_cast<void*>(GetProcAddress(library, "OpenAboutBox")));
}

// Carries this process's id into the enumeration callback and gathers the matching windows there.
struct FindState {
    DWORD pid;
    std::vector<HWND> found;
};

// Keeps a top-level window only when it belongs to the process in state, has the caption Tarnwick
// and the dialog class #32770, and is visible. Returning TRUE lets EnumWindows go on through every
// window, so all matches are collected.
BOOL CALLBACK CollectDialog(HWND window, LPARAM param) {
    auto* state = reinterpret_cast<FindState*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char name[64] = "";
    char cls[64] = "";
    GetWindowTextA(window, name, sizeof name);
    GetClassNameA(window, cls, sizeof cls);
    if (pid == state->pid && std::string(name) == "Tarnwick" && std::string(cls) == "#32770" &&
        IsWindowVisible(window)) {
        state->found.push_back(window);
    }
    return TRUE;
}

// The visible about boxes of this process.
std::vector<HWND> AboutBoxes() {
    FindState state{GetCurrentProcessId(), {}};
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&state));
    return state.found;
}

// Polls every 20 ms until the deadline and returns the first box found. It returns null when none
// appeared in time, and a box that is still hidden is not counted.
HWND WaitForAboutBox(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        const std::vector<HWND> boxes = AboutBoxes();
        if (!boxes.empty()) return boxes.front();
        Sleep(20);
    }
    return nullptr;
}

// Reads at most 511 characters; a null window or a failed read leaves the empty initial string.
std::string TextOf(HWND window) {
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Runs OpenAboutBox(text) on this thread while drive(dialog) runs on another
// once the box is shown; returns OpenAboutBox's result. *closed tells whether
// the box went away by itself within the timeout after drive returned.
int ShowAndDrive(const char* text, const std::function<void(HWND)>& drive, bool* closed) {
    // A missing DLL or export fails the test and returns 0, which no test expects, without
    // starting the driver.
    OpenAboutBoxFn open = LoadOpenAboutBox();
    EXPECT_NE(open, nullptr);
    if (open == nullptr) return 0;
    std::atomic<bool> returned{false};
    *closed = false;
    // The driver gives the box up to 20 s to appear. With no box it records a failure and returns
    // without calling drive.
    std::thread driver([&] {
        HWND dialog = WaitForAboutBox(20.0);
        if (dialog == nullptr) {
            ADD_FAILURE() << "no about box appeared";
            return;
        }
        drive(dialog);
        // After drive returns, the box gets 10 s to end by itself; closed is true only when
        // OpenAboutBox came back inside that time.
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (!returned && Clock::now() < end) Sleep(20);
        *closed = returned;
        if (!returned) {
            // Do not leave the test thread blocked: end the box the way it
            // answers best.
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
    });
    // OpenAboutBox takes a writable char*, so the text is copied with its terminator into a buffer
    // of length plus one (one byte for an empty string). A null text is passed on as null and
    // leaves the buffer empty.
    std::vector<char> buffer(text != nullptr ? std::string(text).size() + 1 : 0);
    if (text != nullptr) std::copy(text, text + buffer.size(), buffer.begin());
    const int result = open(nullptr, text != nullptr ? buffer.data() : nullptr);
    // Set only after OpenAboutBox has come back; the driver polls it to fill *closed. join then
    // waits for the driver, so the locals it captured stay alive while it runs.
    returned = true;
    driver.join();
    return result;
}

// The control that has the keyboard focus in the dialog's thread, or the
// dialog itself.
HWND FocusOf(HWND dialog) {
    // GetFocus would answer only for the calling driver thread, so the focus is read from the
    // dialog's own GUI thread. When that fails or nothing has focus, the dialog itself is the
    // target.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus != nullptr) {
        return info.hwndFocus;
    }
    return dialog;
}

// The key goes to the focused control, where a typed key would arrive, as a down and an up message
// posted without waiting for them to be handled.
void PressKey(HWND dialog, WPARAM key) {
    HWND target = FocusOf(dialog);
    PostMessageA(target, WM_KEYDOWN, key, 1);
    PostMessageA(target, WM_KEYUP, key, static_cast<LPARAM>(0xc0000001u));
}

// Reads the dialog back from the driver thread and compares it, control by control and in order,
// with the DLL's dialog table: id, window class, text, client-edge style and pixel rectangle.
TEST(AboutBoxWin32, ShowsTheCallersLineAndEveryControlOfTheTable) {
    struct Seen {
        std::string caption, line;
        std::vector<int> ids;
        std::vector<std::string> classes, texts;
        std::vector<RECT> rects, expectedRects;
        std::vector<LONG> exStyles;
    } seen;
    bool closed = false;
    const int result = ShowAndDrive("Licensed to A. Tester, build 42", [&](HWND dialog) {
        seen.caption = TextOf(dialog);
        seen.line = TextOf(GetDlgItem(dialog, 1002));
        // Walks the children in z-order, which for a dialog made from a template follows the
        // template's order, so index i here matches controls[i] below.
        for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
            char cls[64] = "";
            GetClassNameA(c, cls, sizeof cls);
            // The id is narrowed to 16 signed bits, so an id read back as 65535 compares as -1.
            seen.ids.push_back(static_cast<short>(GetDlgCtrlID(c)));
            seen.classes.push_back(cls);
            seen.texts.push_back(TextOf(c));
            seen.exStyles.push_back(GetWindowLongA(c, GWL_EXSTYLE));
            RECT r;
            GetWindowRect(c, &r);
            // The rectangle's two corners are mapped from screen to dialog client coordinates.
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
            seen.rects.push_back(r);
        }
        // The expected rectangles are computed here, while the dialog exists, because
        // MapDialogRect needs its font to turn dialog units into pixels.
        const twkabout::DialogResource& table = twkabout::AboutDialogResource();
        for (std::size_t i = 0; i < table.controlCount; ++i) {
            const twkabout::DialogControl& c = table.controls[i];
            // Position and size are mapped each by itself, as the dialog
            // manager places a control.
            RECT r{c.x, c.y, c.cx, c.cy};
            MapDialogRect(dialog, &r);
            // Right and bottom are the mapped size added to the mapped position. Mapping the far
            // edge directly rounds once instead of twice and can land a pixel off.
            r.right += r.left;
            r.bottom += r.top;
            seen.expectedRects.push_back(r);
        }
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }, &closed);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(closed);
    EXPECT_EQ(seen.caption, "Tarnwick");
    EXPECT_EQ(seen.line, "Licensed to A. Tester, build 42");
    const twkabout::DialogResource& table = twkabout::AboutDialogResource();
    // A count mismatch stops the test here, before the vectors are indexed by the table's count.
    ASSERT_EQ(seen.ids.size(), table.controlCount);
    for (std::size_t i = 0; i < table.controlCount; ++i) {
        SCOPED_TRACE(i);
        const twkabout::DialogControl& c = table.controls[i];
        EXPECT_EQ(seen.ids[i], c.id);
        // Static text must be a Static window, and every other control kind a Button.
        EXPECT_EQ(seen.classes[i], c.kind == twkabout::ControlKind::StaticText ? "Static" : "Button");
        // The caller's line has replaced the dash.
        EXPECT_EQ(seen.texts[i], c.id == 1002 ? "Licensed to A. Tester, build 42" : c.text);
        // Only the client-edge bit is compared; other extended style bits are not checked.
        EXPECT_EQ((seen.exStyles[i] & WS_EX_CLIENTEDGE) != 0, (c.style & twkabout::kStyleClientEdge) != 0);
        EXPECT_EQ(seen.rects[i].left, seen.expectedRects[i].left);
        EXPECT_EQ(seen.rects[i].top, seen.expectedRects[i].top);
        EXPECT_EQ(seen.rects[i].right, seen.expectedRects[i].right);
        EXPECT_EQ(seen.rects[i].bottom, seen.expectedRects[i].bottom);
    }
}

TEST(AboutBoxWin32, EmptyAndNullTextsShowAnEmptyLine) {
    // Both an empty string and a null pointer must reach the DLL; the null case relies on
    // ShowAndDrive passing null through unchanged.
    for (const char* text : {"", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(text == nullptr ? "null" : "empty");
        // Starts non-empty, so a line that was never read cannot pass as the expected empty one.
        std::string line = "unread";
        bool closed = false;
        EXPECT_EQ(ShowAndDrive(text, [&](HWND dialog) {
            line = TextOf(GetDlgItem(dialog, 1002));
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }, &closed), 1);
        EXPECT_TRUE(closed);
        EXPECT_EQ(line, "");
    }
}

TEST(AboutBoxWin32, ALongLineIsCutTo255Characters) {
    // 300 characters, beyond the 255 the line keeps; TextOf's 511-character buffer is large enough
    // to show any excess.
    const std::string longText(300, 'x');
    std::string line;
    bool closed = false;
    EXPECT_EQ(ShowAndDrive(longText.c_str(), [&](HWND dialog) {
        line = TextOf(GetDlgItem(dialog, 1002));
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }, &closed), 1);
    EXPECT_TRUE(closed);
    EXPECT_EQ(line, std::string(255, 'x'));
}

// Each way of closing the box ends it, and the next call shows it again
// (the open flag was cleared).
TEST(AboutBoxWin32, EscEnterCloseButtonAndCloseBoxEndTheBox) {
    struct Way {
        const char* name;
        std::function<void(HWND)> act;
    };
    // Each way runs a fresh ShowAndDrive. If a close left the open flag set, the next call would
    // show no box and the driver would report that none appeared.
    const Way ways[] = {
        {"Esc", [](HWND d) { PressKey(d, VK_ESCAPE); }},
        {"Enter", [](HWND d) { PressKey(d, VK_RETURN); }},
        {"Close button", [](HWND d) { PostMessageA(GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0); }},
        {"caption close box", [](HWND d) { PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        bool closed = false;
        EXPECT_EQ(ShowAndDrive("closing", [&](HWND d) {
            Sleep(100);  // the box takes its first input
            way.act(d);
        }, &closed), 1);
        EXPECT_TRUE(closed);
        // No visible about box may remain once OpenAboutBox has returned.
        EXPECT_TRUE(AboutBoxes().empty());
    }
}

// While the first box is open, a second OpenAboutBox call on another thread must return 1 within 5
// s and show no second box.
TEST(AboutBoxWin32, ASecondCallWhileOpenReturnsAtOnceWithoutAnotherBox) {
    int secondResult = 0;
    std::size_t boxesDuring = 0;
    bool secondReturned = false;
    bool closed = false;
    EXPECT_EQ(ShowAndDrive("first", [&](HWND d) {
        OpenAboutBoxFn open = LoadOpenAboutBox();
        char text[] = "second";
        std::atomic<bool> done{false};
        // The second call runs on its own thread, so a call that blocked would not stall the
        // driver.
        std::thread caller([&] {
            secondResult = open(nullptr, text);
            done = true;
        });
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (!done && Clock::now() < end) Sleep(20);
        secondReturned = done;
        boxesDuring = AboutBoxes().size();
        // The open box keeps the line it was opened with.
        EXPECT_EQ(TextOf(GetDlgItem(d, 1002)), "first");
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        // A second call that has not returned may be showing its own box, so that box is cancelled
        // too and caller.join can finish.
        if (!done) {
            HWND other = WaitForAboutBox(1.0);
            if (other != nullptr) PostMessageA(other, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
        caller.join();
    }, &closed), 1);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(secondReturned);
    EXPECT_EQ(secondResult, 1);
    EXPECT_EQ(boxesDuring, 1u);
}

// The fake opener, set as the open command of the schemes of the two link
// targets while the fixture lives (the command found before is put back).
// The classes root is written: wine's shell reads the machine's classes,
// and the test prefix is the test's own.
class AboutBoxLinks : public testing::Test {
protected:
    void SetUp() override {
        char dir[MAX_PATH] = "";
        GetModuleFileNameA(nullptr, dir, MAX_PATH);
        std::string exe(dir);
        // The opener is expected beside the test executable: the path is cut after the last slash
        // or backslash. With neither present, the cut at npos + 1 = 0 leaves just the file name.
        exe = exe.substr(0, exe.find_last_of("\\/") + 1);
        opener_ = exe + "fake_url_opener.exe";
        char temp[MAX_PATH] = "";
        GetTempPathA(MAX_PATH, temp);
        // The log is named after this process's id and deleted first, so call counts start at
        // zero. The environment variable carries its path to the opener, which is started from
        // this process.
        log_ = std::string(temp) + "twkabout_fake_opener_" + std::to_string(GetCurrentProcessId()) + ".log";
        DeleteFileA(log_.c_str());
        SetEnvironmentVariableA("TWKABOUT_FAKE_OPENER_LOG", log_.c_str());
        for (const char* target : {twkabout::kWebLinkTarget, twkabout::kMailLinkTarget}) {
            const std::string t(target);
            // The scheme is the target's text before the first colon; a target with no colon would
            // be used whole.
            Register(t.substr(0, t.find(':')));
        }
    }
    // Undoes Register for every scheme: an earlier command is written back, and a key that did not
    // exist is deleted.
    void TearDown() override {
        for (const Saved& s : saved_) {
            if (s.existed) {
                RegSetValueA(HKEY_CLASSES_ROOT, s.key.c_str(), REG_SZ, s.command.c_str(),
                             static_cast<DWORD>(s.command.size()));
            } else {
                RegDeleteKeyA(HKEY_CLASSES_ROOT, s.key.c_str());
            }
        }
        DeleteFileA(log_.c_str());
    }
    // Records the present default value of scheme\shell\open\command before overwriting it. The
    // command quotes both the opener path and %1, so the shell passes the whole target as the
    // opener's single argument.
    void Register(const std::string& scheme) {
        Saved s;
        s.key = scheme + "\\shell\\open\\command";
        char old[1024] = "";
        LONG size = sizeof old;
        s.existed = RegQueryValueA(HKEY_CLASSES_ROOT, s.key.c_str(), old, &size) == ERROR_SUCCESS;
        if (s.existed) s.command = old;
        saved_.push_back(s);
        const std::string command = "\"" + opener_ + "\" \"%1\"";
        ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, s.key.c_str(), REG_SZ, command.c_str(),
                               static_cast<DWORD>(command.size())),
                  ERROR_SUCCESS);
    }
    // The logged calls, one line each.
    std::vector<std::string> Calls() const {
        std::vector<std::string> lines;
        std::FILE* f = std::fopen(log_.c_str(), "rb");
        // No log file yet means no call has been made.
        if (f == nullptr) return lines;
        char line[1024];
        // Trailing CR and LF are stripped, so lines compare as written.
        while (std::fgets(line, sizeof line, f) != nullptr) {
            std::string s(line);
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            lines.push_back(s);
        }
        std::fclose(f);
        return lines;
    }
    // Polls the log every 50 ms until it holds at least count lines or the time is up.
    bool WaitForCalls(std::size_t count, double seconds) const {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            if (Calls().size() >= count) return true;
            Sleep(50);
        }
        return false;
    }
    struct Saved {
        std::string key, command;
        bool existed = false;
    };
    std::string opener_, log_;
    std::vector<Saved> saved_;
};

// The log is not cleared between the two cases, so expectedCalls grows by one per case and the
// newest line belongs to this click.
TEST_F(AboutBoxLinks, TheLinkButtonsOpenTheirTargetsAndKeepTheBoxOpen) {
    struct LinkCase {
        int id;
        const char* target;
    };
    const LinkCase cases[] = {{1005, twkabout::kWebLinkTarget}, {1004, twkabout::kMailLinkTarget}};
    std::size_t expectedCalls = 0;
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.target);
        bool stillOpen = false;
        bool closed = false;
        EXPECT_EQ(ShowAndDrive("links", [&](HWND d) {
            PostMessageA(GetDlgItem(d, c.id), BM_CLICK, 0, 0);
            EXPECT_TRUE(WaitForCalls(expectedCalls + 1, 20.0));
            // Read before Esc is pressed, because a link click must not end the box.
            stillOpen = IsWindow(d) && IsWindowVisible(d);
            PressKey(d, VK_ESCAPE);
        }, &closed), 1);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(stillOpen);
        ++expectedCalls;
        const std::vector<std::string> calls = Calls();
        ASSERT_EQ(calls.size(), expectedCalls);
        // The opener writes its argument count and then each argument in brackets, so a single
        // target T is logged as 1 [T].
        EXPECT_EQ(calls.back(), std::string("1 [") + c.target + "]");
    }
}

}  // namespace
