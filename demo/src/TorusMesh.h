// The torus that the demonstration lights: positions, tangent frames and the
// client arrays OpenGL draws from.
#pragma once

#include <vector>

#include "Grid2D.h"
#include "Mat4.h"
#include "Vec3.h"

namespace torlume {

struct TorusMesh {
    int gridWidth = 24;   // vertices around the main ring (columns)
    int gridHeight = 24;  // vertices around the tube (rows)
    float torusMajorRadius = 0.5f;
    float torusMinorRadius = 0.25f;

    Grid2D<Vec3> torusPositions{1, 1};
    std::vector<Mat4> torusFrames;  // vertex k = c + r * gridWidth
    std::vector<float> vertices;    // x, y, z, 1 per vertex
    std::vector<float> normals;     // x, y, z per vertex
    std::vector<float> texCoords;   // s, t per vertex

    int vertexCount() const { return gridWidth * gridHeight; }

    // Sizes every array for the grid, frames as identities.
    void allocate(int width, int height);
};

// Tangent frame at ring angle theta and tube angle phi: rows T, B, N.
Mat4 torusFrame(double theta, double phi);

// Fills positions, frames and client arrays of an allocated mesh.
void buildTorus(TorusMesh& torus);

}  // namespace torlume
