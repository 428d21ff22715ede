// Readers of the binary greyscale ("P5") and colour ("P6") image files.
#pragma once

#include <string>

#include "Grid2D.h"
#include "Vec3.h"

namespace torlume {

// Largest width or height accepted from an image header.
constexpr int kMaxImageSide = 4096;

// Reads a "P5" file: heights (x, y) = byte / 255. Returns true when the grid
// was filled; a missing or malformed file leaves the grid unchanged.
bool readPGM(Grid2D<float>& heights, const std::string& path);

// Reads a "P6" file: colours (x, y) = (r, g, b) / 255. Returns true when the
// grid was filled; a missing or malformed file leaves the grid unchanged.
bool readPPM(Grid2D<Vec3>& colours, const std::string& path);

}  // namespace torlume
