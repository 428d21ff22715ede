// Everything the display, the keyboard and the lighting passes share.
#pragma once

#include "KeyFlags.h"
#include "LightVectors.h"
#include "Mat4.h"
#include "Textures.h"
#include "TorusMesh.h"
#include "Vec3.h"

namespace torlume {

struct DemoScene {
    TorusMesh torus;
    LightColorArrays lightArrays;
    SignedNormalTextures normalTextures;
    Texture2D colorTexture;

    KeyFlags keyFlags;
    bool lightOn[kLightCount] = {false, true};
    Vec3 light1Position;  // object space of the torus
    Vec3 light2Position;  // eye space
    Vec3 lightObjectPos[kLightCount];
    Vec3 eyeObjectPos;
    Mat4 modelviewMatrix;
    Mat4 inverseModelview;
    float textureOffsetT = 0.0f;
    float textureScale = 3.0f;
};

}  // namespace torlume
