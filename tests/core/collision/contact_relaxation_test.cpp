// contact_relaxation_test.cpp - the one contact relaxation over a list of
// solvers: its rounds and stop rule against contact steps run by hand, the
// same bits for any order of the solvers, and a gel's self-collision
// resolution as the relaxation over its one solver.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "collision/contact_list.h"
#include "collision/contact_relaxation.h"
#include "solver/astate.h"
#include "solver_fixture.h"

namespace {

constexpr int kN = 4;

/// A physical gel at its first sub-frame (30 fps, one sub-frame) with no
/// step displacement yet.
struct RelaxGel : SolverGel {
    explicit RelaxGel(float metric = 1.0f) : SolverGel(kN, kN, kN, metric) {
        gel->clock.fps = 30;
        gel->clock.subFrameCount = 1;
        gel->clock.subFrame = 1;
        for (int e = 0; e <= solver->npts; ++e) solver->dispX[e] = solver->dispY[e] = solver->dispZ[e] = 0.0f;
    }
};

/// Contacts of three nodes of a against faces of b, each with its face point
/// `depth` beyond the node along z, so that the rounds keep correcting.
void addContacts(ZCList* list, ZAState& a, ZAState& b, float depth) {
    const int nodes[3] = {latticeNode(kN, kN, 2, 2, 4), latticeNode(kN, kN, 3, 2, 4), latticeNode(kN, kN, 2, 3, 4)};
    int f = 1;
    for (int q : nodes) {
        while (f <= b.faces && &a == &b &&
               a.isFaceNeighbour(q, b.faceList[f].node[0], b.faceList[f].node[1], b.faceList[f].node[2],
                                 b.faceList[f].node[3]) != 0)
            ++f;
        ASSERT_LE(f, b.faces);
        const ZVECTOR n{0.0f, 0.0f, 1.0f};
        const ZVECTOR F{a.pos[q].x, a.pos[q].y, a.pos[q].z + depth};
        const ZVECTOR hit{0.5f, 0.5f, -depth};
        const ZVECTOR O{0.0f, 0.0f, 0.0f};
        ZAddToCList(list, &a, &b, q, 0, f, 0, &n, &hit, &F, &O);
        ++f;
    }
}

/// Every correction of a solver, x then y then z.
std::vector<float> corrections(const ZAState& s) {
    std::vector<float> out;
    for (const float* c : {s.collCorrX, s.collCorrY, s.collCorrZ}) out.insert(out.end(), c + 1, c + 1 + s.npts);
    return out;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The relaxation's rounds are the contact steps run by hand, round after
// round, up to the first round whose largest correction is below 0.0015 dt.
TEST(ContactRelaxation, RoundsAndStopRuleTable) {
    struct Case {
        const char* name;
        float dt;
        int rounds;  // -1: up to the stop rule, counted by hand
    };
    const Case cases[] = {{"no time step: every round", 0.0f, kRelaxIterations},
                          {"a negative time step: every round", -1.0f, kRelaxIterations},
                          {"a long time step: the first round settles", 1e6f, 1},
                          {"a time step that settles mid-way", 8.0f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RelaxGel byHand, relaxed;
        ZCList handList, list;
        addContacts(&handList, *byHand.solver, *byHand.solver, 0.05f);
        addContacts(&list, *relaxed.solver, *relaxed.solver, 0.05f);
        ZAState& h = *byHand.solver;
        int rounds = 0;
        h.clearCollAccums(1);
        for (int it = 0; it < kRelaxIterations; ++it) {
            h.clearCollAccums(0);
            for (const ZContact* k = handList.head; k != nullptr; k = k->next) ZAState::applyContactStep(k);
            ++rounds;
            const float largest = h.commitCorrections(h.collThreshold());
            if (rounds == c.rounds || (c.rounds < 0 && largest < 0.0015f * c.dt)) break;
        }
        if (c.rounds < 0) {
            // The rule stops the rounds early here, after more than one.
            EXPECT_GT(rounds, 1);
            EXPECT_LT(rounds, kRelaxIterations);
        }
        const ZRelaxedSolver one{relaxed.solver, relaxed.solver->collThreshold()};
        EXPECT_EQ(ZRelaxContacts(&list, &one, 1, c.dt), 1);
        EXPECT_TRUE(sameBits(corrections(h), corrections(*relaxed.solver))) << rounds << " rounds";
        ZClearCList(&handList);
        ZClearCList(&list);
    }
}

// Two gels in contact: the order in which the solvers are listed changes no bit.
TEST(ContactRelaxation, SolverOrderChangesNoBit) {
    RelaxGel a1(1.0f), b1(0.5f), a2(1.0f), b2(0.5f);
    ZCList l1, l2;
    addContacts(&l1, *a1.solver, *b1.solver, 0.08f);
    addContacts(&l1, *b1.solver, *a1.solver, 0.03f);
    addContacts(&l2, *a2.solver, *b2.solver, 0.08f);
    addContacts(&l2, *b2.solver, *a2.solver, 0.03f);
    const ZRelaxedSolver forward[2] = {{a1.solver, a1.solver->collThreshold()},
                                       {b1.solver, b1.solver->collThreshold()}};
    const ZRelaxedSolver backward[2] = {{b2.solver, b2.solver->collThreshold()},
                                        {a2.solver, a2.solver->collThreshold()}};
    EXPECT_EQ(ZRelaxContacts(&l1, forward, 2, 1.0f / 30.0f), 1);
    EXPECT_EQ(ZRelaxContacts(&l2, backward, 2, 1.0f / 30.0f), 1);
    EXPECT_TRUE(sameBits(corrections(*a1.solver), corrections(*a2.solver)));
    EXPECT_TRUE(sameBits(corrections(*b1.solver), corrections(*b2.solver)));
    float moved = 0.0f;
    for (float v : corrections(*b1.solver)) moved += v < 0 ? -v : v;
    EXPECT_GT(moved, 0.0f) << "the face gel took the reaction";
    ZClearCList(&l1);
    ZClearCList(&l2);
}

// A gel's self-collision resolution is the relaxation over its one solver,
// then the corrections applied to both parts.
TEST(ContactRelaxation, SelfCollisionResolutionIsTheRelaxationOfOneSolver) {
    RelaxGel viaGel, viaRelax;
    ZCList l1, l2;
    addContacts(&l1, *viaGel.solver, *viaGel.solver, 0.05f);
    addContacts(&l2, *viaRelax.solver, *viaRelax.solver, 0.05f);
    EXPECT_EQ(viaGel.solver->resolveContacts(&l1, 1, 4, viaGel.solver->stepContext()), 1);
    const float theta = viaRelax.solver->collThreshold();
    const ZRelaxedSolver one{viaRelax.solver, theta};
    EXPECT_EQ(ZRelaxContacts(&l2, &one, 1, 1.0f / 30.0f), 1);
    viaRelax.solver->applyCorrections(1, theta);
    viaRelax.solver->applyCorrections(4, theta);
    const ZAState& s = *viaGel.solver;
    const ZAState& t = *viaRelax.solver;
    for (int e = 1; e <= s.npts; ++e) {
        EXPECT_EQ(s.dispZ[e], t.dispZ[e]) << e;
        EXPECT_EQ(s.collHit[e], t.collHit[e]) << e;
    }
    ZClearCList(&l1);
    ZClearCList(&l2);
}

}  // namespace
