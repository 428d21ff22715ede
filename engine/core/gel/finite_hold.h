// finite_hold.h - what a gel keeps so that a frame whose step leaves a
// non-finite position or velocity can be undone (gel/zobject_stepping.cpp).
//
// An explicit step that is too long for the matter (too few sub-frames per
// frame) grows without bound and, a few frames later, overflows into
// infinities and NaNs, which then spread through every later frame. The gel
// copies, at the start of every computed frame, what the next step reads:
// positions, velocities, step displacements, link strains (current and
// previous) and turned rest offsets; the rest frames follow from the rest
// offsets. When the frame ends with a non-finite position or velocity, the
// copy is put back and the gel is held: later frames run no sub-frame and
// keep that state, until the host changes the sub-frame count of the frame,
// the matter, or the positions or velocities (a state it sets, a rewind to a
// snapshot, a new solver). A frame that started from non-finite values (the
// host set them) has no finite copy: it keeps the host's values, held alike.
#ifndef ZELLOID_FINITE_HOLD_H
#define ZELLOID_FINITE_HOLD_H

#include <vector>

#include "zelloid_types.h"

class ZAState;

/// The frame-start copy of a gel's working state and the hold it may be in.
struct ZFiniteHold {
    const ZAState* solver = nullptr;   ///< the solver the copy was taken from; null: no copy
    std::vector<ZVECTOR> pos;          ///< positions, velocities, step displacements (npts + 1)
    std::vector<ZVECTOR> vel;
    std::vector<float> disp;           ///< x, y, z rows of npts + 1 each
    std::vector<float> links;          ///< the nine per-link rows, linkEntries each

    bool kept = false;                 ///< true from the copy (or a held frame's start) to the frame's end
    bool held = false;                 ///< true: later frames keep the copy
    int heldSubFrames = 0;             ///< sub-frames of the frame that failed
    std::vector<ZMATTER> heldMatter;   ///< the solver's matter when it failed (npts + 1)
};

#endif  // ZELLOID_FINITE_HOLD_H
