// Process attach and detach for the shared library on ELF systems: the
// library's constructor and destructor functions call the entry routine, as
// the Windows loader does for a DLL. Only in the non-Windows build.
#include "platform/win32_stand_in.h"

namespace {

__attribute__((constructor)) void onLibraryLoad() { DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }

__attribute__((destructor)) void onLibraryUnload() { DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }

}  // namespace
