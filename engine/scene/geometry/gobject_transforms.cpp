// gobject_transforms.cpp - the five transforms of a geometry object by slot
// code. T0 (code -1) stands alone; codes 0, -5, -2 and -4 name T1, T2, T3 and
// T4, and setting one of them also sets every later slot up to T4. Code -3
// names no slot.
#include <cstring>

#include "geometry/gobject.h"

namespace {

/// First slot the code writes, -1 for none; *last the last one.
int slotOf(int k, int* last) {
    *last = 4;
    switch (k) {
        case -1: *last = 0; return 0;
        case 0: return 1;
        case -5: return 2;
        case -2: return 3;
        case -4: return 4;
        default: return -1;
    }
}

}  // namespace

void GObject::clearTransform(int k) {
    const ZVECTOR t{0.0f, 0.0f, 0.0f};
    ZMATRIX m;
    std::memset(&m, 0, sizeof(m));
    m.m[0] = m.m[4] = m.m[8] = 1.0f;
    setTransform(k, &t, &m);
}

void GObject::setTransform(int k, const ZVECTOR* t, const ZMATRIX* m) {
    int last = 0;
    const int first = slotOf(k, &last);
    if (first < 0 || t == nullptr || m == nullptr) return;
    const ZGeoTransform value{*t, *m};  // t and m may be a slot's own fields
    for (int s = first; s <= last; ++s) T[s] = value;
}

void GObject::getTransform(int k, ZVECTOR* t, ZMATRIX* m) const {
    int last = 0;
    const int first = slotOf(k, &last);
    if (first < 0) return;
    if (t != nullptr) *t = T[first].t;
    if (m != nullptr) *m = T[first].m;
}
