// zobject_rigid_edits.cpp - edits on a whole gel at once: the metric with a
// rescale of stored state 0, lifting onto a floor, translating, rotating a
// state, restoring a turned snapshot, and velocities from positions.
#include <cmath>

#include "base/diagnostics.h"
#include "base/matter_fields.h"
#include "base/zl_math.h"
#include "gel/zobject.h"
#include "solver/astate.h"

namespace {

/// c + (p - c) M, vectors as rows.
ZVECTOR turnAbout(const ZVECTOR& p, const ZVECTOR& c, ZMATRIX* M) {
    ZVECTOR d{p.x - c.x, p.y - c.y, p.z - c.z};
    ZVectorTimesMatrix(&d, M, &d);
    return ZVECTOR{c.x + d.x, c.y + d.y, c.z + d.z};
}

ZVECTOR turned(const ZVECTOR& v, ZMATRIX* M) {
    ZVECTOR out = v;
    ZVectorTimesMatrix(&out, M, &out);
    return out;
}

/// c + (p - c) r.
ZVECTOR scaleAbout(const ZVECTOR& p, const ZVECTOR& c, float r) {
    return ZVECTOR{c.x + (p.x - c.x) * r, c.y + (p.y - c.y) * r, c.z + (p.z - c.z) * r};
}

/// A node with neither a k-1 nor a k+1 neighbour in its topology record.
bool oneLayer(const ZTOPREC& t) { return t.nb[4] == 0 && t.nb[5] == 0; }

/// Link l of the record has a link node (link 0 is the node itself).
bool hasLink(const ZTOPREC& t, int l) { return l == 0 || t.nb[l - 1] != 0; }

/// Turns the stored rest offsets of link l by M.
void turnStoredOffset(ZDYNREC& d, int l, ZMATRIX* M) {
    ZVECTOR r{d.restOffset[0][l], d.restOffset[1][l], d.restOffset[2][l]};
    ZVectorTimesMatrix(&r, M, &r);
    d.restOffset[0][l] = r.x;
    d.restOffset[1][l] = r.y;
    d.restOffset[2][l] = r.z;
}

/// Sets the solver's rest offset of entry k to r M.
void setSolverOffset(ZAState* a, int k, ZVECTOR r, ZMATRIX* M) {
    ZVectorTimesMatrix(&r, M, &r);
    a->restOffsetX[k] = r.x;
    a->restOffsetY[k] = r.y;
    a->restOffsetZ[k] = r.z;
}

}  // namespace

void ZObject::setMetric(float m) {
    // A NaN or infinite metric is refused like one below 0.01: the rescale
    // ratio would turn every position into NaN.
    if (!(m >= 0.01f) || !std::isfinite(m)) return;
    if (!(metric >= 0.01f) || !std::isfinite(metric)) {
        ZDiag("geln %d, setMetric: gel has bad metric\n", geln);
        return;
    }
    ZDYNREC* dyn = dynState(0);
    if (dyn == nullptr) return;
    ZVECTOR c0{0.0f, 0.0f, 0.0f}, cr{0.0f, 0.0f, 0.0f};
    getPos(1, 0, ZAXIS_ALL, &c0, nullptr, nullptr);
    getPos(1, ZSTATE_REST, ZAXIS_ALL, &cr, nullptr, nullptr);
    const float ratio = m / metric;
    metric = m;
    ZMATTER* mat = matState(0);
    const ZTOPREC* top = topState(0);
    for (int e = 1; e <= npts; ++e) {
        if (mat != nullptr) mat[e].m[kMatterFirstScale] *= ratio;
        ZDYNREC& d = dyn[e];
        d.refPos = scaleAbout(d.refPos, cr, ratio);
        d.pos = scaleAbout(d.pos, c0, ratio);
        d.vel = ZVECTOR{d.vel.x * ratio, d.vel.y * ratio, d.vel.z * ratio};
        if (top == nullptr) continue;
        const bool flat = oneLayer(top[e]);
        for (int l = 0; l < 7; ++l) {
            if (!flat && !hasLink(top[e], l)) continue;
            for (int c = 0; c < 3; ++c) d.restOffset[c][l] *= ratio;
        }
    }
}

void ZObject::putOnFloor(float y0) {
    if (npts < 1 || pos == nullptr) return;
    float ymin = 9e30f;
    for (int e = 1; e <= npts; ++e)
        if (pos[e].y < ymin) ymin = pos[e].y;
    const float dy = y0 - ymin;
    for (int e = 1; e <= npts; ++e) pos[e].y += dy;
}

void ZObject::translate(int s, ZVECTOR* v) {
    if (v == nullptr) return;
    if (s == ZSTATE_REST)
        addRefPos(1, ZSTATE_REST, ZAXIS_ALL, v);
    else if (s >= 0 || s == ZSTATE_CURRENT)
        addPos(1, s, ZAXIS_ALL, v);
}

void ZObject::rotate(int s, ZVECTOR* c, ZMATRIX* M) {
    if (c == nullptr || M == nullptr) return;
    if (s == ZSTATE_CURRENT) {
        ZAState* a = solver;
        const ZTOPREC* top = topState(0);
        if (a == nullptr || pos == nullptr || vel == nullptr) return;
        for (int e = 1; e <= npts; ++e) {
            pos[e] = turnAbout(pos[e], *c, M);
            vel[e] = turned(vel[e], M);
            if (top == nullptr) continue;
            const bool flat = oneLayer(top[e]);
            for (int l = 0; l < 7; ++l) {
                if (!flat && !hasLink(top[e], l)) continue;
                const int k = a->linkSlot(l, e);
                setSolverOffset(a, k, ZVECTOR{a->restOffsetX[k], a->restOffsetY[k], a->restOffsetZ[k]}, M);
            }
        }
        return;
    }
    if (s < 0) return;
    ZDYNREC* dyn = dynState(s);
    if (dyn == nullptr) return;
    const ZTOPREC* top = topState(s);
    for (int e = 1; e <= npts; ++e) {
        ZDYNREC& d = dyn[e];
        d.pos = turnAbout(d.pos, *c, M);
        d.vel = turned(d.vel, M);
        if (top == nullptr) continue;
        const bool flat = oneLayer(top[e]);
        for (int l = 0; l < 7; ++l)
            if (flat || hasLink(top[e], l)) turnStoredOffset(d, l, M);
    }
}

void ZObject::rotateRDS(int s, ZVECTOR* c, ZMATRIX* M) {
    if (s < 0) {
        ZDiag("rotateRDS Bad istat arg\n");
        return;
    }
    if (c == nullptr || M == nullptr || pos == nullptr || vel == nullptr) return;
    const ZDYNREC* dyn = dynState(s);
    if (dyn == nullptr) return;
    ZAState* a = solver;
    const ZTOPREC* top = topState(s);
    for (int e = 1; e <= npts; ++e) {
        const ZDYNREC& d = dyn[e];
        pos[e] = turnAbout(d.pos, *c, M);
        vel[e] = turned(d.vel, M);
        if (a == nullptr || top == nullptr) continue;
        for (int l = 0; l < 7; ++l) {
            if (!hasLink(top[e], l) && !(l == 6 && oneLayer(top[e]))) continue;
            setSolverOffset(a, a->linkSlot(l, e), ZVECTOR{d.restOffset[0][l], d.restOffset[1][l], d.restOffset[2][l]}, M);
        }
    }
    if (a != nullptr) a->updateDeformation();
}

void ZObject::velocitiesFromPositions(int s, float factor) {
    if (s < ZSTATE_REST || npts < 1 || pos == nullptr) return;
    ZDYNREC* dyn = dynState(0);
    if (dyn == nullptr) return;
    for (int e = 1; e <= npts; ++e) {
        const ZVECTOR& p = dyn[e].pos;
        dyn[e].vel = ZVECTOR{(pos[e].x - p.x) * factor, (pos[e].y - p.y) * factor, (pos[e].z - p.z) * factor};
    }
}
