// gel_group_fixture.h - gels wrapped in heap handles, as a host makes them,
// for the gel-group tests, and a watcher that tells when a gel is freed.
#ifndef ZELLOID_TESTS_GEL_GROUP_FIXTURE_H
#define ZELLOID_TESTS_GEL_GROUP_FIXTURE_H

#include <set>

#include "gel_drive_fixture.h"
#include "handles/gel_object_access.h"
#include "zelloid.h"

namespace zltest {

/// A form-built n x n x n gel numbered geln (fps 30, frames from 0, open
/// end) without a handle.
inline ZObject* NewBareGel(int geln, int n = 2, bool physical = true, float subFrames = 1.0f) {
    ZObject* g = MakeDriveGel(n, physical, subFrames).release();
    if (g != nullptr) g->setGeln(geln);
    return g;
}

/// A form-built n x n x n gel numbered geln (fps 30, frames from 0, open
/// end) owned by a new heap handle, as the group expects of its gels.
inline CZLGelObject* NewGroupGel(int geln, int n = 2, bool physical = true, float subFrames = 1.0f) {
    ZObject* g = MakeDriveGel(n, physical, subFrames).release();
    if (g == nullptr) return nullptr;
    g->setGeln(geln);
    auto* h = new CZLGelObject();
    ZGelObjectAccess::attach(h, g);
    return h;
}

/// The gel behind a handle.
inline ZObject* Gel(CZLGelObject* h) { return ZGelObjectAccess::get(h); }

/// Remembers every gel that was freed while watched.
struct FreedGels {
    std::set<const ZObject*> freed;
    static void onFreed(void* self, ZObject* gel) { static_cast<FreedGels*>(self)->freed.insert(gel); }
    void watch(ZObject* g) { g->addWatcher(this, &FreedGels::onFreed); }
    bool wasFreed(const ZObject* g) const { return freed.count(g) != 0; }
};

}  // namespace zltest

#endif  // ZELLOID_TESTS_GEL_GROUP_FIXTURE_H
