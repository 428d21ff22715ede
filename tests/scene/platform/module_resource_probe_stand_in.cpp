// The probe module where there is no Win32: its resources in the stand-in
// table.
#include "module_resource_probe.h"
#include "platform/module_resource_stand_in.h"

const char* LoadProbeModule() {
    static const ZStandInResource entries[] = {
        {"zresource_probe.dll", "GMODEL", 7, kProbeModel7, sizeof kProbeModel7},
        {"zresource_probe.dll", "GMODEL", 8, kProbeModel8, sizeof kProbeModel8},
        {"zresource_probe.dll", "PROBEDATA", 9, kProbeData9, sizeof kProbeData9},
    };
    static const int added = ZAddStandInResources(entries, 3);
    return added != 0 ? "zresource_probe.dll" : nullptr;
}
