// pair_search_batch.h - the pair searches of one collision call, run side by
// side on the worker pool with the contacts of a search made one after the
// other.
//
// Each search's collision points are cut into runs of a few; every run is a
// block of one pool job that searches its near points (ZPairPointNear) into
// its own contact list (kept with its records from call to call). The first
// run of a search starts with the widened test open, as the search does; a
// later run starts with it closed, and is searched again, after the job, when
// it did start open and its outcome depends on that. The runs' contacts then go
// into the batch's list in search and point order by the list's rule, so the
// list holds the same records, bit for bit, as the searches run in turn into
// one list, for every thread count.
#ifndef ZELLOID_PAIR_SEARCH_BATCH_H
#define ZELLOID_PAIR_SEARCH_BATCH_H

#include <memory>
#include <vector>

#include "collision/contact_list.h"
#include "collision/pair_search.h"

class ZAState;
struct ZStepContext;

class ZPairSearchBatch {
public:
    ZPairSearchBatch() = default;
    ~ZPairSearchBatch();
    ZPairSearchBatch(const ZPairSearchBatch&) = delete;
    ZPairSearchBatch& operator=(const ZPairSearchBatch&) = delete;

    /// Starts a new batch: no searches.
    void clear();
    /// Adds the search of the points of part pp of pointBody against the
    /// faces of part fp of faceBody, in the given step (as
    /// ZAState::findPairContacts would run it).
    void add(ZAState* pointBody, ZAState* faceBody, int pp, int fp, float pointThickness,
             float faceThickness, const ZStepContext& step);
    /// Runs the searches added since clear and returns their contacts, in
    /// the order the searches were added; the list is the batch's own, valid
    /// until the next run or clear.
    ZCList* run();

    /// Runs searched again because they started with the widened test open
    /// (for tests: how often the first guess was wrong).
    int rerunCount() const { return reruns; }

private:
    /// A run of collision points of one search and what it found.
    struct Run {
        ~Run() { ZClearCList(&contacts); }
        int search = 0;  ///< index into searches
        int first = 0;   ///< its collision points first..last
        int last = 0;
        bool later = false;  ///< not the search's first run: searched with the widened test closed
        ZPairRun state;
        ZCList contacts;
        std::vector<int> candidates;  ///< room for the face body's octree query
    };

    /// Searches the points of run r into its own list, starting with the
    /// widened test open or closed.
    void search(Run& r, bool widening);
    Run& nextRun();

    std::vector<ZPairSearch> searches;
    std::vector<std::unique_ptr<Run>> runs;  ///< the first `runCount` belong to the batch
    int runCount = 0;
    int reruns = 0;
    ZCList contacts;  ///< the batch's contacts, in search order
};

#endif  // ZELLOID_PAIR_SEARCH_BATCH_H
