// Fuzz target of the geometry model parser: the input is registered as a
// model with the checksum of its payload (so the checks behind the checksum
// are reached), then created; a refused model allocates nothing.
#include <cstdint>

#include "base/crc.h"
#include "geometry/geo_models.h"
#include "geometry/gobject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const unsigned int id = 138;
    ZClearGeoModels();
    ZRegisterGeoModel(static_cast<uint16_t>(id), data, size);
    uint32_t offset = 0;
    if (size >= 4)
        offset = uint32_t(data[0]) | (uint32_t(data[1]) << 8) | (uint32_t(data[2]) << 16) |
                 (uint32_t(data[3]) << 24);
    if (offset <= size) {
        ZCrc crc(1);
        ZRegisterGeoModelChecksum(
            id, crc.run(crc.start(), data + offset, static_cast<unsigned>(size - offset)));
    }
    {
        GObject g;
        if (g.createFromResource(id, 1, 0) == 1) {
            g.createOTree();
            ZWALLS box;
            g.getBounds(&box);
        } else if (g.points != nullptr || g.otree != nullptr) {
            __builtin_trap();  // a refused model allocates nothing
        }
    }
    ZClearGeoModels();
    return 0;
}
