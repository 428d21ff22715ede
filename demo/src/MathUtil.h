// Small scalar helpers of the lighting demonstration.
#pragma once

namespace torlume {

// Degrees to radians, computed in double precision.
inline float degToRad(double degrees) {
    return static_cast<float>(degrees * 3.141592653589793 / 180.0);
}

inline float clampf(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

}  // namespace torlume
