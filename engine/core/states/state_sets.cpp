// state_sets.cpp - state-array sets in memory: creating, resizing, shifting
// and freeing the states of their kinds.
#include "states/state_sets.h"

#include <cstdlib>

#include "base/diagnostics.h"
#include "states/state_sets_kinds.h"

namespace zl {
namespace stas {

namespace {

// Allocates count elements of T: value-initialized (zeroed for plain data) when zeroFill is set,
// left uninitialized otherwise.
template <typename T>
void* AllocateArray(int64_t count, bool zeroFill) {
    const auto n = static_cast<size_t>(count);
    return zeroFill ? new T[n]() : new T[n];
}

template <typename T>
void ReleaseArray(void* elements) {
    // Must get a pointer that AllocateArray of the same T made, since delete[] goes through T's
    // type.
    delete[] static_cast<T*>(elements);
}

// One row per state kind, read as kKinds[k] by Kind, so the row at index k describes kind k:
// element size, the two words the diagnostics print, and the kind's allocate and release.
const KindInfo kKinds[kStateKindCount] = {
    {4, "i", "i", AllocateArray<int32_t>, ReleaseArray<int32_t>},
    {4, "f", "f", AllocateArray<float>, ReleaseArray<float>},
    {12, "v", "v", AllocateArray<ZVECTOR>, ReleaseArray<ZVECTOR>},
    {36, "m", "mtx", AllocateArray<ZMATRIX>, ReleaseArray<ZMATRIX>},
    {76, "top", "top", AllocateArray<ZTOPREC>, ReleaseArray<ZTOPREC>},
    {288, "dyn", "dyn", AllocateArray<ZDYNREC>, ReleaseArray<ZDYNREC>},
    {48, "mat", "mat", AllocateArray<ZMATTER>, ReleaseArray<ZMATTER>},
};

// Called by FreeElements with each non-null buffer just before it is released; null calls nothing.
ZStateFreeObserver gFreeObserver = nullptr;

}  // namespace

// Kinds are visited in this order; on a diagnostic the loops return at once, so kinds earlier in
// the order keep their changes.
const int kStorageOrder[kStateKindCount] = {ZSK_I, ZSK_F, ZSK_V, ZSK_M, ZSK_TOP, ZSK_DYN, ZSK_MAT};
// The same kinds as kStorageOrder, but the dyn kind is shifted before top.
const int kShiftOrder[kStateKindCount] = {ZSK_I, ZSK_F, ZSK_V, ZSK_M, ZSK_DYN, ZSK_TOP, ZSK_MAT};

const KindInfo& Kind(int k) { return kKinds[k]; }

void* NewElements(const ZSTAS* s, int k, bool zeroFill) {
    return kKinds[k].allocate(ElementCount(s), zeroFill);
}

void FreeElements(int k, void* elements) {
    // A null buffer is skipped entirely: the observer never sees null.
    if (elements == nullptr) return;
    if (gFreeObserver != nullptr) gFreeObserver(elements);
    kKinds[k].release(elements);
}

}  // namespace stas
}  // namespace zl

using namespace zl::stas;

int ZStateElementSize(int kindIndex) {
    // An out-of-range kind reads as size 0 rather than indexing past kKinds.
    if (kindIndex < 0 || kindIndex >= kStateKindCount) return 0;
    return Kind(kindIndex).elementSize;
}

// Returns the observer it replaces, so a caller can put it back.
ZStateFreeObserver ZSetStateFreeObserver(ZStateFreeObserver observer) {
    const ZStateFreeObserver previous = gFreeObserver;
    gFreeObserver = observer;
    return previous;
}

// Made with malloc, so it must go through DestroyStas (free), not delete; every kind starts with
// no state array and count 0.
ZSTAS* CreateStas(int npts) {
    if (npts < 0) return nullptr;
    auto* s = static_cast<ZSTAS*>(std::malloc(sizeof(ZSTAS)));
    if (s == nullptr) return nullptr;
    s->npts = npts;
    for (ZSTKIND& kind : s->kind) {
        kind.count = 0;
        kind.states = nullptr;
    }
    return s;
}

void DestroyStas(ZSTAS* s) {
    if (s == nullptr) return;
    DestroyAst(s, kStateAllKinds);
    std::free(s);
}

// Gives each selected kind states 0..n (n + 1 zeroed records, no element buffers); n = 0 still
// yields one record.
void CreateAst(ZSTAS* s, int kinds, int n) {
    if (s == nullptr || n < 0) return;
    for (int k : kStorageOrder) {
        if (!Selected(kinds, k)) continue;
        ZSTKIND& kind = s->kind[k];
        if (kind.states != nullptr) {
            ZDiag("CreateAst: bad ast%s\n", Kind(k).createWord);
            return;
        }
        kind.states = new ZSTREC[static_cast<size_t>(n) + 1]();
        kind.count = n;
    }
}

// Resizes only kinds that already have states. E.g. old = 5, n = 3: states 5 and 4 are destroyed,
// records 0..3 are copied over. Old = 2, n = 4: records 0..2 are copied, 3 and 4 start empty.
void ReallocAst(ZSTAS* s, int kinds, int n) {
    if (s == nullptr) {
        ZDiag("ReallocAst: bad stas\n");
        return;
    }
    // A kind cannot hold fewer than one state; use DestroyAst to drop it.
    if (n < 0) return;
    for (int k : kStorageOrder) {
        if (!Selected(kinds, k)) continue;
        ZSTKIND& kind = s->kind[k];
        if (kind.states == nullptr) continue;
        const int old = kind.count;
        // ZStateKindBit(k) limits the destroy to this one kind.
        for (int i = old; i > n; --i) DestroySt(s, ZStateKindBit(k), i);
        auto* states = new ZSTREC[static_cast<size_t>(n) + 1]();
        const int keep = n < old ? n : old;
        for (int i = 0; i <= keep; ++i) states[i] = kind.states[i];
        delete[] kind.states;
        kind.states = states;
        kind.count = n;
    }
}

// Frees the buffers of states 0..count and the record array; count and states are reset even for a
// kind that had none.
void DestroyAst(ZSTAS* s, int kinds) {
    if (s == nullptr) {
        ZDiag("DestroyAst: bad stas\n");
        return;
    }
    for (int k : kStorageOrder) {
        if (!Selected(kinds, k)) continue;
        ZSTKIND& kind = s->kind[k];
        if (kind.states != nullptr) {
            for (int i = 0; i <= kind.count; ++i) FreeElements(k, kind.states[i].elements);
            delete[] kind.states;
        }
        kind.states = nullptr;
        kind.count = 0;
    }
}

// Removes state n - 1 (n >= 2, so state 0 stays): states n..count move down one, and the top
// record keeps the removed buffer with its other fields zero. E.g. count = 4, n = 2: 2→1, 3→2,
// 4→3, and 4 gets old 1's buffer.
void LShiftAst(ZSTAS* s, int kinds, int n) {
    if (s == nullptr) {
        ZDiag("LShiftAst: bad stas\n");
        return;
    }
    if (n < 2) return;
    for (int k : kShiftOrder) {
        if (!Selected(kinds, k)) continue;
        ZSTKIND& kind = s->kind[k];
        if (kind.states == nullptr) {
            ZDiag("LShiftAst: bad ast%s\n", Kind(k).word);
            return;
        }
        if (kind.count < n) {
            ZDiag("LShiftAst: bad nst%s\n", Kind(k).word);
            return;
        }
        void* removed = kind.states[n - 1].elements;
        for (int i = n; i <= kind.count; ++i) kind.states[i - 1] = kind.states[i];
        kind.states[kind.count] = ZSTREC{0, 0, removed};
    }
}

// Opens a slot at n: states n..count-1 move up one, dropping the top record; its buffer goes to
// slot n with other fields zero and its old contents unchanged. With n == count only the fields
// reset.
void RShiftAst(ZSTAS* s, int kinds, int n) {
    if (s == nullptr) {
        ZDiag("RShiftAst: bad stas\n");
        return;
    }
    if (n < 0) return;
    for (int k : kShiftOrder) {
        if (!Selected(kinds, k)) continue;
        ZSTKIND& kind = s->kind[k];
        if (kind.states == nullptr) {
            ZDiag("RShiftAst: bad ast%s\n", Kind(k).word);
            return;
        }
        if (kind.count < n) {
            ZDiag("RShiftAst: bad nst%s\n", Kind(k).word);
            return;
        }
        void* reused = kind.states[kind.count].elements;
        for (int i = kind.count; i > n; --i) kind.states[i] = kind.states[i - 1];
        kind.states[n] = ZSTREC{0, 0, reused};
    }
}

// n must be within 0..count, and the slot must hold no buffer yet.
void CreateSt(ZSTAS* s, int kinds, int n) {
    if (s == nullptr) return;
    for (int k : kStorageOrder) {
        if (!Selected(kinds, k)) continue;
        ZSTKIND& kind = s->kind[k];
        if (kind.states == nullptr) {
            ZDiag("CreateSt: bad ast%s\n", Kind(k).word);
            return;
        }
        if (n < 0 || kind.count < n) {
            ZDiag("CreateSt: bad nst%s\n", Kind(k).word);
            return;
        }
        if (kind.states[n].elements != nullptr) {
            ZDiag("CreateSt: bad st%s\n", Kind(k).word);
            return;
        }
        // Zero-filled so that a state written before it is filled is still
        // deterministic.
        kind.states[n].elements = NewElements(s, k, true);
    }
}

void DestroySt(ZSTAS* s, int kinds, int n) {
    if (s == nullptr) {
        ZDiag("DestroySt: bad stas\n");
        return;
    }
    if (n < 0) return;
    for (int k : kStorageOrder) {
        if (!Selected(kinds, k)) continue;
        ZSTKIND& kind = s->kind[k];
        if (kind.states == nullptr) {
            ZDiag("DestroySt: bad ast%s\n", Kind(k).word);
            return;
        }
        if (kind.count < n) {
            ZDiag("DestroySt: bad nst%s\n", Kind(k).word);
            return;
        }
        // Count is unchanged; the slot stays and can be refilled by CreateSt.
        FreeElements(k, kind.states[n].elements);
        kind.states[n] = ZSTREC{0, 0, nullptr};
    }
}
