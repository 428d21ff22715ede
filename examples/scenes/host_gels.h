// host_gels.h - what the example scenes read of a gel through its handle.
#ifndef ZELLOID_SCENES_HOST_GELS_H
#define ZELLOID_SCENES_HOST_GELS_H

#include <cstddef>
#include <vector>

#include "zelloid.h"

/// The gel's current node positions, 1-based (entry 0 is the zero vector).
inline std::vector<ZVECTOR> Positions(CZLGelObject& gel) {
    std::vector<ZVECTOR> out(static_cast<size_t>(gel.getNPts()) + 1, ZVECTOR{0.0f, 0.0f, 0.0f});
    for (int e = 1; e <= gel.getNPts(); ++e) gel.getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &out[e]);
    return out;
}

#endif  // ZELLOID_SCENES_HOST_GELS_H
