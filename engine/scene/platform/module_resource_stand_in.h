// module_resource_stand_in.h - the table that stands in for the resources of
// loaded modules where there is no Win32. The library as delivered adds no
// entry; a program that links the scene layer may add its own.
#ifndef ZELLOID_MODULE_RESOURCE_STAND_IN_H
#define ZELLOID_MODULE_RESOURCE_STAND_IN_H

#include <cstdint>

/// One resource of one module: the module's file name, the resource's type
/// name and integer identifier (0 to 65535), its bytes.
struct ZStandInResource {
    const char* module;
    const char* type;
    int id;
    const void* data;
    uint32_t size;
};

/// Adds `count` entries (which must outlive their use) to the table; an
/// entry added later takes precedence over an earlier one with the same
/// module, type and identifier. Returns 0 when the table is full.
int ZAddStandInResources(const ZStandInResource* entries, int count);

#endif  // ZELLOID_MODULE_RESOURCE_STAND_IN_H
