// group_soak.cpp - the long form of the group soak: random group scenarios
// (examples/scenes/group_soak_scene.h) run on one thread and again on T
// threads, compared bit for bit. Prints one line per scenario and a summary;
// exits 1 when a scenario gave other bits on T threads, 2 on bad arguments.
// A crash of the pool shows as the program's death (run it beside busy
// programs on few processors to provoke one).
//
// Usage: group_soak [--scenarios S] [--threads T] [--first SEED] [--frames F] [--repeats R]
//   --scenarios S  scenarios to run (default 100), seeds SEED..SEED+S-1
//   --threads T    threads of the second run of each (default 8; 1..64)
//   --first SEED   first seed (default 1)
//   --frames F     frames of steps per scenario (default 40)
//   --repeats R    runs of each scenario on T threads (default 1), each compared
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/worker_pool.h"
#include "group_soak_scene.h"

namespace {

bool WholeArgument(const char* text, long lo, long hi, long* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long scenarios = 100, threads = 8, first = 1, frames = 40, repeats = 1;
    for (int i = 1; i < argc; ++i) {
        long* target = nullptr;
        long lo = 1, hi = 1;
        if (std::strcmp(argv[i], "--scenarios") == 0) {
            target = &scenarios, lo = 1, hi = 1000000;
        } else if (std::strcmp(argv[i], "--threads") == 0) {
            target = &threads, lo = 1, hi = 64;
        } else if (std::strcmp(argv[i], "--first") == 0) {
            target = &first, lo = 0, hi = 1000000000;
        } else if (std::strcmp(argv[i], "--frames") == 0) {
            target = &frames, lo = 1, hi = 100000;
        } else if (std::strcmp(argv[i], "--repeats") == 0) {
            target = &repeats, lo = 1, hi = 1000;
        }
        if (target == nullptr || i + 1 >= argc || !WholeArgument(argv[i + 1], lo, hi, target)) {
            std::fprintf(stderr, "usage: group_soak [--scenarios S] [--threads T] [--first SEED] [--frames F] [--repeats R]\n");
            return 2;
        }
        ++i;
    }
    const auto t0 = std::chrono::steady_clock::now();
    long differing = 0, unbuilt = 0;
    for (long k = 0; k < scenarios; ++k) {
        const uint64_t seed = static_cast<uint64_t>(first + k);
        const soak::Scenario s = soak::MakeScenario(seed, static_cast<int>(frames));
        zl::setWorkerThreadsForTesting(1);
        const soak::Outcome one = soak::RunScenario(s);
        zl::setWorkerThreadsForTesting(static_cast<int>(threads));
        soak::Outcome many;
        bool built = one.built, same = true;
        for (long r = 0; r < repeats; ++r) {
            many = soak::RunScenario(s);
            built = built && many.built;
            same = same && one.hash == many.hash && one.framesRun == many.framesRun && one.contacts == many.contacts;
        }
        zl::setWorkerThreadsForTesting(1);
        same = same && built;
        if (!built) ++unbuilt;
        else if (!same) ++differing;
        std::printf("seed %" PRIu64 ": %d gels, %d nodes, %zu steps, %d frames, %ld contact calls, travel %.3f m, hash %016" PRIx64
                    " (1 thread) %016" PRIx64 " (%ld threads)%s\n",
                    seed, one.gels, one.nodes, s.steps.size(), one.framesRun, one.contacts, static_cast<double>(one.travel),
                    one.hash, many.hash, threads, !built ? " NOT BUILT" : same ? "" : " DIFFERENT");
        std::fflush(stdout);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("group soak: %ld scenarios at 1 and %ld threads in %.1f s: %ld with other bits, %ld not built\n",
                scenarios, threads, seconds, differing, unbuilt);
    return differing == 0 && unbuilt == 0 ? 0 : 1;
}
