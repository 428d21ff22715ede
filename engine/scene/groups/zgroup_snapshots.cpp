// zgroup_snapshots.cpp - snapshots and position recording across a group's
// selection. A frame is a group snapshot frame only when every selected gel
// can be restored there; nothing of it is stored by the group, every query
// derives it from the gels' slots.
#include <cstdint>

#include "base/diagnostics.h"
#include "groups/zgroup.h"
#include "solver/astate.h"

namespace {

/// The gel's snapshot count (slots 1..count in use); -1 for a gel without
/// any dynamics state, which has no slot at all.
int slotCount(ZObject* g) {
    if (g->mainSet == nullptr || g->mainSet->kind[ZSK_DYN].states == nullptr) return -1;
    return g->usedDStateSlots();
}

/// Frame of slot k (0..slotCount) of the gel.
int slotFrame(ZObject* g, int k) { return g->mainSet->kind[ZSK_DYN].states[k].frame; }

/// True when some slot 0..count of the gel carries frame f.
bool slotCarries(ZObject* g, int f) {
    const int c = slotCount(g);
    for (int k = 0; k <= c; ++k)
        if (slotFrame(g, k) == f) return true;
    return false;
}

}  // namespace

// ---- Snapshots ----

int ZGroup::setDState(int sel, int f) {
    int r = -1;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) r = g->setDState(f);
    return r;
}

int ZGroup::isDStateUnion(int sel, int s) {
    if (head == nullptr || s < 0 || slotCount(head) < s) return 0;
    if (head->next == nullptr) return 1;
    const int r = slotFrame(head, s);
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel) && (slotCount(g) < s || slotFrame(g, s) != r)) return 0;
    return 1;
}

int ZGroup::isDState(int sel, int f) {
    // A gel has f when a slot carries it or f lies outside its live range.
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel) && g->isDState(f) == 0) return 0;
    return 1;
}

int ZGroup::isDStateIncomplete(int sel, int f) {
    if (isDState(sel, f) != 0) return 0;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel) && slotCarries(g, f)) return 1;
    return 0;
}

int ZGroup::prevDStateFrame(int sel, int f) {
    // Reference: the live gel with the earliest slot 0 (below 10000).
    ZObject* ref = nullptr;
    int best = 10000;
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (!matches(g, sel) || g->isLive(f) == 0 || slotCount(g) < 0) continue;
        if (slotFrame(g, 0) < best) {
            best = slotFrame(g, 0);
            ref = g;
        }
    }
    if (ref == nullptr) return 0;
    for (int k = slotCount(ref); k >= 0; --k) {
        const int v = slotFrame(ref, k);
        if (v <= f && isDState(sel, v) != 0) return v;
    }
    return 0;
}

int ZGroup::nextDStateFrame(int sel, int f) {
    // Reference: the live gel whose last slot carries the latest frame.
    ZObject* ref = nullptr;
    int best = 0;
    for (ZObject* g = head; g != nullptr; g = g->next) {
        if (!matches(g, sel) || g->isLive(f) == 0 || slotCount(g) < 0) continue;
        const int last = slotFrame(g, slotCount(g));
        if (last > best) {
            best = last;
            ref = g;
        }
    }
    if (ref == nullptr) return 0;
    const int c = slotCount(ref);
    for (int k = 0; k <= c; ++k) {
        const int v = slotFrame(ref, k);
        if (v >= f && isDState(sel, v) != 0) return v;
    }
    return 0;
}

void ZGroup::destroyDState(int sel, int f) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->destroyDState(f);
}

void ZGroup::destroyDStates(int sel, int f) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->destroyDStates(f);
}

int ZGroup::getNumDStates(int sel) {
    int m = 0;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel) && g->mainSet != nullptr && g->getNumDStates() > m) m = g->getNumDStates();
    return m;
}

int ZGroup::frameToDStateN(int sel, int f) {
    int r = 0;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) r = g->frameToDStateN(f);
    return r;
}

int ZGroup::dStateNToFrame(int sel, int n, int dflt) {
    int r = 0;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) r = g->dStateNToFrame(n, dflt);
    return r;
}

int ZGroup::checkDStateUnion(ZObject* x) {
    if (head == nullptr) return 1;
    int c = 0;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (slotCount(g) > c) c = slotCount(g);
    if (c < 1) return 1;
    // The first gel's slots are the reference: a slot it lacks is a
    // mismatch, never a read past its sets.
    if (slotCount(head) < c) return 0;
    for (int i = 0; i <= c; ++i) {
        const int r = slotFrame(head, i);
        for (ZObject* g = head; g != nullptr; g = g->next) {
            if (g == x) continue;
            if (slotCount(g) != c || slotFrame(g, i) != r) return 0;
        }
    }
    return 1;
}

void ZGroup::unifyDStates(int geln) {
    ZObject* x = geln >= 1 ? getZObject(geln) : nullptr;
    const int c = x != nullptr ? slotCount(x) : 0;
    if (x == nullptr || head == nullptr || x == head) return;
    if (checkDStateUnion(x) == 0) {
        ZDiag("ZUnifyDStates: bad DStates, clearing...\n");
        x->destroyDStates(0);
    }
    if (x->solver == nullptr) return;
    // Slots that the first gel does not have get no frame to take: the gel
    // keeps only the slots that both can have.
    const int ref = slotCount(head);
    const int n = c < ref ? c : ref;
    if (n < 0) return;
    if (x->getNumDStates() != n) x->resizeStates(n);
    for (int i = 1; i <= n; ++i) {
        x->stampDStateSlot(i, slotFrame(head, i));
        x->solver->saveState(i);
    }
    x->dsUsed = n;
}

// ---- Recording ----

int ZGroup::editRecMode(int sel, int mode) {
    checkSync(sel);
    if (mode == ZREC_OFF || mode == ZREC_RECORDING || mode == ZREC_PLAYING)
        clock.recMode = mode;
    else if (mode == ZRECREQ_TOGGLE)
        clock.recMode = clock.recMode != ZREC_OFF ? ZREC_OFF : ZREC_RECORDING;
    copyClockFields(sel, &clock, ZCLK_RECMODE);
    if (mode == ZRECREQ_CUT) {
        setR3Frame(sel, clock.currentFrame);
        if (clock.currentFrame == clock.firstFrame) destroyR3Rec(sel);
        if (clock.recMode == ZREC_PLAYING) {
            clock.recMode = ZREC_RECORDING;
            copyClockFields(sel, &clock, ZCLK_RECMODE);
            rewindTo(sel, clock.currentFrame);
            setR3Frame(sel, clock.currentFrame);
        }
        return clock.recMode;
    }
    if (clock.recMode != ZREC_OFF) {
        clock.recMode = clock.r3Frame > clock.currentFrame ? ZREC_PLAYING : ZREC_RECORDING;
        clock.loopMode = ZLOOP_ON;
        copyClockFields(sel, &clock, ZCLK_LOOPMODE | ZCLK_RECMODE);
    }
    if (clock.recMode == ZREC_RECORDING && clock.r3Frame < clock.computedFrame)
        rewindTo(sel, clock.r3Frame);
    else if (clock.recMode != ZREC_PLAYING && clock.currentFrame != clock.computedFrame)
        rewindTo(sel, clock.currentFrame);
    return clock.recMode;
}

int ZGroup::getR3Length(int sel) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) return g->getR3Length();
    return 0;
}

int ZGroup::getR3Frame(int sel) {
    syncR3Frame(sel);
    return clock.r3Frame;
}

void ZGroup::setR3Frame(int sel, int f) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->setR3Frame(f);
    clock.r3Frame = f;
}

void ZGroup::checkR3Rec(int sel, int f, int length) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->checkR3Rec(f, length);
}

void ZGroup::destroyR3Rec(int sel) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->destroyR3Rec();
}

bool ZGroup::playR3Frame(int sel, int f) {
    // A frame is shown only when every selected gel's recording holds it.
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel) && !g->holdsR3Frame(f)) return false;
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->playR3Frame(f);
    clock.currentFrame = f;
    clock.subFrame = clock.subFrameCount;
    return true;
}

void ZGroup::recordR3Frame(int sel, int f) {
    for (ZObject* g = head; g != nullptr; g = g->next)
        if (matches(g, sel)) g->recordR3Frame(f);
    clock.r3Frame = f;
}
