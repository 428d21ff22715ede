// pair_search.h - the search of one pair of collision parts: the points of a
// part of one solver against the surface faces of a part of another (or the
// same) solver, point by point.
//
// A search visits its collision points in rising order (the nodes, then the
// edge midpoints) and carries one thing from point to point: whether the
// widened test (a point projecting just beyond the edges of its faces) is
// still open. It is open from the start until a contact lies inside a face in
// either parameter, and then stays closed. So a run of points can be searched
// on its own once that is known at its start; a run searched with the test
// closed tells whether it could have found otherwise with the test open.
#ifndef ZELLOID_PAIR_SEARCH_H
#define ZELLOID_PAIR_SEARCH_H

#include <cstdint>

#include "zelloid_types.h"

class ZAState;
struct ZCList;
struct ZStepContext;

/// What every point of one pair search shares.
struct ZPairSearch {
    ZAState* pointBody = nullptr;  ///< the solver whose points are searched
    ZAState* faceBody = nullptr;   ///< the solver whose faces are searched
    uint32_t pointBit = 0;         ///< active-mask bit of the point part
    uint32_t faceBit = 0;          ///< active-mask bit of the face part
    float pointThickness = 0.0f;
    float faceThickness = 0.0f;
    float dt = 0.0f;  ///< the contact time step of the point body's sub-frame
    float h = 0.0f;   ///< the face body's lattice spacing: the reach of the centre test
    int flags = 0;    ///< projection flags (one-layer sides)
    int points = 0;   ///< collision points of the point body: nodes, then edges
    bool self = false;
    bool flat = false;  ///< the point body is one layer thick
    /// Bounds of the centres of the face body's active faces: a point a
    /// spacing or more outside them along an axis passes no centre test.
    float lo[3] = {0.0f, 0.0f, 0.0f};
    float hi[3] = {0.0f, 0.0f, 0.0f};
};

/// The state of a run of points of one search.
struct ZPairRun {
    /// Room for the face body's octree query (its itemCapacity() + 1 words),
    /// or null to query into the tree's own list.
    int* candidates = nullptr;
    bool widening = true;  ///< in and out: the widened test is open
    bool contacted = false;  ///< out: the run put a contact
    /// Out: the run met a face that the widened test alone would have taken,
    /// before any contact of the run; only then does its outcome depend on
    /// `widening` at its start.
    bool openingMatters = false;
};

/// Prepares a search of the points of part pp of pointBody against the
/// faces of part fp of faceBody, in the sub-frame step of the point body;
/// false when it can find nothing (no bodies, no faces, no clock, no face
/// of the part).
bool ZBeginPairSearch(ZPairSearch* search, ZAState* pointBody, ZAState* faceBody, int pp, int fp,
                      float pointThickness, float faceThickness, const ZStepContext& step);

/// True when collision point q (1..points) is in the point part and close
/// enough to the face box to pass a centre test; only such points can make
/// contacts.
bool ZPairPointNear(const ZPairSearch& search, int q);

/// Searches collision point q (a near one) against the faces, putting its
/// contacts into list by the list's rule (ZPutToCList).
void ZSearchPairPoint(const ZPairSearch& search, int q, ZCList* list, ZPairRun* run);

#endif  // ZELLOID_PAIR_SEARCH_H
