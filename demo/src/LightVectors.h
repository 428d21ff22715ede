// Per-vertex tangent-space light and half vectors, split into the clamped
// positive and negative parts that the lighting passes read as vertex alpha.
#pragma once

#include <vector>

#include "TorusMesh.h"
#include "Vec3.h"

namespace torlume {

constexpr int kLightCount = 2;

struct LightColorArrays {
    // [light][part]: four floats (1, 1, 1, a) per vertex; parts +x, -x, +y,
    // -y, +z, -z of the tangent-space unit vector.
    std::vector<float> diffuse[kLightCount][6];
    std::vector<float> specular[kLightCount][6];

    void allocate(int vertexCount);
};

// Writes the six signed parts of tangent-space vector v at vertex k.
void storeSignedParts(std::vector<float> (&arrays)[6], int k, const Vec3& v);

// Diffuse arrays of every light that is on, from L = unit(light - P).
void computeLightVectors(const TorusMesh& torus, const Vec3 lightObjectPos[kLightCount],
                         const bool lightOn[kLightCount], LightColorArrays& arrays);

// Unit half vector between the directions to the light and to the eye.
Vec3 halfVector(const Vec3& lightPos, const Vec3& eyePos, const Vec3& p);

// Specular arrays of every light that is on, from the half vectors.
void computeHalfVectors(const TorusMesh& torus, const Vec3 lightObjectPos[kLightCount], const Vec3& eyeObjectPos,
                        const bool lightOn[kLightCount], LightColorArrays& arrays);

}  // namespace torlume
