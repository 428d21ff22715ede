// gel_screen.cpp - projection, link recording, iteration, rectangle
// selection, draw masks and picking of one gel through a camera.
#include "screen/gel_screen.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/part_mask.h"
#include "solver/astate.h"

namespace zlscreen {

namespace {

// This start value sits below the float maximum, so any finite squared distance smaller than it
// can be kept.
constexpr float kFarSquared = 9e30f;        // start of the nearest-node searches
// This is about 31.6 pixels in radius; a face whose centre projects farther from the click is
// never picked.
constexpr float kFaceReachSquared = 1000.0f;  // square pixels around a solid gel's face centre

ZVECTOR sub(const ZVECTOR& a, const ZVECTOR& b) { return ZVECTOR{a.x - b.x, a.y - b.y, a.z - b.z}; }
ZVECTOR cross(const ZVECTOR& a, const ZVECTOR& b) {
    return ZVECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const ZVECTOR& a, const ZVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Every projection path needs both the per-node view records and the positions, so each one checks
// this first.
bool hasViewRecords(const ZObject* gel) { return gel->viewRecords != nullptr && gel->pos != nullptr; }

/// Records the link x-y when y is x's +1 neighbour in one of the axes, or x is y's.
void recordFaceEdge(ZObject* gel, int x, int y) {
    // Both directions are checked because a face edge can run either way. The partner is stored at
    // the link's minus end, so a link shared by two faces is recorded once. Example: with nbIp[5]
    // == 9, the edge 9-5 sets viewRecords[5].partner[0] = 9.
    const int* plus[3] = {gel->nbIp, gel->nbJp, gel->nbKp};
    for (int axis = 0; axis < 3; ++axis) {
        if (plus[axis] == nullptr) continue;
        if (plus[axis][x] == y) gel->viewRecords[x].partner[axis] = y;
        if (plus[axis][y] == x) gel->viewRecords[y].partner[axis] = x;
    }
}

/// Mask and kinds of the node selection (see iterateV2).
void selection(const ZObject* gel, int part, int kind, int draw, uint32_t* mask, int* kinds) {
    // With no draw flags, the selection is the bit ZPartBitModulo32 gives for the part, with the
    // caller's kinds.
    if (draw == 0) {
        *mask = ZPartBitModulo32(part);
        *kinds = kind;
        return;
    }
    // With draw flags, the mask is the union of the draw masks of the requested kinds, and a kind
    // whose mask is empty is dropped. Example: draw = motion|active with drawMasks {0x5, x, 0}
    // gives mask 0x5 and kinds = motion.
    const int bits[3] = {ZKIND_MOTION, ZKIND_COLLISION, ZKIND_ACTIVE};
    *mask = 0;
    *kinds = 0;
    for (int i = 0; i < 3; ++i) {
        if ((draw & bits[i]) == 0) continue;
        *mask |= gel->drawMasks[i];
        if (gel->drawMasks[i] != 0) *kinds |= bits[i];
    }
}

/// Calls fn(n) for every selected node, once per matching kind, in the
/// order motion, collision, active.
template <typename Fn>
void eachSelectedNode(ZObject* gel, uint32_t mask, int kinds, Fn fn) {
    // Active nodes come from the solver's collActive array, so the active kind yields nothing when
    // the gel has no solver.
    const uint32_t* masks[3] = {(kinds & ZKIND_MOTION) != 0 ? gel->motionMask : nullptr,
                                (kinds & ZKIND_COLLISION) != 0 ? gel->collisionMask : nullptr,
                                (kinds & ZKIND_ACTIVE) != 0 && gel->solver != nullptr ? gel->solver->collActive
                                                                                      : nullptr};
    for (const uint32_t* m : masks) {
        if (m == nullptr) continue;
        // Nodes are numbered from 1 to npts, so index 0 is never offered.
        for (int n = 1; n <= gel->npts; ++n)
            if ((m[n] & mask) != 0) fn(n);
    }
}

/// Window pixel and depth of a world point.
ZVECTOR pixelOf(const ZCamera* cam, const ZGWININFO* win, const ZVECTOR& p) {
    ZVECTOR v;
    // The window transform runs in place on v, after the camera has turned the world point into
    // view coordinates.
    cam->tf3DTo2D(&p, &v);
    ZCamera::tf2DToWin2D(win, &v, &v);
    return v;
}

float squaredPixelDistance(int x, int y, const ZVECTOR& p) {
    const float dx = static_cast<float>(x) - p.x, dy = static_cast<float>(y) - p.y;
    return dx * dx + dy * dy;
}

/// The pixel cx + trunc(w v / 2) computed in double; false when it is no
/// finite value that fits in an int.
bool pixelCoordinate(int centre, int size, float v, int64_t* out) {
    // The sum is taken in double so that a huge view value cannot overflow an int. The negated
    // form also rejects NaN. Example: centre 400, size 800, v 0.5 gives 400 + 200 = 600. For y the
    // caller passes -h, which flips the axis.
    const double p = static_cast<double>(centre) + std::trunc(static_cast<double>(size) * static_cast<double>(v) / 2.0);
    if (!(p >= static_cast<double>(std::numeric_limits<int>::min()) &&
          p <= static_cast<double>(std::numeric_limits<int>::max())))
        return false;
    *out = static_cast<int64_t>(p);
    return true;
}

/// p strictly between the two bounds, either of which may be the larger.
bool strictlyBetween(int64_t p, int64_t a, int64_t b) { return a < b ? (a < p && p < b) : (b < p && p < a); }

}  // namespace

// ---- Projection ----

bool faceFacesCamera(const ZObject* gel, const ZFACE4& f, const ZCamera* cam, ZVECTOR* c) {
    const ZVECTOR& A = gel->pos[f.node[0]];
    const ZVECTOR& B = gel->pos[f.node[1]];
    const ZVECTOR& C = gel->pos[f.node[2]];
    const ZVECTOR& D = gel->pos[f.node[3]];
    *c = ZVECTOR{0.25f * (A.x + B.x + C.x + D.x), 0.25f * (A.y + B.y + C.y + D.y), 0.25f * (A.z + B.z + C.z + D.z)};
    // The normal is (D-A)×(B-A). The face counts as facing the camera when this normal points
    // against the line from the camera to the centre; an edge-on face, with a dot product of 0,
    // does not count.
    const ZVECTOR n = cross(sub(D, A), sub(B, A));
    return dot(n, sub(*c, cam->position)) < 0.0f;
}

void projectNodes(ZObject* gel, const ZCamera* cam) {
    if (!hasViewRecords(gel)) return;
    // All partners are cleared, index 0 included, so no link survives from an earlier camera or
    // mode.
    for (int n = 0; n <= gel->npts; ++n)
        for (int& p : gel->viewRecords[n].partner) p = 0;
    // Mode 0 records no links. Mode 4 records every neighbour link that passes the selector test.
    // Any other value records the edges of the faces that face the camera.
    const int g = cam->gelLinkMode;
    if (g == 0) return;
    if (g == 4) {
        const int* plus[3] = {gel->nbIp, gel->nbJp, gel->nbKp};
        const int* selector[3] = {gel->selectorI, gel->selectorJ, gel->selectorK};
        for (int n = 1; n <= gel->npts; ++n)
            for (int axis = 0; axis < 3; ++axis) {
                // An axis is skipped when either its neighbour table or its selector table is
                // missing.
                if (plus[axis] == nullptr || selector[axis] == nullptr) continue;
                const int m = plus[axis][n];
                // A link whose upper node has filled cells only on its far
                // side belongs to no filled cell.
                if (m != 0 && selector[axis][m] != 1) gel->viewRecords[n].partner[axis] = m;
            }
        return;
    }
    // Without a face list, the face-based modes record no links at all.
    if (gel->faceList == nullptr) return;
    const bool flat = gel->isFlat() != 0;
    for (int f = 1; f <= gel->faces; ++f) {
        const ZFACE4& face = gel->faceList[f];
        ZVECTOR c;
        // A flat gel records the edges of every face, whichever way the face points.
        if (!faceFacesCamera(gel, face, cam, &c) && !flat) continue;
        // The mask (e + 1) & 3 wraps from the fourth corner back to the first, which closes the
        // quad.
        for (int e = 0; e < 4; ++e) recordFaceEdge(gel, face.node[e], face.node[(e + 1) & 3]);
    }
}

void viewTransform(ZObject* gel, const ZCamera* cam) {
    if (!hasViewRecords(gel)) return;
    projectNodes(gel, cam);
    // Links are recorded before projecting, and nodes 1 to npts are projected into their view
    // records; node 0 is not.
    for (int n = 1; n <= gel->npts; ++n) cam->project(&gel->pos[n], &gel->viewRecords[n]);
}

// ---- Parts and draw masks ----

void editLoopedPart(ZObject* gel, int part, int kind, int op, const ZGWININFO* win, const ZCamera* cam, int x0,
                    int y0, int x1, int y1) {
    if (win == nullptr || !hasViewRecords(gel)) return;
    viewTransform(gel, cam);
    int w, h, cx, cy;
    // windowOf supplies the width, height and centre that pixelCoordinate uses to turn view
    // coordinates into pixels.
    ZCamera::windowOf(win, &w, &h, &cx, &cy);
    for (int n = 1; n <= gel->npts; ++n) {
        const ZVECTOR2& v = gel->viewRecords[n].view;
        // A node near the camera's plane projects far outside any window:
        // it is skipped when its pixel does not fit in an int.
        int64_t px, py;
        if (!pixelCoordinate(cx, w, v.x, &px) || !pixelCoordinate(cy, -h, v.y, &py)) continue;
        // Both tests are strict, so a node exactly on the rectangle's border is left out. The
        // corners may come in any order: with x0 = 100 and x1 = 20, px = 50 is inside.
        if (strictlyBetween(px, x0, x1) && strictlyBetween(py, y0, y1)) gel->editPart(part, kind, n, op);
    }
}

void editDrawPart(ZObject* gel, int part, int kind, int op) {
    // Only parts 0 to 31 have a bit; any other part changes nothing.
    if (part < 0 || part > 31) return;
    const int bits[3] = {ZKIND_MOTION, ZKIND_COLLISION, ZKIND_ACTIVE};
    const uint32_t bit = uint32_t{1} << static_cast<uint32_t>(part);
    for (int i = 0; i < 3; ++i) {
        if ((kind & bits[i]) == 0) continue;
        // Op 3 clears the whole mask of the kind, op 1 sets the part's bit (part 4 sets 0x10), op
        // 0 clears that bit, and any other op does nothing.
        if (op == 3)
            gel->drawMasks[i] = 0;
        else if (op == 1)
            gel->drawMasks[i] |= bit;
        else if (op == 0)
            gel->drawMasks[i] &= ~bit;
    }
}

// ---- Iteration ----

void iterateV2(ZObject* gel, int part, int kind, int draw, const ZCamera* cam, ZLNodeView2Callback cb) {
    if (cb == nullptr || !hasViewRecords(gel)) return;
    viewTransform(gel, cam);
    uint32_t mask;
    int kinds;
    selection(gel, part, kind, draw, &mask, &kinds);
    // The callback gets the owning handle, the node's projected view position and the gel's user
    // data.
    eachSelectedNode(gel, mask, kinds, [&](int n) { cb(gel->owner, &gel->viewRecords[n].view, gel->userData); });
}

void iterateV3(ZObject* gel, int part, int kind, int draw, ZLNodeView3Callback cb) {
    // Works on world positions only, so no camera or projection is needed.
    if (cb == nullptr || gel->pos == nullptr) return;
    uint32_t mask;
    int kinds;
    selection(gel, part, kind, draw, &mask, &kinds);
    eachSelectedNode(gel, mask, kinds, [&](int n) { cb(gel->owner, &gel->pos[n], gel->userData); });
}

void iterateL2(ZObject* gel, const ZCamera* cam, ZLLinkView2Callback cb) {
    // Links are drawn only when the camera's link mode has bit 2 or bit 4 set.
    if (cb == nullptr || (cam->gelLinkMode & (2 | 4)) == 0 || !hasViewRecords(gel)) return;
    viewTransform(gel, cam);
    ZVIEWREC* rec = gel->viewRecords;
    for (int n = 1; n <= gel->npts; ++n)
        for (int axis = 0; axis < 3; ++axis) {
            const int m = rec[n].partner[axis];
            if (m == 0) continue;
            // A node with a zero outcode counts as inside the view, and a link with both ends
            // outside is skipped.
            const bool nIn = rec[n].outcode == 0, mIn = rec[m].outcode == 0;
            if (!nIn && !mIn) continue;
            // The outside end moves to where the link leaves the view; a link
            // whose crossing the clipping cannot find is not drawn.
            if (nIn && !mIn && !ZCamera::clipToView(&rec[n].cam, &rec[m].cam, &rec[m].view)) continue;
            // Clipping writes only the outside node's view entry; its camera-space position stays
            // as it was, so each later link clips from it afresh.
            if (mIn && !nIn && !ZCamera::clipToView(&rec[m].cam, &rec[n].cam, &rec[n].view)) continue;
            cb(gel->owner, &rec[n].view, &rec[m].view, gel->userData);
        }
}

// Every face is passed in world coordinates, with no facing test and no camera.
void iterateF4(ZObject* gel, ZLFaceView4Callback cb) {
    if (cb == nullptr || gel->faceList == nullptr || gel->pos == nullptr) return;
    for (int f = 1; f <= gel->faces; ++f) {
        const ZFACE4& face = gel->faceList[f];
        cb(gel->owner, &gel->pos[face.node[0]], &gel->pos[face.node[1]], &gel->pos[face.node[2]],
           &gel->pos[face.node[3]], gel->userData);
    }
}

// ---- Picking ----

void nearestR2(ZObject* gel, int part, int x, int y, const ZGWININFO* win, const ZCamera* cam, int* node,
               ZVECTOR* out) {
    // Without a window the outputs are left untouched.
    if (win == nullptr) return;
    float best = kFarSquared;
    int found = 0;
    ZVECTOR kept{0.0f, 0.0f, 0.0f};
    // Without a motion mask or positions nothing is searched, and node 0 with a zero vector is
    // reported.
    if (gel->motionMask != nullptr && gel->pos != nullptr) {
        const uint32_t bit = ZPartBitModulo32(part);
        for (int n = 1; n <= gel->npts; ++n) {
            if ((gel->motionMask[n] & bit) == 0) continue;
            const ZVECTOR p = pixelOf(cam, win, gel->pos[n]);
            const float d2 = squaredPixelDistance(x, y, p);
            // The comparison is strict, so on a tie the lower-numbered node is kept.
            if (d2 < best) {
                best = d2;
                found = n;
                kept = p;
            }
        }
    }
    // A node of 0 means that no node of the part was found.
    if (node != nullptr) *node = found;
    if (out != nullptr) *out = kept;
}

void nearestR3(ZObject* gel, int part, int x, int y, int z, int* node, ZVECTOR* out) {
    float best = kFarSquared;
    int found = 0;
    if (gel->motionMask != nullptr && gel->pos != nullptr) {
        const uint32_t bit = ZPartBitModulo32(part);
        const ZVECTOR q{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        for (int n = 1; n <= gel->npts; ++n) {
            if ((gel->motionMask[n] & bit) == 0) continue;
            const ZVECTOR d = sub(q, gel->pos[n]);
            const float d2 = dot(d, d);
            if (d2 < best) {
                best = d2;
                found = n;
            }
        }
    }
    if (node != nullptr) *node = found;
    // When nothing was found, found is 0 and the position reported is pos[0].
    if (out != nullptr) *out = gel->pos != nullptr ? gel->pos[found] : ZVECTOR{0.0f, 0.0f, 0.0f};
}

void nearestF4Flat(ZObject* gel, int x, int y, const ZGWININFO* win, const ZCamera* cam, int* face, int* dir,
                   ZVECTOR* out) {
    if (win == nullptr) return;
    float best = kFarSquared;
    int keptNode = 0, keptDir = 0;
    ZVECTOR kept{0.0f, 0.0f, 0.0f};
    // The candidates are each node's links to its +j neighbour (dir 1) and to its +i neighbour
    // (dir 2), measured at the pixel of the link's midpoint.
    if (gel->pos != nullptr && gel->nbIp != nullptr && gel->nbJp != nullptr) {
        for (int n = 1; n <= gel->npts; ++n)
            for (int d = 1; d <= 2; ++d) {
                const int m = d == 1 ? gel->nbJp[n] : gel->nbIp[n];
                if (m == 0) continue;
                const ZVECTOR& a = gel->pos[n];
                const ZVECTOR& b = gel->pos[m];
                const ZVECTOR mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
                const ZVECTOR p = pixelOf(cam, win, mid);
                const float d2 = squaredPixelDistance(x, y, p);
                if (d2 < best) {
                    best = d2;
                    keptNode = n;
                    keptDir = d;
                    kept = p;
                }
            }
        // The link borders two cells: the one of the kept node and, on the
        // pixel's side of the link, the one of its i-1 (j-1) neighbour.
        if (keptDir == 1 && gel->nbIm != nullptr) {
            const int c = gel->nbIm[keptNode];
            // Example: the kept link is at pixel x = 200 from node 12, nbIm[12] = 11 is filled and
            // the click is at x = 190, so the result becomes node 11.
            if (c != 0 && gel->cellFill != nullptr && gel->cellFill[c] != 0 && static_cast<float>(x) < kept.x)
                keptNode = c;
        } else if (keptDir == 2 && gel->nbJm != nullptr) {
            const int c = gel->nbJm[keptNode];
            if (c != 0 && gel->cellFill != nullptr && gel->cellFill[c] != 0 && static_cast<float>(y) > kept.y)
                keptNode = c;
        }
    }
    // In the flat case the face result is a node number, and dir is 1 or 2, or 0 when no link was
    // found.
    if (face != nullptr) *face = keptNode;
    if (dir != nullptr) *dir = keptDir;
    if (out != nullptr) *out = kept;
}

void nearestF4Solid(ZObject* gel, int part, int x, int y, const ZGWININFO* win, const ZCamera* cam, int* face,
                    int* dir, ZVECTOR* out) {
    if (win == nullptr) return;
    // Starting the search at the reach rather than at kFarSquared limits the result to faces near
    // the click.
    float best = kFaceReachSquared;
    int found = 0;
    ZVECTOR kept{0.0f, 0.0f, 0.0f};
    // When ZPartBitInRange gives 0, no face is searched and the outputs report face 0.
    const uint32_t bit = ZPartBitInRange(part);
    if (bit != 0 && gel->faceList != nullptr && gel->pos != nullptr && gel->motionMask != nullptr) {
        for (int f = 1; f <= gel->faces; ++f) {
            const ZFACE4& fc = gel->faceList[f];
            // A face counts for a part when all four of its nodes are in it.
            bool inPart = true;
            for (int k = 0; k < 4; ++k) inPart = inPart && (gel->motionMask[fc.node[k]] & bit) != 0;
            if (!inPart) continue;
            ZVECTOR c;
            // Faces that do not face the camera cannot be picked.
            if (!faceFacesCamera(gel, fc, cam, &c)) continue;
            const ZVECTOR p = pixelOf(cam, win, c);
            const float d2 = squaredPixelDistance(x, y, p);
            if (d2 < best) {
                best = d2;
                found = f;
                // The world centre of the face is kept here, unlike the flat search, which keeps
                // the pixel of the midpoint.
                kept = c;
            }
        }
    }
    if (face != nullptr) *face = found;
    if (dir != nullptr) *dir = 0;
    if (out != nullptr) *out = kept;
}

void nearestF4(ZObject* gel, int part, int x, int y, int /*extra*/, const ZGWININFO* win, const ZCamera* cam,
               int* face, int* dir, ZVECTOR* out) {
    if (win == nullptr) return;
    // The part is used only by the solid search, and the extra argument is never read.
    if (gel->isFlat() != 0)
        nearestF4Flat(gel, x, y, win, cam, face, dir, out);
    else
        nearestF4Solid(gel, part, x, y, win, cam, face, dir, out);
}

}  // namespace zlscreen
