// zcamera_record.cpp - the camera record: the 32 fields after the owner as
// 128 bytes of little-endian 4-byte words, in field order, without header.
#include <cstdint>
#include <initializer_list>

#include "base/diagnostics.h"
#include "base/le_stream.h"
#include "camera/zcamera.h"

namespace {

/// The 32 words of the record, in field order, for reading and writing alike.
template <typename Cam, typename IntFn, typename FloatFn>
void eachField(Cam& c, IntFn onInt, FloatFn onFloat) {
    onInt(c.orbitFlag);
    onInt(c.modeWord2);
    onInt(c.gelLinkMode);
    for (auto& w : c.modeWords) onInt(w);
    onFloat(c.lens);
    onFloat(c.pitch);
    onFloat(c.yaw);
    onFloat(c.fieldOfView);
    for (auto* v : {&c.position, &c.focus, &c.track}) {
        onFloat(v->x);
        onFloat(v->y);
        onFloat(v->z);
    }
    onFloat(c.sx);
    onFloat(c.sy);
    onFloat(c.sz);
    onFloat(c.viewDistance);
    for (auto& m : c.view.m) onFloat(m);
}

}  // namespace

bool ZCamera::write(FILE* f) const {
    if (f == nullptr) return false;
    zl::LeWriter out(f);
    int words = 0;
    eachField(
        *this, [&](const int32_t& v) { out.i32(v), ++words; }, [&](const float& v) { out.f32(v), ++words; });
    return out.ok() && words * 4 == kCameraRecordBytes;
}

bool ZCamera::read(FILE* f) {
    // Read into a copy so that a record cut short leaves nothing half-read.
    ZCamera in;
    zl::LeReader r(f);
    int words = 0;
    eachField(
        in, [&](int32_t& v) { r.i32(&v), ++words; }, [&](float& v) { r.f32(&v), ++words; });
    if (f == nullptr || !r.ok() || words * 4 != kCameraRecordBytes) {
        clearFields();
        ZDiag("ZCamera::read: short or unreadable camera record (%d bytes expected), camera left without view\n",
              kCameraRecordBytes);
        return false;
    }
    in.owner = owner;
    *this = in;
    return true;
}
