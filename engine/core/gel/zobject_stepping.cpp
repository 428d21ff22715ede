// zobject_stepping.cpp - the gel object's frame driver: loop settings, and
// the gel as the host of the frame drive (gel/frame_drive.h), which rewinds
// to snapshots, wraps loops, replays recordings and computes frames in
// sub-frames around the host's callback; and the hold of a gel whose frame
// left a non-finite position or velocity (gel/finite_hold.h).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/diagnostics.h"
#include "base/zl_math.h"
#include "gel/frame_drive.h"
#include "gel/zobject.h"
#include "solver/astate.h"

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

/// One gel as the frame drive sees it, with the host's callbacks of the call.
class GelDrive final : public ZFrameDriveHost {
public:
    GelDrive(ZObject& gel, ZLSubFrameCallback cb, ZLFrameCallback cb2) : g(gel), step(cb), frame(cb2) {}

    ZFrameClock& driveClock() override { return g.clock; }
    int prevSnapshotFrame(int f) override { return g.prevDStateFrame(f); }
    int nextSnapshotFrame(int f) override { return g.nextDStateFrame(f); }
    void initialiseAt(int d) override { g.initialiseAtSnapshot(d); }
    bool playRecorded(int f) override { return g.playR3Frame(f); }
    void recordFrame(int f, int len) override {
        g.checkR3Rec(f, len);
        g.recordR3Frame(f);
    }
    void setRecordingEnd(int f) override { g.clock.r3Frame = f; }
    bool canStep() override { return g.solver != nullptr; }
    bool startSubFrames(int count) override { return !g.holdsFiniteState(count); }
    void endSubFrames(int count) override { g.checkFiniteState(count); }
    int subFramesNeeded() override {
        // At most kMaxMatterSubFrames; the host's answer may ask for more.
        const int need = g.solver->getCurMatFR();
        return need < 1 ? 1 : need;
    }
    int askSubFrames() override { return step != nullptr ? step(nullptr, 0, g.userData) : 1; }
    bool runSubFrame() override {
        // The first call of the callback may already have removed the solver.
        ZAState* a = g.solver;
        if (a == nullptr) return false;
        a->stepForces();
        g.clock.inSubFrame = 1;
        if (step != nullptr) step(g.owner, g.geln, g.userData);
        g.clock.inSubFrame = 0;
        // A callback that removed or replaced the solver ends the frame.
        if (g.solver != a) return false;
        a->mergeCollideMasks();
        a->stepIntegrate();
        return true;
    }
    void advanceFrame() override { g.advanceFrameCounters(); }
    void finishFrame() override {
        g.captureDStatesAtFrame();
        g.preInterpolate();
    }
    void callFrame() override {
        if (frame != nullptr) frame(g.owner, g.geln, g.userData);
    }

private:
    ZObject& g;
    ZLSubFrameCallback step;
    ZLFrameCallback frame;
};

}  // namespace

int ZObject::editLoopMode(int len, int mode) {
    clock.loopLength = len >= 1 ? len : 0;
    if (mode == ZLOOPREQ_QUERY) return clock.loopMode;
    if (mode == ZLOOPREQ_TOGGLE)
        clock.loopMode = clock.loopMode == ZLOOP_OFF ? ZLOOP_ON : ZLOOP_OFF;
    else if (mode == ZLOOPREQ_ON)
        clock.loopMode = ZLOOP_ON;
    else if (mode == ZLOOPREQ_OFF)
        clock.loopMode = ZLOOP_OFF;
    clock.recMode = ZREC_OFF;
    editRecMode(ZREC_OFF);
    return clock.loopMode;
}

void ZObject::touch(int f) {
    if (f < clock.touchedFrame) clock.touchedFrame = f;
    if (f < clock.r3Frame) clock.r3Frame = f;
}

void ZObject::initialiseAtSnapshot(int d) {
    // The solver's initialise sets the frames from the state it loads; the
    // initial frame stays the gel's.
    const int keep = clock.initialFrame;
    clock.initialFrame = clock.currentFrame = clock.computedFrame = d;
    int s = frameToDStateN(d);
    if (s == 0 && clock.initialStatus == ZSTATE_REST) s = ZSTATE_REST;
    initialise(s);
    clock.initialFrame = keep;
}

int ZObject::rewindTo(int f) {
    GelDrive h(*this, nullptr, nullptr);
    return zl::driveRewindTo(h, f);
}

void ZObject::stepFrame(ZLSubFrameCallback cb) {
    GelDrive h(*this, cb, nullptr);
    zl::driveStepFrame(h);
}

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
    return false;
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
    if (allFinite(a->pos, a->npts) && allFinite(a->vel, a->npts)) return;
    restoreWorkingState(*a, hold);
    hold.held = true;
    hold.heldSubFrames = subFrames;
    hold.heldMatter.assign(a->matter, a->matter + hold.pos.size());
    const int advised = advisedSubFrames(*a);
    const long long frame = static_cast<long long>(clock.computedFrame) + 1;
    // A frame that started from non-finite values (the host set them) keeps
    // them: there is no finite state to go back to, and no sub-frame count
    // to advise.
    if (!allFinite(hold.pos.data(), a->npts) || !allFinite(hold.vel.data(), a->npts))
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
}

void ZObject::advanceFrameCounters() {
    clock.computedFrame += 1;
    if (clock.computedFrame > clock.touchedFrame) clock.touchedFrame = clock.computedFrame;
    clock.currentFrame = clock.computedFrame;
}

void ZObject::animate(ZLSubFrameCallback cb) {
    GelDrive h(*this, cb, nullptr);
    zl::driveAnimate(h);
}

void ZObject::evaluate(int f, ZLSubFrameCallback cb, ZLFrameCallback cb2) {
    GelDrive h(*this, cb, cb2);
    zl::driveEvaluate(h, f);
}

int ZObject::stepDSFrame(int f, int dir) {
    GelDrive h(*this, nullptr, nullptr);
    return zl::driveStepSnapshotFrame(h, f, dir);
}
