// geo_object_access.h - the engine's own access to a geometry-object handle's
// implementation pointer. Not part of the exported interface.
#ifndef ZELLOID_GEO_OBJECT_ACCESS_H
#define ZELLOID_GEO_OBJECT_ACCESS_H

#include "geometry/gobject.h"
#include "zelloid.h"

struct ZGeoObjectAccess {
    /// The object behind a handle; null for a null handle or a handle without object.
    static GObject* get(const CZLGeoObject* h) { return h != nullptr ? h->m_pObject : nullptr; }
    /// Points the handle at object (without touching the object's owner field).
    static void set(CZLGeoObject* h, GObject* object) {
        if (h != nullptr) h->m_pObject = object;
    }
};

#endif  // ZELLOID_GEO_OBJECT_ACCESS_H
