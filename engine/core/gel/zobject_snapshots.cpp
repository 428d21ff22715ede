// zobject_snapshots.cpp - snapshots (complete solver states stored at chosen
// frames) in the seven parallel state-array sets of a gel object.
//
// Slot 0 is the state at the first frame. Slots 1..used hold the snapshots
// in increasing frame order; slots after them are free. The number in use is
// kept in dsUsed rather than read from the frames, because frame 0 is a
// frame like any other: marking free slots by frame 0 would let a snapshot
// at frame 0 be taken for a free slot and overwritten out of order.
#include <cstdint>

#include "gel/zobject.h"
#include "solver/astate.h"

namespace {

constexpr int kMainKinds = ZST_TOP | ZST_DYN | ZST_MAT;

/// The main set's dynamics kind; null when it holds no states.
ZSTKIND* dynKind(ZSTAS* mainSet) {
    if (mainSet == nullptr || mainSet->kind[ZSK_DYN].states == nullptr) return nullptr;
    return &mainSet->kind[ZSK_DYN];
}

/// Each of the seven sets with the kinds it holds.
struct SetKinds {
    ZSTAS* set;
    int kinds;
};

void listSets(ZObject* g, SetKinds out[7]) {
    out[0] = {g->mainSet, kMainKinds};
    for (int t = 0; t < 3; ++t) out[1 + t] = {g->refSets[t], ZST_V};
    for (int t = 0; t < 3; ++t) out[4 + t] = {g->collSets[t], ZST_I};
}

/// Every present kind of every set to count n; new states get their elements.
void resizeAll(ZObject* g, int n) {
    SetKinds sets[7];
    listSets(g, sets);
    for (const SetKinds& sk : sets) {
        if (sk.set == nullptr) continue;
        for (int k = 0; k < kStateKindCount; ++k) {
            const int bit = ZStateKindBit(k);
            ZSTKIND& kind = sk.set->kind[k];
            if ((sk.kinds & bit) == 0 || kind.states == nullptr) continue;
            const int old = kind.count;
            ReallocAst(sk.set, bit, n);
            for (int i = old + 1; i <= n; ++i) CreateSt(sk.set, bit, i);
        }
    }
}

}  // namespace

int ZObject::usedDStateSlots() {
    ZSTKIND* dyn = dynKind(mainSet);
    if (dyn == nullptr) return 0;
    const int count = dyn->count;
    if (dsUsed < 0) {
        // Derived once from the frames (a file holds no used count): the
        // longest run of slots from 1 whose frames rise strictly from the
        // first frame on, less trailing frame-0 slots, which are what a
        // never-stamped free slot holds.
        int u = 0;
        int prev = clock.firstFrame;
        for (int k = 1; k <= count && k <= kGelMaxSnapshots; ++k) {
            const int fr = dyn->states[k].frame;
            if (fr < clock.firstFrame || (k > 1 && fr <= prev)) break;
            prev = fr;
            u = k;
        }
        while (u > 0 && dyn->states[u].frame == 0) --u;
        dsUsed = u;
    }
    return dsUsed < count ? dsUsed : count;
}

int ZObject::findDStateSlot(int f) {
    ZSTKIND* dyn = dynKind(mainSet);
    if (dyn == nullptr) return 0;
    const int used = usedDStateSlots();
    for (int k = 1; k <= used; ++k)
        if (dyn->states[k].frame == f) return k;
    if (used >= kGelMaxSnapshots) {
        // Full: a frame after the last replaces it, anything else would need
        // a slot that is not there.
        return f > dyn->states[used].frame ? used : 0;
    }
    if (used == dyn->count) {
        resizeStates(used + 1);
        dyn = dynKind(mainSet);
        if (dyn == nullptr || dyn->count < used + 1) return 0;
    }
    int k = 1;
    while (k <= used && dyn->states[k].frame < f) ++k;
    if (k <= used) insertStateSlot(k);
    dsUsed = used + 1;
    return k;
}

void ZObject::resizeStates(int n) { resizeAll(this, n); }

void ZObject::insertStateSlot(int n) {
    SetKinds sets[7];
    listSets(this, sets);
    for (const SetKinds& sk : sets)
        if (sk.set != nullptr) RShiftAst(sk.set, sk.kinds, n);
}

void ZObject::removeStateSlot(int n) {
    SetKinds sets[7];
    listSets(this, sets);
    for (const SetKinds& sk : sets)
        if (sk.set != nullptr) LShiftAst(sk.set, sk.kinds, n);
}

int ZObject::setDState(int f) {
    if (dynKind(mainSet) == nullptr || solver == nullptr || f < clock.firstFrame ||
        (clock.lastFrame != 0 && f > clock.lastFrame))
        return -1;
    const int slot = findDStateSlot(f);
    if (slot == 0) return -1;
    stampDStateSlot(slot, f);
    solver->saveState(slot);
    return slot;
}

void ZObject::stampDStateSlot(int slot, int f) {
    SetKinds sets[7];
    listSets(this, sets);
    for (const SetKinds& sk : sets) {
        if (sk.set == nullptr) continue;
        for (int k = 0; k < kStateKindCount; ++k) {
            ZSTKIND& kind = sk.set->kind[k];
            if ((sk.kinds & ZStateKindBit(k)) == 0 || kind.states == nullptr || slot < 0 || slot > kind.count)
                continue;
            kind.states[slot].frame = f;
        }
    }
}

int ZObject::isDState(int f) {
    ZSTKIND* dyn = dynKind(mainSet);
    if (dyn == nullptr) return 0;
    if (f < clock.firstFrame || (clock.lastFrame != 0 && f > clock.lastFrame)) return 1;
    const int used = usedDStateSlots();
    for (int k = 0; k <= used; ++k)
        if (dyn->states[k].frame == f) return 1;
    return 0;
}

int ZObject::frameToDStateN(int f) {
    ZSTKIND* dyn = dynKind(mainSet);
    if (dyn == nullptr) return 0;
    const int used = usedDStateSlots();
    int n = 0;
    while (n < used && dyn->states[n + 1].frame <= f) ++n;
    return n;
}

int ZObject::dStateNToFrame(int n, int def) {
    ZSTKIND* dyn = dynKind(mainSet);
    if (n == 0 || dyn == nullptr) return def;
    if (n < 0 || n > dyn->count) return -1;
    return dyn->states[n].frame;
}

int ZObject::prevDStateFrame(int f) {
    ZSTKIND* dyn = dynKind(mainSet);
    if (dyn == nullptr) return 0;
    for (int k = usedDStateSlots(); k >= 0; --k)
        if (dyn->states[k].frame <= f) return dyn->states[k].frame;
    return 0;
}

int ZObject::nextDStateFrame(int f) {
    ZSTKIND* dyn = dynKind(mainSet);
    if (dyn == nullptr) return 0;
    const int used = usedDStateSlots();
    for (int k = 0; k <= used; ++k)
        if (dyn->states[k].frame >= f) return dyn->states[k].frame;
    return 0;
}

void ZObject::destroyDState(int f) {
    ZSTKIND* dyn = dynKind(mainSet);
    if (dyn == nullptr || dyn->count < 1) return;
    const int count = dyn->count;
    const int used = usedDStateSlots();
    for (int k = 1; k <= used; ++k) {
        if (dyn->states[k].frame != f) continue;
        // The last slot needs no shift: dropping it is enough.
        if (k < count) removeStateSlot(k + 1);
        resizeStates(count - 1);
        dsUsed = used - 1;
        return;
    }
}

void ZObject::destroyDStates(int f) {
    ZSTKIND* dyn = dynKind(mainSet);
    if (dyn == nullptr || dyn->count < 1) return;
    const int used = usedDStateSlots();
    for (int k = 0; k < used; ++k) {
        if (f < dyn->states[k + 1].frame) {
            resizeStates(k);
            dsUsed = k;
            return;
        }
    }
}

int ZObject::getNumDStates() {
    ZSTKIND* dyn = dynKind(mainSet);
    return dyn != nullptr ? dyn->count : 0;
}

void ZObject::captureDStatesAtFrame() {
    ZSTKIND* dyn = dynKind(mainSet);
    if (dyn == nullptr || clock.computedFrame == 0) return;
    const int used = usedDStateSlots();
    for (int k = 0; k <= used; ++k) {
        if (dyn->states[k].frame == clock.computedFrame) {
            // Frames are unique among the slots in use: one refresh suffices.
            setDState(clock.computedFrame);
            return;
        }
    }
}
