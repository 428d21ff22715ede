/*
 * Fakes the desktop opener for tests. The constructor makes a fresh directory under /tmp, writes
 * an executable xdg-open script there that records each call in its own file, and puts the
 * directory first on PATH. Calls reads those files back, and WaitForCalls polls Calls.
 * PathWithoutOpener instead replaces PATH with an empty directory. Both classes change the
 * process-wide PATH and restore the value they saw when built, so nested objects must be destroyed
 * in reverse order.
 */
#include "fake_opener.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

// mkdtemp replaces the XXXXXX with unique characters and creates the directory. A failure throws,
// so no object is left without a directory.
std::string MakeTempDirectory() {
    char pattern[] = "/tmp/twkabout-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// An unset PATH is saved as an empty string, so the destructors later set PATH to empty rather
// than unsetting it.
std::string CurrentPath() {
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : "";
}

}  // namespace

FakeOpener::FakeOpener() : directory_(MakeTempDirectory()), savedPath_(CurrentPath()) {
    const std::string script = directory_ + "/xdg-open";
    {
        std::ofstream out(script);
        // The script writes to a hidden ".call.<pid>" file and only then renames it to
        // "call.<pid>". Calls, which reads only names starting with "call.", therefore never sees
        // a half-written record. $$ keeps concurrent calls in separate files.
        out << "#!/bin/sh\n"
               "tmp='" << directory_ << "/.call.'$$\n"
               "{ echo \"argc=$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$tmp\"\n"
               "mv \"$tmp\" '" << directory_ << "/call.'$$\n";
    }
    // Without the execute bits the script would not be found by a PATH lookup.
    chmod(script.c_str(), 0755);
    // Prepending makes this script win over any real xdg-open later on PATH.
    setenv("PATH", (directory_ + ":" + savedPath_).c_str(), 1);
}

FakeOpener::~FakeOpener() {
    setenv("PATH", savedPath_.c_str(), 1);
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(directory_, ignored);
}

std::vector<std::vector<std::string>> FakeOpener::Calls() const {
    std::vector<std::vector<std::string>> calls;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
        // rfind(prefix, 0) == 0 is a prefix test. It skips the script itself and any record still
        // under its hidden name.
        if (entry.path().filename().string().rfind("call.", 0) != 0) continue;
        std::ifstream in(entry.path());
        std::string line;
        std::vector<std::string> args;
        std::size_t argc = 0;
        bool counted = false;
        while (std::getline(in, line)) {
            if (!counted && line.rfind("argc=", 0) == 0) {
                argc = std::stoul(line.substr(5));
                counted = true;
            } else if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
                args.push_back(line.substr(1, line.size() - 2));
            } else {
                args.push_back("<unexpected line: " + line + ">");
            }
        }
        // Example: argc=1 with two bracketed lines yields both arguments plus this marker, so the
        // comparison in a test fails.
        if (!counted || argc != args.size()) args.push_back("<argument count mismatch>");
        calls.push_back(args);
    }
    return calls;
}

// Polls every 20 ms. The final check after the deadline still counts a call that landed during the
// last sleep; a zero timeout gives a single check.
bool FakeOpener::WaitForCalls(std::size_t count, double timeoutSeconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Calls().size() >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Calls().size() >= count;
}

PathWithoutOpener::PathWithoutOpener() : directory_(MakeTempDirectory()), savedPath_(CurrentPath()) {
    // PATH is replaced entirely rather than prefixed, so no program at all can be found through
    // it.
    setenv("PATH", directory_.c_str(), 1);
}

PathWithoutOpener::~PathWithoutOpener() {
    setenv("PATH", savedPath_.c_str(), 1);
    // rmdir removes only an empty directory, and nothing is ever written into this one.
    rmdir(directory_.c_str());
}
