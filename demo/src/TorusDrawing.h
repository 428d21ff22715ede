// Draws the torus mesh from the client arrays the caller has enabled.
#pragma once

#include "TorusMesh.h"

namespace torlume {

// Points the vertex, normal and texture-coordinate arrays at the mesh.
void setTorusPointers(const TorusMesh& torus);

// One quad strip per column pair, rows 0 to gridHeight - 1.
void drawTorus(const TorusMesh& torus);

}  // namespace torlume
