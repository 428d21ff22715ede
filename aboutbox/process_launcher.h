// Starting a program detached from the caller, without a shell.
#pragma once

#include <string>
#include <vector>

// Starts argv[0], found through PATH, with exactly the given arguments, as a
// grandchild that the caller never waits for (it is not left as a zombie).
// Returns true when the program could be executed, false when argv is empty
// or the program could not be found or started.
bool StartDetachedProcess(const std::vector<std::string>& argv);
