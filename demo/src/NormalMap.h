// Normal map derived from a height image and its split into signed parts.
#pragma once

#include <vector>

#include "Grid2D.h"
#include "Vec3.h"

namespace torlume {

// points (x, y) = (x / (w - 1), y / (h - 1), heights (x, y)); a coordinate
// along a side of one pixel is 0.
void heightsToPoints(const Grid2D<float>& heights, Grid2D<Vec3>& points);

// Central-difference normals with the z component scaled by zScale before
// normalising; border rows and columns copy their inner neighbours. Acts
// only when normals has the size of points. A grid under 3 x 3 has no inner
// pixel and gets flat normals (0, 0, 1).
void normalsFromPoints(const Grid2D<Vec3>& points, Grid2D<Vec3>& normals, float zScale);

void heightsToNormals(const Grid2D<float>& heights, Grid2D<Vec3>& normals, float zScale);

// The six byte images +x, -x, +y, -y, +z, -z of a normal grid: each pixel
// holds trunc(255 c) of its component c in the image of c's sign, 0 in the
// other. Index x + y * width.
struct SignedNormalBytes {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> images[6];
};
SignedNormalBytes splitSignedNormals(const Grid2D<Vec3>& normals);

}  // namespace torlume
