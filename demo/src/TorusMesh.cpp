/*
 * Builds a parametric torus on a gridWidth x gridHeight grid. allocate must run first to size the
 * position grid, frame list and flat client arrays, and buildTorus then fills them in row-major
 * order k = c + r * gridWidth. Column c maps to the ring angle and row r to the tube angle, each
 * running from 0 to 2 pi inclusive. The first and last columns, and likewise the first and last
 * rows, therefore coincide in space but carry different texture coordinates, so the texture wraps
 * without a seam.
 */
#include "TorusMesh.h"

#include <cmath>
#include <cstddef>

namespace torlume {

void TorusMesh::allocate(int width, int height) {
    gridWidth = width;
    gridHeight = height;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    torusPositions.resize(width, height);
    torusFrames.assign(n, Mat4());
    vertices.assign(4 * n, 0.0f);
    normals.assign(3 * n, 0.0f);
    texCoords.assign(2 * n, 0.0f);
}

Mat4 torusFrame(double theta, double phi) {
    const double ct = std::cos(theta), st = std::sin(theta);
    const double cp = std::cos(phi), sp = std::sin(phi);
    const double rows[3][3] = {
        {-st, ct, 0.0},            // T: along the main ring
        {-ct * sp, -st * sp, cp},  // B: along the tube
        {ct * cp, st * cp, sp},    // N: outward normal
    };
    Mat4 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.at(r, c) = static_cast<float>(rows[r][c]);
    return m;
}

void buildTorus(TorusMesh& torus) {
    const int w = torus.gridWidth, h = torus.gridHeight;
    const double R = torus.torusMajorRadius, rr = torus.torusMinorRadius;
    const double pi = 3.1415927;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            // With w = 24, c = 0 gives s = 0 and c = 23 gives s = 1, so theta covers one full
            // turn.
            const double s = c / (w - 1.0);
            const double t = r / (h - 1.0);
            const double theta = (s + s) * pi;
            const double phi = (t + t) * pi;
            const double ct = std::cos(theta), st = std::sin(theta);
            const double cp = std::cos(phi), sp = std::sin(phi);
            // The centre of the tube circle sits at radius R in the xy plane, and the tube offset
            // rr lies along the outward normal (ct cp, st cp, sp), which is also the normal stored
            // below.
            const Vec3 p(static_cast<float>((rr * cp) * ct + R * ct), static_cast<float>((rr * cp) * st + R * st),
                         static_cast<float>(rr * sp));
            const std::size_t k = static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * w;
            torus.torusPositions.at(c, r) = p;
            torus.torusFrames[k] = torusFrame(theta, phi);
            float* v = &torus.vertices[4 * k];
            v[0] = p.x;
            v[1] = p.y;
            v[2] = p.z;
            v[3] = 1.0f;
            float* n = &torus.normals[3 * k];
            n[0] = static_cast<float>(ct * cp);
            n[1] = static_cast<float>(st * cp);
            n[2] = static_cast<float>(sp);
            float* tc = &torus.texCoords[2 * k];
            tc[0] = static_cast<float>(s);
            tc[1] = static_cast<float>(t);
        }
    }
}

}  // namespace torlume
