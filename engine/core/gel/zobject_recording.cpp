// zobject_recording.cpp - the position recording: one stored state of node
// positions per frame from the first frame, and the record mode that
// switches between recording and playing back.
//
// A recording state gets its elements only when a frame is recorded into it,
// so a state without elements is one that was never recorded and is never
// played.
//
// Frame numbers come from records and may lie anywhere in 32 bits, so the
// index of a frame (its distance from the first frame) is taken in 64 bits.
#include <cstdint>

#include "gel/zobject.h"

namespace {

/// Highest recording state index (1001 frames).
constexpr int kMaxRecIndex = 1000;

/// Recording state index of frame f.
int64_t recIndex(const ZFrameClock& c, int f) { return int64_t{f} - c.firstFrame; }

/// The recording's vector kind; null without one.
ZSTKIND* recKind(ZSTAS* rec) {
    if (rec == nullptr || rec->kind[ZSK_V].states == nullptr) return nullptr;
    return &rec->kind[ZSK_V];
}

}  // namespace

int ZObject::editRecMode(int mode) {
    if (mode == ZREC_OFF || mode == ZREC_RECORDING || mode == ZREC_PLAYING)
        clock.recMode = mode;
    else if (mode == ZRECREQ_TOGGLE)
        clock.recMode = clock.recMode != ZREC_OFF ? ZREC_OFF : ZREC_RECORDING;
    if (mode == ZRECREQ_CUT) {
        // A cut never moves the end of the recording past frames not recorded.
        if (clock.currentFrame < clock.r3Frame) clock.r3Frame = clock.currentFrame;
        if (clock.currentFrame == clock.firstFrame) destroyR3Rec();
        if (clock.recMode == ZREC_PLAYING) {
            clock.recMode = ZREC_RECORDING;
            rewindTo(clock.currentFrame);
            clock.r3Frame = clock.currentFrame;
        }
        return clock.recMode;
    }
    if (clock.recMode != ZREC_OFF) {
        clock.loopMode = ZLOOP_ON;
        clock.recMode = clock.r3Frame > clock.currentFrame ? ZREC_PLAYING : ZREC_RECORDING;
    }
    if (clock.recMode == ZREC_RECORDING && clock.r3Frame < clock.computedFrame) {
        rewindTo(clock.r3Frame);
        return clock.recMode;
    }
    if (clock.recMode != ZREC_PLAYING && clock.currentFrame != clock.computedFrame) rewindTo(clock.currentFrame);
    return clock.recMode;
}

int ZObject::getR3Length() {
    ZSTKIND* v = recKind(recSet);
    return v != nullptr ? v->count : 0;
}

void ZObject::checkR3Rec(int f, int len) {
    if (len < 0) return;
    int64_t wide = f < clock.firstFrame ? 0 : recIndex(clock, f);
    if (clock.lastFrame != 0 && f > clock.lastFrame) wide = recIndex(clock, clock.lastFrame);
    if (wide < 0 || wide > kMaxRecIndex || len > kMaxRecIndex) return;
    const int i = static_cast<int>(wide);
    if (ZSTKIND* v = recKind(recSet)) {
        if (i > v->count) ReallocAst(recSet, ZST_V, i);
        return;
    }
    if (recSet == nullptr) recSet = CreateStas(npts);
    // A new recording covers frame f too, so that f can be recorded.
    CreateAst(recSet, ZST_V, len > i ? len : i);
}

void ZObject::destroyR3Rec() {
    if (recSet == nullptr) return;
    DestroyStas(recSet);
    recSet = nullptr;
    clock.r3Frame = 0;
}

void ZObject::recordR3Frame(int f) {
    const int64_t wide = recIndex(clock, f);
    if (wide < 0 || wide > kMaxRecIndex) return;
    const int i = static_cast<int>(wide);
    if (clock.lastFrame != 0 && f > clock.lastFrame) return;
    ZSTKIND* v = recKind(recSet);
    if (v == nullptr || i > v->count || recSet->npts != npts || pos == nullptr) return;
    if (v->states[i].elements == nullptr) CreateSt(recSet, ZST_V, i);
    auto* out = static_cast<ZVECTOR*>(v->states[i].elements);
    if (out == nullptr) return;
    for (int e = 1; e <= npts; ++e) out[e] = pos[e];
    v->states[i].frame = f;
    clock.r3Frame = f;
}

bool ZObject::holdsR3Frame(int f) {
    const int64_t i = recIndex(clock, f);
    if (pos == nullptr) return false;
    if (i < 1 && solver != nullptr) return dynState(0) != nullptr;
    if (i < 0 || i > kMaxRecIndex || (clock.lastFrame != 0 && f > clock.lastFrame)) return false;
    ZSTKIND* v = recKind(recSet);
    if (v == nullptr || i > v->count || recSet->npts != npts) return false;
    return v->states[i].elements != nullptr;
}

bool ZObject::playR3Frame(int f) {
    if (!holdsR3Frame(f)) return false;
    if (recIndex(clock, f) < 1 && solver != nullptr) {
        const ZDYNREC* dyn = dynState(0);
        for (int e = 1; e <= npts; ++e) pos[e] = dyn[e].pos;
    } else {
        const auto* in = static_cast<const ZVECTOR*>(recKind(recSet)->states[recIndex(clock, f)].elements);
        for (int e = 1; e <= npts; ++e) pos[e] = in[e];
    }
    // Only a frame whose positions are shown becomes the current frame.
    clock.subFrame = clock.subFrameCount;
    clock.currentFrame = f;
    return true;
}
