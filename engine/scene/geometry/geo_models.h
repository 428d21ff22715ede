// geo_models.h - the engine's geometry models: resources of type "GMODEL"
// of the engine's own module, found by a 16-bit resource name, and the table
// of their expected CRC-32 values keyed by the whole identifier.
//
// The library as delivered carries no models, so both tables start empty, the
// module holds no "GMODEL" resource and creation from a model identifier
// fails. The registration hooks below are
// internal (not exported): the tests and fuzz targets use them to add models.
#ifndef ZELLOID_GEO_MODELS_H
#define ZELLOID_GEO_MODELS_H

#include <cstddef>
#include <cstdint>

/// Bytes of a model's header: payload offset, three counts, a word not read
/// and a 256-byte name.
constexpr size_t kGeoModelHeaderBytes = 276;
/// Size of the name field of a model's header.
constexpr size_t kGeoModelNameBytes = 256;

/// A model resource: its bytes and their size.
struct ZGeoModelResource {
    const unsigned char* bytes;
    size_t size;
};

/// The model resource named by the low 16 bits of id: one registered below,
/// else the engine module's own "GMODEL" resource; false when there is none.
bool ZFindGeoModel(unsigned int id, ZGeoModelResource* out);
/// The expected CRC-32 of identifier id; false when the table holds none.
bool ZGeoModelChecksum(unsigned int id, uint32_t* crc);

/// Adds (or replaces) the model resource of the 16-bit name; the bytes are copied.
void ZRegisterGeoModel(uint16_t name, const unsigned char* bytes, size_t size);
/// Adds (or replaces) the expected CRC-32 of identifier id.
void ZRegisterGeoModelChecksum(unsigned int id, uint32_t crc);
/// Empties both tables again.
void ZClearGeoModels();

#endif  // ZELLOID_GEO_MODELS_H
