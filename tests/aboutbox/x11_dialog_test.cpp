// The real about box on the X server (Xvfb under the test script): the test
// thread runs OpenAboutBox while a driver thread finds the window and clicks,
// types or asks it to close. The dialog layer is observed from inside the
// dialog procedure, on the dialog's own thread.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "about_box.h"
#include "about_box_fixture.h"
#include "display_driver.h"
#include "fake_opener.h"
#include "link_targets.h"
#include "scripted_dialog_host.h"
#include "x11_dialog_host.h"

namespace {

using twkabout::PixelRect;
using Clock = std::chrono::steady_clock;

// Forwards to the X11 dialog host and notes, at WM_INITDIALOG and at every
// WM_COMMAND, what the running dialog holds.
class ObservingX11Host : public twkabout::DialogHost {
public:
    // Keeps this host and the real procedure in statics, because the inner host calls Thunk as a
    // plain function pointer with no context. As a result, only one observed dialog can run at a
    // time.
    INT_PTR RunModal(const twkabout::DialogResource& resource, HWND owner, DLGPROC proc, LPARAM init) override {
        self_ = this;
        proc_ = proc;
        const INT_PTR result = Inner().RunModal(resource, owner, &Thunk, init);
        // The result is stored under the lock and waiters are woken. This also ends WaitForInit
        // when the box returned without ever being initialised.
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.modalResult = result;
        changed_.notify_all();
        return result;
    }
    BOOL SetItemText(HWND d, int id, LPCSTR text) override { return Inner().SetItemText(d, id, text); }
    int GetItemText(HWND d, int id, LPSTR buffer, int size) override {
        return Inner().GetItemText(d, id, buffer, size);
    }
    BOOL End(HWND d, INT_PTR result) override { return Inner().End(d, result); }

    struct Seen {
        unsigned long window = 0;
        std::string textAtInit;
        PixelRect close{}, mail{}, web{};
        std::vector<twkabout::ControlLabel> labels;
        std::vector<int> commands;
        // -2 marks that RunModal has not returned yet.
        INT_PTR modalResult = -2;
    };

    // Waits until the dialog has been initialised; false on timeout.
    bool WaitForInit(double seconds, Seen* seen) {
        // Wakes on initialisation or on the modal result, whichever comes first, and copies the
        // state out whether or not the wait timed out.
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                                          [this] { return seen_.window != 0 || seen_.modalResult != -2; });
        *seen = seen_;
        return seen_.window != 0;
    }
    Seen Snapshot() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    // The static_cast is valid only where the platform host is the X11 host.
    static twkabout::X11DialogHost& Inner() {
        return static_cast<twkabout::X11DialogHost&>(twkabout::PlatformDialogHost());
    }
    static INT_PTR Thunk(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
        // Commands are noted before the procedure runs, so the command that ends the dialog is
        // recorded as well.
        if (message == WM_COMMAND) {
            std::lock_guard<std::mutex> lock(self_->mutex_);
            self_->seen_.commands.push_back(LOWORD(wParam));
        }
        const INT_PTR answer = proc_(d, message, wParam, lParam);
        // The dialog is read after the procedure has handled WM_INITDIALOG, so textAtInit is the
        // text the procedure put there.
        if (message == WM_INITDIALOG) {
            char text[512];
            Inner().GetItemText(d, twkabout::kTextControlId, text, sizeof text);
            std::lock_guard<std::mutex> lock(self_->mutex_);
            self_->seen_.textAtInit = text;
            Inner().ControlRect(d, IDCANCEL, &self_->seen_.close);
            Inner().ControlRect(d, twkabout::kMailButtonId, &self_->seen_.mail);
            Inner().ControlRect(d, twkabout::kWebButtonId, &self_->seen_.web);
            self_->seen_.labels = Inner().ControlLabels(d);
            // A non-zero window is what WaitForInit waits for, so it is set under the same lock as
            // the other fields and followed by the notify.
            self_->seen_.window = Inner().NativeWindow(d);
            self_->changed_.notify_all();
        }
        return answer;
    }

    static ObservingX11Host* self_;
    static DLGPROC proc_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Seen seen_;
};

ObservingX11Host* ObservingX11Host::self_ = nullptr;
DLGPROC ObservingX11Host::proc_ = nullptr;

// Integer centre of a rectangle: x 10 and width 75 give 10 + 37 = 47.
int CentreX(const PixelRect& r) { return r.x + r.width / 2; }
int CentreY(const PixelRect& r) { return r.y + r.height / 2; }

class X11AboutBox : public AboutBoxTest {
public:
    struct Outcome {
        int result = -1;
        std::string title;
        ObservingX11Host::Seen seen;
        bool driverFinished = false;
    };

protected:
    // Tests are skipped, not failed, when there is no display or the xdotool program is missing.
    void SetUp() override {
        if (!DisplayAvailable()) GTEST_SKIP() << "no X display (DISPLAY)";
        if (!ProgramAvailable("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        AboutBoxTest::SetUp();
    }

    using Driver = std::function<bool(unsigned long window, const ObservingX11Host::Seen&,
                                      const std::atomic<bool>& returned)>;

    // Runs OpenAboutBox(text) on this thread; the driver gets the window and
    // what the dialog holds, and acts until the box is closed. A busy virtual
    // server may refuse the dialog's connection now and then: the box then
    // cannot be created, and the run is tried again.
    Outcome Run(const std::string& text, const Driver& drive) {
        Outcome outcome;
        // Up to five attempts; a run counts as done once the host saw a native window, whatever
        // the driver's outcome.
        for (int attempt = 0; attempt < 5; ++attempt) {
            outcome = RunOnce(text, drive);
            if (outcome.seen.window != 0) break;
        }
        return outcome;
    }

    Outcome RunOnce(const std::string& text,
                const std::function<bool(unsigned long window, const ObservingX11Host::Seen&,
                                         const std::atomic<bool>& returned)>& drive) {
        // The host lives for this one run only, and OpenAboutBox has returned and the driver has
        // joined before it goes out of scope.
        ObservingX11Host host;
        ScopedDialogHost selected(&host);
        std::atomic<bool> returned{false};
        Outcome outcome;
        std::thread driver([&] {
            ObservingX11Host::Seen seen;
            if (!host.WaitForInit(20.0, &seen)) return;
            // The window is also looked up by process and title. drive runs only when that lookup
            // finds the very window the host reported; otherwise driverFinished stays false.
            const unsigned long found = FindWindow(getpid(), "Tarnwick", 20.0, &returned);
            if (found != 0) outcome.title = WindowName(found);
            if (found == seen.window) outcome.driverFinished = drive(seen.window, seen, returned);
            // Whatever happened, do not leave the box open.
            const auto deadline = Clock::now() + std::chrono::seconds(20);
            // Sends a close request every 200 ms for up to 20 s, so even a failed driver lets
            // OpenAboutBox return and join finish.
            while (!returned && Clock::now() < deadline) {
                SendCloseRequest(seen.window);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
        // OpenAboutBox takes a writable char*, which the copy supplies; for an empty text,
        // &buffer[0] points at the terminator.
        std::string buffer = text;
        outcome.result = OpenAboutBox(nullptr, &buffer[0]);
        returned = true;
        driver.join();
        // Read after join, so the commands and the modal result are final.
        outcome.seen = host.Snapshot();
        return outcome;
    }
};

// Repeats action until the box has returned (bounded); true when it has.
bool RepeatUntilReturned(const std::atomic<bool>& returned, const std::function<void()>& action) {
    // The action is repeated every 2 s, up to 20 s in all, so an input the busy server dropped is
    // sent again. returned is checked between pauses and stops the loop once the box has come
    // back.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!returned && Clock::now() < deadline) {
        action();
        const auto wait = Clock::now() + std::chrono::seconds(2);
        while (!returned && Clock::now() < wait) PauseBriefly();
    }
    return returned;
}

// Checks a run that ended by one input: both results are 1, the title was Tarnwick and the text at
// init equals text. The commands must be exactly the expected list, so a repeated input that
// reached the dialog twice fails here. twkabout::g_open must be back at 0.
void ExpectClosedWith(const X11AboutBox::Outcome& o, const std::vector<int>& commands, const std::string& text) {
    EXPECT_EQ(o.seen.modalResult, 1);
    EXPECT_TRUE(o.driverFinished);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.title, "Tarnwick");
    EXPECT_EQ(o.seen.textAtInit, text);
    EXPECT_EQ(o.seen.commands, commands);
    EXPECT_EQ(twkabout::g_open, 0);
}

TEST_F(X11AboutBox, ClickingCloseReturns1) {
    const Outcome o = Run("Clicked closed", [](unsigned long w, const ObservingX11Host::Seen& s,
                                               const std::atomic<bool>& returned) {
        return RepeatUntilReturned(returned, [&] { ClickInWindow(w, CentreX(s.close), CentreY(s.close)); });
    });
    ExpectClosedWith(o, {IDCANCEL}, "Clicked closed");
}

TEST_F(X11AboutBox, PressingEscapeReturns1) {
    const Outcome o = Run("Escaped", [](unsigned long w, const ObservingX11Host::Seen&,
                                        const std::atomic<bool>& returned) {
        return RepeatUntilReturned(returned, [&] { SendKey(w, "Escape"); });
    });
    ExpectClosedWith(o, {IDCANCEL}, "Escaped");
}

// Enter must reach the dialog as IDOK and still end it with 1.
TEST_F(X11AboutBox, PressingEnterSendsIdOkAndReturns1) {
    const Outcome o = Run("Entered", [](unsigned long w, const ObservingX11Host::Seen&,
                                        const std::atomic<bool>& returned) {
        return RepeatUntilReturned(returned, [&] { SendKey(w, "Return"); });
    });
    ExpectClosedWith(o, {IDOK}, "Entered");
}

TEST_F(X11AboutBox, TheWindowManagersCloseRequestReturns1) {
    const Outcome o = Run("", [](unsigned long w, const ObservingX11Host::Seen&, const std::atomic<bool>& returned) {
        return RepeatUntilReturned(returned, [&] { SendCloseRequest(w); });
    });
    ExpectClosedWith(o, {IDCANCEL}, "");
}

TEST_F(X11AboutBox, ClickingAPlaceWithoutAButtonSendsNothing) {
    const Outcome o = Run("still open", [](unsigned long w, const ObservingX11Host::Seen& s,
                                           const std::atomic<bool>& returned) {
        // Between the two group boxes, left of every control.
        ClickInWindow(w, 2, CentreY(s.web));
        // The click at x = 2 must not end the box. If the box has returned 300 ms later, the
        // driver returns false.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (returned) return false;
        return RepeatUntilReturned(returned, [&] { SendKey(w, "Escape"); });
    });
    ExpectClosedWith(o, {IDCANCEL}, "still open");
}

TEST_F(X11AboutBox, ClickingTheLinkButtonsStartsTheOpenerWithTheExactTargets) {
    FakeOpener opener;
    const Outcome o = Run("links", [&](unsigned long w, const ObservingX11Host::Seen& s,
                                       const std::atomic<bool>& returned) {
        const PixelRect* buttons[] = {&s.web, &s.mail};
        std::size_t expected = 0;
        for (const PixelRect* b : buttons) {
            ++expected;
            // Each button is clicked up to five times, waiting 4 s after each click, until the
            // opener has logged one more call. A button that never produces its call makes the
            // driver give up.
            for (int attempt = 0; attempt < 5 && opener.Calls().size() < expected; ++attempt) {
                ClickInWindow(w, CentreX(*b), CentreY(*b));
                opener.WaitForCalls(expected, 4.0);
            }
            if (opener.Calls().size() < expected) return false;
        }
        return RepeatUntilReturned(returned, [&] { SendKey(w, "Escape"); });
    });
    EXPECT_TRUE(o.driverFinished);
    EXPECT_EQ(o.result, 1);
    const auto calls = opener.Calls();
    ASSERT_EQ(calls.size(), 2u);
    const std::vector<std::string> web{twkabout::kWebLinkTarget};
    const std::vector<std::string> mail{twkabout::kMailLinkTarget};
    // The two openers are separate processes and may log in either order, so both orders are
    // accepted. The dialog's commands, however, must arrive as web, mail, cancel.
    EXPECT_TRUE((calls[0] == web && calls[1] == mail) || (calls[0] == mail && calls[1] == web))
        << "calls: " << ::testing::PrintToString(calls);
    EXPECT_EQ(o.seen.commands, (std::vector<int>{twkabout::kWebButtonId, twkabout::kMailButtonId, IDCANCEL}));
}

// Every label as drawn in the dialog font fits its control: a button's
// inside its frame and focus rectangle, a one-line static text inside its box
// (the mail address on its button among them, in the template's dialog units).
TEST_F(X11AboutBox, EveryButtonAndOneLineLabelFitsItsControl) {
    const Outcome o = Run("labels", [](unsigned long w, const ObservingX11Host::Seen&,
                                       const std::atomic<bool>& returned) {
        return RepeatUntilReturned(returned, [&] { SendKey(w, "Escape"); });
    });
    ASSERT_EQ(o.result, 1);
    int buttons = 0;
    // Controls without text are skipped; every other label must have been measured with a positive
    // width.
    for (const twkabout::ControlLabel& label : o.seen.labels) {
        if (label.text.empty()) continue;
        ASSERT_GT(label.textWidth, 0) << label.text;
        if (label.kind == twkabout::ControlKind::PushButton) {
            ++buttons;
            // With a margin m, a 60-pixel label needs a button at least 60 + 2m wide.
            EXPECT_LE(label.textWidth + 2 * twkabout::kButtonLabelMargin, label.rect.width)
                << "button " << label.id << " \"" << label.text << "\": " << label.textWidth << " px in "
                << label.rect.width;
        } else if (label.kind == twkabout::ControlKind::StaticText && label.rect.height < 2 * label.lineHeight) {
            EXPECT_LE(label.textWidth, label.rect.width)
                << "text \"" << label.text << "\": " << label.textWidth << " px in " << label.rect.width;
        }
    }
    // Exactly three push buttons carry a label.
    EXPECT_EQ(buttons, 3);
}

}  // namespace
