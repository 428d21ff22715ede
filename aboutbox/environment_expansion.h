// Expansion of %NAME% environment references, as the shell does for a target
// opened with environment substitution.
#pragma once

#include <string>

// Replaces every %NAME% whose NAME is set in the environment by its value.
// A reference to a name that is not set, an empty name (%%) and a lone % are
// kept as written; scanning goes on after the closing % of a kept reference.
std::string ExpandEnvironmentReferences(const std::string& text);
