// hello_gel.cpp - the smallest host: a 0.4 m gel cube dropped on the floor
// plane y = 0 in earth gravity. It prints the lowest node's height every 10
// frames: the gel falls, bounces and comes to rest on the plane.
#include <cmath>
#include <cstdio>

#include "zelloid.h"

namespace {

constexpr int kFps = 60;
constexpr float kMetric = 0.1f;  // lattice spacing in metres: 5 x 5 x 5 nodes make a 0.4 m cube
int g_subFrames = 1;             // the advised sub-frames per frame
ZVECTOR g_planePoint{0.0f, 0.0f, 0.0f};
ZVECTOR g_planeNormal{0.0f, 1.0f, 0.0f};

// Asked once per frame with a null gel for the sub-frames wanted; then called
// in every sub-frame, where the constraints are applied.
int SubFrame(CZLGelObject* gel, int, unsigned long) {
    if (gel == nullptr) return g_subFrames;
    gel->sustainPlane(ZPART_ALL, &g_planePoint, &g_planeNormal, nullptr);
    return 0;
}

float LowestNode(CZLGelObject& gel) {
    float lowest = INFINITY;
    for (int e = 1; e <= gel.getNPts(); ++e) {
        ZVECTOR p{0.0f, 0.0f, 0.0f};
        gel.getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &p);
        lowest = std::fmin(lowest, p.y);
    }
    return lowest;
}

}  // namespace

int main() {
    ZCUBE cube;
    ZSetDefaultCube(&cube);  // 5 x 5 x 5 lattice points
    cube.metric = kMetric;
    CZLGelForm form(&cube);
    form.fill();

    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[ZMATTER_GRAVITY_Y] = -9.81f;  // earth gravity in m/s^2 (the default is -1)
    g_subFrames = static_cast<int>(std::ceil(ZGetOptimumFr(kFps, kMetric, &matter)));

    CZLGelObject* gel = form.createGel(1, kFps, 0, 0, &matter);  // frames from 0, open-ended
    if (gel == nullptr) return 1;
    gel->makePhysical(ZSTATE_FIRST);  // a solver, but no rest shape yet
    gel->initialise(ZSTATE_REST);     // at rest in the built shape
    gel->setState(ZSTATE_FIRST);      // that is the start state
    ZVECTOR lift{0.0f, 0.5f - LowestNode(*gel), 0.0f};
    gel->translate(ZSTATE_CURRENT, &lift);  // lowest node 0.5 m above the plane
    gel->setState(ZSTATE_FIRST);            // the placed gel is the start state

    std::printf("hello_gel: %d nodes, %d sub-frames per frame at %d fps\n", gel->getNPts(), g_subFrames, kFps);
    for (int frame = 1; frame <= 240; ++frame) {
        gel->animate(SubFrame);
        if (frame % 10 == 0) std::printf("frame %3d  t = %.2f s  lowest node y = %.4f m\n", frame,
                                         gel->getCurrentTime(), LowestNode(*gel));
    }
    const float lowest = LowestNode(*gel);
    delete gel;
    return std::isfinite(lowest) ? 0 : 1;
}
