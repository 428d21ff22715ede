/*
 * Scans for pairs of % signs and copies the text between them through unchanged. Each name
 * enclosed by a pair is replaced by its environment value; a name that is empty, contains '=' or
 * is unset keeps the whole reference.
 */
#include "environment_expansion.h"

#include <cstdlib>

std::string ExpandEnvironmentReferences(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('%', pos);
        if (open == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        out.append(text, pos, open - pos);
        const std::size_t close = text.find('%', open + 1);
        if (close == std::string::npos) {
            out.append(text, open, std::string::npos);
            break;
        }
        const std::string name = text.substr(open + 1, close - open - 1);
        const char* value = name.empty() || name.find('=') != std::string::npos
                                ? nullptr
                                : std::getenv(name.c_str());
        if (value != nullptr) {
            out += value;
        } else {
            out.append(text, open, close - open + 1);
        }
        // Scanning resumes after the closing %. In "%UNSET%HOME%" the middle % is used up by the
        // kept reference, so HOME stays literal and the result equals the input.
        pos = close + 1;
    }
    return out;
}
