// zbody_ops.cpp - the body operations on stored states and on the current
// positions, and the part operations built on them through the virtual table.
//
// A node's mass in stored state k is its density (matter field 6) times its
// volume share. An operation whose state is missing in any kind it touches, or
// that it does not answer, leaves everything untouched.
#include <cmath>

#include "base/matter_fields.h"
#include "base/zl_math.h"
#include "body/zbody.h"

namespace {

// Each axis bit is tested on its own, so an axis mask of 0 makes every helper below do nothing.
bool selX(int axes) { return (axes & ZAXIS_X) != 0; }
bool selY(int axes) { return (axes & ZAXIS_Y) != 0; }
bool selZ(int axes) { return (axes & ZAXIS_Z) != 0; }

/// acc += s v on the selected axes.
void addScaled(ZVECTOR* acc, float s, const ZVECTOR& v, int axes) {
    if (selX(axes)) acc->x += s * v.x;
    if (selY(axes)) acc->y += s * v.y;
    if (selZ(axes)) acc->z += s * v.z;
}

/// v += d on the selected axes.
void addSelected(ZVECTOR* v, const ZVECTOR& d, int axes) {
    if (selX(axes)) v->x += d.x;
    if (selY(axes)) v->y += d.y;
    if (selZ(axes)) v->z += d.z;
}

/// Writes the selected components of src into out.
void writeSelected(ZVECTOR* out, const ZVECTOR& src, int axes) {
    if (selX(axes)) out->x = src.x;
    if (selY(axes)) out->y = src.y;
    if (selZ(axes)) out->z = src.z;
}

/// a - b on the selected axes, 0 on the others.
ZVECTOR diffSelected(const ZVECTOR& a, const ZVECTOR& b, int axes) {
    return ZVECTOR{selX(axes) ? a.x - b.x : 0.0f, selY(axes) ? a.y - b.y : 0.0f,
                   selZ(axes) ? a.z - b.z : 0.0f};
}

}  // namespace

void ZBody::sumMass(int p, int s, float* mass) {
    // Rest and current both take their masses from stored state 0. The sum is added to *mass
    // rather than replacing it, so the caller must start it at 0, as getPos and angularVelocity
    // do.
    const int k = (s == ZSTATE_REST || s == ZSTATE_CURRENT) ? 0 : s;
    if (k < 0 || mass == nullptr) return;
    ZDYNREC* dyn = dynState(k);
    ZMATTER* mat = matState(k);
    const uint32_t bit = motionBitModulo32(p);
    // The dyn kind is required even though only matter is read here, so a state without dyn
    // elements sums nothing.
    if (dyn == nullptr || mat == nullptr || volumeShare == nullptr || bit == 0) return;
    for (int i = 1; i <= npts; ++i)
        if (inMotionPart(bit, i)) *mass += mat[i].m[kMatterDensity] * volumeShare[i];
}

void ZBody::sumMomentRef(int p, int s, int axes, ZVECTOR* sum) {
    // Only the rest state maps to 0 here; the result is the mass-weighted sum of reference
    // positions, which getPos divides by the mass to get the rest centre.
    const int k = s == ZSTATE_REST ? 0 : s;
    if (k < 0 || sum == nullptr) return;
    ZDYNREC* dyn = dynState(k);
    ZMATTER* mat = matState(k);
    const uint32_t bit = motionBitModulo32(p);
    if (dyn == nullptr || mat == nullptr || volumeShare == nullptr || bit == 0) return;
    for (int i = 1; i <= npts; ++i)
        if (inMotionPart(bit, i)) addScaled(sum, mat[i].m[kMatterDensity] * volumeShare[i], dyn[i].refPos, axes);
}

void ZBody::sumMomentPos(int p, int s, int axes, ZVECTOR* sum) {
    if (sum == nullptr || (s < 0 && s != ZSTATE_CURRENT)) return;
    const int k = s == ZSTATE_CURRENT ? 0 : s;
    ZDYNREC* dyn = dynState(k);
    ZMATTER* mat = matState(k);
    const uint32_t bit = motionBitModulo32(p);
    if (dyn == nullptr || mat == nullptr || volumeShare == nullptr || bit == 0) return;
    // The current state weighs the live pos array with stored state 0's masses; every other
    // negative state was turned away above.
    if (s == ZSTATE_CURRENT && pos == nullptr) return;
    for (int i = 1; i <= npts; ++i) {
        if (!inMotionPart(bit, i)) continue;
        const float m = mat[i].m[kMatterDensity] * volumeShare[i];
        addScaled(sum, m, s == ZSTATE_CURRENT ? pos[i] : dyn[i].pos, axes);
    }
}

void ZBody::sumMomentum(int p, int s, int axes, ZVECTOR* sum) {
    if (s < 0 || sum == nullptr) return;
    ZDYNREC* dyn = dynState(s);
    ZMATTER* mat = matState(s);
    const uint32_t bit = motionBitModulo32(p);
    if (dyn == nullptr || mat == nullptr || volumeShare == nullptr || bit == 0) return;
    for (int i = 1; i <= npts; ++i)
        if (inMotionPart(bit, i)) addScaled(sum, mat[i].m[kMatterDensity] * volumeShare[i], dyn[i].vel, axes);
}

void ZBody::addRefPos(int p, int s, int axes, ZVECTOR* delta) {
    const int k = s == ZSTATE_REST ? 0 : s;
    if (k < 0 || delta == nullptr) return;
    ZDYNREC* dyn = dynState(k);
    const uint32_t bit = motionBitModulo32(p);
    if (dyn == nullptr || bit == 0) return;
    for (int i = 1; i <= npts; ++i)
        if (inMotionPart(bit, i)) addSelected(&dyn[i].refPos, *delta, axes);
}

// The current state moves the live pos array shared with the solver; stored states move their
// recorded dyn positions, and other negative states do nothing.
void ZBody::addPos(int p, int s, int axes, ZVECTOR* delta) {
    if (delta == nullptr) return;
    const uint32_t bit = motionBitModulo32(p);
    if (bit == 0) return;
    if (s == ZSTATE_CURRENT) {
        if (pos == nullptr) return;
        for (int i = 1; i <= npts; ++i)
            if (inMotionPart(bit, i)) addSelected(&pos[i], *delta, axes);
        return;
    }
    if (s < 0) return;
    ZDYNREC* dyn = dynState(s);
    if (dyn == nullptr) return;
    for (int i = 1; i <= npts; ++i)
        if (inMotionPart(bit, i)) addSelected(&dyn[i].pos, *delta, axes);
}

void ZBody::addVel(int p, int s, int axes, ZVECTOR* delta) {
    if (s < 0 || delta == nullptr) return;
    ZDYNREC* dyn = dynState(s);
    const uint32_t bit = motionBitModulo32(p);
    if (dyn == nullptr || bit == 0) return;
    for (int i = 1; i <= npts; ++i)
        if (inMotionPart(bit, i)) addSelected(&dyn[i].vel, *delta, axes);
}

// Overwrites each selected velocity component, so the part ends up moving uniformly; addVel
// instead keeps the differences between nodes.
void ZBody::setVelAll(int p, int s, int axes, ZVECTOR* v) {
    if (s < 0 || v == nullptr) return;
    ZDYNREC* dyn = dynState(s);
    const uint32_t bit = motionBitModulo32(p);
    if (dyn == nullptr || bit == 0) return;
    for (int i = 1; i <= npts; ++i)
        if (inMotionPart(bit, i)) writeSelected(&dyn[i].vel, *v, axes);
}

// The axis mask is ignored: momentum and inertia are always summed in full 3D, with r measured
// from the given centre, and both are added to what the caller passes in; a node of mass 2 at r =
// (1, 0, 0) adds 0 to I[0] and 2 to each of I[4] and I[8].
void ZBody::sumAngular(int p, int s, int, ZVECTOR* centre, ZVECTOR* momentum, ZMATRIX* inertia) {
    if (s < 0 || centre == nullptr || momentum == nullptr || inertia == nullptr) return;
    ZDYNREC* dyn = dynState(s);
    ZMATTER* mat = matState(s);
    if (dyn == nullptr || mat == nullptr || volumeShare == nullptr) return;
    const uint32_t bit = motionBitModulo32(p);
    float* I = inertia->m;
    if (bit != 0) {
        for (int i = 1; i <= npts; ++i) {
            if (!inMotionPart(bit, i)) continue;
            const float m = mat[i].m[kMatterDensity] * volumeShare[i];
            const float rx = dyn[i].pos.x - centre->x;
            const float ry = dyn[i].pos.y - centre->y;
            const float rz = dyn[i].pos.z - centre->z;
            const ZVECTOR& v = dyn[i].vel;
            momentum->x += m * (ry * v.z - rz * v.y);
            momentum->y += m * (rz * v.x - rx * v.z);
            momentum->z += m * (rx * v.y - ry * v.x);
            const float r2 = rx * rx + ry * ry + rz * rz;
            I[0] += m * (r2 - rx * rx);
            I[4] += m * (r2 - ry * ry);
            I[8] += m * (r2 - rz * rz);
            // Each symmetric off-diagonal pair is accumulated once, in entries 1, 5 and 6; after
            // the loop these are copied into entries 3, 7 and 2, even for an empty part.
            I[1] -= m * (rx * ry);
            I[5] -= m * (ry * rz);
            I[6] -= m * (rz * rx);
        }
    }
    // The tensor is symmetric: the lower-left entries mirror the accumulated ones.
    I[3] = I[1];
    I[7] = I[5];
    I[2] = I[6];
}

void ZBody::addSpin(int p, int s, int axes, ZVECTOR* centre, ZVECTOR* angVel) {
    if (s < 0 || centre == nullptr || angVel == nullptr) return;
    ZDYNREC* dyn = dynState(s);
    const uint32_t bit = motionBitModulo32(p);
    if (dyn == nullptr || bit == 0) return;
    // Unselected axes of the angular velocity count as 0, so the added velocity w × r turns the
    // part only about the selected axes; positions come from the stored state, not the live array.
    const float wx = selX(axes) ? angVel->x : 0.0f;
    const float wy = selY(axes) ? angVel->y : 0.0f;
    const float wz = selZ(axes) ? angVel->z : 0.0f;
    for (int i = 1; i <= npts; ++i) {
        if (!inMotionPart(bit, i)) continue;
        const float rx = dyn[i].pos.x - centre->x;
        const float ry = dyn[i].pos.y - centre->y;
        const float rz = dyn[i].pos.z - centre->z;
        dyn[i].vel.x += wy * rz - wz * ry;
        dyn[i].vel.y += wz * rx - wx * rz;
        dyn[i].vel.z += wx * ry - wy * rx;
    }
}

void ZBody::setMatterFields(int p, int s, int mask, ZMATTER* matter) {
    if (s < 0 || matter == nullptr) return;
    ZMATTER* mat = matState(s);
    if (mat == nullptr) return;
    // The caller's matter is clamped in place before the part is checked, so it comes back clamped
    // even when no node is written.
    ZClampMatter(mask, matter);
    const uint32_t bit = motionBitModulo32(p);
    if (bit == 0) return;
    for (int i = 1; i <= npts; ++i)
        if (inMotionPart(bit, i)) ZCopyMatterFields(mask, matter, &mat[i]);
}

void ZBody::getMatterElt(int e, int s, int mask, ZMATTER* out) {
    if (s < 0 || e < 1 || e > npts || out == nullptr) return;
    ZMATTER* mat = matState(s);
    if (mat == nullptr) return;
    ZCopyMatterFields(mask, &mat[e], out);
}

void ZBody::setMatterElt(int e, int s, int mask, ZMATTER* matter) {
    if (s < 0 || e < 1 || e > npts || matter == nullptr || cellFill == nullptr) return;
    // Only nodes whose cell is filled take matter; before the foundation exists (cellFill null),
    // no node is written.
    if (cellFill[e] == 0) return;
    ZMATTER* mat = matState(s);
    if (mat == nullptr) return;
    ZCopyMatterFields(mask, matter, &mat[e]);
}

// --- Part operations built on the primitives ---

void ZBody::getPos(int p, int s, int axes, ZVECTOR* out, ZVECTOR* origin, ZMATRIX* frame) {
    if (s < ZSTATE_STEP || out == nullptr) return;
    float m = 0.0f;
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    // Every negative state takes its mass from stored state 0 through the current mapping; a
    // negative state other than rest and current also adds no moment, so its centre comes out as
    // 0.
    sumMass(p, s >= 0 ? s : ZSTATE_CURRENT, &m);
    if (s == ZSTATE_REST)
        sumMomentRef(p, ZSTATE_REST, axes, &c);
    else if (s >= 0 || s == ZSTATE_CURRENT)
        sumMomentPos(p, s, axes, &c);
    // An empty or massless part gives 0 times the moment: zero for a finite moment, NaN when the
    // moment is not finite.
    if (m != 0.0f)
        c = ZVECTOR{c.x / m, c.y / m, c.z / m};
    else
        c = ZVECTOR{0.0f * c.x, 0.0f * c.y, 0.0f * c.z};
    ZCentreInFrame(c, origin, frame, axes, out);
}

void ZBody::setPos(int p, int s, int axes, ZVECTOR* position, ZVECTOR* origin, ZMATRIX* frame) {
    if ((s >= ZSTATE_REST && p != 1) || position == nullptr) return;
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    // The centre is always measured on part 1, over all axes and in the caller's frame, and only
    // the selected axes of the difference count; multiplying by frame turns that frame-space
    // difference back into world axes before every node of part 1 moves. For example, with a
    // target x of 5, a centre x of 3, axes X and a null frame, each node shifts by 2 along x.
    getPos(1, s, ZAXIS_ALL, &c, origin, frame);
    ZVECTOR d = diffSelected(*position, c, axes);
    if (frame != nullptr) ZVectorTimesMatrix(&d, frame, &d);
    if (s == ZSTATE_REST)
        addRefPos(1, ZSTATE_REST, axes, &d);
    else if (s >= 0 || s == ZSTATE_CURRENT)
        addPos(1, s, axes, &d);
}

void ZBody::setPosO(int p, int s, int axes, ZVECTOR* position, ZVECTOR* origin, ZMATRIX* frame) {
    if ((s >= ZSTATE_REST && p != 1) || position == nullptr) return;
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    // Unlike setPos, the centre is that of part p while part 1 is the part moved, the difference
    // is not turned through frame, and the current state is not moved at all.
    getPos(p, s, ZAXIS_ALL, &c, origin, frame);
    ZVECTOR d = diffSelected(*position, c, axes);
    if (s == ZSTATE_REST)
        addRefPos(1, ZSTATE_REST, axes, &d);
    else if (s >= 0)
        addPos(1, s, axes, &d);
}

void ZBody::getVel(int p, int s, int axes, ZVECTOR* out) {
    if (out == nullptr) return;
    float m = 0.0f;
    ZVECTOR q{0.0f, 0.0f, 0.0f};
    // The rest state has no velocity, so the selected axes read 0; other negative states leave
    // mass and momentum at 0 and also read 0.
    if (s == ZSTATE_REST) {
        writeSelected(out, q, axes);
        return;
    }
    if (s >= 0) {
        sumMass(p, s, &m);
        sumMomentum(p, s, axes, &q);
    }
    // A massless part keeps m = 0, so the velocity comes out as 0 instead of a division by zero.
    if (m != 0.0f) m = 1.0f / m;
    ZVECTOR v{m * q.x, m * q.y, m * q.z};
    writeSelected(out, v, axes);
}

void ZBody::setVel(int p, int s, int axes, ZVECTOR* velocity) {
    if (velocity == nullptr) return;
    ZVECTOR v{0.0f, 0.0f, 0.0f};
    getVel(p, s, axes, &v);
    // Every node gets the same difference, so the part's mean velocity reaches the target while
    // the nodes' motion relative to it is kept; a part moving at (1, 0, 0) with a target of (3, 0,
    // 0) gets 2 added along x.
    ZVECTOR d = diffSelected(*velocity, v, axes);
    if (s >= 0) addVel(p, s, axes, &d);
}

void ZBody::setVelU(int p, int s, int axes, ZVECTOR* velocity) {
    if (s >= 0 && dynState(s) != nullptr) setVelAll(p, s, axes, velocity);
}

void ZBody::getAngVel(int p, int s, int axes, ZVECTOR* out) {
    if (out == nullptr) return;
    if (s == ZSTATE_REST) {
        writeSelected(out, ZVECTOR{0.0f, 0.0f, 0.0f}, axes);
        return;
    }
    if (s < 0 || dynState(s) == nullptr) return;
    angularVelocity(p, s, axes, out);
}

void ZBody::angularVelocity(int p, int s, int axes, ZVECTOR* out) {
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    getPos(p, s, ZAXIS_ALL, &c, nullptr, nullptr);
    float m = 0.0f;
    ZVECTOR L{0.0f, 0.0f, 0.0f};
    ZMATRIX I{};
    sumMass(p, s, &m);
    sumAngular(p, s, axes, &c, &L, &I);
    if (m != 0.0f) m = 1.0f / m;
    ZScaleMatrixBy(m, &I, &I);
    ZMATRIX J;
    ZInvertMatrix(&I, &J);
    ZScaleVector(m, &L, &L);
    ZVECTOR w;
    ZMatrixTimesVector(&J, &L, &w);
    writeSelected(out, w, axes);
}

void ZBody::setAngVel(int p, int s, int axes, ZVECTOR* target) {
    if (target == nullptr) return;
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    getPos(p, s, ZAXIS_ALL, &c, nullptr, nullptr);
    ZVECTOR w{0.0f, 0.0f, 0.0f};
    getAngVel(p, s, ZAXIS_ALL, &w);
    // Adding the difference's w × r around the same centre brings the angular velocity to the
    // target on the selected axes; the mean velocity is unchanged because the mass-weighted sum of
    // r about the centre of mass is 0.
    ZVECTOR d = diffSelected(*target, w, axes);
    addSpin(p, s, axes, &c, &d);
}

// --- Geometry helpers ---

void ZBody::getBoundsPart(int p, int s, ZWALLS* box) {
    if (box == nullptr || pos == nullptr) return;
    if (s != ZSTATE_CURRENT && s != ZSTATE_PREDICTED) return;
    const bool predicted = s == ZSTATE_PREDICTED;
    if (predicted && (dispX == nullptr || dispY == nullptr || dispZ == nullptr)) return;
    // The start values are ±9e30, so an empty part or a missing motion mask writes a box whose
    // minimum exceeds its maximum.
    float lo[3] = {9e30f, 9e30f, 9e30f};
    float hi[3] = {-9e30f, -9e30f, -9e30f};
    const uint32_t bit = motionBitModulo32(p);
    for (int i = 1; bit != 0 && i <= npts; ++i) {
        if (!inMotionPart(bit, i)) continue;
        float q[3] = {pos[i].x, pos[i].y, pos[i].z};
        if (predicted) {
            q[0] += dispX[i];
            q[1] += dispY[i];
            q[2] += dispZ[i];
        }
        for (int a = 0; a < 3; ++a) {
            if (q[a] < lo[a]) lo[a] = q[a];
            if (q[a] > hi[a]) hi[a] = q[a];
        }
    }
    box->xmin = lo[0];
    box->xmax = hi[0];
    box->ymin = lo[1];
    box->ymax = hi[1];
    box->zmin = lo[2];
    box->zmax = hi[2];
}
