// The about box's own routines and library-wide state, written against the
// Windows calls (which the Windows layer of this library provides on Linux).
#pragma once

#include "about_resource_ids.h"
#include "twkabout.h"
#include "win32_types.h"

namespace twkabout {

// Size of the buffer for the caller's line: 255 characters and a zero.
constexpr int kTextBufferSize = 256;

// The library-wide variables: the module handle kept at process attach, the
// caller's line, and the flag that is 1 while a box is shown.
extern HINSTANCE g_module;
extern char g_text[kTextBufferSize];
extern int g_open;

// The dialog procedure of the about box.
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Asks the shell to open target with its default verb, with environment
// references in it expanded. Returns the shell's success flag.
BOOL OpenLink(LPCSTR target);

}  // namespace twkabout

// The library's entry routine: keeps the module handle at process attach;
// returns TRUE for every notification. The loader's entry point on Windows.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
