// The about box of Tarnwick: the one function that the twkabout library
// exports. A host loads the library and looks the function up by name.
#pragma once

#include "win32_types.h"

#if defined(_WIN32)
#define TWKABOUT_EXPORT __declspec(dllexport)
#elif defined(__GNUC__)
#define TWKABOUT_EXPORT __attribute__((visibility("default")))
#else
#define TWKABOUT_EXPORT
#endif

extern "C" {

// Shows the about box modally, owned by parent (may be null), with text (at
// most its first 255 characters; null shows an empty line) as its line of
// text, and returns when it closes. While a box is already open, only
// replaces the buffered text. Always returns 1.
TWKABOUT_EXPORT int OpenAboutBox(HWND parent, char* text);
}
