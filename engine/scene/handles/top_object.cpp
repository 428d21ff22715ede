// The top object CZelloid and the handle pattern's one handle without
// implementation, CZLGeoGroup.
#include "base/crc.h"
#include "zelloid.h"

namespace {

// Checksum of the previous IsSteady call, shared by every caller in the
// process. Zero-initialised: no static constructor runs.
unsigned s_steadyCrc;

}  // namespace

CZelloid::CZelloid() {}

CZelloid::~CZelloid() {}

CZelloid& CZelloid::operator=(const CZelloid&) { return *this; }

int CZelloid::IsSteady(POINT* pts, long n) {
    // A negative count or a null array checks the empty range.
    const unsigned length = (pts == nullptr || n <= 0) ? 0u : static_cast<unsigned>(n) * 8u;
    ZCrc* crc = new ZCrc(1);
    const unsigned c = crc->run(crc->start(), reinterpret_cast<const unsigned char*>(pts), length);
    delete crc;
    const int result = c == s_steadyCrc ? 1 : 0;
    s_steadyCrc = c;
    return result;
}

CZLGeoGroup& CZLGeoGroup::operator=(const CZLGeoGroup& other) {
    m_pImpl = other.m_pImpl;
    return *this;
}
