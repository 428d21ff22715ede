// astate_contact_response.cpp - the solver's contact-response primitives:
// collision point and face kinematics, face mass and inertia, the balanced
// exchange of a correction between a point and a face, the accumulation over
// relaxation iterations and the final application with its hit marks.
//
// Corrections only ever change step displacements, so the velocity that the
// second phase derives from the displacement follows them. Nothing here
// allocates.
#include <cmath>
#include <initializer_list>

#include "base/part_mask.h"
#include "base/matter_fields.h"
#include "base/zl_math.h"
#include "collision/collision_vector.h"
#include "collision/contact_list.h"
#include "solver/astate.h"

using zcoll::add;
using zcoll::cross;
using zcoll::dot;
using zcoll::length;
using zcoll::scale;
using zcoll::sub;

namespace {

// Both readers take node n's step displacement or its pending collision correction from the
// per-axis arrays, so callers can use vector arithmetic on them.
ZVECTOR dispOf(const ZAState& s, int n) { return ZVECTOR{s.dispX[n], s.dispY[n], s.dispZ[n]}; }
ZVECTOR corrOf(const ZAState& s, int n) { return ZVECTOR{s.collCorrX[n], s.collCorrY[n], s.collCorrZ[n]}; }

// Adds only to this relaxation iteration's accumulator; the correction itself changes only when
// commitCorrections folds the accumulator in.
void accumulate(ZAState& s, int n, const ZVECTOR& v) {
    s.collAccumX[n] += v.x;
    s.collAccumY[n] += v.y;
    s.collAccumZ[n] += v.z;
}

// Bilinear weights of the corners a, b, c, d at (s, t).
void cornerWeights(float s, float t, float* w) {
    // The four weights sum to 1: (0,0) gives all weight to a and (1,1) all to c; at s=0.5, t=0.25
    // the weights are 0.375, 0.125, 0.125, 0.375.
    w[0] = (1.0f - s) * (1.0f - t);
    w[1] = (1.0f - s) * t;
    w[2] = s * t;
    w[3] = s * (1.0f - t);
}

}  // namespace

// The collision point is node a alone when b is 0, else the midpoint of edge a-b; current is its
// position and predicted adds its step displacement, averaged over both nodes for an edge.
void ZAState::getCollPointPos(int a, int b, ZVECTOR* predicted, ZVECTOR* current) {
    if (predicted == nullptr || current == nullptr) return;
    ZVECTOR x = pos[a];
    ZVECTOR d = dispOf(*this, a);
    if (b != 0) {
        x = scale(0.5f, add(pos[a], pos[b]));
        d = scale(0.5f, add(d, dispOf(*this, b)));
    }
    *current = x;
    *predicted = add(x, d);
}

// Position at the end of the step as corrected so far: position plus displacement plus pending
// correction, each averaged over the edge's two nodes when b is nonzero.
void ZAState::getCollPointCorrPos(int a, int b, ZVECTOR* out) {
    if (out == nullptr) return;
    ZVECTOR x = pos[a];
    ZVECTOR d = dispOf(*this, a);
    ZVECTOR c = corrOf(*this, a);
    if (b != 0) {
        x = scale(0.5f, add(pos[a], pos[b]));
        d = scale(0.5f, add(d, dispOf(*this, b)));
        c = scale(0.5f, add(c, corrOf(*this, b)));
    }
    *out = add(add(x, d), c);
}

// The point's thickness vector is the rest offset stored at linkSlot(6, node), averaged over both
// ends for an edge point.
void ZAState::getCollPointThickness(int a, int b, ZVECTOR* out) {
    if (out == nullptr) return;
    const int ka = linkSlot(6, a);
    ZVECTOR k{restOffsetX[ka], restOffsetY[ka], restOffsetZ[ka]};
    if (b != 0) {
        const int kb = linkSlot(6, b);
        k = scale(0.5f, add(k, ZVECTOR{restOffsetX[kb], restOffsetY[kb], restOffsetZ[kb]}));
    }
    *out = k;
}

// Unlike interpFaceCorrDisp, this takes the corners directly and ignores pending corrections.
void ZAState::interpFaceDisp(int a, int b, int c, int d, float s, float t, ZVECTOR* out) {
    if (out == nullptr) return;
    float w[4];
    cornerWeights(s, t, w);
    const int corner[4] = {a, b, c, d};
    ZVECTOR sum{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) sum = add(sum, scale(w[i], dispOf(*this, corner[i])));
    *out = sum;
}

void ZAState::interpFaceCorrDisp(int f, float s, float t, ZVECTOR* out) {
    // An invalid face index or missing face list leaves out unwritten, so the caller keeps
    // whatever it held.
    if (out == nullptr || faceList == nullptr || f < 1 || f > faces) return;
    float w[4];
    cornerWeights(s, t, w);
    ZVECTOR sum{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        const int n = faceList[f].node[i];
        sum = add(sum, scale(w[i], add(dispOf(*this, n), corrOf(*this, n))));
    }
    *out = sum;
}

// Flag 0 clears only the accumulators, between relaxation iterations; a nonzero flag also drops
// corrections and moved marks. The loop includes slot 0.
void ZAState::clearCollAccums(int flag) {
    for (int e = 0; e <= npts; ++e) {
        collAccumX[e] = collAccumY[e] = collAccumZ[e] = 0.0f;
        if (flag != 0) {
            collCorrX[e] = collCorrY[e] = collCorrZ[e] = 0.0f;
            collMoved[e] = 0;
        }
    }
}

// Mass-weighted centre of the four corners; zero total mass yields the origin as centre.
void ZAState::faceMassCentre(int a, int b, int c, int d, ZVECTOR* centre, float* total) {
    if (centre == nullptr || total == nullptr) return;
    const int corner[4] = {a, b, c, d};
    float M = 0.0f;
    ZVECTOR sum{0.0f, 0.0f, 0.0f};
    for (int n : corner) {
        M += mass[n];
        sum = add(sum, scale(mass[n], pos[n]));
    }
    *total = M;
    *centre = M != 0.0f ? scale(1.0f / M, sum) : ZVECTOR{0.0f, 0.0f, 0.0f};
}

// Moment of the correction V about C. For an edge, the mean mass times the summed arms equals
// (ma+mb) times the midpoint's arm, matching the mass that applyPointCorr gives the face's linear
// share.
void ZAState::collPointMoment(int a, int b, const ZVECTOR* V, const ZVECTOR* C, ZVECTOR* out) {
    if (V == nullptr || C == nullptr || out == nullptr) return;
    if (b == 0) {
        *out = scale(mass[a], cross(sub(pos[a], *C), *V));
        return;
    }
    const ZVECTOR arm = add(sub(pos[a], *C), sub(pos[b], *C));
    *out = scale((mass[a] + mass[b]) / 2.0f, cross(arm, *V));
}

// Builds the symmetric inertia tensor of the four corner masses about C; note that H is
// overwritten with H/M.
void ZAState::faceAngularCorr(int a, int b, int c, int d, const ZVECTOR* C, ZVECTOR* H,
                              ZVECTOR* W) {
    if (C == nullptr || H == nullptr || W == nullptr) return;
    const int corner[4] = {a, b, c, d};
    ZMATRIX I = {};
    float M = 0.0f;
    for (int n : corner) {
        const float m = mass[n];
        const ZVECTOR r = sub(pos[n], *C);
        I.m[0] += m * (r.y * r.y + r.z * r.z);
        I.m[4] += m * (r.x * r.x + r.z * r.z);
        I.m[8] += m * (r.x * r.x + r.y * r.y);
        I.m[1] += -m * r.x * r.y;
        I.m[2] += -m * r.x * r.z;
        I.m[5] += -m * r.y * r.z;
        M += m;
    }
    I.m[3] = I.m[1];
    I.m[6] = I.m[2];
    I.m[7] = I.m[5];
    const float invM = M > 0.0f ? 1.0f / M : 0.0f;
    // Dividing both the tensor and H by M cancels, so W is minus the inverse tensor times the
    // original H, the face's turn opposite to the point's moment.
    ZScaleMatrixBy(invM, &I, &I);
    *H = scale(invM, *H);
    ZMATRIX inv;
    ZInvertMatrix(&I, &inv);  // a singular tensor inverts to zeros: no angular correction
    ZVECTOR w;
    ZMatrixTimesVector(&inv, H, &w);
    *W = scale(-1.0f, w);
}

// L is the face's linear correction, minus the point mass over the face mass M times V, so the
// exchange conserves momentum.
void ZAState::applyPointCorr(int a, int b, const ZVECTOR* V, float M, ZVECTOR* L) {
    if (V == nullptr || L == nullptr) return;
    const float invM = M != 0.0f ? 1.0f / M : 0.0f;
    if (b == 0) {
        *L = scale(-(mass[a] * invM), *V);
        accumulate(*this, a, *V);
        return;
    }
    // Each edge node gets V scaled by mean mass over its own mass: with ma=1, mb=3, a gets 2V and
    // b gets 2/3 V, total momentum 4V, which equals (ma+mb)V.
    const float me = (mass[a] + mass[b]) / 2.0f;
    *L = scale(-((mass[a] + mass[b]) * invM), *V);
    const float invA = mass[a] != 0.0f ? 1.0f / mass[a] : 0.0f;
    const float invB = mass[b] != 0.0f ? 1.0f / mass[b] : 0.0f;
    accumulate(*this, a, scale(me * invA, *V));
    accumulate(*this, b, scale(me * invB, *V));
}

void ZAState::applyFaceCorr(int a, int b, int c, int d, const ZVECTOR* C, const ZVECTOR* L,
                            const ZVECTOR* W) {
    if (C == nullptr || L == nullptr || W == nullptr) return;
    const int corner[4] = {a, b, c, d};
    // Each corner moves rigidly: the linear part L plus the rotation W about the face centre.
    for (int n : corner) accumulate(*this, n, add(*L, cross(*W, sub(pos[n], *C))));
}

float ZAState::collThreshold() const { return stepContext().hitThreshold; }

// Folds accumulators into corrections and returns the largest accumulator component, so callers
// can stop relaxing once it is small.
float ZAState::commitCorrections(float theta) {
    float largest = 0.0f;
    for (int e = 1; e <= npts; ++e) {
        collCorrX[e] += collAccumX[e];
        collCorrY[e] += collAccumY[e];
        collCorrZ[e] += collAccumZ[e];
        // A node with fixed value 1 keeps no correction, but is marked moved if its correction
        // exceeded theta.
        if (fixed != nullptr && fixed[e] == 1) {
            if (std::fabs(collCorrX[e]) > theta || std::fabs(collCorrY[e]) > theta ||
                std::fabs(collCorrZ[e]) > theta)
                collMoved[e] = 1;
            collCorrX[e] = collCorrY[e] = collCorrZ[e] = 0.0f;
        }
        for (float v : {collAccumX[e], collAccumY[e], collAccumZ[e]})
            if (std::fabs(v) > largest) largest = std::fabs(v);
    }
    return largest;
}

// Only nodes that inMotionPart admits for the mask from motionBitInRange(2) are moved; a zero mask
// skips all nodes.
void ZAState::applyCorrections(int p, float theta) {
    const uint32_t surface = motionBitInRange(2);
    const uint32_t bit = ZPartBitModulo32(p);
    for (int e = 1; surface != 0 && e <= npts; ++e) {
        if (!inMotionPart(surface, e)) continue;
        dispX[e] += collCorrX[e];
        dispY[e] += collCorrY[e];
        dispZ[e] += collCorrZ[e];
        // A node gets part p's hit bit if it was marked moved or its correction exceeded theta on
        // any axis; others are corrected without a mark.
        if (collMoved[e] != 0 || std::fabs(collCorrX[e]) > theta ||
            std::fabs(collCorrY[e]) > theta || std::fabs(collCorrZ[e]) > theta)
            collHit[e] |= bit;
        collCorrX[e] = collCorrY[e] = collCorrZ[e] = 0.0f;
    }
}

void ZAState::clearSurfaceCorrections() {
    const uint32_t surface = motionBitInRange(2);
    for (int e = 1; surface != 0 && e <= npts; ++e)
        if (inMotionPart(surface, e)) collCorrX[e] = collCorrY[e] = collCorrZ[e] = 0.0f;
}

// Adds corrections for the same node set as applyCorrections, but sets no hit bits and leaves the
// corrections in place.
void ZAState::addSurfaceCorrections() {
    const uint32_t surface = motionBitInRange(2);
    for (int e = 1; surface != 0 && e <= npts; ++e) {
        if (!inMotionPart(surface, e)) continue;
        dispX[e] += collCorrX[e];
        dispY[e] += collCorrY[e];
        dispZ[e] += collCorrZ[e];
    }
}

// Largest per-axis deviation of any corner's displacement from (vx, vy, vz); nearestFaceForVertex
// passes the point's absolute per-axis motion.
float ZAState::maxFaceDispDiff(int a, int b, int c, int d, float vx, float vy, float vz) {
    const int corner[4] = {a, b, c, d};
    float largest = 0.0f;
    for (int n : corner) {
        const float diff[3] = {std::fabs(dispX[n] - vx), std::fabs(dispY[n] - vy),
                               std::fabs(dispZ[n] - vz)};
        for (float v : diff)
            if (v > largest) largest = v;
    }
    return largest;
}

// Handles one contact between a point on body A and a face on body B, which may be the same body.
// It returns 1 only when it queued a correction.
int ZAState::applyContactStep(const ZContact* contact, float pushOut) {
    if (contact == nullptr || contact->pointBody == nullptr || contact->faceBody == nullptr) return 0;
    ZAState& A = *contact->pointBody;
    ZAState& B = *contact->faceBody;
    const int f = contact->face;
    if (B.faceList == nullptr || f < 1 || f > B.faces) return 0;
    const ZFACE4& face = B.faceList[f];
    const int a = face.node[0], b = face.node[1], c = face.node[2], d = face.node[3];
    const int a1 = contact->node1;
    const int a2 = contact->node2;
    const ZVECTOR& n = contact->normal;
    // hit holds the face parameters s and t in x and y.
    const float s = contact->hit.x;
    const float t = contact->hit.y;

    ZVECTOR faceMove;
    B.interpFaceCorrDisp(f, s, t, &faceMove);
    // Both face point and collision point include corrections already queued, so repeated calls
    // converge rather than overshoot.
    const ZVECTOR Pf = add(contact->facePoint, faceMove);
    ZVECTOR Pp;
    A.getCollPointCorrPos(a1, a2, &Pp);
    if (A.ZBody::isFlat() != 0) Pp = add(Pp, contact->pointOffset);
    const ZVECTOR gapVec = sub(Pf, Pp);
    float gap = dot(gapVec, n);
    // A positive gap along the normal means the point lies behind the face; the negated test also
    // rejects NaN.
    if (!(gap > 0.0f)) return 0;
    // A point that was already behind the face when the sub-frame began is
    // pushed out by at most pushOut per sub-frame: the step it leaves becomes
    // velocity, and a deep point pushed out at once would leave at a speed of
    // its depth per sub-frame.
    ZVECTOR Pnow, Pnext;
    A.getCollPointPos(a1, a2, &Pnext, &Pnow);
    if (A.ZBody::isFlat() != 0) Pnow = add(Pnow, contact->pointOffset);
    // Example: depth 0.3 at sub-frame start with pushOut 0.1 gives excess 0.2, so a gap of 0.35
    // shrinks to 0.15.
    const float excess = dot(sub(contact->facePoint, Pnow), n) - pushOut;
    if (excess > 0.0f) {
        gap -= excess;
        if (!(gap > 0.0f)) return 0;
    }

    // The tangential part of the gap vector is limited by the summed friction of face corner a and
    // point node a1 times half the gap: mu 0.4 and gap 0.1 cap it at 0.02.
    ZVECTOR T = sub(gapVec, scale(dot(gapVec, n), n));
    const float mu = B.matter[a].m[kMatterFriction] + A.matter[a1].m[kMatterFriction];
    const float lenT = length(T);
    const float limit = mu * gap / 2.0f;
    if (lenT != 0.0f && limit <= lenT) T = scale(limit / lenT, T);
    // Only a fifth of the correction is exchanged per call; further relaxation iterations supply
    // the rest.
    const ZVECTOR V = scale(0.2f, add(scale(gap, n), T));

    ZVECTOR C;
    float M = 0.0f;
    // The order is needed: the face centre and mass feed the point's moment and the face turn, and
    // applyPointCorr must produce L before applyFaceCorr uses it.
    B.faceMassCentre(a, b, c, d, &C, &M);
    ZVECTOR H;
    A.collPointMoment(a1, a2, &V, &C, &H);
    ZVECTOR W;
    B.faceAngularCorr(a, b, c, d, &C, &H, &W);
    ZVECTOR L;
    A.applyPointCorr(a1, a2, &V, M, &L);
    B.applyFaceCorr(a, b, c, d, &C, &L, &W);
    return 1;
}
