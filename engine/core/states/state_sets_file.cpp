// state_sets_file.cpp - the state-array set file format: writing sets, kinds
// and single states, and reading them back from streams that come from outside.
//
// Layout: a 60-byte header (npts, then count and presence word of each kind
// i f v m top dyn mat), then for each present kind its states 0..count, each a
// 12-byte record (reserved, frame, element word) followed, when the element
// word is non-zero, by npts + 1 elements. Presence and element words are only
// flags: any non-zero value means present.
#include "base/diagnostics.h"
#include "base/le_stream.h"
#include "states/state_sets.h"
#include "states/state_sets_kinds.h"

using namespace zl::stas;

namespace {

static_assert(kStasHeaderBytes == 4 + 8 * kStateKindCount, "header: npts and a pair per kind");

// Whether the stream still holds `bytes` bytes; a stream that cannot tell
// its length is taken to hold them (the callers' caps bound what it costs).
bool StreamHolds(const zl::LeReader& r, int64_t bytes) {
    const int64_t left = r.remaining();
    return left < 0 || bytes <= left;
}

void WriteState(zl::LeWriter& w, const ZSTAS* s, int k, int n) {
    const ZSTREC& rec = s->kind[k].states[n];
    w.i32(rec.reserved);
    w.i32(rec.frame);
    w.word(rec.elements != nullptr ? 1u : 0u);
    if (rec.elements != nullptr) w.words(rec.elements, ElementCount(s) * Kind(k).elementSize / 4);
}

void WriteKinds(zl::LeWriter& w, const ZSTAS* s, int kinds) {
    for (int k : kStorageOrder) {
        if (!Selected(kinds, k) || s->kind[k].states == nullptr) continue;
        for (int n = 0; n <= s->kind[k].count; ++n) WriteState(w, s, k, n);
    }
}

// Reads state n of kind k into out, checking it against the kind's records
// states[0..count] (null when the kind is absent). The record and its elements
// are read into locals and stored only when complete, so a failure leaves out
// as it was. Stream problems are reported under the name `who`.
bool LoadState(zl::LeReader& r, const ZSTAS* s, int k, const ZSTREC* states, int count, int n,
               const char* who, ZSTREC* out) {
    if (states == nullptr) {
        ZDiag("ZLoadSt: bad ast%s\n", Kind(k).word);
        return false;
    }
    if (n < 0 || n > count) return false;
    if (states[n].elements != nullptr) {
        ZDiag("ZLoadSt: bad  st%s\n", Kind(k).word);
        return false;
    }
    int32_t reserved = 0;
    int32_t frame = 0;
    uint32_t elementWord = 0;
    if (!r.i32(&reserved) || !r.i32(&frame) || !r.word(&elementWord)) {
        ZDiag("%s: short file\n", who);
        return false;
    }
    void* elements = nullptr;
    if (elementWord != 0) {
        const int64_t elementCount = ElementCount(s);
        if (s->npts < 0 || elementCount > zl::kMaxLoadElements) {
            ZDiag("%s: bad npts\n", who);
            return false;
        }
        const int64_t words = elementCount * Kind(k).elementSize / 4;
        if (!StreamHolds(r, words * 4)) {
            ZDiag("%s: short file\n", who);
            return false;
        }
        // Not zero-filled: every word is read over, and on a stream that
        // cannot tell its length untouched pages cost nothing if it ends early.
        elements = NewElements(s, k, false);
        if (!r.words(elements, words)) {
            FreeElements(k, elements);
            ZDiag("%s: short file\n", who);
            return false;
        }
    }
    *out = ZSTREC{reserved, frame, elements};
    return true;
}

// The states that one ZLoadASt reads, held apart from the set: each kind it
// reaches gets a record list of its own (the set's copied, or a new one for
// a kind it creates), taken into the set when the reading stops, whole or at
// a refusal (which keeps the states before it, as the set operations do).
// Without take(), as after a std::bad_alloc, the lists and the elements read
// into them are freed and the set is as it came.
struct KindsRead {
    ZSTAS* s;
    ZSTREC* states[kStateKindCount] = {};
    int loaded[kStateKindCount] = {};  ///< states 0..loaded - 1 were read

    explicit KindsRead(ZSTAS* set) : s(set) {}
    KindsRead(const KindsRead&) = delete;
    KindsRead& operator=(const KindsRead&) = delete;
    ~KindsRead() {
        for (int k : kStorageOrder) {
            if (states[k] == nullptr) continue;
            for (int n = 0; n < loaded[k]; ++n) FreeElements(k, states[k][n].elements);
            delete[] states[k];
        }
    }
    /// Kind k's own record list, states 0..count.
    ZSTREC* begin(int k) {
        const ZSTKIND& kind = s->kind[k];
        states[k] = new ZSTREC[static_cast<size_t>(kind.count) + 1]();
        if (kind.states != nullptr)
            for (int n = 0; n <= kind.count; ++n) states[k][n] = kind.states[n];
        return states[k];
    }
    /// The set takes every list (its former lists go; their elements moved).
    void take() {
        for (int k : kStorageOrder) {
            if (states[k] == nullptr) continue;
            delete[] s->kind[k].states;
            s->kind[k].states = states[k];
            states[k] = nullptr;
        }
    }
};

// The states that one ZLoadSt reads, one per kind, stored into state n of
// their kinds when the reading stops, whole or at a refusal (the kinds before
// it keep theirs). Without store(), as after a std::bad_alloc, their elements
// are freed and the set is as it came.
struct StatesRead {
    ZSTREC records[kStateKindCount];
    int kinds[kStateKindCount];
    int count = 0;
    bool stored = false;

    ~StatesRead() {
        if (stored) return;
        for (int i = 0; i < count; ++i) FreeElements(kinds[i], records[i].elements);
    }
    void store(ZSTAS* s, int n) {
        for (int i = 0; i < count; ++i) s->kind[kinds[i]].states[n] = records[i];
        stored = true;
    }
};

// ZLoadASt's work: creates each absent selected kind with the count the set
// holds (skipping it when that count is negative) and reads its states.
bool LoadKinds(zl::LeReader& r, ZSTAS* s, int kinds, const char* who) {
    KindsRead read(s);
    bool ok = true;
    for (int k : kStorageOrder) {
        if (!Selected(kinds, k)) continue;
        const ZSTKIND& kind = s->kind[k];
        if (kind.states == nullptr) {
            if (kind.count < 0) continue;
            const int64_t records = int64_t{kind.count} + 1;
            if (records > zl::kMaxLoadElements) {
                ZDiag("%s: bad count\n", who);
                ok = false;
                break;
            }
            if (!StreamHolds(r, records * kStateRecordBytes)) {
                ZDiag("%s: short file\n", who);
                ok = false;
                break;
            }
        }
        ZSTREC* states = read.begin(k);
        for (int n = 0; n <= kind.count && ok; ++n) {
            ok = LoadState(r, s, k, states, kind.count, n, who, &states[n]);
            if (ok) read.loaded[k] = n + 1;
        }
        if (!ok) break;
    }
    read.take();
    return ok;
}

}  // namespace

void ZWriteStas(FILE* f, ZSTAS* s) {
    if (s == nullptr) return;
    zl::LeWriter w(f);
    w.i32(s->npts);
    for (int k : kStorageOrder) {
        w.i32(s->kind[k].count);
        w.word(s->kind[k].states != nullptr ? 1u : 0u);
    }
    WriteKinds(w, s, kStateAllKinds);
}

int ZLoadStas(FILE* f, ZSTAS* s) {
    if (s == nullptr) {
        ZDiag("ZLoadStas: bad stas\n");
        return 0;
    }
    for (int k : kStorageOrder) {
        if (s->kind[k].states != nullptr) {
            ZDiag("ZLoadStas: bad ast%s\n", Kind(k).word);
            return 0;
        }
    }

    zl::LeReader r(f);
    int32_t npts = 0;
    int32_t counts[kStateKindCount];
    uint32_t presence[kStateKindCount];
    bool ok = r.i32(&npts);
    for (int k : kStorageOrder) ok = ok && r.i32(&counts[k]) && r.word(&presence[k]);
    if (!ok) {
        ZDiag("ZLoadStas: short file\n");
        return 0;
    }
    if (npts < 0 || int64_t{npts} + 1 > zl::kMaxLoadElements) {
        ZDiag("ZLoadStas: bad npts\n");
        return 0;
    }
    // Every state of a present kind has at least its record in the stream.
    int64_t records = 0;
    for (int k : kStorageOrder) {
        if (presence[k] == 0 || counts[k] < 0) continue;
        if (int64_t{counts[k]} + 1 > zl::kMaxLoadElements) {
            ZDiag("ZLoadStas: bad count\n");
            return 0;
        }
        records += int64_t{counts[k]} + 1;
    }
    if (!StreamHolds(r, records * kStateRecordBytes)) {
        ZDiag("ZLoadStas: short file\n");
        return 0;
    }

    // The set as it came, given back whole when the load fails or a
    // std::bad_alloc leaves it.
    struct Restore {
        ZSTAS* s;
        int32_t npts;
        int32_t counts[kStateKindCount];
        bool kept = false;
        ~Restore() {
            if (kept) return;
            DestroyAst(s, kStateAllKinds);
            s->npts = npts;
            for (int k : kStorageOrder) s->kind[k].count = counts[k];
        }
    } restore{s, s->npts, {}};
    for (int k : kStorageOrder) restore.counts[k] = s->kind[k].count;
    s->npts = npts;
    for (int k : kStorageOrder) s->kind[k].count = 0;
    for (int k : kStorageOrder) {
        // A negative count leaves the kind absent, with nothing to read.
        if (presence[k] == 0 || counts[k] < 0) continue;
        s->kind[k].count = counts[k];
        if (!LoadKinds(r, s, ZStateKindBit(k), "ZLoadStas")) return 0;
    }
    restore.kept = true;
    return 1;
}

void ZWriteASt(FILE* f, ZSTAS* s, int kinds) {
    if (s == nullptr) {
        ZDiag("ZWriteASt: bad stas\n");
        return;
    }
    zl::LeWriter w(f);
    WriteKinds(w, s, kinds);
}

int ZLoadASt(FILE* f, ZSTAS* s, int kinds) {
    if (s == nullptr) return 0;
    zl::LeReader r(f);
    return LoadKinds(r, s, kinds, "ZLoadASt") ? 1 : 0;
}

void ZWriteSt(FILE* f, ZSTAS* s, int kinds, int n) {
    if (s == nullptr) {
        ZDiag("ZWriteSt: bad stas\n");
        return;
    }
    zl::LeWriter w(f);
    for (int k : kStorageOrder) {
        if (!Selected(kinds, k) || s->kind[k].states == nullptr) continue;
        if (n < 0 || n > s->kind[k].count) continue;
        WriteState(w, s, k, n);
    }
}

int ZLoadSt(FILE* f, ZSTAS* s, int kinds, int n) {
    if (s == nullptr) {
        ZDiag("ZLoadSt: bad stas\n");
        return 0;
    }
    zl::LeReader r(f);
    StatesRead read;
    bool ok = true;
    for (int k : kStorageOrder) {
        if (!Selected(kinds, k)) continue;
        const ZSTKIND& kind = s->kind[k];
        ZSTREC* out = &read.records[read.count];
        ok = LoadState(r, s, k, kind.states, kind.count, n, "ZLoadSt", out);
        if (!ok) break;
        read.kinds[read.count++] = k;
    }
    read.store(s, n);
    return ok ? 1 : 0;
}
