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

/// Most gels a group file may hold.
constexpr int32_t kMaxFileGels = 1 << 16;

/// Fewest bytes a gel record takes: its header, eight set counts, two mask
/// counts and the twenty clock words.
constexpr int64_t kMinGelRecordBytes = kGelHeaderBytes + 4 * (8 + 2 + 20);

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
    int32_t n = 0;
    zl::LeReader r(f);
    if (f == nullptr || !r.i32(&n) || n < 1) {
        destroyMatching(-1, withHandles);
        return 0;
    }
    const int64_t left = r.remaining();
    if (n > kMaxFileGels || (left >= 0 && n > left / kMinGelRecordBytes)) {
        ZDiag("ZGroup::load: gel count %d does not fit the file\n", static_cast<int>(n));
        return 0;
    }
    // Everything is read and checked before the group lets go of its gels.
    std::vector<std::unique_ptr<ZObject>> gels;
    gels.reserve(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        std::unique_ptr<ZObject> g(new ZObject(f));
        if (!g->isValid()) {
            ZDiag("ZGroup::load: gel record %d of %d refused; the group is unchanged\n", static_cast<int>(k + 1),
                  static_cast<int>(n));
            return 0;
        }
        gels.push_back(std::move(g));
    }
    destroyMatching(-1, withHandles);
    for (auto& g : gels) {
        g->buildFoundation();
        g->createAState(0);
        addToZList(g.release());
    }
    relinkGlue();
    return 1;
}
