// Module handles: on Linux the load address of the shared object (or
// executable) that holds a given address, as found by dladdr; on Windows the
// module's handle, as GetModuleHandleExA finds it.
#pragma once

#include "win32_types.h"

// The handle of the module that contains address, or null when none does.
HINSTANCE ModuleOfAddress(const void* address);
