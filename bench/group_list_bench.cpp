// group_list_bench.cpp - adding gels to a group and loading a group file, at
// two sizes: the time per size and the ratio of the larger to the smaller,
// which stays near the ratio of the gel counts while both grow linearly.
// Every gel is a one-node gel (the smallest record), so the list work is
// what the times show.
//
// Usage: group_list_bench [--small N] [--large N]
//   --small N  gels of the smaller group (default 2048)
//   --large N  gels of the larger group (default 65537)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gel/zobject.h"
#include "groups/zgroup.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Times {
    double add = 0.0;
    double write = 0.0;
    double load = 0.0;
    long bytes = 0;
    int loaded = 0;
};

Times run(int n) {
    Times t;
    FILE* f = std::tmpfile();
    {
        ZGroup g;
        const Clock::time_point t0 = Clock::now();
        for (int k = 1; k <= n; ++k) g.addToZList(new ZObject(0, 1, k, 30, 0, 0));
        t.add = secondsSince(t0);
        const Clock::time_point t1 = Clock::now();
        g.write(f);
        std::fflush(f);
        t.write = secondsSince(t1);
        t.bytes = std::ftell(f);
    }
    std::rewind(f);
    ZGroup h;
    const Clock::time_point t2 = Clock::now();
    h.load(f, false);
    t.load = secondsSince(t2);
    t.loaded = h.getNumGels();
    std::fclose(f);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    int small = 2048;
    int large = 65537;
    for (int a = 1; a + 1 < argc; a += 2) {
        if (std::strcmp(argv[a], "--small") == 0) small = std::atoi(argv[a + 1]);
        if (std::strcmp(argv[a], "--large") == 0) large = std::atoi(argv[a + 1]);
    }
    const Times s = run(small);
    const Times l = run(large);
    std::printf("%-8s %10s %10s %10s %12s %8s\n", "gels", "add s", "write s", "load s", "file bytes", "loaded");
    for (const auto& [n, t] : {std::pair<int, Times>{small, s}, std::pair<int, Times>{large, l}})
        std::printf("%-8d %10.4f %10.4f %10.4f %12ld %8d\n", n, t.add, t.write, t.load, t.bytes, t.loaded);
    std::printf("ratio (%d / %d gels = %.1f): add %.1f, load %.1f\n", large, small,
                static_cast<double>(large) / small, s.add > 0 ? l.add / s.add : 0.0,
                s.load > 0 ? l.load / s.load : 0.0);
    return (s.loaded == small && l.loaded == large) ? 0 : 1;
}
