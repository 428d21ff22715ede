// A fake desktop opener for the tests: an "xdg-open" script in a fresh
// directory put first on PATH, which records each call in a file of its own:
// the argument count, then each argument in brackets on a line.
#pragma once

#include <string>
#include <vector>

class FakeOpener {
public:
    FakeOpener();
    ~FakeOpener();
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // The argument lists of the calls so far.
    std::vector<std::vector<std::string>> Calls() const;
    // Waits (up to timeoutSeconds) until at least count calls are logged.
    bool WaitForCalls(std::size_t count, double timeoutSeconds) const;

    const std::string& directory() const { return directory_; }

private:
    std::string directory_;
    std::string savedPath_;
};

// Puts an empty directory first on PATH and drops the rest of PATH, so that
// no opener can be found; restores PATH when destroyed.
class PathWithoutOpener {
public:
    PathWithoutOpener();
    ~PathWithoutOpener();
    PathWithoutOpener(const PathWithoutOpener&) = delete;
    PathWithoutOpener& operator=(const PathWithoutOpener&) = delete;

private:
    std::string directory_;
    std::string savedPath_;
};
