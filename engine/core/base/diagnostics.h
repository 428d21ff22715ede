// diagnostics.h - the engine's one diagnostics channel: a line on stderr.
#ifndef ZELLOID_DIAGNOSTICS_H
#define ZELLOID_DIAGNOSTICS_H

/// Writes one printf-style message to the standard error stream. Messages
/// follow the "Routine: problem\n" style and carry their own newline.
void ZDiag(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif  // ZELLOID_DIAGNOSTICS_H
