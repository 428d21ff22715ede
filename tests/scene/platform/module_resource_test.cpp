// The module-resource lookup on a probe module with known resources: found by
// module file name (any letter case), type and integer identifier (its low 16
// bits), with the exact bytes and size; every miss leaves the result alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "module_resource_probe.h"
#include "platform/module_resource.h"

namespace {

std::vector<unsigned char> bytesOf(const uint32_t* words, size_t count) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(words[i] >> (8 * b)));
    return bytes;
}

struct FoundCase {
    const char* module;  // null: the probe's name as loaded
    const char* type;
    int id;
    std::vector<unsigned char> bytes;
};

TEST(ModuleResource, FindsLoadsAndSizesTheProbesResources) {
    const char* probe = LoadProbeModule();
    ASSERT_NE(probe, nullptr);
    const FoundCase cases[] = {
        {nullptr, "GMODEL", 7, bytesOf(kProbeModel7, 5)},
        {nullptr, "GMODEL", 8, bytesOf(kProbeModel8, 2)},
        {nullptr, "PROBEDATA", 9, bytesOf(kProbeData9, 1)},
        {"ZRESOURCE_PROBE.DLL", "GMODEL", 7, bytesOf(kProbeModel7, 5)},
        {"Zresource_Probe.Dll", "GMODEL", 8, bytesOf(kProbeModel8, 2)},
        // Only the low 16 bits of the identifier name the resource.
        {nullptr, "GMODEL", 0x10007, bytesOf(kProbeModel7, 5)},
        {nullptr, "GMODEL", -65528, bytesOf(kProbeModel8, 2)},  // 0xffff0008
    };
    for (const FoundCase& c : cases) {
        SCOPED_TRACE(std::string(c.module != nullptr ? c.module : probe) + " " + c.type + " " + std::to_string(c.id));
        ZModuleResource r{nullptr, 12345};
        ASSERT_EQ(ZFindModuleResource(c.module != nullptr ? c.module : probe, c.type, c.id, &r), 1);
        ASSERT_EQ(r.size, c.bytes.size());
        ASSERT_NE(r.data, nullptr);
        EXPECT_EQ(std::memcmp(r.data, c.bytes.data(), c.bytes.size()), 0);
    }
}

TEST(ModuleResource, MissesLeaveTheResultUntouched) {
    const char* probe = LoadProbeModule();
    ASSERT_NE(probe, nullptr);
    struct MissCase {
        const char* module;
        const char* type;
        int id;
    };
    const MissCase cases[] = {
        {"zresource_probe.dll", "GMODEL", 9},      // the identifier is of another type
        {"zresource_probe.dll", "PROBEDATA", 7},   // the type has no such identifier
        {"zresource_probe.dll", "GMODEL", 6},      // no such identifier
        {"zresource_probe.dll", "GMODELS", 7},     // no such type
        {"absent_module.dll", "GMODEL", 7},        // a module that is not loaded
        {kZelloidModuleName, kGeometryModelResourceType, 7},  // the engine module holds no models
        {nullptr, "GMODEL", 7},
        {"zresource_probe.dll", nullptr, 7},
    };
    for (const MissCase& c : cases) {
        SCOPED_TRACE(std::string(c.module != nullptr ? c.module : "(null)") + " " +
                     (c.type != nullptr ? c.type : "(null)") + " " + std::to_string(c.id));
        const unsigned char marker = 0;
        ZModuleResource r{&marker, 77};
        EXPECT_EQ(ZFindModuleResource(c.module, c.type, c.id, &r), 0);
        EXPECT_EQ(r.data, &marker);
        EXPECT_EQ(r.size, 77u);
    }
    EXPECT_EQ(ZFindModuleResource(probe, "GMODEL", 7, nullptr), 0);
}

}  // namespace
