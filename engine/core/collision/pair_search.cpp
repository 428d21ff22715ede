// pair_search.cpp - one pair search, point by point (see pair_search.h).
#include "collision/pair_search.h"

#include <cmath>

#include "base/octree.h"
#include "base/part_mask.h"
#include "collision/collision_vector.h"
#include "collision/contact_list.h"
#include "collision/contact_reach.h"
#include "collision/projection_flags.h"
#include "solver/astate.h"

using zcoll::add;
using zcoll::dot;
using zcoll::sub;

namespace {

constexpr int kSearchIterations = 4;

// The candidate faces of a point are those filed within this many lattice
// spacings of it along each axis: the centre of a face that a point projects
// onto lies within the face's half diagonal (0.71 of a spacing unstretched)
// of it. The 3 x 3 x 3 octree cells around the point's own can reach less
// far (a cell can be 0.4 spacings); a cube of the centre test's whole
// spacing would list many more faces, for the few stretched ones beyond.
constexpr float kCandidateReach = 0.75f;

// A point already behind a face by less than this part of a lattice spacing
// is found however small its motion, so that a resting load cannot push it
// further in.
constexpr float kBehindReach = 0.25f;

// The nodes of collision point q: a node, or an edge's two (then the point
// is their midpoint).
void pointNodes(const ZAState& A, int q, int* q1, int* q2) {
    *q1 = q <= A.npts ? q : A.edgeList[q - A.npts].node[0];
    *q2 = q <= A.npts ? 0 : A.edgeList[q - A.npts].node[1];
}

bool outside(float s, float t) { return std::fabs(s - 0.5f) > 0.5f && std::fabs(t - 0.5f) > 0.5f; }

}  // namespace

bool ZBeginPairSearch(ZPairSearch* search, ZAState* pointBody, ZAState* faceBody, int pp, int fp,
                      float pointThickness, float faceThickness, const ZStepContext& step) {
    if (search == nullptr || pointBody == nullptr || faceBody == nullptr || pointBody->clock == nullptr ||
        faceBody->faceList == nullptr)
        return false;
    ZAState& A = *pointBody;
    ZAState& B = *faceBody;
    ZPairSearch& s = *search;
    s.pointBody = pointBody;
    s.faceBody = faceBody;
    // Bits of the active masks: part numbers are taken modulo 32 there.
    s.pointBit = ZPartBitModulo32(pp);
    s.faceBit = ZPartBitModulo32(fp);
    s.pointThickness = pointThickness;
    s.faceThickness = faceThickness;
    s.dt = step.contactDt;
    s.h = B.metric;
    s.self = faceBody == pointBody;
    s.flat = A.ZBody::isFlat() != 0;
    s.flags = (s.flat ? kProjectPointSide : 0) | (B.ZBody::isFlat() != 0 ? kProjectFaceSide : 0);
    s.points = A.npts + (A.edgeList != nullptr ? A.edges : 0);
    // Without a time step no face is near.
    if (!(s.dt > 0.0f)) return false;
    // The bounds in locals: stores into the search could alias the
    // positions, and would be reloaded at every face. The centres are
    // ZBody::faceCentre's, sum for sum, its four node checks taken at once.
    float lo[3] = {9e30f, 9e30f, 9e30f};
    float hi[3] = {-9e30f, -9e30f, -9e30f};
    const uint32_t* active = B.collActive;
    const uint32_t bit = s.faceBit;
    const ZVECTOR* pos = B.pos;
    const unsigned npts = static_cast<unsigned>(B.npts);
    bool any = false;
    for (int f = 1; f <= B.faces; ++f) {
        const int32_t* n = B.faceList[f].node;
        if ((active[n[0]] & bit) == 0) continue;
        // A face of unknown nodes (or a body without positions) counts with
        // its centre at the origin, as faceCentre leaves it.
        float c[3] = {0.0f, 0.0f, 0.0f};
        const unsigned n0 = static_cast<unsigned>(n[0]), n1 = static_cast<unsigned>(n[1]),
                       n2 = static_cast<unsigned>(n[2]), n3 = static_cast<unsigned>(n[3]);
        if (pos != nullptr && n0 <= npts && n1 <= npts && n2 <= npts && n3 <= npts) {
            const ZVECTOR& p0 = pos[n0];
            const ZVECTOR& p1 = pos[n1];
            const ZVECTOR& p2 = pos[n2];
            const ZVECTOR& p3 = pos[n3];
            c[0] = 0.25f * ((((0.0f + p0.x) + p1.x) + p2.x) + p3.x);
            c[1] = 0.25f * ((((0.0f + p0.y) + p1.y) + p2.y) + p3.y);
            c[2] = 0.25f * ((((0.0f + p0.z) + p1.z) + p2.z) + p3.z);
        }
        for (int a = 0; a < 3; ++a) {
            lo[a] = c[a] < lo[a] ? c[a] : lo[a];
            hi[a] = c[a] > hi[a] ? c[a] : hi[a];
        }
        any = true;
    }
    for (int a = 0; a < 3; ++a) {
        s.lo[a] = lo[a];
        s.hi[a] = hi[a];
    }
    return any;
}

bool ZPairPointNear(const ZPairSearch& search, int q) {
    ZAState& A = *search.pointBody;
    int q1 = 0, q2 = 0;
    pointNodes(A, q, &q1, &q2);
    if ((A.collActive[q1] & search.pointBit) == 0 && (q2 == 0 || (A.collActive[q2] & search.pointBit) == 0))
        return false;
    ZVECTOR Pp;
    ZVECTOR P;
    A.getCollPointPos(q1, q2, &Pp, &P);
    // A gap of h along one axis (rounded towards the point) gives a squared
    // distance of at least h * h to every centre, however the centre test
    // rounds; a NaN never counts as far.
    const float p[3] = {P.x, P.y, P.z};
    const float h = search.h;
    for (int a = 0; a < 3; ++a)
        if (p[a] - search.hi[a] >= h || search.lo[a] - p[a] >= h) return false;
    return true;
}

void ZSearchPairPoint(const ZPairSearch& search, int q, ZCList* list, ZPairRun* run) {
    if (list == nullptr || run == nullptr || list->full != 0) return;
    ZAState& A = *search.pointBody;
    ZAState& B = *search.faceBody;
    const float h = search.h;
    const float dt = search.dt;
    const bool flat = search.flat;
    int q1 = 0, q2 = 0;
    pointNodes(A, q, &q1, &q2);
    ZVECTOR K;
    A.getCollPointThickness(q1, q2, &K);
    ZVECTOR Pp;
    ZVECTOR P;
    A.getCollPointPos(q1, q2, &Pp, &P);
    // The reach rule of every contact search (contact_reach.h), without a
    // fixed reach: before the point's first contact its motion alone
    // bounds it; without a time step nothing is near.
    float limit = dt > 0.0f ? INFINITY : 0.0f;
    bool found = false;
    // The point's best contact so far, listed once its faces are all seen,
    // and the nearest face that it lies in front of and projects into:
    // nearer than the face of a contact that it is already behind, that face
    // shows the point to be outside the gel (resting on a top face by the
    // edge of a side face whose plane it lies behind), and the contact would
    // push it out sideways at the push-out speed.
    ZContact best{};
    bool bestBehind = false;
    float nearestFront = INFINITY;
    const bool wideningBefore = run->widening;
    const bool contactedBefore = run->contacted;

    const int* candidates = nullptr;
    if (B.otree != nullptr)
        candidates = run->candidates != nullptr
                         ? B.otree->queryAround(P.x, P.y, P.z, kCandidateReach * h, run->candidates)
                         : B.otree->queryAround(P.x, P.y, P.z, kCandidateReach * h);
    const int total = candidates != nullptr ? candidates[0] : B.faces;
    for (int item = 1; item <= total; ++item) {
        const int f = candidates != nullptr ? candidates[item] : item;
        if (f < 1 || f > B.faces) continue;
        ZFACE4 face = B.faceList[f];
        const int a = face.node[0], b = face.node[1], c = face.node[2], d = face.node[3];
        if ((B.collActive[a] & search.faceBit) == 0) continue;
        // Only a gel's own faces can be its points' lattice neighbours.
        if (search.self &&
            (A.isFaceNeighbour(q1, a, b, c, d) != 0 || (q2 != 0 && A.isFaceNeighbour(q2, a, b, c, d) != 0)))
            continue;
        ZVECTOR centre{0.0f, 0.0f, 0.0f};  // stays zero for a face of unknown nodes, which no projection takes
        B.faceCentre(&face, &centre);
        const ZVECTOR toCentre = sub(P, centre);
        if (!(dot(toCentre, toCentre) < h * h)) continue;
        A.getCollPointPos(q1, q2, &Pp, &P);
        ZVECTOR hit, F, n, O;
        if (B.intersectFace(&P, &K, kSearchIterations, search.flags, search.pointThickness,
                            search.faceThickness, a, b, c, d, &hit, &F, &n, &O) == 0)
            continue;
        const float s = hit.x;
        const float t = hit.y;
        const float R = B.maxFaceDispDiff(a, b, c, d, std::fabs(Pp.x - P.x), std::fabs(Pp.y - P.y),
                                          std::fabs(Pp.z - P.z));
        const float dist = std::fabs(hit.z);
        // Whether the point's current position is already behind the face,
        // by the side test of the contact below.
        const ZVECTOR Pc = flat ? add(P, O) : P;
        const bool behindNow = dot(sub(F, Pc), n) > 0.0f;
        const bool behind = behindNow && dist < kBehindReach * h;
        const bool projectsInside = std::fabs(s - 0.5f) <= 0.5f && std::fabs(t - 0.5f) <= 0.5f;
        if (!behindNow && projectsInside && dist < nearestFront) nearestFront = dist;
        const bool moving = dist < 2.0f * R || behind;
        const bool nearFace = moving && dist < ZContactReach(limit, found, R, behind);
        const bool inside = nearFace && projectsInside;
        const bool widenedBox = nearFace && ZInWidenedSquare(s, t, R);
        if (widenedBox && !inside && !run->contacted) run->openingMatters = true;
        const bool widened = widenedBox && run->widening;
        if (!inside && !widened) continue;
        ZVECTOR faceMove;
        B.interpFaceDisp(a, b, c, d, s, t, &faceMove);
        const ZVECTOR Ff = add(F, faceMove);
        if (flat) Pp = add(Pp, O);
        if (dot(sub(Ff, Pp), n) > 0.0f) {
            best.face = f;
            best.normal = n;
            best.hit = hit;
            best.facePoint = F;
            best.pointOffset = O;
            bestBehind = behindNow;
            limit = dist;
            found = true;
            run->contacted = true;
            run->widening = outside(hit.x, hit.y);
        }
    }
    if (!found) return;
    if (bestBehind && std::fabs(best.hit.z) > nearestFront) {
        // Outside the gel: no contact, and the search goes on as if the
        // point had found none.
        run->widening = wideningBefore;
        run->contacted = contactedBefore;
        return;
    }
    ZPutToCList(list, &A, &B, q1, q2, best.face, 0, &best.normal, &best.hit, &best.facePoint, &best.pointOffset);
}
