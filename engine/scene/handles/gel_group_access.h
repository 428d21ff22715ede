// gel_group_access.h - the engine's own access to a gel-group handle's
// implementation pointer. Not part of the exported interface.
#ifndef ZELLOID_GEL_GROUP_ACCESS_H
#define ZELLOID_GEL_GROUP_ACCESS_H

#include "groups/zgroup.h"
#include "zelloid.h"

struct ZGelGroupAccess {
    /// The group behind a handle; null for a null handle or a handle without group.
    static ZGroup* get(const CZLGelGroup* h) { return h != nullptr ? h->m_pGroup : nullptr; }
};

#endif  // ZELLOID_GEL_GROUP_ACCESS_H
