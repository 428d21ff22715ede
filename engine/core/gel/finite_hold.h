// finite_hold.h - what a gel keeps so that a frame whose step went wrong can
// be undone, and what it last said about its matter (the guard of each
// computed frame, gel/zobject_finite_hold.cpp).
//
// An explicit step that is too long for the matter (too few sub-frames per
// frame) grows without bound and, a few frames later, overflows into
// infinities and NaNs, which then spread through every later frame. The gel
// copies, at the start of every computed frame, what the next step reads:
// positions, velocities, step displacements, link strains (current and
// previous) and turned rest offsets; the rest frames follow from the rest
// offsets. The copy is put back and the gel held when the frame ends
//   - with a non-finite position or velocity, or
//   - with a link that swung over: the link's deviation from its rest offset
//     (in its node's frame) turned to the other side within the frame's last
//     sub-frame, by more than the link's rest length, and grew doing so,
//     from at least 1/64 of that length. That is the mode of a step too long
//     for the matter, whose sign flips and grows at every sub-frame (a
//     factor of 3 to 60 per sub-frame at 1 to 4 sub-frames where 10 are
//     advised); a stable run turns a deviation back over many sub-frames,
//     and a host that drags a node moves it along, not back and forth.
// Held, later frames run no sub-frame and keep that state, until the host
// changes the sub-frame count of the frame, the matter, or the positions or
// velocities (a state it sets, a rewind to a snapshot, a new solver). A
// frame that started from non-finite values (the host set them) has no
// finite copy: it keeps the host's values, held alike.
//
// At the start of every computed frame the gel also compares its matter
// with the stability limits of the frame's sub-frame count: a node whose
// stiffness or damping lies above the limits that ZGetMatRange gives for
// one sub-frame more than the frame runs (those limits are about one
// sub-frame conservative) makes one diagnostic line, said again only when
// the neediest node, its advice or the count changes, or after frames
// within the limits. The frame runs all the same.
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

    /// The matter beyond its limits that the last line named: its node (0
    /// none since the matter was last within them), that node's advised
    /// sub-frames and the frame's count.
    int limitNode = 0;
    float limitAdvice = 0.0f;
    int limitSubFrames = 0;
};

#endif  // ZELLOID_FINITE_HOLD_H
