// zobject_identity.cpp - the gel object's lattice size record and the frame
// clock queries that need more than one clock word.
#include "gel/zobject.h"

void ZObject::getCubeStruct(ZCUBE* cube) {
    if (cube == nullptr) return;
    int ni = 0, nj = 0, nk = 0;
    if (ZTOPREC* top = topState(0)) {
        for (int n = 1; n <= npts; ++n) {
            if (top[n].i > ni) ni = top[n].i;
            if (top[n].j > nj) nj = top[n].j;
            if (top[n].k > nk) nk = top[n].k;
        }
    }
    *cube = ZCUBE{ni, nj, nk, metric, 1.0f, 1.0f, 1.0f};
}

void ZObject::setFirstFrame(int f) {
    clock.firstFrame = f;
    if (mainSet != nullptr && mainSet->kind[ZSK_DYN].states != nullptr) mainSet->kind[ZSK_DYN].states[0].frame = f;
}

float ZObject::getCurrentTimeInterval() {
    if (clock.inSubFrame == 0) return 0.0f;
    return clock.timeStep();
}
