// zl_math.h - the engine's internal vector, matrix and matter helpers.
//
// Like the exported functions, each reads all of its inputs before it writes
// its output, so an output may alias an input.
#ifndef ZELLOID_ZL_MATH_H
#define ZELLOID_ZL_MATH_H

#include <cmath>

#include "zelloid_types.h"

void ZCopyMatrix(ZMATRIX* src, ZMATRIX* dst);
void ZAddVector(ZVECTOR* a, ZVECTOR* b, ZVECTOR* out);
void ZSubVector(ZVECTOR* a, ZVECTOR* b, ZVECTOR* out);
void ZScaleVector(float s, ZVECTOR* v, ZVECTOR* out);
void ZScaleMatrixBy(float s, ZMATRIX* M, ZMATRIX* out);
/// out = v M (row vector times matrix).
void ZVectorTimesMatrix(ZVECTOR* v, ZMATRIX* M, ZVECTOR* out);
/// out = M v (matrix times column vector).
void ZMatrixTimesVector(ZMATRIX* M, ZVECTOR* v, ZVECTOR* out);
/// out = A B.
void ZMatrixTimesMatrix(ZMATRIX* A, ZMATRIX* B, ZMATRIX* out);
/// out = A Bᵀ.
void ZMatrixTimesTransposed(ZMATRIX* A, ZMATRIX* B, ZMATRIX* out);

/// Matter field mask bits, indexed by field number (damping and density take
/// each other's bits).
extern const int kMatterFieldBit[12];

void ZCopyMatterFields(int mask, ZMATTER* src, ZMATTER* dst);
/// Clamps the selected fields to their ranges; nothing for mask 0 or null m.
void ZClampMatter(int mask, ZMATTER* m);
void ZSetMatterSearchStart(ZMATTER* m);
/// Starts the matter summary of a part: the search start values, then the
/// selected fields of first, the part's first node (null for an empty part),
/// so that a part whose values all lie below the start values (a gravity of
/// -1) reports them. The sub-frame field keeps its start value 1 as its floor.
void ZStartMatterSummary(int mask, const ZMATTER* first, ZMATTER* summary);
void ZSetReferenceMatter(ZMATTER* m);
/// Sub-frames per frame that one node's matter needs at fps and metric
/// (at least 1, not rounded); the caller has checked fps >= 1 and the metric.
float ZMatterSubFrames(int fps, float metric, const ZMATTER* m);
/// Folds a node's scale factors into its matter (the absScMatter modes):
/// mode 2 the first factor over the metric, 4 the second (and its square
/// into gravity), any other non-zero mode both; afterwards field 0 holds the
/// metric (mode bit 2) and field 1 holds 1 (mode bit 4).
void ZAbsScaleMatter(int mode, float metric, ZMATTER* m);
/// Writes a part's centre c as seen from origin and frame: c itself, on every
/// axis, when both are null; else (c - origin) times frame's inverse, on the
/// axes of the mask (bits 2 x, 4 y, 8 z). Either may be null.
void ZCentreInFrame(ZVECTOR c, const ZVECTOR* origin, const ZMATRIX* frame, int axes, ZVECTOR* out);
/// Rounds the sub-frame field of a matter summary down to a whole number
/// (any float: a huge, infinite or NaN value from a record stays as it is).
void ZTruncateSubFrames(ZMATTER* m);
/// Clears words 0 to 4 of the host's drag record.
void ZResetButtonInfo(ZBUTTONINFO* b);
/// Stability limits of stiffness and damping; writes nothing unless
/// scale0 >= 0.01, metric >= 0.01, FR >= 1 and scale1 >= 0.01.
void ZGetStabilityLimits(int fps, int FR, float metric, float incompressibility,
                         float scale0, float scale1, float* stiffMax, float* dampMax);

/// Batched inversion of M[1..count] into inv[1..count] (zl::invertByMagnitude
/// of base/invert3.h: a negative determinant gives the negated inverse, a
/// singular matrix the zero matrix); det[e] = |det M[e]|, unless det is null.
void ZInvertMatrices(int count, const ZMATRIX* M, ZMATRIX* inv, float* det);

/// Poisson's ratio of an incompressibility value (clamped to 0..2 first).
float ZPoissonRatio(float incompressibility);

#endif  // ZELLOID_ZL_MATH_H
