/*
 * Builds per-vertex lighting arrays for each light that is on. For diffuse, the arrays hold the
 * unit direction from the vertex to the light. For specular, they hold the half vector between the
 * light and eye directions. Each direction is transformed by the vertex's frame and split into six
 * clamped signed parts. allocate must run with the torus vertex count first, since
 * storeSignedParts writes at 4 * k unchecked. Arrays of a light that is off keep their earlier
 * values.
 */
#include "LightVectors.h"

#include <cstddef>

#include "MathUtil.h"

namespace torlume {

void LightColorArrays::allocate(int vertexCount) {
    const std::size_t n = 4 * static_cast<std::size_t>(vertexCount);
    for (int l = 0; l < kLightCount; ++l) {
        for (int i = 0; i < 6; ++i) {
            // Every float starts at 1, so a light never computed reads alpha 1 for every part.
            diffuse[l][i].assign(n, 1.0f);
            specular[l][i].assign(n, 1.0f);
        }
    }
}

// Example: v = (0.6, -0.8, 0) gives alphas +x 0.6, -x 0, +y 0, -y 0.8, +z 0, -z 0.
void storeSignedParts(std::vector<float> (&arrays)[6], int k, const Vec3& v) {
    for (int c = 0; c < 3; ++c) {
        float* pos = &arrays[2 * c][4 * static_cast<std::size_t>(k)];
        float* neg = &arrays[2 * c + 1][4 * static_cast<std::size_t>(k)];
        pos[0] = pos[1] = pos[2] = 1.0f;
        neg[0] = neg[1] = neg[2] = 1.0f;
        pos[3] = clampf(v[c], 0.0f, 1.0f);
        neg[3] = clampf(-v[c], 0.0f, 1.0f);
    }
}

void computeLightVectors(const TorusMesh& torus, const Vec3 lightObjectPos[kLightCount],
                         const bool lightOn[kLightCount], LightColorArrays& arrays) {
    for (int l = 0; l < kLightCount; ++l) {
        if (!lightOn[l]) continue;
        for (int r = 0; r < torus.gridHeight; ++r) {
            for (int c = 0; c < torus.gridWidth; ++c) {
                // Same row-major index as the grid, so it picks the frame of vertex (c, r).
                const int k = c + r * torus.gridWidth;
                Vec3 L = lightObjectPos[l] - torus.torusPositions.at(c, r);
                L.normalize();
                Vec3 t;
                torus.torusFrames[k].transformPoint(L, t);
                storeSignedParts(arrays.diffuse[l], k, t);
            }
        }
    }
}

Vec3 halfVector(const Vec3& lightPos, const Vec3& eyePos, const Vec3& p) {
    Vec3 toLight = lightPos - p;
    toLight.normalize();
    Vec3 toEye = eyePos - p;
    toEye.normalize();
    // Both directions are unit length before summing, so the light and the eye weigh equally in
    // the half vector.
    Vec3 h = toLight + toEye;
    h.normalize();
    return h;
}

void computeHalfVectors(const TorusMesh& torus, const Vec3 lightObjectPos[kLightCount], const Vec3& eyeObjectPos,
                        const bool lightOn[kLightCount], LightColorArrays& arrays) {
    for (int l = 0; l < kLightCount; ++l) {
        if (!lightOn[l]) continue;
        for (int r = 0; r < torus.gridHeight; ++r) {
            for (int c = 0; c < torus.gridWidth; ++c) {
                const int k = c + r * torus.gridWidth;
                const Vec3 h = halfVector(lightObjectPos[l], eyeObjectPos, torus.torusPositions.at(c, r));
                Vec3 t;
                torus.torusFrames[k].transformPoint(h, t);
                storeSignedParts(arrays.specular[l], k, t);
            }
        }
    }
}

}  // namespace torlume
