// Example host: loads the engine library and drives it.
#include <cstdio>

#include "zelloid.h"

int main() {
    std::printf("zelloid loaded: g_pZL %s\n", g_pZL != nullptr ? "set" : "not set");

    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    std::printf("advised sub-frames for default matter at 30 fps, metric 1: %g\n",
                ZGetOptimumFr(30, 1.0f, &matter));

    ZVECTOR axis{0.0f, 0.0f, 1.5707964f};
    ZMATRIX turn;
    ZGetRotMat(&axis, &turn);
    ZVECTOR x{1.0f, 0.0f, 0.0f};
    ZRotateVector(&x, &x, &turn);
    std::printf("x turned a quarter about z: (%.3f, %.3f, %.3f)\n", x.x, x.y, x.z);

    POINT pts[2] = {{1, 2}, {3, 4}};
    if (g_pZL != nullptr) {
        g_pZL->IsSteady(pts, 2);
        std::printf("IsSteady on unchanged points: %d\n", g_pZL->IsSteady(pts, 2));
    }
    return 0;
}
