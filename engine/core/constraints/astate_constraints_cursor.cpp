// astate_constraints_cursor.cpp - the host's drag: a node or a whole part is
// carried from where it stood at the start of the frame toward the target in
// the host's drag record, in equal steps, arriving in the last sub-frame.
#include <cstring>

#include "base/mass_mean.h"
#include "base/zl_math.h"
#include "solver/astate.h"

namespace {

// Drag record words.
constexpr int kDragActive = 0;
constexpr int kDragNode = 1;
constexpr int kDragPart = 2;
constexpr int kDragGel = 3;
constexpr int kDragTarget = 17;  // 17..19: the target as x, y, z

ZVECTOR dragTarget(const ZBUTTONINFO* b) {
    ZVECTOR t;
    std::memcpy(&t, &b->word[kDragTarget], sizeof t);
    return t;
}

}  // namespace

void ZAState::sustainCursor(ZBUTTONINFO* b) {
    if (b == nullptr || clock == nullptr) return;
    const ZStepContext step = stepContext();
    const int sub = step.subFrame;
    const int count = step.subFrameCount;
    const float fraction = count != 0 ? static_cast<float>(sub) / static_cast<float>(count) : 0.0f;
    // At or before the initial frame (after initialise, or on rewinding) no
    // drag may carry over.
    if (clock->currentFrame <= clock->initialFrame) ZResetButtonInfo(b);
    if (b->word[kDragActive] == 0) return;

    ZVECTOR T = dragTarget(b);
    const int e = b->word[kDragNode];
    if (e != 0) {
        // A node the gel does not have is no drag of this gel.
        if (e < 1 || e > npts) return;
        const ZVECTOR S = frameStartPos[e];
        dispX[e] = (S.x + (T.x - S.x) * fraction) - pos[e].x;
        dispY[e] = (S.y + (T.y - S.y) * fraction) - pos[e].y;
        dispZ[e] = (S.z + (T.z - S.z) * fraction) - pos[e].z;
        return;
    }
    if (b->word[kDragPart] != 0 && b->word[kDragGel] != 0) dragPart(b->word[kDragPart], sub, count, &T);
}

void ZAState::dragPart(int q, int i, int n, ZVECTOR* T) {
    const uint32_t bit = motionBitInRange(q);
    if (n == 0 || T == nullptr || bit == 0) return;
    const float fraction = static_cast<float>(i) / static_cast<float>(n);
    float M = 0.0f;
    ZVECTOR CS = {0.0f, 0.0f, 0.0f};
    ZVECTOR CX = {0.0f, 0.0f, 0.0f};
    for (int e = 1; e <= npts; ++e) {
        if (!(motionMask[e] & bit)) continue;
        const float m = mass[e];
        M += m;
        CS.x += m * frameStartPos[e].x;
        CS.y += m * frameStartPos[e].y;
        CS.z += m * frameStartPos[e].z;
        CX.x += m * (pos[e].x + dispX[e]);
        CX.y += m * (pos[e].y + dispY[e]);
        CX.z += m * (pos[e].z + dispZ[e]);
    }
    // A part without mass has no centre to carry.
    if (!ZMassMean(M, &CS) || !ZMassMean(M, &CX)) return;
    const ZVECTOR t = *T;
    const ZVECTOR shift = {(CS.x + (t.x - CS.x) * fraction) - CX.x, (CS.y + (t.y - CS.y) * fraction) - CX.y,
                           (CS.z + (t.z - CS.z) * fraction) - CX.z};
    for (int e = 1; e <= npts; ++e) {
        if (!(motionMask[e] & bit)) continue;
        dispX[e] += shift.x;
        dispY[e] += shift.y;
        dispZ[e] += shift.z;
    }
}
