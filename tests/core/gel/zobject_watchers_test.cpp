// zobject_watchers_test.cpp - the gel object's watchers: registered pairs are
// told once, before the gel is freed, and may edit the list while they run.
#include <gtest/gtest.h>

#include <vector>

#include "gel_drive_fixture.h"

namespace {

struct Log {
    std::vector<int> calls;
    ZObject* gel = nullptr;
    int npts = -1;  // the gel's node count seen by the call (still whole)
};

struct Watcher {
    Log* log;
    int id;
    Watcher* other = nullptr;  // unregistered by this one's call
    static void onDestroyed(void* self, ZObject* g) {
        auto* w = static_cast<Watcher*>(self);
        w->log->calls.push_back(w->id);
        w->log->gel = g;
        w->log->npts = g->npts;
        if (w->other != nullptr) g->removeWatcher(w->other, &Watcher::onDestroyed);
    }
};

void Other(void*, ZObject*) {}

TEST(GelWatchers, RegisteredPairsAreToldOnceBeforeTheGelIsFreed) {
    Log log;
    Watcher a{&log, 1}, b{&log, 2}, c{&log, 3};
    ZObject* g = zltest::MakeDriveGel(2, false).release();
    g->addWatcher(&a, &Watcher::onDestroyed);
    g->addWatcher(&a, &Watcher::onDestroyed);  // not added twice
    g->addWatcher(&b, &Watcher::onDestroyed);
    g->addWatcher(&c, &Watcher::onDestroyed);
    g->addWatcher(&c, &Other);
    g->addWatcher(&c, nullptr);  // no function: ignored
    EXPECT_EQ(g->findWatcher(&Watcher::onDestroyed), &a);
    EXPECT_EQ(g->findWatcher(&Other), &c);
    g->removeWatcher(&c, &Other);
    g->removeWatcher(&c, &Other);  // not registered any more: nothing
    EXPECT_EQ(g->findWatcher(&Other), nullptr);
    // c's call unregisters a: a is not told.
    c.other = &a;
    ZObject* const gel = g;
    delete g;
    EXPECT_EQ(log.calls, (std::vector<int>{3, 2}));
    EXPECT_EQ(log.gel, gel);
    EXPECT_EQ(log.npts, 8);
}

}  // namespace
