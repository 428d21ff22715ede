// zgroup_collision.cpp - gels of a group colliding with each other: the
// points of one selection's collision part against the surface faces of the
// other's, found by the solvers' pair searches through the face solver's
// octree (side by side on the worker pool, with the contacts taken in the
// order of the pairs) and resolved by the contact correction steps of the
// solvers.
//
// Called from the host's sub-frame callback between the two solver phases;
// a contact corrects only step displacements and marks hit masks.
#include <vector>

#include "collision/contact_list.h"
#include "collision/contact_relaxation.h"
#include "collision/pair_search_batch.h"
#include "groups/zgroup.h"
#include "solver/astate.h"

namespace {

using CollisionGel = ZGroup::CollisionGel;

/// Bounds of the solver's current node positions into g (every collision
/// point and every face centre lies inside them).
void nodeBox(const ZAState* s, CollisionGel* g) {
    // In locals, selected without branches: the stores into g could alias
    // the positions.
    float lo[3] = {9e30f, 9e30f, 9e30f};
    float hi[3] = {-9e30f, -9e30f, -9e30f};
    const ZVECTOR* pos = s->pos;
    for (int i = 1; i <= s->npts; ++i) {
        const float q[3] = {pos[i].x, pos[i].y, pos[i].z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = q[a] < lo[a] ? q[a] : lo[a];
            hi[a] = q[a] > hi[a] ? q[a] : hi[a];
        }
    }
    for (int a = 0; a < 3; ++a) {
        g->lo[a] = lo[a];
        g->hi[a] = hi[a];
    }
}

/// True when the boxes lie at least `gap` apart along some axis: then no
/// point of the one comes within gap of a face centre of the other (a gap
/// rounded towards the point stays a gap). A NaN bound never counts as
/// apart.
bool apart(const CollisionGel& a, const CollisionGel& b, float gap) {
    for (int k = 0; k < 3; ++k)
        if (a.lo[k] - b.hi[k] >= gap || b.lo[k] - a.hi[k] >= gap) return true;
    return false;
}

}  // namespace

void ZGroup::collideGelPair(ZCList* list, ZAState* a, ZAState* b, int pa, int pb, float ta, float tb,
                            const ZStepContext& step) {
    if (list == nullptr || a == nullptr || b == nullptr) return;
    a->findPairContacts(list, b, pa, pb, ta, tb, step);
}

int ZGroup::collision(int sel1, int sel2, int part1, int part2, int maskMode, float thick1, float thick2,
                      int symmetry) {
    if (sel1 == 0 || sel2 == 0) return 0;
    // The group's own rate only sets the early end of the resolution: each
    // pair search takes its time step from the point gel's clock (without a
    // rate there it finds nothing). Without a group rate every iteration runs,
    // as in a gel's self collision.
    const ZStepContext groupStep = ZMakeStepContext(&clock, 0.0f);

    std::vector<CollisionGel>& first = collideFirst;
    std::vector<CollisionGel>& second = collideSecond;
    first.clear();
    second.clear();
    for (ZObject* g = head; g != nullptr; g = g->next) {
        ZAState* s = g->solver;
        if (s == nullptr || s->npts < 1 || s->pos == nullptr) continue;
        const bool in1 = matches(g, sel1);
        const bool in2 = matches(g, sel2);
        if (in1) s->setCollideMasks(part1, maskMode, 0, groupStep.subFrame, groupStep.subFrameCount);
        if ((sel1 != sel2 || part1 != part2) && in2)
            s->setCollideMasks(part2, maskMode, 0, groupStep.subFrame, groupStep.subFrameCount);
        if (in1 || in2) {
            CollisionGel m{s, g->geln, {}, {}, s->stepContext()};
            nodeBox(s, &m);
            if (in1) first.push_back(m);
            if (in2) second.push_back(m);
        }
    }

    // The pairs' searches in the order their contacts are resolved; a
    // search whose gel boxes lie a face's reach (the face gel's spacing)
    // apart cannot find a contact.
    pairSearches.clear();
    for (const CollisionGel& A : first) {
        for (const CollisionGel& B : second) {
            const bool same = A.solver == B.solver;
            if (same || !apart(A, B, B.solver->metric))
                pairSearches.add(A.solver, B.solver, part1, part2, thick1, thick2, A.step);
            if (symmetry == 2 && (A.geln != B.geln || part1 != part2) &&
                (same || !apart(A, B, A.solver->metric)))
                pairSearches.add(B.solver, A.solver, part2, part1, thick2, thick1, B.step);
        }
    }
    ZCList* list = pairSearches.run();
    return list->count > 0 ? resolveContacts(list, sel1, sel2, part1, part2, groupStep.contactDt) : 0;
}

int ZGroup::resolveContacts(ZCList* list, int sel1, int sel2, int part1, int part2, float dt) {
    if (list == nullptr || list->count == 0) return 0;
    // Every solver named by a contact takes part: its accumulators are
    // cleared, its corrections committed and applied, once each, with the
    // hit threshold of its own sub-frame.
    std::vector<ZRelaxedSolver>& solvers = relaxedSolvers;
    solvers.clear();
    auto note = [&solvers](ZAState* s) {
        if (s == nullptr) return;
        for (const ZRelaxedSolver& t : solvers)
            if (t.solver == s) return;
        solvers.push_back(ZRelaxedSolver{s, s->stepContext().hitThreshold});
    };
    for (const ZContact* c = list->head; c != nullptr; c = c->next) {
        note(c->pointBody);
        note(c->faceBody);
    }
    const int result = ZRelaxContacts(list, solvers.data(), static_cast<int>(solvers.size()), dt);
    // Each solver's hit marks go to the part of its selection: part1 for a
    // gel of sel1, part2 for one of sel2 only; a gel in both with two parts
    // is marked with both.
    for (const ZRelaxedSolver& r : solvers) {
        ZAState* s = r.solver;
        ZObject* g = nullptr;
        for (ZObject* o = head; o != nullptr && g == nullptr; o = o->next)
            if (o->solver == s) g = o;
        const bool in1 = g != nullptr && matches(g, sel1);
        const bool in2 = g != nullptr && matches(g, sel2);
        if (in1 || !in2) s->applyCorrections(part1, r.hitThreshold);
        if (in2 && (!in1 || part2 != part1)) s->applyCorrections(part2, r.hitThreshold);
    }
    return result;
}
