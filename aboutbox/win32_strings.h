// String helper of the Windows layer.
#pragma once

#include "win32_types.h"

#if !defined(_WIN32)
// Copies at most maxLength - 1 characters of source into destination and
// always ends it with a zero (when maxLength > 0). A null source copies an
// empty text. Returns destination, or null when destination is null.
LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int maxLength);
#endif  // !_WIN32
