/*
 * Normalises a vector in place, returning its former length and leaving zero vectors unchanged.
 */
#include "Vec3.h"

#include <cmath>

namespace torlume {

float Vec3::normalize() {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f) return 0.0f;
    x /= length;
    y /= length;
    z /= length;
    return length;
}

}  // namespace torlume
