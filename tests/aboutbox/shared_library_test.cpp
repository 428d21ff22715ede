// The built shared library, loaded by name as a host loads it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "display_driver.h"

namespace {

using OpenAboutBoxFunction = int (*)(void*, char*);

// RTLD_NOW resolves every symbol at load, so an unresolved one fails in SetUp. RTLD_LOCAL keeps
// the library's symbols out of the global namespace.
class SharedLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = dlopen(TWKABOUT_TEST_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
    }
    void TearDown() override {
        if (library_ != nullptr) dlclose(library_);
    }
    void* library_ = nullptr;
};

// Only OpenAboutBox may be resolvable. The Windows-layer functions and the mangled C++ names of
// the dialog procedure and the flag must all be hidden.
TEST_F(SharedLibrary, ExportsOpenAboutBoxAndHidesEverythingElse) {
    EXPECT_NE(dlsym(library_, "OpenAboutBox"), nullptr);
    for (const char* name : {"DllMain", "DialogBoxParamA", "SetDlgItemTextA", "EndDialog", "ShellExecuteExA",
                             "lstrcpynA", "_ZN8twkabout15AboutDialogProcEP6HWND__jmm", "_ZN8twkabout6g_openE"}) {
        EXPECT_EQ(dlsym(library_, name), nullptr) << name;
    }
}

// Both a text and a null pointer return 1 when no display can be opened.
TEST_F(SharedLibrary, WithoutADisplayEveryCallReturns1) {
    auto open = reinterpret_cast<OpenAboutBoxFunction>(dlsym(library_, "OpenAboutBox"));
    ASSERT_NE(open, nullptr);
    const char* saved = std::getenv("DISPLAY");
    const std::string display = saved != nullptr ? saved : "";
    unsetenv("DISPLAY");
    char text[] = "headless";
    const int first = open(nullptr, text);
    const int second = open(nullptr, nullptr);
    if (saved != nullptr) setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

// A driver thread finds the box by process id and title, records its title and presses Escape
// about every 40 pauses until open returns. The returned flag also cuts FindWindow short when the
// box never appeared.
TEST_F(SharedLibrary, ShowsItsDialogFromItsOwnResourceAndReturns1AfterEscape) {
    if (!DisplayAvailable()) GTEST_SKIP() << "no X display (DISPLAY)";
    if (!ProgramAvailable("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    auto open = reinterpret_cast<OpenAboutBoxFunction>(dlsym(library_, "OpenAboutBox"));
    ASSERT_NE(open, nullptr);
    // A busy virtual server may refuse the dialog's connection now and then;
    // the box then cannot be created and returns at once: try again.
    int result = -1;
    std::string title;
    // Repeats, up to five times, only while no window was found, since a refused connection makes
    // open return before any window exists.
    for (int attempt = 0; attempt < 5 && title.empty(); ++attempt) {
        std::atomic<bool> returned{false};
        std::thread driver([&] {
            const unsigned long window = FindWindow(getpid(), "Tarnwick", 20.0, &returned);
            if (window == 0) return;
            title = WindowName(window);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!returned && std::chrono::steady_clock::now() < deadline) {
                SendKey(window, "Escape");
                for (int i = 0; i < 40 && !returned; ++i) PauseBriefly();
            }
        });
        char text[] = "Loaded by name";
        result = open(nullptr, text);
        // Setting the flag after open returns stops both the search and the key loop. The join
        // makes title safe to read and keeps attempts from overlapping.
        returned = true;
        driver.join();
        EXPECT_EQ(result, 1);
    }
    EXPECT_EQ(title, "Tarnwick");
}

}  // namespace
