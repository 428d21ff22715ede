// zobject.cpp - construction and destruction of the gel object, its name and
// its per-node arrays.
#include "gel/zobject.h"

#include <cstring>
#include <initializer_list>
#include <memory>

#include "base/diagnostics.h"
#include "base/le_stream.h"

namespace {

constexpr int kMainKinds = ZST_TOP | ZST_DYN | ZST_MAT;

/// A set for npts nodes with the given kinds and states 0..states, each with
/// its element array.
ZSTAS* NewStateSet(int npts, int kinds, int states) {
    struct Release {
        void operator()(ZSTAS* s) const { DestroyStas(s); }
    };
    std::unique_ptr<ZSTAS, Release> s(CreateStas(npts));
    CreateAst(s.get(), kinds, states);
    for (int k = 0; k <= states; ++k) CreateSt(s.get(), kinds, k);
    return s.release();
}

}  // namespace

ZObject::ZObject(int states, int n, int gel, int fps, int first, int last) : ZBody(n, gel) {
    // A node count the engine could never hold gives an empty, invalid gel
    // instead of a wild allocation.
    if (n < 0 || int64_t{n} + 1 > zl::kMaxLoadElements || states > kGelMaxStates) {
        ZDiag("ZObject: bad gel size\n");
        npts = 0;
        states = -1;
        valid = false;
    }
    try {
        if (states >= 0) allocStateSets(states);
        allocPartMasks();
        allocFoundation(npts);
        allocNodeArrays();
    } catch (...) {
        // A constructor that throws runs no destructor: free what was made.
        releaseArrays();
        throw;
    }
    clock.init(fps, first, last);
}

ZObject::~ZObject() {
    // Whoever lists the gel takes it off first, while it is still whole.
    notifyWatchers();
    releaseArrays();
}

void ZObject::releaseArrays() {
    DestroyStas(mainSet);
    for (ZSTAS* s : refSets) DestroyStas(s);
    for (ZSTAS* s : collSets) DestroyStas(s);
    DestroyStas(recSet);
    mainSet = recSet = nullptr;
    for (ZSTAS*& s : refSets) s = nullptr;
    for (ZSTAS*& s : collSets) s = nullptr;
    delete[] motionMask;
    delete[] collisionMask;
    motionMask = collisionMask = nullptr;
    if (cellFill != nullptr) destroyFoundation();
    for (ZVECTOR** a : {&pos, &vel}) {
        delete[] *a;
        *a = nullptr;
    }
    for (float** a : {&dispX, &dispY, &dispZ}) {
        delete[] *a;
        *a = nullptr;
    }
    for (float*& a : interp) {
        delete[] a;
        a = nullptr;
    }
    delete[] viewRecords;
    viewRecords = nullptr;
    destroySolver();
}

void ZObject::allocStateSets(int states) {
    mainSet = NewStateSet(npts, kMainKinds, states);
    for (ZSTAS*& s : refSets) s = NewStateSet(npts, ZST_V, states);
    for (ZSTAS*& s : collSets) s = NewStateSet(npts, ZST_I, states);
}

void ZObject::allocPartMasks() {
    // The form or the group file fills the masks; zero them so that nothing
    // reads indeterminate bits before.
    motionMask = new uint32_t[npts + 1]();
    collisionMask = new uint32_t[npts + 1]();
}

void ZObject::allocNodeArrays() {
    const int n = npts + 1;
    pos = new ZVECTOR[n]();
    vel = new ZVECTOR[n]();
    dispX = new float[n]();
    dispY = new float[n]();
    dispZ = new float[n]();
    viewRecords = new ZVIEWREC[n]();
    for (float*& a : interp) a = new float[n]();
    drawMasks[0] = drawMasks[1] = drawMasks[2] = 0;
}

void ZObject::setName(const char* s) {
    std::memset(name, 0, sizeof name);
    if (s == nullptr) return;
    std::strncpy(name, s, sizeof name - 1);
}

void ZObject::getName(char* out) {
    if (out == nullptr) return;
    std::memcpy(out, name, std::strlen(name) + 1);
}
