// diagnostics.h - the engine's one diagnostics channel: a line on stderr.
#ifndef ZELLOID_DIAGNOSTICS_H
#define ZELLOID_DIAGNOSTICS_H

#if defined(__GNUC__)
#  define ZL_PRINTF_FORMAT(format_arg, first_arg) __attribute__((format(printf, format_arg, first_arg)))
#else
#  define ZL_PRINTF_FORMAT(format_arg, first_arg)
#endif

/// Writes one printf-style message to the standard error stream. Messages
/// follow the "Routine: problem\n" style and carry their own newline.
void ZDiag(const char* format, ...) ZL_PRINTF_FORMAT(1, 2);

#endif  // ZELLOID_DIAGNOSTICS_H
