// geo_models.cpp - the geometry model tables (empty in the delivered library)
// and the creation of a geometry object from a model.
#include "geometry/geo_models.h"

#include <cstring>
#include <map>
#include <vector>

#include "base/crc.h"
#include "base/diagnostics.h"
#include "geometry/gobject.h"
#include "platform/module_resource.h"

namespace {

// Holds the registered model's own copy of its bytes, and view points into that copy. A view
// handed out earlier becomes invalid once the entry is replaced or the tables are cleared.
struct ModelBytes {
    std::vector<unsigned char> bytes;
    ZGeoModelResource view{nullptr, 0};
};

// The module's model resources, by 16-bit name. None ship with the library.
std::map<uint16_t, ModelBytes>& resources() {
    // As a function-local static, the table is built on first use, so it exists before any
    // registration whatever the order of static initialisation.
    static std::map<uint16_t, ModelBytes> table;
    return table;
}

// Expected CRC-32 values by identifier. None ship with the library.
std::map<unsigned int, uint32_t>& checksums() {
    static std::map<unsigned int, uint32_t> table;
    return table;
}

// Reads four bytes as a little-endian word on any host byte order; for example, the bytes 01 02 00
// 00 give 0x0201, which is 513.
uint32_t getWord(const unsigned char* b) {
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

float getFloat(const unsigned char* b) {
    const uint32_t w = getWord(b);
    float f;
    // Copying the word's 32 bits into the float gives the float those bits stand for, without a
    // pointer cast.
    std::memcpy(&f, &w, 4);
    return f;
}

constexpr float kModelTimeStep = 0.033333335f;  // 1/30 s
constexpr int kModelStateFlags = kGeoStateFromModel;
constexpr int kModelTransformFlags = 10;
constexpr uint32_t kModelGroupBits = 8;  // group -3

}  // namespace

bool ZFindGeoModel(unsigned int id, ZGeoModelResource* out) {
    // Only the low 16 bits name the resource, so 0x10005 and 0x5 find the same model. Registered
    // models are looked up before the module's resources.
    const auto it = resources().find(static_cast<uint16_t>(id & 0xFFFFu));
    if (it != resources().end()) {
        *out = it->second.view;
        return true;
    }
    ZModuleResource r;
    // A zero result from the module lookup means that the module holds no such resource.
    if (ZFindModuleResource(kZelloidModuleName, kGeometryModelResourceType, static_cast<int>(id & 0xFFFFu), &r) == 0)
        return false;
    *out = ZGeoModelResource{r.data, r.size};
    return true;
}

bool ZGeoModelChecksum(unsigned int id, uint32_t* crc) {
    // This table is keyed by the whole id, unlike the resource table, so two ids that share their
    // low 16 bits share bytes but each needs its own checksum.
    const auto it = checksums().find(id);
    if (it == checksums().end()) return false;
    if (crc != nullptr) *crc = it->second;
    return true;
}

void ZRegisterGeoModel(uint16_t name, const unsigned char* bytes, size_t size) {
    ModelBytes& m = resources()[name];
    // A null bytes pointer registers an empty model whatever size says; buildModel then refuses it
    // as shorter than its header.
    m.bytes.assign(bytes, bytes + (bytes != nullptr ? size : 0));
    // The view is taken again after each assign because the vector may have moved its storage.
    m.view = ZGeoModelResource{m.bytes.data(), m.bytes.size()};
}

void ZRegisterGeoModelChecksum(unsigned int id, uint32_t crc) { checksums()[id] = crc; }

void ZClearGeoModels() {
    resources().clear();
    checksums().clear();
}

int GObject::createFromResource(unsigned int id, int requestedGeon, unsigned long d) {
    ZGeoModelResource res;
    int built = 0;
    if (ZFindGeoModel(id, &res)) {
        // The model is built in a fresh object and taken whole; a
        // std::bad_alloc meanwhile leaves this one as it was.
        GObject made;
        built = made.buildModel(id, res, requestedGeon, d);
        // Only a built model replaces this object's mesh; made ends with no lists, so its
        // destructor frees nothing that was taken.
        if (built != 0) takeContents(made);
    }
    // userData is set whether or not a model was found or built.
    userData = d;
    return built;
}

int GObject::buildModel(unsigned int id, const ZGeoModelResource& res, int requestedGeon, unsigned long d) {
    const unsigned char* bytes = res.bytes;
    const size_t size = res.size;
    if (size < kGeoModelHeaderBytes || bytes == nullptr) {
        ZDiag("GObject::createFromResource: model %u shorter than its header\n", id);
        return 0;
    }
    const uint32_t offset = getWord(bytes);
    // An offset equal to size is allowed and gives an empty payload.
    if (offset > size) {
        ZDiag("GObject::createFromResource: model %u payload offset past its end\n", id);
        return 0;
    }
    ZCrc crc(1);
    // The CRC covers only the payload, from offset to the end, and not the header.
    const unsigned sum =
        crc.run(crc.start(), bytes + offset, static_cast<unsigned>(size - offset));
    uint32_t expected = 0;
    // A model with no registered checksum is refused without a diagnostic, the same as one whose
    // CRC differs.
    if (!ZGeoModelChecksum(id, &expected) || sum != expected) return 0;

    const int32_t np = static_cast<int32_t>(getWord(bytes + 4));
    const int32_t nt = static_cast<int32_t>(getWord(bytes + 8));
    const int32_t nq = static_cast<int32_t>(getWord(bytes + 12));
    const uint64_t payload = size - offset;
    // The sums are done in 64 bits so large counts cannot wrap. A point takes 12 bytes, a triangle
    // 12 and a quad 16, so np 4, nt 2 and nq 0 need 48 + 24 = 72 payload bytes.
    if (np < 0 || nt < 0 || nq < 0 ||
        12 * uint64_t(np) + 12 * uint64_t(nt) + 16 * uint64_t(nq) > payload) {
        ZDiag("GObject::createFromResource: model %u counts past its end\n", id);
        return 0;
    }
    const unsigned char* nameField = bytes + 20;
    // The name, at bytes 20 to 275 inside the header, must hold a zero so that the copy below
    // reads a terminated string.
    if (std::memchr(nameField, 0, kGeoModelNameBytes) == nullptr) {
        ZDiag("GObject::createFromResource: model %u name not terminated\n", id);
        return 0;
    }
    const unsigned char* pointBytes = bytes + offset;
    const unsigned char* triBytes = pointBytes + 12 * size_t(np);
    const unsigned char* quadBytes = triBytes + 12 * size_t(nt);
    // Quads follow the triangles, so one pass over 3nt + 4nq words checks every corner. The stored
    // indices count from 0, so each must be below np.
    for (int64_t k = 0; k < 3 * int64_t{nt} + 4 * int64_t{nq}; ++k) {
        const uint32_t index = getWord(triBytes + 4 * k);  // quads follow the triangles
        if (index >= static_cast<uint32_t>(np)) {
            ZDiag("GObject::createFromResource: model %u point index %u out of range\n", id,
                  index);
            return 0;
        }
    }

    zlgeoinfo_tag info = {};
    std::strncpy(info.name, reinterpret_cast<const char*>(nameField), kNameChars);
    info.gelNumber = 0;
    info.stateFlags = kModelStateFlags;
    info.transformFlags = kModelTransformFlags;
    info.groupBits = kModelGroupBits;
    info.nPts = np;
    info.nF3 = nt;
    info.nF4 = nq;
    info.nL2 = 0;
    info.timeStep = kModelTimeStep;
    // With geon 0, or with a count that cannot be sized, createFromInfo refuses and nothing is
    // built.
    if (createFromInfo(&info, requestedGeon, d) == 0) return 0;
    for (int i = 1; i <= np; ++i) {
        const unsigned char* p = pointBytes + 12 * size_t(i - 1);
        // Point i reads payload entry i - 1 because the lists count from 1.
        basePoints[i] = ZVECTOR{getFloat(p), getFloat(p + 4), getFloat(p + 8)};
    }
    // Point numbers from 1; each triangle's winding is reversed.
    for (int t = 1; t <= nt; ++t) {
        const unsigned char* p = triBytes + 12 * size_t(t - 1);
        const int a = static_cast<int>(getWord(p)), b = static_cast<int>(getWord(p + 4)),
                  c = static_cast<int>(getWord(p + 8));
        // For example, the stored corners 0, 1, 2 become 1, 3, 2.
        triangles[t] = ZFACE3{{a + 1, c + 1, b + 1}};
    }
    for (int q = 1; q <= nq; ++q) {
        const unsigned char* p = quadBytes + 16 * size_t(q - 1);
        quads[q] = ZFACE4{{static_cast<int>(getWord(p)) + 1, static_cast<int>(getWord(p + 4)) + 1,
                           static_cast<int>(getWord(p + 8)) + 1,
                           static_cast<int>(getWord(p + 12)) + 1}};
    }
    // Computes the current points, the face neighbours and meanEdge from the lists just filled.
    closeSetElts();
    return 1;
}
