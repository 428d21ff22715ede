// Drives the entry routine from the shared library's load and unload, as the
// loader does for a Windows library at process attach and detach.
#include "about_box.h"
#include "module_handle.h"

namespace {

__attribute__((constructor)) void OnLibraryLoad() {
    DllMain(ModuleOfAddress(reinterpret_cast<const void*>(&OnLibraryLoad)), DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void OnLibraryUnload() {
    DllMain(ModuleOfAddress(reinterpret_cast<const void*>(&OnLibraryLoad)), DLL_PROCESS_DETACH, nullptr);
}

}  // namespace
