/*
 * Forwards a printf-style format and its arguments unchanged to stderr, adding no newline.
 */
#include "base/diagnostics.h"

#include <cstdarg>
#include <cstdio>

void ZDiag(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}
