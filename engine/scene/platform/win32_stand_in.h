// win32_stand_in.h - the few Win32 names the engine's entry routine and its
// module lookup use: <windows.h> on Windows, stand-ins with the same names on
// other systems. Private to the library.
#ifndef ZELLOID_WIN32_STAND_IN_H
#define ZELLOID_WIN32_STAND_IN_H

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <cstdint>

typedef int BOOL;
typedef uint32_t DWORD;
typedef void* LPVOID;
typedef void* HINSTANCE;

/// The calling convention of Win32 callbacks; the platform's own elsewhere.
#  define WINAPI

#  ifndef TRUE
#    define TRUE 1
#  endif
#  ifndef FALSE
#    define FALSE 0
#  endif

enum : DWORD {
    DLL_PROCESS_DETACH = 0,
    DLL_PROCESS_ATTACH = 1,
    DLL_THREAD_ATTACH = 2,
    DLL_THREAD_DETACH = 3,
};
#endif

/// The library's entry routine: process attach creates the top object in
/// g_pZL, process detach destroys it; TRUE for every reason.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

#endif  // ZELLOID_WIN32_STAND_IN_H
