// The few Windows types, constants and macros that the about box is written
// against, defined here so that the same code builds where Windows is not
// available. Values are the ones the about box's code relies on; nothing else
// of the platform is provided.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#else
#include <cstdint>

typedef int BOOL;
typedef unsigned int UINT;
typedef std::uint32_t DWORD;
typedef std::uint16_t WORD;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef void* LPVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;

// Opaque handles. On Linux a module handle is the load address of the shared
// object; a dialog handle is the dialog layer's own record; an owner window
// handle, when not null, is taken as an X window id.
typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;

// Calling conventions of the entry routine and of callbacks: the platform's
// own here.
#define WINAPI
#define CALLBACK

// Dialog procedure.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Entry routine notifications.
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// Dialog messages and command identifiers.
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define IDOK 1
#define IDCANCEL 2
#define BN_CLICKED 0

// Show command for a started program.
#define SW_SHOWNORMAL 1

#define LOWORD(value) (static_cast<WORD>(static_cast<ULONG_PTR>(value) & 0xffff))
#define HIWORD(value) (static_cast<WORD>((static_cast<ULONG_PTR>(value) >> 16) & 0xffff))
#define MAKEWPARAM(low, high) \
    (static_cast<WPARAM>((static_cast<ULONG_PTR>(static_cast<WORD>(low))) | \
                         (static_cast<ULONG_PTR>(static_cast<WORD>(high)) << 16)))

// A resource named by a number instead of a string.
#define MAKEINTRESOURCEA(id) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id))))
#define IS_INTRESOURCE(name) ((reinterpret_cast<ULONG_PTR>(name) >> 16) == 0)
#endif  // _WIN32
