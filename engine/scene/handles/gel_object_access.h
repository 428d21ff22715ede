// gel_object_access.h - the engine's own access to a gel-object handle's
// implementation pointer (for the code that wraps gels it made in handles or
// re-points a host's handle). Not part of the exported interface.
//
// Every handle watches the gel it points at, and only that gel: each change of
// a handle's gel pointer goes through set(), which moves the watch. The watch
// tells the layers below who still points at a gel (a group deletes a gel's
// owner handle only while that handle watches the gel) and lets the handle go
// when its gel is destroyed elsewhere: the handle then points at no gel.
#ifndef ZELLOID_GEL_OBJECT_ACCESS_H
#define ZELLOID_GEL_OBJECT_ACCESS_H

#include "gel/zobject.h"
#include "zelloid.h"

struct ZGelObjectAccess {
    /// The gel behind a handle; null for a null handle or a handle without gel.
    static ZObject* get(const CZLGelObject* h) { return h != nullptr ? h->m_pObject : nullptr; }
    /// Points the handle at gel (without touching the gel's owner field); the
    /// handle stops watching its former gel and watches gel.
    static void set(CZLGelObject* h, ZObject* gel) {
        if (h == nullptr || h->m_pObject == gel) return;
        if (h->m_pObject != nullptr) h->m_pObject->removeWatcher(h, &ZGelObjectAccess::gelDestroyed);
        h->m_pObject = gel;
        if (gel != nullptr) gel->addWatcher(h, &ZGelObjectAccess::gelDestroyed);
    }
    /// Points the handle at gel and makes the handle the gel's owner.
    static void attach(CZLGelObject* h, ZObject* gel) {
        set(h, gel);
        if (h != nullptr && gel != nullptr) gel->owner = h;
    }
    /// The handle's watch on its gel: the gel is being destroyed, the handle
    /// lets go of it (the gel has already dropped the watch). Defined once in
    /// the library, so every caller registers and removes the same function.
    static void gelDestroyed(void* handle, ZObject* gel);
};

#endif  // ZELLOID_GEL_OBJECT_ACCESS_H
