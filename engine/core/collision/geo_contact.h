// geo_contact.h - the point-against-mesh searches of the gel and mesh contact:
// projection of a gel point onto a mesh face and the nearest passed triangle
// or quad. The mesh is given as raw 1-based lists (points, point velocities,
// faces), so the core needs nothing of the scene layer's mesh object.
#ifndef ZELLOID_GEO_CONTACT_H
#define ZELLOID_GEO_CONTACT_H

#include "collision/projection_flags.h"
#include "zelloid_types.h"


/// Projects P (moved by fa K with kProjectPointOffset) onto X(s, t) = A + s E2 + t E1 + s t Q
/// (E1 = B - A, E2 = D - A, Q = A + C - B - D) by count Gauss-Newton steps from
/// (0, 0). Outputs the hit (s, t, signed distance along the normal), the face
/// point, the unit normal (D - A + t Q) x (B - A + s Q) and the point offset
/// fa K (zero without kProjectPointOffset). With kProjectPointSide a second
/// run thickens the point towards the face side; the face flags do not apply
/// to mesh faces. Returns 0 (nothing written) for a null argument.
int ZProjectPointQuad(const ZVECTOR* P, const ZVECTOR* K, const ZVECTOR* A, const ZVECTOR* B,
                      const ZVECTOR* C, const ZVECTOR* D, int count, int flags, float fa,
                      ZVECTOR* hit, ZVECTOR* facePoint, ZVECTOR* normal, ZVECTOR* offset);

/// ZProjectPointQuad on the parallelogram A, B, C, A + C - B with one step:
/// the exact projection on the plane of the triangle A, B, C, whose points
/// are 0 <= s <= t <= 1.
int ZSweptPointQuad(const ZVECTOR* P, const ZVECTOR* K, const ZVECTOR* A, const ZVECTOR* B,
                    const ZVECTOR* C, int flags, float fa, ZVECTOR* hit, ZVECTOR* facePoint,
                    ZVECTOR* normal, ZVECTOR* offset);

/// The nearest mesh triangle that the gel point has passed: P its current
/// position, Pc its corrected predicted position, K its thickness direction.
/// Candidates come from list (word 0 the count; null: every triangle); items
/// outside 1..nF3 and triangles naming a point outside 1..nPts are skipped.
/// Returns the triangle number or 0, and for a hit its outputs; *motion
/// (when given) receives the hit face's motion relative to the point (R, the
/// largest component over its corners).
int ZNearestGeoTriangle(const ZVECTOR* P, const ZVECTOR* Pc, const ZVECTOR* K,
                        const ZVECTOR* points, const ZVECTOR* velocities,
                        const ZFACE3* triangles, const int* list, int nPts, int nF3, float g,
                        int flags, float f, float dt, ZVECTOR* hit, ZVECTOR* facePoint,
                        ZVECTOR* normal, ZVECTOR* offset, float* motion = nullptr);

/// As ZNearestGeoTriangle for quads, each tested as its halves A, B, C (1)
/// and A, C, D (2); *half receives the half of the hit.
int ZNearestGeoQuad(const ZVECTOR* P, const ZVECTOR* Pc, const ZVECTOR* K, const ZVECTOR* points,
                    const ZVECTOR* velocities, const ZFACE4* quads, const int* list, int nPts,
                    int nF4, float g, int flags, float f, float dt, ZVECTOR* hit,
                    ZVECTOR* facePoint, ZVECTOR* normal, ZVECTOR* offset, int* half,
                    float* motion = nullptr);

#endif  // ZELLOID_GEO_CONTACT_H
