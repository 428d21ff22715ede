// The torus the mesh and light-vector tests read: 24 x 24 segments, filled
// by buildTorus (positions, frames and client arrays).
#pragma once

#include "TorusMesh.h"

inline torlume::TorusMesh builtTorus() {
    torlume::TorusMesh t;
    t.allocate(24, 24);
    buildTorus(t);
    return t;
}
