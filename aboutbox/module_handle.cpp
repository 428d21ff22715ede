/*
 * Returns dladdr's base address of the object holding address, or null when dladdr finds none.
 */
#include "module_handle.h"

#include <dlfcn.h>

HINSTANCE ModuleOfAddress(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0) return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}
