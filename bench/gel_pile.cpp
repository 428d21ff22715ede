// gel_pile.cpp - the gel-pile benchmark: K gels (cubes and flat L shapes of
// 5 and 6 lattice points a side) dropped into a box, colliding pair by pair
// where their boxes overlap, the L shapes with themselves, two of them glued,
// until they rest in a pile. Reports frames per second and the split of the
// cost (solver phases, octrees, gel-gel collision, self collision) per K.
//
// Usage: gel_pile [--k K]... [--frames F]
// Exit status 1 when a run fails its validity checks.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gel_pile_scene.h"

int main(int argc, char** argv) {
    std::vector<int> ks;
    int frames = 360;
    for (int a = 1; a + 1 < argc; a += 2) {
        if (std::strcmp(argv[a], "--k") == 0) ks.push_back(std::atoi(argv[a + 1]));
        if (std::strcmp(argv[a], "--frames") == 0) frames = std::atoi(argv[a + 1]);
    }
    if (ks.empty()) ks = {8, 27, 64};
    int failed = 0;
    std::printf("engine=zelloid frames=%d\n", frames);
    for (int k : ks) {
        pile::PileResult r;
        pile::GelPile(nullptr, k, frames, true, &r);
        const pile::PileCost& c = r.cost;
        const double work = c.glue + c.octrees + c.collision + c.self + c.walls;
        const double subFrames = static_cast<double>(r.frames) * r.subFrames;
        std::printf("k=%d nodes=%d faces=%d subframes=%d fps=%.2f seconds=%.3f phases=%.3f octrees=%.3f "
                    "gelgel=%.3f self=%.3f other=%.3f pairs_per_subframe=%.1f gelgel_us_per_face=%.4f "
                    "deepest=%.3f drift=%.4f settle=%.4f kinetic=%.2g valid=%d\n",
                    k, r.nodes, r.faces, r.subFrames, r.frames / r.seconds, r.seconds, r.seconds - work, c.octrees,
                    c.collision, c.self, c.glue + c.walls, static_cast<double>(c.pairs) / subFrames,
                    1e6 * c.collision / (subFrames * r.faces), static_cast<double>(r.deepest),
                    static_cast<double>(r.drift), static_cast<double>(r.settle), r.kinetic, r.valid() ? 1 : 0);
        std::fflush(stdout);
        if (!r.valid()) failed = 1;
    }
    return failed;
}
