// The probe module on Windows: the resource DLL, loaded from the directory
// of the test program.
#include <windows.h>

#include "module_resource_probe.h"

const char* LoadProbeModule() {
    static HMODULE module = LoadLibraryA("zresource_probe.dll");
    return module != nullptr ? "zresource_probe.dll" : nullptr;
}
