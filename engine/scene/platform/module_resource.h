// module_resource.h - a resource of a loaded module, found, loaded and sized.
// On Windows the module is looked up by its file name among the modules
// loaded into the process and its resource through the Win32 resource calls;
// elsewhere a table stands in for the loaded modules' resources
// (module_resource_stand_in.h). Private to the library.
#ifndef ZELLOID_MODULE_RESOURCE_H
#define ZELLOID_MODULE_RESOURCE_H

#include <cstdint>

/// The file name under which the engine library finds its own module.
constexpr const char kZelloidModuleName[] = "zelloid.dll";
/// The resource type of the engine's geometry models.
constexpr const char kGeometryModelResourceType[] = "GMODEL";

/// The bytes of a loaded resource; they belong to the module and stay valid
/// while it is loaded.
struct ZModuleResource {
    const unsigned char* data;
    uint32_t size;
};

/// Finds the resource of type `type` (a name) named by the integer
/// identifier made from the low 16 bits of `id` in the loaded module whose
/// file name is `moduleName` (letter case aside), loads it and takes its size.
/// Returns 1 and fills *out; returns 0 and leaves *out untouched when the
/// module is not loaded, holds no such resource or it cannot be loaded.
int ZFindModuleResource(const char* moduleName, const char* type, int id, ZModuleResource* out);

#endif  // ZELLOID_MODULE_RESOURCE_H
