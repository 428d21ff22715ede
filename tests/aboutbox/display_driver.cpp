/*
 * Helpers for tests that drive a real dialog on an X server. They check for a display and for
 * programs on PATH, run a program and capture its standard output, and act on windows through
 * xdotool: finding one by process and exact name, reading its name, clicking and sending keys.
 * Window closing goes straight through Xlib as a WM_DELETE_WINDOW message. Windows appear and
 * change with a delay, so lookups poll with 50 ms pauses between tries.
 */
#include "display_driver.h"

#include <X11/Xlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

// The dialog runs on the test's thread while a driver thread talks to the
// server too.
const bool kThreadsInitialised = XInitThreads() != 0;

}  // namespace

void PauseBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// Needs DISPLAY to be set and non-empty, then tries up to ten connections 50 ms apart before
// giving up.
bool DisplayAvailable() {
    (void)kThreadsInitialised;
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') return false;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr)) {
            XCloseDisplay(display);
            return true;
        }
        PauseBriefly();
    }
    return false;
}

// PATH is split on ':'. Because the loop runs while pos <= size, the last entry is tried too, and
// an empty entry gives "/program". The first executable match returns true.
bool ProgramAvailable(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string dirs = path;
    std::size_t pos = 0;
    while (pos <= dirs.size()) {
        std::size_t end = dirs.find(':', pos);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(pos, end - pos) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        pos = end + 1;
    }
    return false;
}

// The child's standard output goes to the pipe, and both pipe ends are closed in the child after
// the dup. The function returns an empty string when the pipe cannot be made or the spawn fails,
// and *exitStatus stays -1 unless the child exited normally.
std::string RunProgram(const std::vector<std::string>& argv, int* exitStatus) {
    if (exitStatus != nullptr) *exitStatus = -1;
    int fds[2];
    if (pipe(fds) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its copy of the write end, or read would never see end of file.
    close(fds[1]);
    std::string out;
    if (spawned == 0) {
        char buffer[512];
        ssize_t got;
        while ((got = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(got));
        int status = 0;
        // The child is reaped only after the pipe is drained, so a child with a lot of output is
        // not left blocked on a full pipe.
        waitpid(pid, &status, 0);
        if (exitStatus != nullptr && WIFEXITED(status)) *exitStatus = WEXITSTATUS(status);
    }
    close(fds[0]);
    return out;
}


// The name is anchored as ^name$, so it must match whole; characters with a regex meaning still
// act as regex. strtoul reads the first number printed, and 0 means no window. The loop runs once
// even with a zero timeout, and a set stop flag ends it early.
unsigned long FindWindow(int pid, const std::string& name, double timeoutSeconds, const std::atomic<bool>* stop) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    do {
        const std::string out = RunProgram(
            {"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^" + name + "$"});
        const unsigned long window = std::strtoul(out.c_str(), nullptr, 10);
        if (window != 0) return window;
        PauseBriefly();
    } while (std::chrono::steady_clock::now() < deadline && (stop == nullptr || !*stop));
    return 0;
}

std::string WindowName(unsigned long window) {
    std::string out;
    // Tries up to ten times until xdotool prints something, then strips the trailing newline
    // characters.
    for (int attempt = 0; attempt < 10 && out.empty(); ++attempt) {
        if (attempt > 0) PauseBriefly();
        out = RunProgram({"xdotool", "getwindowname", std::to_string(window)});
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Raising the window, moving the pointer to (x, y) relative to it and clicking button 1 all happen
// in one xdotool call.
void ClickInWindow(unsigned long window, int x, int y) {
    const std::string w = std::to_string(window);
    RunProgram({"xdotool", "windowraise", w, "mousemove", "--window", w, std::to_string(x), std::to_string(y),
                "click", "1"});
}

void SendKey(unsigned long window, const std::string& key) {
    RunProgram({"xdotool", "key", "--window", std::to_string(window), key});
}

// Sends WM_PROTOCOLS with WM_DELETE_WINDOW, the request a window manager sends to close a window,
// over a connection of its own. XSync delivers the event before the connection closes. Returns
// false only when the display cannot be opened.
bool SendCloseRequest(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, static_cast<Window>(window), False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}
