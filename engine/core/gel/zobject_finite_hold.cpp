// zobject_finite_hold.cpp - the guard of a gel's computed frames
// (gel/finite_hold.h): the frame-start copy of the working state, the hold
// of a gel whose frame left a non-finite value or a link that swung over,
// and the line about matter beyond its stability limits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/diagnostics.h"
#include "base/matter_fields.h"
#include "base/zl_math.h"
#include "gel/zobject.h"
#include "solver/astate.h"
#include "solver/node_tiles.h"

namespace {

/// The nine per-link rows of the working state the next step reads.
void linkRows(ZAState& a, float* rows[9]) {
    float* r[9] = {a.linkStrainI, a.linkStrainJ, a.linkStrainK, a.prevLinkStrainI, a.prevLinkStrainJ,
                   a.prevLinkStrainK, a.restOffsetX, a.restOffsetY, a.restOffsetZ};
    for (int k = 0; k < 9; ++k) rows[k] = r[k];
}

/// Copies what the next step reads (see gel/finite_hold.h) into hold; the
/// vectors are sized on the first copy of a solver and reused afterwards.
void keepWorkingState(ZAState& a, ZFiniteHold& hold) {
    const size_t nodes = static_cast<size_t>(a.npts) + 1;
    const size_t links = static_cast<size_t>(a.linkEntries);
    if (hold.solver != &a || hold.pos.size() != nodes || hold.links.size() != 9 * links) {
        hold.pos.resize(nodes);
        hold.vel.resize(nodes);
        hold.disp.resize(3 * nodes);
        hold.links.resize(9 * links);
        hold.solver = &a;
    }
    std::memcpy(hold.pos.data(), a.pos, nodes * sizeof(ZVECTOR));
    std::memcpy(hold.vel.data(), a.vel, nodes * sizeof(ZVECTOR));
    const float* disp[3] = {a.dispX, a.dispY, a.dispZ};
    for (int c = 0; c < 3; ++c) std::memcpy(hold.disp.data() + c * nodes, disp[c], nodes * sizeof(float));
    float* rows[9];
    linkRows(a, rows);
    for (int k = 0; k < 9; ++k) std::memcpy(hold.links.data() + k * links, rows[k], links * sizeof(float));
}

/// Puts the copy of keepWorkingState back; the rest frames and the
/// position rows of the second phase follow from it.
void restoreWorkingState(ZAState& a, const ZFiniteHold& hold) {
    const size_t nodes = hold.pos.size();
    const size_t links = hold.links.size() / 9;
    std::memcpy(a.pos, hold.pos.data(), nodes * sizeof(ZVECTOR));
    std::memcpy(a.vel, hold.vel.data(), nodes * sizeof(ZVECTOR));
    float* disp[3] = {a.dispX, a.dispY, a.dispZ};
    for (int c = 0; c < 3; ++c) std::memcpy(disp[c], hold.disp.data() + c * nodes, nodes * sizeof(float));
    float* rows[9];
    linkRows(a, rows);
    for (int k = 0; k < 9; ++k) std::memcpy(rows[k], hold.links.data() + k * links, links * sizeof(float));
    for (int e = 1; e <= a.npts; ++e) {
        a.linkPosX[e] = a.pos[e].x;
        a.linkPosY[e] = a.pos[e].y;
        a.linkPosZ[e] = a.pos[e].z;
    }
    a.updateDeformation();
}

/// True when every coordinate of v[1..n] is finite: the largest magnitude
/// bit pattern stays below that of the infinities (NaNs lie above them).
/// An integer maximum, so the pass vectorises and reads each value once.
bool allFinite(const ZVECTOR* v, int n) {
    const size_t count = 3 * static_cast<size_t>(n);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(v + 1);
    uint32_t largest = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, bytes + i * sizeof(float), sizeof bits);
        bits &= 0x7fffffffu;
        largest = bits > largest ? bits : largest;
    }
    return largest < 0x7f800000u;
}

/// The sub-frames per frame that the solver's matter is advised to take at
/// the clock's rate (the largest over the nodes, rounded up); 0 when the
/// clock has no rate or the spacing lies outside 0.01..100.
int advisedSubFrames(const ZAState& a) {
    if (a.clock == nullptr || a.clock->fps < 1 || !(a.metric >= 0.01f && a.metric <= 100.0f)) return 0;
    float most = 1.0f;
    for (int e = 1; e <= a.npts; ++e) {
        const float fr = ZMatterSubFrames(a.clock->fps, a.metric, &a.matter[e]);
        if (fr > most) most = fr;
    }
    if (!(most <= static_cast<float>(kMaxMatterSubFrames))) return kMaxMatterSubFrames;
    return static_cast<int>(std::ceil(most));
}

/// True when the host changed what a held gel's next frame would start
/// from: the frame's sub-frame count, the matter, or the positions or
/// velocities of the kept state.
bool holdLifted(const ZAState& a, const ZFiniteHold& hold, int subFrames) {
    const size_t nodes = hold.pos.size();
    return subFrames != hold.heldSubFrames ||
           std::memcmp(hold.heldMatter.data(), a.matter, nodes * sizeof(ZMATTER)) != 0 ||
           std::memcmp(hold.pos.data(), a.pos, nodes * sizeof(ZVECTOR)) != 0 ||
           std::memcmp(hold.vel.data(), a.vel, nodes * sizeof(ZVECTOR)) != 0;
}

/// The first node (1..npts) with a link that swung over in the frame's last
/// sub-frame (gel/finite_hold.h): with d the link (neighbour less node), c
/// its change in that sub-frame (the velocities' difference times the
/// sub-frame's step) and o the rest offset turned with the node, the
/// deviation s = d - o now and p = d - c - o before point apart (s.p < 0),
/// moved by more than the rest length (|c| > |o|) and grew (|s| > |p|),
/// from at least |o| / 64. 0 when none. In world space, so that no node
/// frame, however a drag distorts it, turns a pull into a swing; each link
/// once, from the node on its minus side.
int swungNode(const ZAState& a) {
    const float dt = a.stepContext().time.dt;
    for (int e = 1; e <= a.npts; ++e) {
        const ZVECTOR P = a.pos[e], V = a.vel[e];
        for (int k = 2; k < zl::kLinkRows; k += 2) {
            const std::ptrdiff_t i = a.linkSlot(k, e);
            const int m = a.links[i];
            if (m == 0) continue;
            const float ox = a.restOffsetX[i], oy = a.restOffsetY[i], oz = a.restOffsetZ[i];
            const float sx = a.pos[m].x - P.x - ox, sy = a.pos[m].y - P.y - oy, sz = a.pos[m].z - P.z - oz;
            const float cx = (a.vel[m].x - V.x) * dt, cy = (a.vel[m].y - V.y) * dt, cz = (a.vel[m].z - V.z) * dt;
            const float px = sx - cx, py = sy - cy, pz = sz - cz;
            const float oo = ox * ox + oy * oy + oz * oz;
            const float ss = sx * sx + sy * sy + sz * sz, pp = px * px + py * py + pz * pz;
            const float cc = cx * cx + cy * cy + cz * cz;
            if ((sx * px + sy * py + sz * pz < 0.0f) & (cc > oo) & (ss > pp) & (pp * 4096.0f >= oo)) return e;
        }
    }
    return 0;
}

/// The node whose matter needs the most sub-frames at the clock's rate and
/// that count (not rounded, as ZMatterSubFrames gives it); node 0 when the
/// clock has no rate, the spacing lies outside 0.01..100 or no node's
/// scale factors give limits (ZGetMatRange's guard). One pass over the
/// matter without a division per node: the stiffness and damping terms are
/// compared before the rate multiplies them.
int neediestNode(const ZAState& a, float* advice) {
    *advice = 0.0f;
    if (a.clock == nullptr || a.clock->fps < 1 || !(a.metric >= 0.01f && a.metric <= 100.0f)) return 0;
    int worst = 0;
    float most = 0.0f;
    for (int e = 1; e <= a.npts; ++e) {
        const float* m = a.matter[e].m;
        const float s0 = m[kMatterFirstScale], s1 = m[kMatterSecondScale];
        if (!(s0 >= 0.01f && s1 >= 0.01f)) continue;
        const float scale = s0 * s1;
        float need = m[kMatterStiffness] * scale;
        if (m[kMatterIncompressibility] > 1.0f) need *= 1.4142137f;
        const float damp = m[kMatterDamping] * scale;
        if (damp > need) need = damp;
        if (need > most || worst == 0) {
            most = need;
            worst = e;
        }
    }
    if (worst != 0) *advice = ZMatterSubFrames(a.clock->fps, a.metric, &a.matter[worst]);
    return worst;
}

}  // namespace

bool ZObject::holdsFiniteState(int subFrames) {
    ZFiniteHold& hold = finiteHold;
    ZAState* a = solver;
    hold.kept = false;
    if (a == nullptr) return false;
    // The first frame stepped on a solver without a rest shape (makePhysical
    // without initialise(ZSTATE_REST)) flattens the gel: said once.
    if (!a->restShapeChecked) {
        a->restShapeChecked = true;
        if (!a->hasRestShape())
            ZDiag("ZObject::stepFrame: gel %d has no rest shape (every rest offset is 0) and flattens; "
                  "initialise(ZSTATE_REST) after makePhysical starts it at rest in its built shape\n",
                  geln);
    }
    hold.kept = true;
    if (hold.held) {
        if (hold.solver == a && !holdLifted(*a, hold, subFrames)) return true;
        hold.held = false;
    }
    keepWorkingState(*a, hold);
    checkMatterLimits(subFrames);
    return false;
}

void ZObject::checkMatterLimits(int subFrames) {
    ZFiniteHold& hold = finiteHold;
    const ZAState& a = *solver;
    float advice = 0.0f;
    const int node = neediestNode(a, &advice);
    // Beyond the limits of one sub-frame more than the frame runs.
    if (node == 0 || !(advice > static_cast<float>(subFrames) + 1.0f)) {
        hold.limitNode = 0;
        return;
    }
    if (node == hold.limitNode && advice == hold.limitAdvice && subFrames == hold.limitSubFrames) return;
    hold.limitNode = node;
    hold.limitAdvice = advice;
    hold.limitSubFrames = subFrames;
    const ZMATTER& m = a.matter[node];
    float stiffMax = 0.0f, dampMax = 0.0f;
    ZGetStabilityLimits(a.clock->fps, subFrames, a.metric, m.m[kMatterIncompressibility],
                        m.m[kMatterFirstScale], m.m[kMatterSecondScale], &stiffMax, &dampMax);
    const int advised = advice >= static_cast<float>(kMaxMatterSubFrames) ? kMaxMatterSubFrames
                                                                          : static_cast<int>(std::ceil(advice));
    ZDiag("ZObject::stepFrame: gel %d is stepped at %d sub-frames per frame with matter beyond its stability "
          "limits (node %d: stiffness %g, damping %g; the limits at %d sub-frames %g and %g); its matter is "
          "advised %d sub-frames per frame\n",
          geln, subFrames, node, m.m[kMatterStiffness], m.m[kMatterDamping], subFrames, stiffMax, dampMax, advised);
}

void ZObject::checkFiniteState(int subFrames) {
    ZFiniteHold& hold = finiteHold;
    ZAState* a = solver;
    // Only a copy taken at this frame's start, of the solver that still
    // steps the gel (a callback may have removed or replaced it).
    const bool kept = hold.kept;
    hold.kept = false;
    if (!kept || a == nullptr || hold.solver != a) return;
    if (hold.held) {
        // A frame run while held (a group steps every gel it selects) keeps the copy.
        restoreWorkingState(*a, hold);
        return;
    }
    const bool finite = allFinite(a->pos, a->npts) && allFinite(a->vel, a->npts);
    const int swung = finite ? swungNode(*a) : 0;
    if (finite && swung == 0) return;
    restoreWorkingState(*a, hold);
    hold.held = true;
    hold.heldSubFrames = subFrames;
    hold.heldMatter.assign(a->matter, a->matter + hold.pos.size());
    const int advised = advisedSubFrames(*a);
    const long long frame = static_cast<long long>(clock.computedFrame) + 1;
    // A frame that started from non-finite values (the host set them) keeps
    // them: there is no finite state to go back to, and no sub-frame count
    // to advise.
    if (swung != 0 && advised > 0)
        ZDiag("ZObject::stepFrame: gel %d swung a link of node %d over by more than its length within one "
              "sub-frame in frame %lld with %d sub-frames per frame (a step too long for its matter) and keeps "
              "its state from before that frame; its matter is advised %d sub-frames per frame\n",
              geln, swung, frame, subFrames, advised);
    else if (swung != 0)
        ZDiag("ZObject::stepFrame: gel %d swung a link of node %d over by more than its length within one "
              "sub-frame in frame %lld with %d sub-frames per frame (a step too long for its matter) and keeps "
              "its state from before that frame\n",
              geln, swung, frame, subFrames);
    else if (!allFinite(hold.pos.data(), a->npts) || !allFinite(hold.vel.data(), a->npts))
        ZDiag("ZObject::stepFrame: gel %d started frame %lld with non-finite positions or velocities and "
              "keeps them\n", geln, frame);
    else if (advised > 0)
        ZDiag("ZObject::stepFrame: gel %d left non-finite positions or velocities in frame %lld with %d "
              "sub-frames per frame and keeps its last finite state; its matter is advised %d sub-frames "
              "per frame\n", geln, frame, subFrames, advised);
    else
        ZDiag("ZObject::stepFrame: gel %d left non-finite positions or velocities in frame %lld with %d "
              "sub-frames per frame and keeps its last finite state\n", geln, frame, subFrames);
}

void ZObject::releaseFiniteHold() {
    finiteHold.kept = false;
    finiteHold.held = false;
    finiteHold.solver = nullptr;
    finiteHold.limitNode = 0;
}
