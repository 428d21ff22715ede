// camera_access.h - the engine's own access to a camera handle's
// implementation pointer. Not part of the exported interface.
#ifndef ZELLOID_CAMERA_ACCESS_H
#define ZELLOID_CAMERA_ACCESS_H

#include "camera/zcamera.h"
#include "zelloid.h"

struct ZCameraAccess {
    /// The camera behind a handle; null for a null handle or a handle without camera.
    static ZCamera* get(const CZLCamera* h) { return h != nullptr ? h->m_pCamera : nullptr; }
};

#endif  // ZELLOID_CAMERA_ACCESS_H
