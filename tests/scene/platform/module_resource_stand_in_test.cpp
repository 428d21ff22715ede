// The stand-in table of module resources (builds without Win32): a later
// entry hides an earlier one of the same module, type and identifier, and a
// list that does not fit is refused whole.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/module_resource.h"
#include "platform/module_resource_stand_in.h"

namespace {

TEST(ModuleResourceStandIn, ALaterEntryHidesAnEarlierOne) {
    static const uint32_t first[] = {1u};
    static const uint32_t second[] = {2u, 3u};
    static const ZStandInResource a[] = {{"stand_in_probe.dll", "GMODEL", 40, first, sizeof first}};
    static const ZStandInResource b[] = {{"STAND_IN_PROBE.DLL", "GMODEL", 40, second, sizeof second}};
    ASSERT_EQ(ZAddStandInResources(a, 1), 1);
    ZModuleResource r{nullptr, 0};
    ASSERT_EQ(ZFindModuleResource("stand_in_probe.dll", "GMODEL", 40, &r), 1);
    EXPECT_EQ(r.data, reinterpret_cast<const unsigned char*>(first));
    EXPECT_EQ(r.size, 4u);
    ASSERT_EQ(ZAddStandInResources(b, 1), 1);
    ASSERT_EQ(ZFindModuleResource("stand_in_probe.dll", "GMODEL", 40, &r), 1);
    EXPECT_EQ(r.data, reinterpret_cast<const unsigned char*>(second));
    EXPECT_EQ(r.size, 8u);
}

TEST(ModuleResourceStandIn, AListThatDoesNotFitIsRefusedWhole) {
    static const uint32_t word[] = {7u};
    static ZStandInResource many[65];
    for (int i = 0; i < 65; ++i) many[i] = {"overfull_probe.dll", "GMODEL", i + 1, word, sizeof word};
    EXPECT_EQ(ZAddStandInResources(many, 65), 0);
    ZModuleResource r{nullptr, 0};
    EXPECT_EQ(ZFindModuleResource("overfull_probe.dll", "GMODEL", 1, &r), 0);
    EXPECT_EQ(ZAddStandInResources(many, -1), 0);
    EXPECT_EQ(ZAddStandInResources(nullptr, 1), 0);
}

}  // namespace
