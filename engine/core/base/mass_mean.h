// mass_mean.h - the one rule that turns mass-weighted sums into means.
#ifndef ZELLOID_MASS_MEAN_H
#define ZELLOID_MASS_MEAN_H

#include "zelloid_types.h"

/// Divides the mass-weighted sum v by the total mass M when M is above 0 and
/// returns true; returns false (v untouched) for a part without mass, which
/// has no centre. Any positive total, however small, gives the true mean.
inline bool ZMassMean(float M, ZVECTOR* v) {
    if (!(M > 0.0f)) return false;
    *v = ZVECTOR{v->x / M, v->y / M, v->z / M};
    return true;
}

#endif  // ZELLOID_MASS_MEAN_H
