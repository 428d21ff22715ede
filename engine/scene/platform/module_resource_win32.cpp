// Module resources on Windows: GetModuleHandleA, FindResourceA, LoadResource,
// SizeofResource and LockResource.
#include "platform/module_resource.h"

#include <windows.h>

// Looks up a resource in a module that is already loaded into the process and returns its bytes
// and size. The module is found by file name, the resource by type name and the low 16 bits of id,
// and then it is loaded and locked. Any step that fails returns 0 and leaves *out untouched.
int ZFindModuleResource(const char* moduleName, const char* type, int id, ZModuleResource* out) {
    if (moduleName == nullptr || type == nullptr || out == nullptr) return 0;
    // GetModuleHandleA neither loads the module nor takes a reference, so a module that is not
    // loaded yet gives 0.
    HMODULE module = GetModuleHandleA(moduleName);
    if (module == nullptr) return 0;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(static_cast<WORD>(id & 0xffff)), type);
    if (found == nullptr) return 0;
    HGLOBAL loaded = LoadResource(module, found);
    if (loaded == nullptr) return 0;
    const DWORD size = SizeofResource(module, found);
    const void* data = LockResource(loaded);
    if (data == nullptr) return 0;
    out->data = static_cast<const unsigned char*>(data);
    out->size = static_cast<uint32_t>(size);
    return 1;
}
