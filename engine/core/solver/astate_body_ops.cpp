// astate_body_ops.cpp - the body operations on the solver's working state:
// -2 the current positions and velocities, -3 the positions predicted by the
// sub-frame in progress (velocity = step / dt), -4 the step itself.
//
// The host reaches these from its sub-frame callback, through the gel object
// or a gel group: a null record pointer or a node outside 1..npts does nothing.
#include <cmath>

#include "base/part_mask.h"
#include "base/matter_fields.h"
#include "base/zl_math.h"
#include "solver/astate.h"

namespace {

// The three working states that most operations accept: -2 current, -3 predicted and -4 step. Any
// other state number makes the operation return without touching its output.
inline bool working(int s) { return s == ZSTATE_CURRENT || s == ZSTATE_PREDICTED || s == ZSTATE_STEP; }

/// Current (-2) or predicted (-3) state: the states with positions and velocities.
inline bool moving(int s) { return s == ZSTATE_CURRENT || s == ZSTATE_PREDICTED; }

/// The point of node i in working state s: its current position, its
/// predicted position (position + step) or the step itself.
inline ZVECTOR pointOf(const ZAState& a, int s, int i) {
    if (s == ZSTATE_CURRENT) return a.pos[i];
    // The predicted point is computed here as position plus step displacement; no array holds it.
    if (s == ZSTATE_PREDICTED) return ZVECTOR{a.pos[i].x + a.dispX[i], a.pos[i].y + a.dispY[i], a.pos[i].z + a.dispZ[i]};
    // In the step state the "point" is the step displacement itself, so a mass-weighted sum over
    // it gives a mass-weighted mean step rather than a position.
    return ZVECTOR{a.dispX[i], a.dispY[i], a.dispZ[i]};
}

/// The velocity of node i in state s: the current velocity, or step / dt.
inline ZVECTOR velocityOf(const ZAState& a, int s, int i, float invDt) {
    if (s == ZSTATE_CURRENT) return a.vel[i];
    // Predicted and step states both derive velocity as step times 1/dt. When the clock gives no
    // time step, invDt is 0 and every derived velocity is 0.
    return ZVECTOR{a.dispX[i] * invDt, a.dispY[i] * invDt, a.dispZ[i] * invDt};
}

// Node 0 is the "no node" entry of the arrays, so valid nodes are 1..npts.
inline bool isNode(const ZAState* a, int e) { return e >= 1 && e <= a->npts; }

// Adds m times each selected component into sum; unselected components keep their value. With m =
// 1 it is a plain masked vector addition.
inline void addSelected(int axes, float m, float x, float y, float z, ZVECTOR* sum) {
    if (axes & ZAXIS_X) sum->x += m * x;
    if (axes & ZAXIS_Y) sum->y += m * y;
    if (axes & ZAXIS_Z) sum->z += m * z;
}

// dt and 1/dt of the body operations; both 0 when the clock gives no time
// step, so a step never turns into an infinite velocity.
void bodyTiming(const ZAState* a, float* dt, float* invDt) {
    // Both values come from the step context, which derives them from the owning gel's clock and
    // metric.
    const ZSubFrameStep t = a->stepContext().time;
    *dt = t.dt;
    *invDt = t.invDt;
}

}  // namespace

// Accumulates into *m without zeroing it first, so the caller starts from 0. The part number
// modulo 32 picks the motion-mask bit.
void ZAState::sumMass(int p, int s, float* m) {
    if (!working(s) || m == nullptr) return;
    const uint32_t bit = motionBitModulo32(p);
    for (int i = 1; i <= npts; ++i)
        if (motionMask[i] & bit) *m += mass[i];
}

void ZAState::sumMomentRef(int, int, int, ZVECTOR*) {}  // the solver keeps no reference positions

// Adds mass times point for each node of the part into *sum. Dividing by sumMass gives the mass
// centre (see getPos).
void ZAState::sumMomentPos(int p, int s, int axes, ZVECTOR* sum) {
    if (!working(s) || sum == nullptr) return;
    const uint32_t bit = motionBitModulo32(p);
    for (int i = 1; i <= npts; ++i) {
        if (!(motionMask[i] & bit)) continue;
        const ZVECTOR q = pointOf(*this, s, i);
        addSelected(axes, mass[i], q.x, q.y, q.z, sum);
    }
}

// Adds mass times velocity, with velocityOf choosing the stored or the step-derived velocity.
void ZAState::sumMomentum(int p, int s, int axes, ZVECTOR* sum) {
    if (!working(s) || sum == nullptr) return;
    float dt = 0.0f, invDt = 0.0f;
    bodyTiming(this, &dt, &invDt);
    const uint32_t bit = motionBitModulo32(p);
    for (int i = 1; i <= npts; ++i) {
        if (!(motionMask[i] & bit)) continue;
        const ZVECTOR v = velocityOf(*this, s, i, invDt);
        addSelected(axes, mass[i], v.x, v.y, v.z, sum);
    }
}

void ZAState::addRefPos(int, int, int, ZVECTOR*) {}  // the solver keeps no reference positions

// Current state moves the positions. Predicted and step both add d to the step displacement, since
// the position stays fixed and predicted = position + step.
void ZAState::addPos(int p, int s, int axes, ZVECTOR* d) {
    if (!working(s) || d == nullptr) return;
    const uint32_t bit = motionBitModulo32(p);
    for (int i = 1; i <= npts; ++i) {
        if (!(motionMask[i] & bit)) continue;
        if (s == ZSTATE_CURRENT) {
            addSelected(axes, 1.0f, d->x, d->y, d->z, &pos[i]);
        } else {
            if (axes & ZAXIS_X) dispX[i] += d->x;
            if (axes & ZAXIS_Y) dispY[i] += d->y;
            if (axes & ZAXIS_Z) dispZ[i] += d->z;
        }
    }
}

// In predicted and step states a velocity change d becomes a step change d x dt, e.g. d = 2 with
// dt = 0.01 adds 0.02 to the step.
void ZAState::addVel(int p, int s, int axes, ZVECTOR* d) {
    if (!working(s) || d == nullptr) return;
    float dt = 0.0f, invDt = 0.0f;
    bodyTiming(this, &dt, &invDt);
    const uint32_t bit = motionBitModulo32(p);
    for (int i = 1; i <= npts; ++i) {
        if (!(motionMask[i] & bit)) continue;
        if (s == ZSTATE_CURRENT) {
            addSelected(axes, 1.0f, d->x, d->y, d->z, &vel[i]);
        } else {
            if (axes & ZAXIS_X) dispX[i] += d->x * dt;
            if (axes & ZAXIS_Y) dispY[i] += d->y * dt;
            if (axes & ZAXIS_Z) dispZ[i] += d->z * dt;
        }
    }
}

// Overwrites rather than adds. In the predicted state the step becomes v x dt. The step state is
// refused here.
void ZAState::setVelAll(int p, int s, int axes, ZVECTOR* v) {
    if (!moving(s) || v == nullptr) return;
    float dt = 0.0f, invDt = 0.0f;
    bodyTiming(this, &dt, &invDt);
    const uint32_t bit = motionBitModulo32(p);
    for (int i = 1; i <= npts; ++i) {
        if (!(motionMask[i] & bit)) continue;
        if (s == ZSTATE_CURRENT) {
            if (axes & ZAXIS_X) vel[i].x = v->x;
            if (axes & ZAXIS_Y) vel[i].y = v->y;
            if (axes & ZAXIS_Z) vel[i].z = v->z;
        } else {
            if (axes & ZAXIS_X) dispX[i] = v->x * dt;
            if (axes & ZAXIS_Y) dispY[i] = v->y * dt;
            if (axes & ZAXIS_Z) dispZ[i] = v->z * dt;
        }
    }
}

// The axes argument is unused. L and the inertia tensor accumulate about c into the caller's
// records. For one node of mass 1 at r = (1, 0, 0), J[0] gains 0 and J[4] and J[8] gain 1.
void ZAState::sumAngular(int p, int s, int, ZVECTOR* c, ZVECTOR* L, ZMATRIX* I) {
    if (!moving(s) || c == nullptr || L == nullptr || I == nullptr) return;
    float dt = 0.0f, invDt = 0.0f;
    bodyTiming(this, &dt, &invDt);
    const uint32_t bit = motionBitModulo32(p);
    float* J = I->m;
    for (int i = 1; i <= npts; ++i) {
        if (!(motionMask[i] & bit)) continue;
        const ZVECTOR q = pointOf(*this, s, i);
        const ZVECTOR r = {q.x - c->x, q.y - c->y, q.z - c->z};
        const ZVECTOR v = velocityOf(*this, s, i, invDt);
        const float m = mass[i];
        L->x += m * (r.y * v.z - r.z * v.y);
        L->y += m * (r.z * v.x - r.x * v.z);
        L->z += m * (r.x * v.y - r.y * v.x);
        const float rr = r.x * r.x + r.y * r.y + r.z * r.z;
        J[0] += m * (rr - r.x * r.x);
        J[4] += m * (rr - r.y * r.y);
        J[8] += m * (rr - r.z * r.z);
        J[1] += m * (-r.x * r.y);
        J[5] += m * (-r.y * r.z);
        J[6] += m * (-r.z * r.x);
    }
    // Only entries 1, 5 and 6 of the off-diagonal are summed. These three copies overwrite
    // whatever entries 3, 7 and 2 held, so the tensor comes out symmetric.
    J[3] = J[1];
    J[7] = J[5];
    J[2] = J[6];
}

// Adds the rigid-turn velocity w x r, with r taken from c to the node's point in state s. In the
// predicted state it adds (w x r) x dt to the step.
void ZAState::addSpin(int p, int s, int axes, ZVECTOR* c, ZVECTOR* w) {
    if (!moving(s) || c == nullptr || w == nullptr) return;
    float dt = 0.0f, invDt = 0.0f;
    bodyTiming(this, &dt, &invDt);
    const uint32_t bit = motionBitModulo32(p);
    for (int i = 1; i <= npts; ++i) {
        if (!(motionMask[i] & bit)) continue;
        const ZVECTOR q = pointOf(*this, s, i);
        const ZVECTOR r = {q.x - c->x, q.y - c->y, q.z - c->z};
        if (s == ZSTATE_CURRENT) {
            addSelected(axes, 1.0f, w->y * r.z - w->z * r.y, w->z * r.x - w->x * r.z, w->x * r.y - w->y * r.x,
                        &vel[i]);
        } else {
            if (axes & ZAXIS_X) dispX[i] += (w->y * r.z - w->z * r.y) * dt;
            if (axes & ZAXIS_Y) dispY[i] += (w->z * r.x - w->x * r.z) * dt;
            if (axes & ZAXIS_Z) dispZ[i] += (w->x * r.y - w->y * r.x) * dt;
        }
    }
}

// Field 6 keeps the smallest value and every other masked field keeps the largest. The summary
// must already be started, as getMatter does, since it is only compared against.
void ZAState::maxMatter(int p, int s, int mask, ZMATTER* summary) {
    if (s >= ZSTATE_REST || summary == nullptr) return;
    const uint32_t bit = motionBitModulo32(p);
    for (int i = 1; i <= npts; ++i) {
        if (!(motionMask[i] & bit)) continue;
        for (int f = 0; f < 12; ++f) {
            if (!(mask & kMatterFieldBit[f])) continue;
            const float v = matter[i].m[f];
            if (f == 6 ? v < summary->m[f] : v > summary->m[f]) summary->m[f] = v;
        }
    }
}

// ZClampMatter may change the caller's record before it is copied into each node of the part. The
// coefficients are rebuilt only when the mask meets 0xF6.
void ZAState::setMatterFields(int p, int s, int mask, ZMATTER* m) {
    if (s >= ZSTATE_REST || m == nullptr) return;
    ZClampMatter(mask, m);
    const uint32_t bit = motionBitModulo32(p);
    for (int i = 1; i <= npts; ++i)
        if (motionMask[i] & bit) ZCopyMatterFields(mask, m, &matter[i]);
    if (mask & 0xF6) initMatterCoefs();
}

// Only current or predicted points; the unselected components of out are left as they were.
void ZAState::getPosElt(int e, int s, int axes, ZVECTOR* out) {
    if (!moving(s) || out == nullptr || !isNode(this, e)) return;
    const ZVECTOR q = pointOf(*this, s, e);
    if (axes & ZAXIS_X) out->x = q.x;
    if (axes & ZAXIS_Y) out->y = q.y;
    if (axes & ZAXIS_Z) out->z = q.z;
}

void ZAState::setPosElt(int e, int s, int axes, ZVECTOR* p) {
    // Only the predicted state; the step is set so that position + step equals p on the selected
    // axes. The current position is not changed.
    if (s != ZSTATE_PREDICTED || p == nullptr || !isNode(this, e)) return;
    if (axes & ZAXIS_X) dispX[e] = p->x - pos[e].x;
    if (axes & ZAXIS_Y) dispY[e] = p->y - pos[e].y;
    if (axes & ZAXIS_Z) dispZ[e] = p->z - pos[e].z;
}

// A part with no mass, or a state sumMass refuses, gives a centre of 0 before the frame
// conversion.
void ZAState::getPos(int p, int s, int axes, ZVECTOR* out, ZVECTOR* origin, ZMATRIX* frame) {
    if (out == nullptr) return;
    float m = 0.0f;
    ZVECTOR c = {0.0f, 0.0f, 0.0f};
    sumMass(p, s, &m);
    sumMomentPos(p, s, axes, &c);
    c = m != 0.0f ? ZVECTOR{c.x / m, c.y / m, c.z / m} : ZVECTOR{0.0f, 0.0f, 0.0f};
    ZCentreInFrame(c, origin, frame, axes, out);
}

// The centre is read in the frame on all axes, and the difference is taken only on the selected
// ones. It is then turned by frame before addPos moves every node of part p by it.
void ZAState::setPos(int p, int s, int axes, ZVECTOR* target, ZVECTOR* origin, ZMATRIX* frame) {
    if (target == nullptr) return;
    ZVECTOR c = {0.0f, 0.0f, 0.0f};
    getPos(p, s, ZAXIS_ALL, &c, origin, frame);
    ZVECTOR d = {(axes & ZAXIS_X) ? target->x - c.x : 0.0f, (axes & ZAXIS_Y) ? target->y - c.y : 0.0f,
                 (axes & ZAXIS_Z) ? target->z - c.z : 0.0f};
    if (frame != nullptr) ZVectorTimesMatrix(&d, frame, &d);
    addPos(p, s, axes, &d);
}

// Unlike setPos, the difference is not turned by frame, and addPos is called with part 1 rather
// than p.
void ZAState::setPosO(int p, int s, int axes, ZVECTOR* target, ZVECTOR* origin, ZMATRIX* frame) {
    if (target == nullptr) return;
    ZVECTOR c = {0.0f, 0.0f, 0.0f};
    getPos(p, s, ZAXIS_ALL, &c, origin, frame);
    ZVECTOR d = {(axes & ZAXIS_X) ? target->x - c.x : 0.0f, (axes & ZAXIS_Y) ? target->y - c.y : 0.0f,
                 (axes & ZAXIS_Z) ? target->z - c.z : 0.0f};
    addPos(1, s, axes, &d);
}

// Mass-weighted mean velocity. With zero mass the factor stays 0, so the selected components come
// out 0.
void ZAState::getVel(int p, int s, int axes, ZVECTOR* out) {
    if (out == nullptr) return;
    float m = 0.0f;
    ZVECTOR q = {0.0f, 0.0f, 0.0f};
    sumMass(p, s, &m);
    sumMomentum(p, s, axes, &q);
    if (m != 0.0f) m = 1.0f / m;
    if (axes & ZAXIS_X) out->x = m * q.x;
    if (axes & ZAXIS_Y) out->y = m * q.y;
    if (axes & ZAXIS_Z) out->z = m * q.z;
}

// Adds the difference through addVel, so every node of the part shifts by the same amount and
// motion within the part is kept. setVelU instead overwrites each node's velocity.
void ZAState::setVel(int p, int s, int axes, ZVECTOR* target) {
    if (target == nullptr) return;
    ZVECTOR v = {0.0f, 0.0f, 0.0f};
    getVel(p, s, axes, &v);
    ZVECTOR d = {(axes & ZAXIS_X) ? target->x - v.x : 0.0f, (axes & ZAXIS_Y) ? target->y - v.y : 0.0f,
                 (axes & ZAXIS_Z) ? target->z - v.z : 0.0f};
    addVel(p, s, axes, &d);
}

void ZAState::setVelU(int p, int s, int axes, ZVECTOR* v) { setVelAll(p, s, axes, v); }

// Delegates to the base class's angularVelocity with the same arguments.
void ZAState::getAngVel(int p, int s, int axes, ZVECTOR* out) {
    if (out != nullptr) angularVelocity(p, s, axes, out);
}

// Copies only the masked fields of one node, in current or predicted state.
void ZAState::getMatterElt(int e, int s, int mask, ZMATTER* out) {
    if (!moving(s) || out == nullptr || !isNode(this, e)) return;
    ZCopyMatterFields(mask, &matter[e], out);
}

// Copies the masked fields straight in, without the clamping or coefficient rebuild that
// setMatterFields does.
void ZAState::setMatterElt(int e, int s, int mask, ZMATTER* m) {
    if (!moving(s) || m == nullptr || !isNode(this, e)) return;
    ZCopyMatterFields(mask, m, &matter[e]);
}

// The summary starts from the part's first node, or from a null record when the part has no node.
// maxMatter then folds in every node, and the sub-frame field is truncated before the masked
// fields are copied out.
void ZAState::getMatter(int p, int s, int mask, ZMATTER* out) {
    if (!moving(s) || out == nullptr) return;
    ZMATTER summary;
    const int first = firstPartNode(p);
    ZStartMatterSummary(mask, first != 0 ? &matter[first] : nullptr, &summary);
    maxMatter(p, s, mask, &summary);
    ZTruncateSubFrames(&summary);
    ZCopyMatterFields(mask, &summary, out);
}

// Limited to current and predicted states, while setMatterFields itself also accepts other states
// below ZSTATE_REST.
void ZAState::setMatter(int p, int s, int mask, ZMATTER* m) {
    if (moving(s)) setMatterFields(p, s, mask, m);
}

void ZAState::optimizeFR(int p, int s) {
    // The negated range test also rejects a NaN metric. Only negative states pass, and each node
    // of the part gets its sub-frame field from the clock's fps and the metric.
    if (clock == nullptr || clock->fps < 1 || !(metric >= 0.01f && metric <= 100.0f) || s >= 0) return;
    const uint32_t bit = motionBitModulo32(p);
    for (int i = 1; i <= npts; ++i) {
        if (!(motionMask[i] & bit)) continue;
        matter[i].m[kMatterSubFrames] = ZMatterSubFrames(clock->fps, metric, &matter[i]);
    }
}

void ZAState::absScMatter(int, int s, int mode) {
    // The part number is ignored, so every node is rescaled. Nothing happens when mainSet is null
    // or the state is not negative.
    if (s >= 0 || mainSet == nullptr) return;
    for (int i = 1; i <= npts; ++i) ZAbsScaleMatter(mode, metric, &matter[i]);
}
