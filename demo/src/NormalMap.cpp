/*
 * Turns a height grid into unit surface normals and splits normals into six byte images by
 * component sign. heightsToNormals chains heightsToPoints, which lays pixels out in [0, 1] with
 * the height as z, and normalsFromPoints, which crosses central differences. splitSignedNormals
 * stores each component's magnitude in the image of its sign.
 */
#include "NormalMap.h"

#include <cstddef>

namespace torlume {
namespace {

// trunc(255 v) for v in [0, 1]; values outside (and NaN) are held to the range.
unsigned char unitToByte(float v) {
    // Written as !(v > 0) so that NaN also returns 0, since every comparison with NaN is false.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    // The product is truncated, not rounded: 0.5 gives 127.5, which becomes 127.
    return static_cast<unsigned char>(255.0f * v);
}

}  // namespace

void heightsToPoints(const Grid2D<float>& heights, Grid2D<Vec3>& points) {
    const int w = heights.width(), h = heights.height();
    points.resize(w, h);
    // A width of 1 would divide by zero, so 1 is used; the single x coordinate is then 0.
    const double sx = w > 1 ? w - 1.0 : 1.0;
    const double sy = h > 1 ? h - 1.0 : 1.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            points.at(x, y) = Vec3(static_cast<float>(x / sx), static_cast<float>(y / sy), heights.at(x, y));
}

void normalsFromPoints(const Grid2D<Vec3>& points, Grid2D<Vec3>& normals, float zScale) {
    const int w = points.width(), h = points.height();
    // On a size mismatch normals is left untouched.
    if (normals.width() != w || normals.height() != h) return;
    if (w < 3 || h < 3) {
        normals.fill(Vec3(0.0f, 0.0f, 1.0f));
        return;
    }
    for (int x = 1; x <= w - 2; ++x) {
        for (int y = 1; y <= h - 2; ++y) {
            const Vec3 dx = points.at(x + 1, y) - points.at(x - 1, y);
            const Vec3 dy = points.at(x, y + 1) - points.at(x, y - 1);
            Vec3 n = cross(dx, dy);
            // zScale above 1 enlarges the z component relative to the height slopes, so after
            // normalising the normals tilt less; the program passes 200.
            n.z = n.z * zScale;
            n.normalize();
            normals.at(x, y) = n;
        }
    }
    // Rows are copied before columns, so the column pass overwrites each corner with its diagonal
    // inner neighbour. For example, (0, 0) takes (1, 0), which already holds (1, 1).
    for (int x = 0; x < w; ++x) {
        normals.at(x, 0) = normals.at(x, 1);
        normals.at(x, h - 1) = normals.at(x, h - 2);
    }
    for (int y = 0; y < h; ++y) {
        normals.at(0, y) = normals.at(1, y);
        normals.at(w - 1, y) = normals.at(w - 2, y);
    }
}

void heightsToNormals(const Grid2D<float>& heights, Grid2D<Vec3>& normals, float zScale) {
    Grid2D<Vec3> points(1, 1);
    heightsToPoints(heights, points);
    // Copying points gives normals the matching size, which normalsFromPoints requires; every
    // value is then overwritten.
    normals = points;
    normalsFromPoints(points, normals, zScale);
}

SignedNormalBytes splitSignedNormals(const Grid2D<Vec3>& normals) {
    SignedNormalBytes out;
    out.width = normals.width();
    out.height = normals.height();
    const std::size_t count = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    // assign zeroes every image, so the image of the opposite sign keeps 0 for each component.
    for (auto& image : out.images) image.assign(count, 0);
    std::size_t i = 0;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x, ++i) {
            const Vec3& n = normals.at(x, y);
            for (int c = 0; c < 3; ++c) {
                const float v = n[c];
                // A zero component goes to the positive image as 0.
                if (v >= 0.0f)
                    out.images[2 * c][i] = unitToByte(v);
                else
                    out.images[2 * c + 1][i] = unitToByte(-v);
            }
        }
    }
    return out;
}

}  // namespace torlume
