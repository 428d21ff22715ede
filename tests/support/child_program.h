// A program the test starts as its child under the test's X display, killed
// if it still runs when the test ends; a shell command's output; a key sent
// to a window.
#pragma once

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

/// The standard output of a shell command (xdotool, say); empty when it cannot run.
inline std::string CommandOutput(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

/// A key press and release sent to the window (keysym name as X spells it).
inline void SendKey(Display* d, Window w, const char* keysymName) {
    XKeyEvent e{};
    e.display = d;
    e.window = w;
    e.root = DefaultRootWindow(d);
    e.same_screen = True;
    e.keycode = XKeysymToKeycode(d, XStringToKeysym(keysymName));
    e.type = KeyPress;
    XSendEvent(d, w, True, KeyPressMask, reinterpret_cast<XEvent*>(&e));
    e.type = KeyRelease;
    XSendEvent(d, w, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
    XSync(d, False);
}

class ChildProgram {
public:
    /// Starts path with the arguments args (args[0] is the program's name).
    /// With a folder, the program runs in it, its standard error goes to
    /// stderr.txt there and its standard output nowhere.
    ChildProgram(const char* path, std::vector<std::string> args, std::string folder = "")
        : folder_(std::move(folder)) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            if (!folder_.empty()) {
                if (chdir(folder_.c_str()) != 0) _exit(120);
                const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
                const int null = open("/dev/null", O_WRONLY);
                if (err < 0 || null < 0) _exit(121);
                dup2(err, 2);
                dup2(null, 1);
            }
            execv(path, argv.data());
            _exit(122);
        }
    }
    ~ChildProgram() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool running() {
        if (exited_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = status;
        }
        return !exited_;
    }
    /// Waits up to the given time for the program to end.
    bool waitExit(double seconds) {
        for (int i = 0; i < seconds * 20; ++i) {
            if (!running()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return !running();
    }
    /// The wait status once it ended (-1 before).
    int status() const { return status_; }
    /// What it wrote on its standard error, when it runs in a folder.
    std::string stderrText() const {
        std::ifstream in(folder_ + "/stderr.txt", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::string folder_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
};
