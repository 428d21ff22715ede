// Multipass bump lighting: N . L and (N . H)^8 evaluated per pixel with
// alpha textures, vertex alpha and blending into destination alpha.
#pragma once

#include "DemoScene.h"

namespace torlume {

// true: blending on, depth GL_EQUAL without writes; false: blending off,
// depth GL_LESS with writes.
void setAccumulateState(bool accumulate);

// One lighting term of light l: count < 0 the diffuse term, count >= 0 the
// specular term with its alpha squared count times. first is true when
// nothing has been drawn yet in the frame.
void renderLightPass(DemoScene& scene, int l, const float colour[4], int count, bool first);

// The whole multipass branch of a frame for every light that is on.
void renderOimLighting(DemoScene& scene, const float diffuse[4], const float specular[4], const float ambient[4]);

// Overlays: lines halfway to each light, and the unit half vectors.
void drawLightVectors(const DemoScene& scene);
void drawHalfVectors(const DemoScene& scene);

}  // namespace torlume
