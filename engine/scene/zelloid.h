// zelloid.h - the engine's exported interface: the top object, the handle
// classes through which a host drives the engine, and the global g_pZL.
//
// Every handle holds one pointer to its implementation object inside the
// library and forwards each method to it. Assigning one handle to another
// makes both share the implementation; only one of them may be destroyed.
// A handle without implementation does nothing and returns 0 or null.
#ifndef ZELLOID_H
#define ZELLOID_H

#include "zelloid_types.h"

#if defined(_WIN32)
#  include <windows.h>
#else
/// A point of two 32-bit ints, as on Windows.
struct POINT {
    int32_t x;
    int32_t y;
};
#endif

/// The top object: one instance per process, held in g_pZL.
class ZL_EXPORT CZelloid {
public:
    CZelloid();
    ~CZelloid();
    CZelloid& operator=(const CZelloid& other);
    /// 1 when the CRC-32 of the n points equals the previous call's, else 0;
    /// the new checksum replaces the kept one (one value per process).
    int IsSteady(POINT* pts, long n);
};

/// Placeholder handle for groups of geometry objects: only assignment exists.
class ZL_EXPORT CZLGeoGroup {
public:
    CZLGeoGroup& operator=(const CZLGeoGroup& other);

private:
    void* m_pImpl = nullptr;
};

class ZObject;
class ZForm;

// ---- CZLGelObject: handle of a gel object ----

// ---- CZLGelForm: handle of a gel form ----

/// The one top object of the process, set while the library is loaded.
ZL_EXPORT extern CZelloid* g_pZL;

#endif  // ZELLOID_H
