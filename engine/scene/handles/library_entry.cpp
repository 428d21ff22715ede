// The library's entry routine and its exported global.
//
// On Windows the loader calls DllMain. Elsewhere the library's load and unload
// deliver process attach and detach (platform/library_load_hooks.cpp).
#include "base/worker_pool.h"
#include "platform/win32_stand_in.h"
#include "zelloid.h"

CZelloid* g_pZL = nullptr;

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        g_pZL = new CZelloid();
        break;
    case DLL_PROCESS_DETACH:
        // The loader lock is held: the worker threads are let go, not waited for.
        zl::releasePoolAtUnload();
        if (g_pZL != nullptr) {
            delete g_pZL;
            g_pZL = nullptr;
        }
        break;
    default:
        break;
    }
    return TRUE;
}
