// The probe module of the module-resource tests: a module, loaded for the
// test, that holds a few known resources. On Windows it is the resource DLL
// built from module_resource_probe.rc; elsewhere the same resources are put
// into the stand-in table. Both hold the words below.
#pragma once

#include <cstdint>

// Resource GMODEL 7: five words.
constexpr uint32_t kProbeModel7[] = {0x5a474d31u, 0x00000114u, 0xdeadbeefu, 0x00000000u, 0x7f800001u};
// Resource GMODEL 8: two words.
constexpr uint32_t kProbeModel8[] = {0x01020304u, 0xfffffffeu};
// Resource PROBEDATA 9: one word (another type than the models).
constexpr uint32_t kProbeData9[] = {0x00c0ffeeu};

// Makes the probe module's resources findable and returns the file name
// under which they are found, or null when the module could not be loaded.
const char* LoadProbeModule();
