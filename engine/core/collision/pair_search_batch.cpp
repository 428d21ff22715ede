// pair_search_batch.cpp - the pair searches of a collision call on the
// worker pool (see pair_search_batch.h).
#include "collision/pair_search_batch.h"

#include "base/octree.h"
#include "base/worker_pool.h"
#include "solver/astate.h"

namespace {

// Collision points per run. Only the near ones cost much (an octree query
// and a few face projections), and they crowd on the side of a gel that
// faces the other: runs much shorter than a gel let the pool spread them.
constexpr int kRunPoints = 24;

}  // namespace

ZPairSearchBatch::~ZPairSearchBatch() { ZClearCList(&contacts); }

void ZPairSearchBatch::clear() {
    searches.clear();
    runCount = 0;
    reruns = 0;
}

ZPairSearchBatch::Run& ZPairSearchBatch::nextRun() {
    if (runCount == static_cast<int>(runs.size())) runs.push_back(std::unique_ptr<Run>(new Run));
    return *runs[static_cast<size_t>(runCount++)];
}

void ZPairSearchBatch::add(ZAState* pointBody, ZAState* faceBody, int pp, int fp, float pointThickness,
                           float faceThickness, const ZStepContext& step) {
    ZPairSearch s;
    if (!ZBeginPairSearch(&s, pointBody, faceBody, pp, fp, pointThickness, faceThickness, step)) return;
    const int index = static_cast<int>(searches.size());
    searches.push_back(s);
    const ZOTree* tree = faceBody->otree;
    const size_t room = tree != nullptr ? static_cast<size_t>(tree->itemCapacity()) + 1 : 0;
    for (int first = 1; first <= s.points; first += kRunPoints) {
        Run& r = nextRun();
        r.search = index;
        r.first = first;
        r.last = s.points - first < kRunPoints ? s.points : first + kRunPoints - 1;
        r.later = first > 1;
        if (r.candidates.size() < room) r.candidates.resize(room);
    }
}

void ZPairSearchBatch::search(Run& r, bool widening) {
    const ZPairSearch& s = searches[static_cast<size_t>(r.search)];
    ZEmptyCList(&r.contacts);
    r.state = ZPairRun{};
    r.state.candidates = s.faceBody->otree != nullptr ? r.candidates.data() : nullptr;
    r.state.widening = widening;
    for (int q = r.first; q <= r.last && r.contacts.full == 0; ++q)
        if (ZPairPointNear(s, q)) ZSearchPairPoint(s, q, &r.contacts, &r.state);
}

ZCList* ZPairSearchBatch::run() {
    ZEmptyCList(&contacts);
    zl::runBlocks(runCount, [this](int block) {
        Run& r = *runs[static_cast<size_t>(block)];
        search(r, !r.later);
    });
    // In search order: the widened test is open at the start of a search
    // and closes for good at its first contact inside a face.
    bool widening = true;
    for (int i = 0; i < runCount && contacts.full == 0; ++i) {
        Run& r = *runs[static_cast<size_t>(i)];
        if (!r.later) widening = true;
        if (r.later && widening && r.state.openingMatters) {
            search(r, true);
            ++reruns;
        }
        if (r.state.contacted) widening = r.state.widening;
        for (const ZContact* c = r.contacts.head; c != nullptr && contacts.full == 0; c = c->next)
            ZPutToCList(&contacts, c->pointBody, c->faceBody, c->node1, c->node2, c->face, c->reserved,
                        &c->normal, &c->hit, &c->facePoint, &c->pointOffset);
        // A run out of memory ends the call's searches, as one list running out would.
        if (r.contacts.full != 0) contacts.full = 1;
    }
    return &contacts;
}
