// astate_self_collision.cpp - one gel colliding with itself: the points of
// one collision part against the surface faces of another (or the same) part,
// found through the octree of predicted face centres and resolved by
// corrections of the step displacements.
#include <cmath>

#include "base/octree.h"
#include "base/part_mask.h"
#include "collision/collision_vector.h"
#include "collision/contact_list.h"
#include "collision/contact_relaxation.h"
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

}  // namespace

int ZAState::collision(int a, int b, int mode, float thickness, int symmetry) {
    if (clock == nullptr || npts < 1 || pos == nullptr || dispX == nullptr) return 0;
    const ZStepContext step = stepContext();
    setCollideMasks(a, mode, 0, step.subFrame, step.subFrameCount);
    if (b != a) setCollideMasks(b, mode, 0, step.subFrame, step.subFrameCount);
    ZCList list;
    findContacts(&list, a, b, thickness, step);
    if (symmetry == 2 && b != a) findContacts(&list, b, a, thickness, step);
    int result = 0;
    if (list.count > 0) result = resolveContacts(&list, a, b, step);
    ZClearCList(&list);
    return result;
}

void ZAState::findContacts(ZCList* list, int pp, int fp, float thickness, const ZStepContext& step) {
    findPairContacts(list, this, pp, fp, thickness, thickness, step);
}

void ZAState::findPairContacts(ZCList* list, ZAState* faceBody, int pp, int fp, float pointThickness,
                               float faceThickness, const ZStepContext& step) {
    // Bits of the active masks: part numbers are taken modulo 32 there.
    const uint32_t pointBit = ZPartBitModulo32(pp);
    const uint32_t faceBit = ZPartBitModulo32(fp);
    if (list == nullptr || faceBody == nullptr || clock == nullptr || faceBody->faceList == nullptr) return;
    ZAState& B = *faceBody;
    const bool self = faceBody == this;
    const float dt = step.contactDt;
    const float h = B.metric;
    const bool flat = ZBody::isFlat() != 0;
    const int flags = (flat ? kProjectPointSide : 0) | (B.ZBody::isFlat() != 0 ? kProjectFaceSide : 0);
    const int points = npts + (edgeList != nullptr ? edges : 0);
    // Start outside the face, so that the widened test can accept a point that
    // projects just beyond the edges of its faces before the first contact.
    float sr = -1.0f;
    float tr = -1.0f;
    // Another solver's face centres lie inside the bounds of its nodes: a
    // point two spacings outside them is near no face (the centre test below
    // could only pass within one).
    float lo[3] = {-9e30f, -9e30f, -9e30f};
    float hi[3] = {9e30f, 9e30f, 9e30f};
    if (!self && B.npts >= 1 && B.pos != nullptr) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = 9e30f;
            hi[a] = -9e30f;
        }
        for (int i = 1; i <= B.npts; ++i) {
            const float x[3] = {B.pos[i].x, B.pos[i].y, B.pos[i].z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = x[a] < lo[a] ? x[a] : lo[a];
                hi[a] = x[a] > hi[a] ? x[a] : hi[a];
            }
        }
        for (int a = 0; a < 3; ++a) {
            lo[a] -= 2.0f * h;
            hi[a] += 2.0f * h;
        }
    }

    for (int q = 1; q <= points && list->full == 0; ++q) {
        const int q1 = q <= npts ? q : edgeList[q - npts].node[0];
        const int q2 = q <= npts ? 0 : edgeList[q - npts].node[1];
        if ((collActive[q1] & pointBit) == 0 && (q2 == 0 || (collActive[q2] & pointBit) == 0))
            continue;
        ZVECTOR K;
        getCollPointThickness(q1, q2, &K);
        ZVECTOR Pp;
        ZVECTOR P;
        getCollPointPos(q1, q2, &Pp, &P);
        if (P.x < lo[0] || P.x > hi[0] || P.y < lo[1] || P.y > hi[1] || P.z < lo[2] || P.z > hi[2]) continue;
        // Before the point's first contact a face is near within twice the
        // point's motion relative to it, however fast that motion is (a
        // fixed reach per second would lose a point that an impact carried
        // deep behind a face, for good); after one, only a face nearer than
        // the best so far (`limit`). Without a time step nothing is near.
        float limit = 0.0f;
        bool found = false;
        // The point's best contact so far, listed once its faces are all
        // seen, and the nearest face that it lies in front of and projects
        // into: nearer than the face of a contact that it is already behind,
        // that face shows the point to be outside the gel (resting on a top
        // face by the edge of a side face whose plane it lies behind), and
        // the contact would push it out sideways at the push-out speed.
        ZContact best{};
        bool bestBehind = false;
        float nearestFront = INFINITY;
        const float srBefore = sr;
        const float trBefore = tr;

        const int* candidates =
            B.otree != nullptr ? B.otree->queryAround(P.x, P.y, P.z, kCandidateReach * h) : nullptr;
        const int total = candidates != nullptr ? candidates[0] : B.faces;
        for (int item = 1; item <= total; ++item) {
            const int f = candidates != nullptr ? candidates[item] : item;
            if (f < 1 || f > B.faces) continue;
            ZFACE4 face = B.faceList[f];
            const int a = face.node[0], b = face.node[1], c = face.node[2], d = face.node[3];
            if ((B.collActive[a] & faceBit) == 0) continue;
            // Only a gel's own faces can be its points' lattice neighbours.
            if (self && (isFaceNeighbour(q1, a, b, c, d) != 0 ||
                         (q2 != 0 && isFaceNeighbour(q2, a, b, c, d) != 0)))
                continue;
            ZVECTOR centre;
            B.faceCentre(&face, &centre);
            const ZVECTOR toCentre = sub(P, centre);
            if (!(dot(toCentre, toCentre) < h * h)) continue;
            getCollPointPos(q1, q2, &Pp, &P);
            ZVECTOR hit, F, n, O;
            if (B.intersectFace(&P, &K, kSearchIterations, flags, pointThickness, faceThickness, a, b, c, d,
                                &hit, &F, &n, &O) == 0)
                continue;
            const float s = hit.x;
            const float t = hit.y;
            const float R = B.maxFaceDispDiff(a, b, c, d, std::fabs(Pp.x - P.x),
                                              std::fabs(Pp.y - P.y), std::fabs(Pp.z - P.z));
            const float dist = std::fabs(hit.z);
            // Whether the point's current position is already behind the
            // face, by the side test of the contact below.
            const ZVECTOR Pc = flat ? add(P, O) : P;
            const bool behindNow = dot(sub(F, Pc), n) > 0.0f;
            const bool behind = behindNow && dist < kBehindReach * h;
            const bool projectsInside = std::fabs(s - 0.5f) <= 0.5f && std::fabs(t - 0.5f) <= 0.5f;
            if (!behindNow && projectsInside && dist < nearestFront) nearestFront = dist;
            const bool moving = dist < 2.0f * R || behind;
            const bool nearFace = dt > 0.0f && moving && (!found || dist < limit);
            const bool inside = nearFace && projectsInside;
            const bool widened = nearFace && std::fabs(s - 0.5f) <= 2.0f * R + 0.5f &&
                                 std::fabs(t - 0.5f) <= 2.0f * R + 0.5f &&
                                 std::fabs(sr - 0.5f) > 0.5f && std::fabs(tr - 0.5f) > 0.5f;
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
                sr = hit.x;
                tr = hit.y;
            }
        }
        if (!found) continue;
        if (bestBehind && std::fabs(best.hit.z) > nearestFront) {
            sr = srBefore;
            tr = trBefore;
            continue;
        }
        // The point's contact replaces the list's tail when that is an
        // earlier contact of the same point, unless the tail belongs to
        // another pair of bodies (a list shared by several searches): then
        // it is appended.
        const ZContact* tail = list->tail;
        if (tail != nullptr && (tail->pointBody != this || tail->faceBody != faceBody))
            ZAddToCList(list, this, faceBody, q1, q2, best.face, 0, &best.normal, &best.hit, &best.facePoint,
                        &best.pointOffset);
        else
            ZMergeToCList(list, this, faceBody, q1, q2, best.face, 0, &best.normal, &best.hit, &best.facePoint,
                          &best.pointOffset);
    }
}

int ZAState::resolveContacts(ZCList* list, int a, int b, const ZStepContext& step) {
    if (list == nullptr) return 0;
    const ZRelaxedSolver self{this, step.hitThreshold};
    const int result = ZRelaxContacts(list, &self, 1, step.contactDt);
    applyCorrections(a, step.hitThreshold);
    if (b != a) applyCorrections(b, step.hitThreshold);
    return result;
}

int ZAState::isFaceNeighbour(int n, int a, int b, int c, int d) {
    if (a == 0) return 1;
    const int corner[4] = {a, b, c, d};
    const int partner = gluePartner != nullptr ? gluePartner[n] : 0;
    for (int m : corner) {
        if (n == m) return 1;
        if (partner != 0 && partner == m) return 1;
        if (m == 0) continue;
        if (nbIp[m] == n || nbIm[m] == n || nbJp[m] == n || nbJm[m] == n || nbKp[m] == n ||
            nbKm[m] == n)
            return 1;
    }
    return 0;
}
