// geo_model_fixture.h - geometry models for the tests, built from a readable
// description: points, 0-based triangles and quads, a name; with the CRC-32
// of the payload that the checksum table expects.
#ifndef ZELLOID_TESTS_GEO_MODEL_FIXTURE_H
#define ZELLOID_TESTS_GEO_MODEL_FIXTURE_H

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/crc.h"
#include "geo_mesh_fixture.h"
#include "geometry/geo_models.h"

struct ModelDescription {
    std::string name;
    std::vector<ZVECTOR> points;
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<std::array<uint32_t, 4>> quads;
    uint32_t gap = 0;  // bytes between the header and the payload
};

/// The resource bytes of a model.
inline std::vector<unsigned char> ModelBytes(const ModelDescription& d) {
    std::vector<unsigned char> b(kGeoModelHeaderBytes + d.gap, 0);
    PutWord(b, 0, static_cast<uint32_t>(kGeoModelHeaderBytes + d.gap));
    PutWord(b, 4, static_cast<uint32_t>(d.points.size()));
    PutWord(b, 8, static_cast<uint32_t>(d.triangles.size()));
    PutWord(b, 12, static_cast<uint32_t>(d.quads.size()));
    PutWord(b, 16, 0xDEADBEEFu);  // not read
    std::memcpy(&b[20], d.name.data(), std::min<size_t>(d.name.size(), kGeoModelNameBytes));
    for (const ZVECTOR& p : d.points) {
        AppendFloat(b, p.x);
        AppendFloat(b, p.y);
        AppendFloat(b, p.z);
    }
    for (const auto& t : d.triangles)
        for (uint32_t i : t) AppendWord(b, i);
    for (const auto& q : d.quads)
        for (uint32_t i : q) AppendWord(b, i);
    return b;
}

/// CRC-32 of the bytes from the payload offset (word 0) to the end.
inline uint32_t PayloadCrc(const std::vector<unsigned char>& b) {
    uint32_t offset = 0;
    for (int k = 0; k < 4; ++k) offset |= uint32_t(b[k]) << (8 * k);
    ZCrc crc(1);
    if (offset > b.size()) return 0;
    return crc.run(crc.start(), b.data() + offset, static_cast<unsigned>(b.size() - offset));
}

/// Registers the bytes as resource (id & 0xFFFF) and their checksum under id.
inline void RegisterModel(unsigned int id, const std::vector<unsigned char>& b) {
    ZRegisterGeoModel(static_cast<uint16_t>(id & 0xFFFFu), b.data(), b.size());
    ZRegisterGeoModelChecksum(id, PayloadCrc(b));
}

/// The test models' tetrahedron-like sample: four points, one triangle and one quad.
inline ModelDescription SampleModel() {
    ModelDescription d;
    d.name = "wedge";
    d.points = {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, {3, 4, 0}};
    d.triangles = {{0, 1, 2}};
    d.quads = {{0, 1, 3, 2}};
    return d;
}

#endif  // ZELLOID_TESTS_GEO_MODEL_FIXTURE_H
