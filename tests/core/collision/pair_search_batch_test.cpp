// pair_search_batch_test.cpp - the pair searches of a collision call run as
// runs of points on the worker pool: the same contact records, bit for bit
// and in the same order, as the searches run in turn into one list, for every
// thread count; and the point cull skips only points that find nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/octree.h"
#include "base/worker_pool.h"
#include "collision/contact_list.h"
#include "collision/pair_search.h"
#include "collision/pair_search_batch.h"
#include "cube_gel_fixture.h"
#include "form/form.h"
#include "gel/zobject.h"
#include "solver/astate.h"

namespace {

/// A physical n x n x n gel of spacing h centred at c, inside sub-frame 1 of
/// one at 30 frames per second, with its surface in collision part 1, its
/// octree built and every node moving by d.
ZObject* MakeGel(int geln, int n, float h, ZVECTOR c, ZVECTOR d) {
    ZObject* g = MakeCubeGel(geln, n, h, c);
    if (g == nullptr) return nullptr;
    g->clock.fps = 30;
    g->clock.subFrameCount = 1;
    g->clock.subFrame = 1;
    g->clock.inSubFrame = 1;
    ZAState* s = g->solver;
    for (int e = 1; e <= s->npts; ++e) {
        s->dispX[e] = d.x;
        s->dispY[e] = d.y;
        s->dispZ[e] = d.z;
    }
    s->setCollideMasks(1, 1, 0, 1, 1);
    s->createOTree();
    return g;
}

/// A contact's fields, without its link.
std::vector<unsigned char> Bytes(const ZContact& c) {
    ZContact copy = c;
    copy.next = nullptr;
    std::vector<unsigned char> b(sizeof copy);
    std::memcpy(b.data(), &copy, sizeof copy);
    return b;
}

std::vector<std::vector<unsigned char>> Records(const ZCList* list) {
    std::vector<std::vector<unsigned char>> out;
    for (const ZContact* c = list->head; c != nullptr; c = c->next) out.push_back(Bytes(*c));
    return out;
}

struct ThreadsGuard {
    ~ThreadsGuard() { zl::setWorkerThreadsForTesting(1); }
};

/// Three gels of spacing 0.1: a lower cube, one falling onto it off centre
/// and a third pressed against its side; every search of one call, in
/// turn: both ways between each two and each gel with itself.
struct Scene {
    float dx, dz;    // of the falling gel over the lower one
    float fall;      // the falling gel's step
    float side;      // gap of the third gel beside the lower one (negative: inside)
};

class PairSearchBatchScene : public testing::TestWithParam<Scene> {};

TEST_P(PairSearchBatchScene, ListsWhatTheSearchesFindInTurnForEveryThreadCount) {
    const Scene k = GetParam();
    ThreadsGuard guard;
    ZObject* a = MakeGel(1, 6, 0.1f, ZVECTOR{0.0f, 0.0f, 0.0f}, ZVECTOR{0.0f, 0.0f, 0.0f});
    ZObject* b = MakeGel(2, 6, 0.1f, ZVECTOR{k.dx, 0.505f, k.dz}, ZVECTOR{0.004f, k.fall, 0.0f});
    ZObject* c = MakeGel(3, 5, 0.1f, ZVECTOR{0.25f + 0.2f + k.side, 0.05f, 0.02f},
                         ZVECTOR{-0.02f, 0.0f, 0.003f});
    ASSERT_NE(c, nullptr);
    const std::vector<std::pair<ZObject*, ZObject*>> searches = {
        {b, a}, {a, b}, {a, a}, {c, a}, {a, c}, {b, c}, {c, b}, {b, b}, {c, c}};

    ZCList inTurn;
    for (const auto& s : searches)
        s.first->solver->findPairContacts(&inTurn, s.second->solver, 1, 1, 0.0f, 0.0f, s.first->solver->stepContext());
    const auto expected = Records(&inTurn);
    ZClearCList(&inTurn);
    EXPECT_GT(expected.size(), 20u);

    ZPairSearchBatch batch;
    for (int threads : {1, 2, 8}) {
        zl::setWorkerThreadsForTesting(threads);
        for (int call = 0; call < 2; ++call) {  // the second call reuses every list
            batch.clear();
            for (const auto& s : searches)
                batch.add(s.first->solver, s.second->solver, 1, 1, 0.0f, 0.0f, s.first->solver->stepContext());
            EXPECT_EQ(Records(batch.run()), expected) << threads << " threads, call " << call;
        }
    }
    delete a;
    delete b;
    delete c;
}

INSTANTIATE_TEST_SUITE_P(Scenes, PairSearchBatchScene,
                         testing::Values(Scene{0.0f, 0.0f, -0.03f, 0.02f}, Scene{0.03f, -0.02f, -0.03f, -0.01f},
                                         Scene{0.047f, 0.012f, -0.05f, 0.0f},
                                         Scene{-0.021f, 0.038f, -0.01f, -0.02f},
                                         Scene{0.26f, 0.26f, -0.04f, 0.05f}));

// A later run of points that starts with the widened test open (no contact
// before it in its search) and meets a face that test alone would take is
// searched again: the gel below searched against the one falling onto it
// off centre finds its contacts in the last runs, at the edges of faces.
TEST(PairSearchBatch, SearchesARunAgainWhenItStartedWithTheWidenedTestOpen) {
    ThreadsGuard guard;
    int reruns = 0;
    for (float dx : {0.047f, 0.03f, 0.051f, 0.025f}) {
        ZObject* a = MakeGel(1, 6, 0.1f, ZVECTOR{0.0f, 0.0f, 0.0f}, ZVECTOR{0.0f, 0.0f, 0.0f});
        ZObject* b = MakeGel(2, 6, 0.1f, ZVECTOR{dx, 0.505f, dx}, ZVECTOR{0.03f, -0.04f, 0.03f});
        ZCList inTurn;
        a->solver->findPairContacts(&inTurn, b->solver, 1, 1, 0.0f, 0.0f, a->solver->stepContext());
        const auto expected = Records(&inTurn);
        ZClearCList(&inTurn);
        for (int threads : {1, 8}) {
            zl::setWorkerThreadsForTesting(threads);
            ZPairSearchBatch batch;
            batch.add(a->solver, b->solver, 1, 1, 0.0f, 0.0f, a->solver->stepContext());
            EXPECT_EQ(Records(batch.run()), expected) << dx;
            reruns += batch.rerunCount();
        }
        delete a;
        delete b;
    }
    EXPECT_GT(reruns, 0);
}

// The cull: a collision point it skips finds no contact when searched all the
// same, and the cull does skip points (those a spacing beyond the face box).
TEST(PairSearch, ThePointCullSkipsOnlyPointsThatFindNothing) {
    struct Case {
        ZVECTOR at;    // of the second gel's centre
        ZVECTOR step;  // of its nodes
    };
    const Case cases[] = {{{0.0f, 0.505f, 0.0f}, {0.0f, -0.03f, 0.0f}},
                          {{0.3f, 0.48f, -0.2f}, {-0.02f, -0.05f, 0.01f}},
                          {{0.55f, 0.1f, 0.0f}, {-0.1f, 0.0f, 0.0f}},
                          {{0.0f, 1.5f, 0.0f}, {0.0f, -0.9f, 0.0f}}};
    for (const Case& k : cases) {
        ZObject* a = MakeGel(1, 6, 0.1f, ZVECTOR{0.0f, 0.0f, 0.0f}, ZVECTOR{0.0f, 0.0f, 0.0f});
        ZObject* b = MakeGel(2, 6, 0.1f, k.at, k.step);
        for (ZObject* face : {a, b}) {
            ZObject* point = face == a ? b : a;
            ZPairSearch search;
            ASSERT_TRUE(ZBeginPairSearch(&search, point->solver, face->solver, 1, 1, 0.0f, 0.0f,
                                         point->solver->stepContext()));
            int skipped = 0;
            std::vector<int> room(static_cast<size_t>(face->solver->otree->itemCapacity()) + 1);
            for (int q = 1; q <= search.points; ++q) {
                if (ZPairPointNear(search, q)) continue;
                ++skipped;
                ZCList list;
                ZPairRun run;
                run.candidates = room.data();
                ZSearchPairPoint(search, q, &list, &run);
                EXPECT_EQ(list.count, 0) << "point " << q;
                EXPECT_FALSE(run.openingMatters) << "point " << q;
                ZClearCList(&list);
            }
            EXPECT_GT(skipped, search.points / 2);
        }
        delete a;
        delete b;
    }
}

// Nothing to search: no time step, or no face of the part.
TEST(PairSearch, ASearchWithoutTimeStepOrFacesOfThePartIsNotBegun) {
    ZObject* a = MakeGel(1, 4, 0.1f, ZVECTOR{0.0f, 0.0f, 0.0f}, ZVECTOR{0.0f, 0.0f, 0.0f});
    ZObject* b = MakeGel(2, 4, 0.1f, ZVECTOR{0.0f, 0.31f, 0.0f}, ZVECTOR{0.0f, -0.03f, 0.0f});
    ZPairSearch search;
    EXPECT_TRUE(ZBeginPairSearch(&search, b->solver, a->solver, 1, 1, 0.0f, 0.0f, b->solver->stepContext()));
    EXPECT_FALSE(ZBeginPairSearch(&search, b->solver, a->solver, 1, 2, 0.0f, 0.0f, b->solver->stepContext()));
    ZStepContext still = b->solver->stepContext();
    still.contactDt = 0.0f;
    EXPECT_FALSE(ZBeginPairSearch(&search, b->solver, a->solver, 1, 1, 0.0f, 0.0f, still));
    EXPECT_FALSE(ZBeginPairSearch(&search, b->solver, nullptr, 1, 1, 0.0f, 0.0f, still));
    ZPairSearchBatch batch;
    batch.add(b->solver, a->solver, 1, 2, 0.0f, 0.0f, b->solver->stepContext());
    EXPECT_EQ(batch.run()->count, 0);
    delete a;
    delete b;
}

}  // namespace
