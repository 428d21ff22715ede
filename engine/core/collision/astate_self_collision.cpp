// astate_self_collision.cpp - one gel colliding with itself: the points of
// one collision part against the surface faces of another (or the same) part,
// found by the pair search (collision/pair_search.h, its points in runs on the
// worker pool by collision/pair_search_batch.h) through the octree of
// predicted face centres and resolved by corrections of the step
// displacements.
#include "collision/contact_list.h"
#include "collision/contact_relaxation.h"
#include "collision/pair_search.h"
#include "collision/pair_search_batch.h"
#include "solver/astate.h"

namespace {

// The solver's own batch of searches, made at its first self collision.
ZPairSearchBatch& selfSearchBatch(ZAState& s) {
    if (s.selfSearches == nullptr) {
        s.selfSearches = new ZPairSearchBatch;
        s.freeSelfSearches = [](void* p) { delete static_cast<ZPairSearchBatch*>(p); };
    }
    return *static_cast<ZPairSearchBatch*>(s.selfSearches);
}

}  // namespace

int ZAState::collision(int a, int b, int mode, float thickness, int symmetry) {
    if (clock == nullptr || npts < 1 || pos == nullptr || dispX == nullptr) return 0;
    const ZStepContext step = stepContext();
    setCollideMasks(a, mode, 0, step.subFrame, step.subFrameCount);
    if (b != a) setCollideMasks(b, mode, 0, step.subFrame, step.subFrameCount);
    // The searches run side by side on the worker pool, as a group's pair
    // searches do, and give the list that they give run in turn. The batch
    // is the solver's, kept from call to call so that a warm call allocates
    // nothing.
    ZPairSearchBatch& searches = selfSearchBatch(*this);
    searches.clear();
    searches.add(this, this, a, b, thickness, thickness, step);
    if (symmetry == 2 && b != a) searches.add(this, this, b, a, thickness, thickness, step);
    ZCList* list = searches.run();
    return list->count > 0 ? resolveContacts(list, a, b, step) : 0;
}

void ZAState::findContacts(ZCList* list, int pp, int fp, float thickness, const ZStepContext& step) {
    findPairContacts(list, this, pp, fp, thickness, thickness, step);
}

void ZAState::findPairContacts(ZCList* list, ZAState* faceBody, int pp, int fp, float pointThickness,
                               float faceThickness, const ZStepContext& step) {
    ZPairSearch search;
    if (list == nullptr || !ZBeginPairSearch(&search, this, faceBody, pp, fp, pointThickness, faceThickness, step))
        return;
    ZPairRun run;
    for (int q = 1; q <= search.points && list->full == 0; ++q)
        if (ZPairPointNear(search, q)) ZSearchPairPoint(search, q, list, &run);
}

int ZAState::resolveContacts(ZCList* list, int a, int b, const ZStepContext& step) {
    if (list == nullptr) return 0;
    const ZRelaxedSolver self{this, step.hitThreshold};
    const int result = ZRelaxContacts(list, &self, 1, step.contactDt);
    applyCorrections(a, step.hitThreshold);
    if (b != a) applyCorrections(b, step.hitThreshold);
    return result;
}

int ZAState::isFaceNeighbour(int n, int a, int b, int c, int d) {
    if (a == 0) return 1;
    const int corner[4] = {a, b, c, d};
    const int partner = gluePartner != nullptr ? gluePartner[n] : 0;
    for (int m : corner) {
        if (n == m) return 1;
        if (partner != 0 && partner == m) return 1;
        if (m == 0) continue;
        if (nbIp[m] == n || nbIm[m] == n || nbJp[m] == n || nbJm[m] == n || nbKp[m] == n ||
            nbKm[m] == n)
            return 1;
    }
    return 0;
}
