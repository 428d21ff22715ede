// gel_drive_fixture.h - a form-built gel made physical through createAState,
// and a host callback that logs every call, for the frame-driver tests.
#ifndef ZELLOID_TESTS_GEL_DRIVE_FIXTURE_H
#define ZELLOID_TESTS_GEL_DRIVE_FIXTURE_H

#include <cstring>
#include <memory>
#include <vector>

#include "form/form.h"
#include "gel/zobject.h"

namespace zltest {

/// A fully filled n x n x n gel from the form (fps 30, frames from first, 0
/// unless given, no last frame), physical when physical is true. subFrames
/// sets matter field 2 (sub-frames per frame) of stored state 0 before the
/// solver is built.
inline std::unique_ptr<ZObject> MakeDriveGel(int n = 3, bool physical = true, float subFrames = 1.0f,
                                             int first = 0) {
    ZCUBE cube = {n, n, n, 1.0f, 1.0f, 1.0f, 1.0f};
    ZForm form(&cube);
    form.fill();
    std::unique_ptr<ZObject> gel(form.createGel(1, 30, first, 0, nullptr));
    if (!gel) return gel;
    if (ZMATTER* mat = ZStateElements<ZMATTER>(gel->mainSet, ZSK_MAT, 0))
        for (int e = 1; e <= gel->npts; ++e) mat[e].m[2] = subFrames;
    if (physical) gel->createAState(0);
    return gel;
}

/// The current positions of nodes 1..npts.
inline std::vector<ZVECTOR> CurrentPositions(const ZObject& g) {
    return std::vector<ZVECTOR>(g.pos + 1, g.pos + 1 + g.npts);
}

/// True when both position lists hold the same bits.
inline bool SameBits(const std::vector<ZVECTOR>& a, const std::vector<ZVECTOR>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(ZVECTOR)) == 0;
}

/// One call of the logging host callback.
struct CallRecord {
    CZLGelObject* owner;
    int geln;
    unsigned long userData;
    int inSubFrame;
    int subFrame;
};

/// Log and answer of the logging host callback (one driver at a time).
struct CallLog {
    std::vector<CallRecord> calls;
    int answer = 1;
    const ZFrameClock* clock = nullptr;  ///< read at every call
    int frameCalls = 0;                  ///< calls of the frame callback
    std::vector<std::vector<ZVECTOR>> frames;  ///< positions at each frame callback
    const ZObject* gel = nullptr;

    static CallLog& get() {
        static CallLog log;
        return log;
    }
    static void reset(const ZObject* g, int answer = 1) {
        CallLog& l = get();
        l = CallLog{};
        l.answer = answer;
        l.gel = g;
        l.clock = g != nullptr ? &g->clock : nullptr;
    }
    static int subFrameCb(CZLGelObject* owner, int geln, unsigned long user) {
        CallLog& l = get();
        l.calls.push_back({owner, geln, user, l.clock ? l.clock->inSubFrame : -1, l.clock ? l.clock->subFrame : -1});
        return l.answer;
    }
    static void frameCb(CZLGelObject*, int, unsigned long) {
        CallLog& l = get();
        ++l.frameCalls;
        if (l.gel != nullptr) l.frames.push_back(CurrentPositions(*l.gel));
    }
};

}  // namespace zltest

#endif  // ZELLOID_TESTS_GEL_DRIVE_FIXTURE_H
