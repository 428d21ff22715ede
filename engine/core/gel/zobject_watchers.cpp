// zobject_watchers.cpp - the gel object's watchers: pointer and function
// pairs that the layers above the core register to hear of the gel's
// destruction (a group that lists the gel, a mesh bound to it). The core
// knows nothing of what the pointers stand for.
#include "gel/zobject.h"

void ZObject::addWatcher(void* watcher, ZGelWatchFn fn) {
    if (fn == nullptr) return;
    for (const ZGelWatch& w : watchers)
        if (w.watcher == watcher && w.fn == fn) return;
    watchers.push_back(ZGelWatch{watcher, fn});
}

void ZObject::removeWatcher(void* watcher, ZGelWatchFn fn) {
    for (size_t i = 0; i < watchers.size(); ++i) {
        if (watchers[i].watcher == watcher && watchers[i].fn == fn) {
            watchers.erase(watchers.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void* ZObject::findWatcher(ZGelWatchFn fn) const {
    for (const ZGelWatch& w : watchers)
        if (w.fn == fn) return w.watcher;
    return nullptr;
}

bool ZObject::isWatchedBy(const void* watcher) const {
    for (const ZGelWatch& w : watchers)
        if (w.watcher == watcher) return true;
    return false;
}

void ZObject::notifyWatchers() {
    // Each pair leaves the list before it is called, so a function that
    // edits the list (its own pair or others) is safe and none runs twice.
    while (!watchers.empty()) {
        const ZGelWatch w = watchers.back();
        watchers.pop_back();
        w.fn(w.watcher, this);
    }
}
