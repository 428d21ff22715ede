// octree_bench.cpp - the solver's octree in a self-colliding gel drop: a
// lattice cube of N^3 nodes falls onto the floor for 120 frames and, in every
// sub-frame, rebuilds its octree of face centres, runs one sweep of octree
// queries (the cell of every node's predicted position and its neighbours'
// items) and one self-collision call. Prints the time spent in the rebuilds,
// in the query sweeps and in the collision calls, with a checksum of every
// query result (equal checksums: equal candidate lists in equal order).
//
// Usage: octree_bench [--n N] [--frames F] [--no-sweep]
//   --n N       lattice points per axis (default 16)
//   --frames F  frames to compute (default 120)
//   --no-sweep  no query sweep: the octree's share of a plain
//               self-colliding drop (for a profiler)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/octree.h"
#include "gel_drop_scene.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Totals {
    double rebuild = 0.0;
    double query = 0.0;
    double collision = 0.0;
    long subFrames = 0;
    long queries = 0;
    long candidates = 0;
    uint64_t checksum = 1469598103934665603ull;
};

ZObject* gGel = nullptr;
ZWALLS gWalls{};
int gSubFrames = geldrop::kMinSubFrames;
bool gSweep = true;
Totals gTotals;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void mix(uint64_t v) {
    gTotals.checksum ^= v;
    gTotals.checksum *= 1099511628211ull;
}

int subFrame(CZLGelObject*, int geln, unsigned long) {
    if (geln == 0) return gSubFrames;
    ZAState& s = *gGel->solver;
    const auto t0 = Clock::now();
    s.updateOTree();
    const auto t1 = Clock::now();
    for (int e = 1; gSweep && e <= s.npts; ++e) {
        int i = -1, j = -1, k = -1;
        const float x = s.pos[e].x + s.dispX[e], y = s.pos[e].y + s.dispY[e], z = s.pos[e].z + s.dispZ[e];
        s.otree->locate(x, y, z, &i, &j, &k);
        const int* list = s.otree->query(i, j, k);
        if (list == nullptr) continue;
        ++gTotals.queries;
        gTotals.candidates += list[0];
        for (int n = 1; n <= list[0]; ++n) mix(static_cast<uint64_t>(list[n]));
        mix(0);
    }
    const auto t2 = Clock::now();
    s.collision(1, 1, 1, 0.0f, 0);
    const auto t3 = Clock::now();
    gGel->sustainWalls(1, ZWALL_YMIN, &gWalls);
    gTotals.rebuild += seconds(t0, t1);
    gTotals.query += seconds(t1, t2);
    gTotals.collision += seconds(t2, t3);
    ++gTotals.subFrames;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int n = 16;
    int frames = 120;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--n") == 0 && i + 1 < argc) {
            n = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--no-sweep") == 0) {
            gSweep = false;
        } else {
            std::fprintf(stderr, "usage: octree_bench [--n N] [--frames F] [--no-sweep]\n");
            return 2;
        }
    }
    if (n < 2 || n > 100 || frames < 1 || frames > 100000) {
        std::fprintf(stderr, "octree_bench: size %d or frame count %d out of range\n", n, frames);
        return 2;
    }
    ZMATTER matter = geldrop::sceneMatter(1.25f);
    gSubFrames = geldrop::sceneSubFrames(matter);
    ZCUBE cube = {n, n, n, geldrop::kMetric, 1.0f, 1.0f, 1.0f};
    ZForm form(&cube);
    form.fill();
    gGel = form.createGel(1, geldrop::kFps, 0, 0, &matter);
    if (gGel == nullptr) {
        std::fprintf(stderr, "octree_bench: the gel could not be built\n");
        return 1;
    }
    const ZDYNREC* dyn = ZStateElements<ZDYNREC>(gGel->mainSet, ZSK_DYN, 0);
    float lowest = dyn[1].pos.y;
    for (int e = 2; e <= gGel->npts; ++e) lowest = dyn[e].pos.y < lowest ? dyn[e].pos.y : lowest;
    ZVECTOR lift = {0.0f, geldrop::kDropHeight - lowest, 0.0f};
    gGel->translate(0, &lift);
    gGel->translate(ZSTATE_REST, &lift);
    gWalls = ZWALLS{1, -1e6f, 1e6f, 0.0f, 1e6f, -1e6f, 1e6f};
    gGel->userData = 1;
    gGel->createAState(ZSTATE_REST);
    if (gGel->solver == nullptr || gGel->solver->otree == nullptr) {
        std::fprintf(stderr, "octree_bench: the solver could not be built\n");
        delete gGel;
        return 1;
    }
    const auto t0 = Clock::now();
    for (int f = 0; f < frames; ++f) gGel->animate(&subFrame);
    const double total = seconds(t0, Clock::now());
    const long sf = gTotals.subFrames > 0 ? gTotals.subFrames : 1;
    const double q = static_cast<double>(gTotals.queries);
    const double perQuery = q > 0.0 ? 1e9 * gTotals.query / q : 0.0;
    std::printf("octree_bench n=%d faces=%d depth=%d subframes=%ld queries=%ld mean_candidates=%.2f\n", n,
                gGel->solver->faces, gGel->solver->otree->getDepth(), gTotals.subFrames, gTotals.queries,
                q > 0.0 ? static_cast<double>(gTotals.candidates) / q : 0.0);
    std::printf("  total %.3f s; rebuild %.3f s (%.1f us each); query sweep %.3f s (%.1f ns per query); "
                "collision %.3f s (%.1f us each)\n",
                total, gTotals.rebuild, 1e6 * gTotals.rebuild / sf, gTotals.query, perQuery,
                gTotals.collision, 1e6 * gTotals.collision / sf);
    std::printf("  checksum %016llx\n", static_cast<unsigned long long>(gTotals.checksum));
    delete gGel;
    return 0;
}
