// contact_relaxation.cpp - the one contact relaxation (see contact_relaxation.h).
#include "collision/contact_relaxation.h"

#include <cmath>

#include "collision/contact_list.h"
#include "solver/astate.h"

int ZRelaxContacts(const ZCList* list, const ZRelaxedSolver* solvers, int count, float dt) {
    if (list == nullptr) return 0;
    int result = 0;
    // With dt 0.01 a point behind a face is pushed out at most 0.005 per sub-frame; dt of 0 or
    // less gives no bound at all.
    const float pushOut = dt > 0.0f ? kContactPushOutSpeed * dt : INFINITY;
    // The argument 1 clears once before all rounds, 0 clears each round's accumulators.
    for (int i = 0; i < count; ++i) solvers[i].solver->clearCollAccums(1);
    for (int it = 0; it < kRelaxIterations; ++it) {
        for (int i = 0; i < count; ++i) solvers[i].solver->clearCollAccums(0);
        for (const ZContact* c = list->head; c != nullptr; c = c->next)
            if (ZAState::applyContactStep(c, pushOut) != 0) result = 1;
        float largest = 0.0f;
        for (int i = 0; i < count; ++i) {
            // The stop test takes the largest correction over all solvers of the round.
            const float l = solvers[i].solver->commitCorrections(solvers[i].hitThreshold);
            if (l > largest) largest = l;
        }
        // Stop once the corrections have settled.
        if (largest < 0.0015f * dt) break;
    }
    return result;
}
