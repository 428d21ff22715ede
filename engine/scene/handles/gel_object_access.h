// gel_object_access.h - the engine's own access to a gel-object handle's
// implementation pointer (for the code that wraps gels it made in handles or
// re-points a host's handle). Not part of the exported interface.
#ifndef ZELLOID_GEL_OBJECT_ACCESS_H
#define ZELLOID_GEL_OBJECT_ACCESS_H

#include "gel/zobject.h"
#include "zelloid.h"

struct ZGelObjectAccess {
    /// The gel behind a handle; null for a null handle or a handle without gel.
    static ZObject* get(const CZLGelObject* h) { return h != nullptr ? h->m_pObject : nullptr; }
    /// Points the handle at gel (without touching the gel's owner field).
    static void set(CZLGelObject* h, ZObject* gel) {
        if (h != nullptr) h->m_pObject = gel;
    }
    /// Points the handle at gel and makes the handle the gel's owner.
    static void attach(CZLGelObject* h, ZObject* gel) {
        set(h, gel);
        if (h != nullptr && gel != nullptr) gel->owner = h;
    }
};

#endif  // ZELLOID_GEL_OBJECT_ACCESS_H
