// zobject_record.cpp - the gel object record: an 88-byte header, the eight
// state-array sets, the two part masks and the frame clock.
//
// The record comes from outside, so the reader takes everything into locals
// first and checks every count and every neighbour index before the gel
// takes any of it. A bad or short record leaves an empty gel (no nodes, no
// sets) that reports !isValid(), after exactly one diagnostic line.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>

#include <cstdint>

#include "base/diagnostics.h"
#include "base/le_stream.h"
#include "gel/zobject.h"
#include "states/topology_records.h"

namespace {

constexpr int kSetCount = 8;  // main, three reference shapes, three collision masks, recording
constexpr int kMaxRecordNodes = static_cast<int>(zl::kMaxLoadElements - 1);

uint32_t GetWord(const unsigned char* b, int word) {
    const unsigned char* p = b + 4 * word;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutWord(unsigned char* b, int word, uint32_t v) {
    unsigned char* p = b + 4 * word;
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

struct StasDeleter {
    void operator()(ZSTAS* s) const { DestroyStas(s); }
};
using StasPtr = std::unique_ptr<ZSTAS, StasDeleter>;

/// Highest state number of kind k, or -1 when the kind is absent.
int KindCount(const ZSTAS* s, int k) { return s->kind[k].states != nullptr ? s->kind[k].count : -1; }

/// Every present kind of s stays within maxState states.
bool StateCountsWithin(const ZSTAS* s, int maxState) {
    for (int k = 0; k < kStateKindCount; ++k)
        if (KindCount(s, k) > maxState) return false;
    return true;
}

/// Every neighbour of every topology state is a node (or 0) and names the
/// node back along the opposite direction.
bool NeighboursMutual(ZSTAS* s, int npts) {
    for (int st = 0; st <= KindCount(s, ZSK_TOP); ++st) {
        const ZTOPREC* top = ZStateElements<ZTOPREC>(s, ZSK_TOP, st);
        if (top == nullptr) continue;
        for (int n = 1; n <= npts; ++n) {
            for (int d = 0; d < 6; ++d) {
                const int32_t m = top[n].nb[d];
                if (m < 0 || m > npts) return false;
                // Directions come in pairs (i-1, i+1), (j-1, j+1), (k-1, k+1).
                if (m != 0 && top[m].nb[d ^ 1] != n) return false;
            }
        }
    }
    return true;
}

/// Every topology state of s can be loaded by the solver (the check prints
/// its own line for the first bad record).
bool TopologyLoadable(ZSTAS* s, int npts) {
    for (int st = 0; st <= KindCount(s, ZSK_TOP); ++st) {
        const ZTOPREC* top = ZStateElements<ZTOPREC>(s, ZSK_TOP, st);
        if (top != nullptr && !ZTopologyRecordsValid(top, npts, "ZObject")) return false;
    }
    return true;
}

/// A record may leave out the matter of state 0. The solver would then step
/// whatever its matter array held, so the gel starts from the default matter.
void DefaultMatterWhereMissing(ZSTAS* s, int npts) {
    if (ZStateElements<ZMATTER>(s, ZSK_MAT, 0) != nullptr) return;
    if (s->kind[ZSK_MAT].states == nullptr) CreateAst(s, ZST_MAT, s->kind[ZSK_DYN].count);
    CreateSt(s, ZST_MAT, 0);
    ZMATTER* m = ZStateElements<ZMATTER>(s, ZSK_MAT, 0);
    for (int e = 1; e <= npts; ++e) ZSetDefaultMatter(&m[e]);
}

}  // namespace

void ZObject::fromHeader(const unsigned char* h) {
    std::memcpy(name, h, 19);
    name[19] = '\0';
    // Whatever followed the terminator in the file, the gel keeps zeros.
    const size_t len = std::strlen(name);
    std::memset(name + len, 0, sizeof name - len);
    geln = static_cast<int32_t>(GetWord(h, 5));
    groups = GetWord(h, 6);
    reserved = static_cast<int32_t>(GetWord(h, 7));
    npts = static_cast<int32_t>(GetWord(h, 8));
    const uint32_t m = GetWord(h, 9);
    std::memcpy(&metric, &m, 4);
}

void ZObject::toHeader(unsigned char* h) {
    std::memset(h, 0, kGelHeaderBytes);
    std::memcpy(h, name, std::strlen(name));
    PutWord(h, 5, static_cast<uint32_t>(geln));
    PutWord(h, 6, groups);
    PutWord(h, 7, static_cast<uint32_t>(reserved));
    PutWord(h, 8, static_cast<uint32_t>(npts));
    uint32_t m;
    std::memcpy(&m, &metric, 4);
    PutWord(h, 9, m);
    PutWord(h, 10, 1);
    PutWord(h, 11, static_cast<uint32_t>(npts));
    const void* present[10] = {mainSet,     refSets[0],  refSets[1], refSets[2], collSets[0],
                               collSets[1], collSets[2], recSet,     motionMask, collisionMask};
    for (int t = 0; t < 10; ++t) PutWord(h, 12 + t, present[t] != nullptr ? 1u : 0u);
}

void ZObject::write(FILE* f) {
    if (f == nullptr) return;
    unsigned char header[kGelHeaderBytes];
    toHeader(header);
    std::fwrite(header, 1, sizeof header, f);
    zl::LeWriter w(f);
    ZSTAS* sets[kSetCount] = {mainSet,     refSets[0],  refSets[1], refSets[2],
                              collSets[0], collSets[1], collSets[2], recSet};
    for (ZSTAS* s : sets) {
        const int count = s != nullptr ? s->npts : 0;
        w.i32(count);
        if (count != 0) ZWriteStas(f, s);
    }
    const bool masksFit = mainSet != nullptr && mainSet->npts == npts;
    for (const uint32_t* mask : {motionMask, collisionMask}) {
        const int m = (mask != nullptr && masksFit) ? npts : 0;
        w.i32(m);
        if (m != 0) w.words(mask, int64_t{m} + 1);
    }
    w.words(&clock, 20);
}

ZObject::ZObject(FILE* f) {
    valid = false;
    try {
        unsigned char header[kGelHeaderBytes];
        if (f == nullptr || std::fread(header, 1, sizeof header, f) != sizeof header) {
            ZDiag("ZObject: bad gel record\n");
        } else if (readRecord(f, header)) {
            valid = true;
            return;
        }
        // A consistent empty gel: no nodes, no sets, tables of the one unused entry.
        npts = 0;
        allocFoundation(0);
        allocNodeArrays();
    } catch (...) {
        // A constructor that throws runs no destructor: free what was made.
        releaseArrays();
        throw;
    }
}

bool ZObject::readRecord(FILE* f, const unsigned char* header) {
    // The header's node count must agree with itself before anything is sized by it.
    const int32_t n = static_cast<int32_t>(GetWord(header, 8));
    const int32_t nAgain = static_cast<int32_t>(GetWord(header, 11));
    uint32_t metricWord = GetWord(header, 9);
    float m;
    std::memcpy(&m, &metricWord, 4);
    if (n < 0 || n > kMaxRecordNodes || nAgain != n || !std::isfinite(m)) {
        ZDiag("ZObject: bad gel record\n");
        return false;
    }

    zl::LeReader r(f);
    StasPtr sets[kSetCount];
    for (int t = 0; t < kSetCount; ++t) {
        int32_t count = 0;
        if (!r.i32(&count)) {
            ZDiag("ZObject: bad gel record\n");
            return false;
        }
        if (count == 0) continue;
        if (count != n) {
            ZDiag("ZObject: bad gel record\n");
            return false;
        }
        sets[t].reset(CreateStas(count));
        // The set loader reports its own failure in one line.
        if (ZLoadStas(f, sets[t].get()) != 1) return false;
        // As many states as the constructor gives a set (snapshots use the
        // first slots of the seven parallel sets; the rest are kept).
        if (sets[t]->npts != n || !StateCountsWithin(sets[t].get(), kGelMaxStates)) {
            ZDiag("ZObject: bad gel record\n");
            return false;
        }
    }
    // A gel of no nodes writes every set as absent (a set's node count of 0
    // marks it so); there is nothing in them to check.
    ZSTAS* main = sets[0].get();
    if (n != 0) {
        if (main == nullptr || ZStateElements<ZTOPREC>(main, ZSK_TOP, 0) == nullptr ||
            ZStateElements<ZDYNREC>(main, ZSK_DYN, 0) == nullptr) {
            ZDiag("ZObject: bad gel record\n");
            return false;
        }
        if (!TopologyLoadable(main, n)) return false;
        if (!NeighboursMutual(main, n)) {
            ZDiag("ZObject: bad gel record\n");
            return false;
        }
        DefaultMatterWhereMissing(main, n);
    }

    std::unique_ptr<uint32_t[]> masks[2];
    for (auto& mask : masks) {
        int32_t count = 0;
        if (!r.i32(&count) || (count != 0 && count != n)) {
            ZDiag("ZObject: bad gel record\n");
            return false;
        }
        if (count == 0) continue;
        const int64_t left = r.remaining();
        if (left >= 0 && left < 4 * (int64_t{count} + 1)) {
            ZDiag("ZObject: bad gel record\n");
            return false;
        }
        mask.reset(new uint32_t[count + 1]);
        if (!r.words(mask.get(), int64_t{count} + 1)) {
            ZDiag("ZObject: bad gel record\n");
            return false;
        }
    }
    ZFrameClock c;
    if (!r.words(&c, 20)) {
        ZDiag("ZObject: bad gel record\n");
        return false;
    }

    // Everything is read and checked: the gel takes it.
    fromHeader(header);
    mainSet = sets[0].release();
    for (int t = 0; t < 3; ++t) refSets[t] = sets[1 + t].release();
    for (int t = 0; t < 3; ++t) collSets[t] = sets[4 + t].release();
    recSet = sets[7].release();
    motionMask = masks[0].release();
    collisionMask = masks[1].release();
    if (npts == 0) {
        // The sets and masks a gel of no nodes is built with, so that it
        // writes the same record again.
        allocStateSets(0);
        allocPartMasks();
    }
    allocFoundation(npts);
    allocNodeArrays();
    clock = c;

    // The reader starts the gel at its first frame, outside any sub-frame.
    mainSet->kind[ZSK_DYN].states[0].frame = clock.firstFrame;
    clock.initialFrame = clock.firstFrame;
    clock.currentFrame = clock.firstFrame;
    clock.subFrameCount = 0;
    clock.initialStatus = 0;
    clock.subFrame = 0;
    // The recording's state k holds frame first + k, so its end is the frame of
    // its highest state (the state number itself only when the first frame is 0).
    if (recSet != nullptr && recSet->kind[ZSK_V].states != nullptr) {
        const int64_t end = int64_t{clock.firstFrame} + recSet->kind[ZSK_V].count;
        clock.r3Frame = end < INT32_MAX ? static_cast<int32_t>(end) : INT32_MAX;
    } else {
        clock.r3Frame = 0;
    }
    // The record holds no lattice tables. A host that reads a gel through its
    // handle expects a usable gel (faces, edges, volume shares, a solver that
    // can be built), so the tables are rebuilt from the checked topology here;
    // a later rebuild (the group file loader's) gives the same tables.
    buildFoundation();
    return true;
}
