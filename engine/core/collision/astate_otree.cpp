// astate_otree.cpp - the solver's octree over its surface faces, filed at the
// faces' predicted centres. The engine never rebuilds it by itself: the host
// does, inside its sub-frame callback, before a collision call.
#include "base/diagnostics.h"
#include "base/octree.h"
#include "solver/astate.h"

void ZAState::createOTree() {
    if (otree == nullptr) {
        ZDiag("ZAState::createOTree No otree, can't create!!\n");
        return;
    }
    // A gel without faces keeps the tree it had.
    if (faces < 1 || npts < 1 || faceList == nullptr || motionMask == nullptr ||
        pos == nullptr || dispX == nullptr || dispY == nullptr || dispZ == nullptr)
        return;
    ZWALLS box = {};
    getBoundsPart(1, ZSTATE_PREDICTED, &box);
    const float h = metric;
    float lo[3] = {box.xmin, box.ymin, box.zmin};
    float hi[3] = {box.xmax, box.ymax, box.zmax};
    float E = 0.0f;
    for (int a = 0; a < 3; ++a)
        if (hi[a] - lo[a] > E) E = hi[a] - lo[a];
    // Widen each axis into a cube of side E + 2h around the box's centre.
    for (int a = 0; a < 3; ++a) {
        const float e = hi[a] - lo[a];
        const float widen = e < E ? h + (E - e) / 2.0f : h;
        lo[a] -= widen;
        hi[a] += widen;
    }
    otree->build(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], 0.4f * h, faces);
    for (int f = 1; f <= faces; ++f) {
        float sum[3] = {0.0f, 0.0f, 0.0f};
        for (int n : faceList[f].node) {
            sum[0] += pos[n].x + dispX[n];
            sum[1] += pos[n].y + dispY[n];
            sum[2] += pos[n].z + dispZ[n];
        }
        otree->add(f, sum[0] / 4.0f, sum[1] / 4.0f, sum[2] / 4.0f);
    }
}

void ZAState::updateOTree() { createOTree(); }

void ZAState::destroyOTree() {
    if (otree != nullptr) otree->clear();
}
