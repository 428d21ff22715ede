// A link launcher that records the targets it is given instead of starting
// anything.
#pragma once

#include <string>
#include <vector>

#include "win32_shell.h"

class RecordingLinkLauncher : public twkabout::LinkLauncher {
public:
    bool Launch(const std::string& target) override {
        targets.push_back(target);
        return answer;
    }
    std::vector<std::string> targets;
    bool answer = true;
};

// Selects a launcher for the lifetime of the object.
class ScopedLinkLauncher {
public:
    explicit ScopedLinkLauncher(twkabout::LinkLauncher* launcher)
        : previous_(twkabout::SelectLinkLauncher(launcher)) {}
    ~ScopedLinkLauncher() { twkabout::SelectLinkLauncher(previous_); }
    ScopedLinkLauncher(const ScopedLinkLauncher&) = delete;
    ScopedLinkLauncher& operator=(const ScopedLinkLauncher&) = delete;

private:
    twkabout::LinkLauncher* previous_;
};
