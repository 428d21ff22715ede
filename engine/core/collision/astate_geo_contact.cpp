// astate_geo_contact.cpp - a gel against a polygon mesh. The mesh is never
// pushed back: only the gel's step displacements are corrected, in one pass
// through the surface corrections, without relaxation, reactions or hit marks.
#include <cmath>

#include "base/matter_fields.h"
#include "base/octree.h"
#include "base/part_mask.h"
#include "collision/collision_vector.h"
#include "collision/contact_reach.h"
#include "collision/contact_relaxation.h"
#include "collision/geo_contact.h"
#include "collision/projection_flags.h"
#include "solver/astate.h"

using zcoll::add;
using zcoll::dot;
using zcoll::length;
using zcoll::scale;
using zcoll::sub;

namespace {

constexpr int kFaceSearchIterations = 4;
constexpr float kSqrt2 = 1.4142136f;

// The correction that moves a point from Pc towards the face point Pf: push
// along n (the gap, or less for a point already deep behind the face), plus
// the tangential part limited by friction x push.
ZVECTOR contactCorrection(const ZVECTOR& Pf, const ZVECTOR& Pc, const ZVECTOR& n, float gap, float push,
                          float friction) {
    ZVECTOR T = sub(sub(Pf, Pc), scale(gap, n));
    const float lim = friction * push;
    const float len = length(T);
    if (len != 0.0f && lim <= len) T = scale(lim / len, T);
    return add(T, scale(push, n));
}

ZVECTOR velocityOf(const ZVECTOR* velocities, int p) {
    return velocities != nullptr ? velocities[p] : ZVECTOR{0.0f, 0.0f, 0.0f};
}

// The half-side of the cube of octree cells whose faces a gel point is
// tested against. The searches admit a face whose centre lies within
// sqrt(2) mean edge lengths g of the point; the 3 x 3 x 3 cells around the
// point's own cell can reach less far (a cell can be 0.4 g), and a triangle's
// centre lies up to three quarters of an edge length from a point inside it.
float meshCandidateReach(float g) { return kSqrt2 * std::fabs(g); }

}  // namespace

int ZAState::collideGeoFaces(int b, const ZVECTOR* points, const ZVECTOR* velocities,
                             const ZFACE3* triangles, const ZFACE4* quads, ZOTree* meshTree,
                             int nPts, int nF3, int nF4, float g, float f) {
    if (npts < 1 || pos == nullptr || dispX == nullptr || collCorrX == nullptr) return 0;
    clearSurfaceCorrections();
    int result = 0;
    const int flags = ZBody::isFlat() != 0 ? kProjectPointSide : 0;
    const uint32_t bit = ZPartBitInRange(b);
    // The searches' time step is the contacts' (as in self collision).
    const float dt = stepContext().contactDt;
    const float pushOut = dt > 0.0f ? kContactPushOutSpeed * dt : INFINITY;
    const bool haveTriangles = triangles != nullptr && nF3 >= 1;
    const bool haveQuads = quads != nullptr && nF4 >= 1;
    if (bit != 0 && collisionMask != nullptr && points != nullptr && nPts >= 1 &&
        (haveTriangles || haveQuads)) {
        const int points_ = npts + (edgeList != nullptr ? edges : 0);
        for (int q = 1; q <= points_; ++q) {
            const int q1 = q <= npts ? q : edgeList[q - npts].node[0];
            const int q2 = q <= npts ? 0 : edgeList[q - npts].node[1];
            if ((collisionMask[q1] & bit) == 0 && (q2 == 0 || (collisionMask[q2] & bit) == 0))
                continue;
            ZVECTOR P, Pp, K, Pc;
            getCollPointPos(q1, q2, &Pp, &P);
            getCollPointThickness(q1, q2, &K);
            getCollPointCorrPos(q1, q2, &Pc);

            // The mesh's octree files its quads when it has any, else its
            // triangles; a search is only given items of its own kind.
            const int* list = nullptr;
            if (meshTree != nullptr) {
                int ci = -1, cj = -1, ck = -1;
                meshTree->locate(P.x, P.y, P.z, &ci, &cj, &ck);
                // A point outside the tree's box has no candidates; inside it,
                // every face whose centre the centre test could admit.
                list = ci < 0 ? meshTree->query(ci, cj, ck)
                              : meshTree->queryAround(P.x, P.y, P.z, meshCandidateReach(g));
            }
            const int* triList = haveQuads ? nullptr : list;
            const int* quadList = haveQuads ? list : nullptr;

            ZVECTOR hT{}, FT{}, nT{}, OT{};
            ZVECTOR hQ{}, FQ{}, nQ{}, OQ{};
            float RT = 0.0f, RQ = 0.0f;
            int half = 0;
            const int tri = haveTriangles
                                ? ZNearestGeoTriangle(&P, &Pc, &K, points, velocities, triangles,
                                                      triList, nPts, nF3, g, flags, f, dt, &hT,
                                                      &FT, &nT, &OT, &RT)
                                : 0;
            const int quad = haveQuads
                                 ? ZNearestGeoQuad(&P, &Pc, &K, points, velocities, quads, quadList,
                                                   nPts, nF4, g, flags, f, dt, &hQ, &FQ, &nQ, &OQ,
                                                   &half, &RQ)
                                 : 0;
            if (tri == 0 && quad == 0) continue;
            const bool takeQuad = quad != 0 && (tri == 0 || std::fabs(hQ.z) <= std::fabs(hT.z));
            // Hit, face point, normal and point offset all come from the face chosen.
            const ZVECTOR& h = takeQuad ? hQ : hT;
            const ZVECTOR& F = takeQuad ? FQ : FT;
            const ZVECTOR& n = takeQuad ? nQ : nT;
            const ZVECTOR& O = takeQuad ? OQ : OT;
            const float R = takeQuad ? RQ : RT;
            ZVECTOR Dg{0.0f, 0.0f, 0.0f};
            if (velocities != nullptr) {
                int c[3];
                if (takeQuad) {
                    const int* qc = quads[quad].node;
                    c[0] = qc[0];
                    c[1] = half == 1 ? qc[1] : qc[2];
                    c[2] = half == 1 ? qc[2] : qc[3];
                } else {
                    for (int m = 0; m < 3; ++m) c[m] = triangles[tri].node[m];
                }
                const float s = h.x;
                const float t = h.y;
                Dg = add(add(scale(1.0f - t, velocityOf(velocities, c[0])),
                             scale(t - s, velocityOf(velocities, c[1]))),
                         scale(s, velocityOf(velocities, c[2])));
            }
            if (flags != 0) Pc = add(Pc, O);
            const ZVECTOR toFace = sub(add(F, Dg), Pc);
            const float gap = dot(toFace, n);
            if (!(gap > 0.0f)) continue;
            // A point already deep behind the face is put out at most
            // pushOut per sub-frame; one that this sub-frame's motion
            // carried behind it is stopped on it whole.
            const float push = ZBoundedPush(gap, -h.z, R, pushOut);
            if (!(push > 0.0f)) continue;
            result = 1;
            const ZVECTOR V =
                contactCorrection(add(F, Dg), Pc, n, gap, push, matter[q1].m[kMatterFriction]);
            collCorrX[q1] += V.x;
            collCorrY[q1] += V.y;
            collCorrZ[q1] += V.z;
            if (q2 != 0) {
                collCorrX[q2] += V.x;
                collCorrY[q2] += V.y;
                collCorrZ[q2] += V.z;
            }
        }
    }
    addSurfaceCorrections();
    return result;
}

int ZAState::nearestFaceForVertex(int b, const ZVECTOR* P, const ZVECTOR* Pp, const int* list,
                                  int flags, float f, float dt, ZVECTOR* facePoint,
                                  ZVECTOR* normal, ZVECTOR* hit) {
    const uint32_t bit = ZPartBitInRange(b);
    if (P == nullptr || Pp == nullptr || bit == 0 || faceList == nullptr || faces < 1 ||
        collisionMask == nullptr)
        return 0;
    const float h = metric;
    float limit = 6.0f * h * dt;
    float sr = -1.0f;  // remembered parameters start outside the face
    float tr = -1.0f;
    int best = 0;
    float bestOut = 0.0f;  // the best face's signed distance of Pp out of it at the step's end
    const ZVECTOR K{0.0f, 0.0f, 0.0f};
    const float mx = std::fabs(Pp->x - P->x);
    const float my = std::fabs(Pp->y - P->y);
    const float mz = std::fabs(Pp->z - P->z);
    const int total = list != nullptr ? list[0] : faces;
    // A face of part b whose centre lies within h of the point.
    auto candidate = [&](int fc) {
        if (fc < 1 || fc > faces) return false;
        ZFACE4 face = faceList[fc];
        const int a = face.node[0];
        if (a < 1 || a > npts || (collisionMask[a] & bit) == 0) return false;
        ZVECTOR centre{0.0f, 0.0f, 0.0f};
        faceCentre(&face, &centre);
        const ZVECTOR toCentre = sub(*P, centre);
        return dot(toCentre, toCentre) < h * h;
    };
    // The point's projection onto face fc (0: none).
    auto project = [&](int fc, const ZVECTOR* point, ZVECTOR* hf, ZVECTOR* F, ZVECTOR* n, ZVECTOR* O) {
        const int* q = faceList[fc].node;
        return intersectFace(point, &K, kFaceSearchIterations, flags, 0.0f, f, q[0], q[1], q[2], q[3], hf, F, n,
                             O) != 0;
    };
    // Face fc becomes the pick, its projection the results.
    auto pick = [&](int fc, const ZVECTOR& F, const ZVECTOR& n, const ZVECTOR& hf) {
        best = fc;
        if (facePoint != nullptr) *facePoint = F;
        if (normal != nullptr) *normal = n;
        if (hit != nullptr) *hit = hf;
    };
    for (int item = 1; item <= total; ++item) {
        const int fc = list != nullptr ? list[item] : item;
        if (!candidate(fc)) continue;
        const int* corner = faceList[fc].node;
        const int a = corner[0], bb = corner[1], c = corner[2], d = corner[3];
        ZVECTOR hf, F, n, O;
        if (!project(fc, P, &hf, &F, &n, &O)) continue;
        const float s = hf.x;
        const float t = hf.y;
        const float R = maxFaceDispDiff(a, bb, c, d, mx, my, mz);
        const float dist = std::fabs(hf.z);
        const bool nearFace = dist < ZContactReach(limit, best != 0, R, false) && dist < 2.0f * R;
        const bool inside = nearFace && std::fabs(s - 0.5f) <= 0.5f && std::fabs(t - 0.5f) <= 0.5f;
        const bool widened =
            nearFace && ZInWidenedSquare(s, t, R) && std::fabs(sr - 0.5f) > 0.5f && std::fabs(tr - 0.5f) > 0.5f;
        if (!inside && !widened) continue;
        ZVECTOR faceMove;
        interpFaceDisp(a, bb, c, d, s, t, &faceMove);
        const ZVECTOR Ff = add(F, faceMove);
        const float gap = dot(sub(Ff, *Pp), n);
        if (!(gap > 0.0f)) continue;
        pick(fc, F, n, hf);
        bestOut = -gap;
        limit = dist;  // the limit is a distance, as the test compares |dist| with it
        sr = s;
        tr = t;
    }
    // A one-layer gel is a sheet with two sides: a point crossing it ends in
    // front of its other side, so the test below is for gels with an inside.
    if (best == 0 || flags != 0) return best;
    // Where the point ends inside the gel is told at the step's end: a point
    // that crossed a face's plane near the face's edge may end under the
    // neighbouring face (outside the gel: a mesh point that a sliding gel's
    // side face sweeps over at the gel's bottom edge), or nearer to it than
    // to the face it crossed (just inside the bottom). It is then left alone,
    // or pushed out through that face, instead of out through the side.
    for (int item = 1; item <= total; ++item) {
        const int fc = list != nullptr ? list[item] : item;
        if (fc == best || !candidate(fc)) continue;
        ZVECTOR hf, F, n, O;
        if (!project(fc, P, &hf, &F, &n, &O)) continue;
        // The predicted point seen from the face as it is now: Pp less the
        // face's own step there.
        const int* corner = faceList[fc].node;
        ZVECTOR faceMove;
        interpFaceDisp(corner[0], corner[1], corner[2], corner[3], hf.x, hf.y, &faceMove);
        const ZVECTOR relative = sub(*Pp, faceMove);
        if (!project(fc, &relative, &hf, &F, &n, &O)) continue;
        const bool inside = std::fabs(hf.x - 0.5f) <= 0.5f && std::fabs(hf.y - 0.5f) <= 0.5f;
        if (!inside || !(hf.z > bestOut)) continue;
        if (hf.z >= 0.0f) return 0;  // in front of a face it projects into: outside the gel
        pick(fc, F, n, hf);
        bestOut = hf.z;
    }
    return best;
}

int ZAState::collideGeoVertices(int b, const ZVECTOR* points, const ZVECTOR* velocities, int nPts,
                                float f) {
    if (npts < 1 || pos == nullptr || dispX == nullptr || collCorrX == nullptr) return 0;
    clearSurfaceCorrections();
    int result = 0;
    const int flags = ZBody::isFlat() != 0 ? kProjectFaceSide : 0;
    // The searches' time step is the contacts' (as in self collision).
    const float dt = stepContext().contactDt;
    if (points == nullptr || nPts < 1) {
        addSurfaceCorrections();
        return 0;
    }
    for (int k = 1; k <= nPts; ++k) {
        const ZVECTOR P = points[k];
        const ZVECTOR Pp = add(P, velocityOf(velocities, k));
        const int* list = nullptr;
        if (otree != nullptr) {
            int ci = -1, cj = -1, ck = -1;
            otree->locate(P.x, P.y, P.z, &ci, &cj, &ck);
            list = otree->query(ci, cj, ck);
        }
        ZVECTOR F, n, hit;
        const int face = nearestFaceForVertex(b, &P, &Pp, list, flags, f, dt, &F, &n, &hit);
        if (face == 0) continue;
        const float s = hit.x;
        const float t = hit.y;
        ZVECTOR move;
        interpFaceCorrDisp(face, s, t, &move);
        const ZVECTOR Pf = add(F, move);
        const float gap = dot(sub(Pf, Pp), n);
        if (!(gap > 0.0f)) continue;
        result = 1;
        const int* corner = faceList[face].node;
        const ZVECTOR V = contactCorrection(Pf, Pp, n, gap, gap, matter[corner[0]].m[kMatterFriction]);
        const float w[4] = {(1.0f - s) * (1.0f - t), (1.0f - s) * t, s * t, s * (1.0f - t)};
        for (int m = 0; m < 4; ++m) {
            collCorrX[corner[m]] -= w[m] * V.x;
            collCorrY[corner[m]] -= w[m] * V.y;
            collCorrZ[corner[m]] -= w[m] * V.z;
        }
    }
    addSurfaceCorrections();
    return result;
}
