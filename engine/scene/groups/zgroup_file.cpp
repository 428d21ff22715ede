// zgroup_file.cpp - the group file: a 4-byte gel count, then the gels'
// records one after another in list order (no magic, version or checksum).
#include <cstdint>
#include <memory>
#include <vector>

#include "base/diagnostics.h"
#include "base/le_stream.h"
#include "gel/zobject.h"
#include "groups/zgroup.h"

namespace {

/// Fewest bytes a gel record takes: its header, eight set counts, two mask
/// counts and the twenty clock words.
constexpr int64_t kMinGelRecordBytes = kGelHeaderBytes + 4 * (8 + 2 + 20);

/// Watchers a loaded gel gets once it is listed: its group and its handle.
constexpr size_t kLoadedGelWatchers = 2;

}  // namespace

void ZGroup::write(FILE* f) {
    if (f == nullptr) return;
    const int32_t n = getNumGels();
    zl::LeWriter w(f);
    w.i32(n);
    if (n == 0) return;
    for (ZObject* g = head; g != nullptr; g = g->next) g->write(f);
}

int ZGroup::load(FILE* f, bool withHandles) {
    if (f == nullptr) {
        destroyMatching(-1, withHandles);
        return 0;
    }
    // A file too short for its count is what a save cut off at its start
    // leaves (a writer killed after opening the file, a full disk): it says
    // nothing of the gels, so the group keeps its own.
    int32_t n = 0;
    zl::LeReader r(f);
    if (!r.i32(&n)) {
        ZDiag("ZGroup::load: no gel count (a file shorter than 4 bytes); the group is unchanged\n");
        return 0;
    }
    if (n < 0) {
        ZDiag("ZGroup::load: gel count %d below 0; the group is unchanged\n", static_cast<int>(n));
        return 0;
    }
    // A stream whose size is known must hold the smallest record n times; a
    // pipe gets no such check, and nothing is reserved from its count: the
    // list grows only as records arrive.
    const int64_t left = r.remaining();
    if (left >= 0 && n > left / kMinGelRecordBytes) {
        ZDiag("ZGroup::load: gel count %d does not fit the file\n", static_cast<int>(n));
        return 0;
    }
    // Everything the new gels need is read, checked and allocated before the
    // group lets go of its gels; what follows allocates nothing.
    std::vector<std::unique_ptr<ZObject>> gels;
    for (int32_t k = 0; k < n; ++k) {
        std::unique_ptr<ZObject> g(new ZObject(f));
        if (!g->isValid()) {
            ZDiag("ZGroup::load: gel record %d of %d refused; the group is unchanged\n", static_cast<int>(k + 1),
                  static_cast<int>(n));
            return 0;
        }
        gels.push_back(std::move(g));
    }
    for (auto& g : gels) {
        g->buildFoundation();
        g->createAState(0);
        g->reserveWatchers(kLoadedGelWatchers);
    }
    // The new list, linked among the new gels alone, and its glue tags.
    for (size_t k = 0; k + 1 < gels.size(); ++k) gels[k]->next = gels[k + 1].get();
    GlueTagMap tags;
    if (!gels.empty()) findGlueTags(gels.front().get(), &tags);

    destroyMatching(-1, withHandles);
    if (!gels.empty()) {
        head = gels.front().get();
        tail = gels.back().get();
        userData = tail->getUserData();
    }
    for (auto& g : gels) g.release()->addWatcher(this, &ZGroup::listedGelDestroyed);
    glueTags.swap(tags);
    return 1;
}
