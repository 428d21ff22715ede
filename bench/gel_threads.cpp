// gel_threads.cpp - the gel-drop scene for the thread-scaling benchmark: one
// cube of N^3 nodes falls for a number of frames on the worker threads that
// ZELLOID_THREADS asks for. Prints the time per frame and a CRC-32 of the
// final positions and velocities, which must be the same for every thread
// count. The kernel path is ZELLOID_KERNELS's, as in the solver.
//
// Usage: gel_threads --n N [--frames F] [--subframes S --stiffness K --damping D]
//   --n N          lattice points per axis (2..200)
//   --frames F     frames timed (default 120), after one untimed frame that
//                  makes the pool's threads
//   --subframes S  sub-frames per frame (default: the matter's advice)
//   --stiffness K  matter field 3 (default the drop's)
//   --damping D    matter field 5 (default the default matter's)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/crc.h"
#include "base/worker_pool.h"
#include "gel_drop_scene.h"
#include "solver/kernel_path.h"

int main(int argc, char** argv) {
    int n = 0;
    int frames = geldrop::kFrames;
    int subFrames = 0;
    float stiffness = geldrop::kStiffness, damping = 0.0f;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--n") == 0 && i + 1 < argc) {
            n = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--subframes") == 0 && i + 1 < argc) {
            subFrames = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--stiffness") == 0 && i + 1 < argc) {
            stiffness = static_cast<float>(std::atof(argv[++i]));
        } else if (std::strcmp(argv[i], "--damping") == 0 && i + 1 < argc) {
            damping = static_cast<float>(std::atof(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: gel_threads --n N [--frames F] [--subframes S --stiffness K --damping D]\n");
            return 2;
        }
    }
    if (n < 2 || n > 200 || frames < 1 || frames > 100000 || subFrames < 0 || subFrames > 1000 ||
        !(stiffness > 0.0f) || !(damping >= 0.0f)) {
        std::fprintf(stderr, "gel_threads: size 2..200, frames 1..100000, sub-frames 0..1000, "
                             "stiffness above 0, damping 0 or more\n");
        return 2;
    }
    geldrop::Scene scene(n, stiffness, subFrames, damping);
    if (!scene.ready()) {
        std::fprintf(stderr, "gel_threads: scene of size %d could not be built\n", n);
        return 1;
    }
    scene.runFrames(1);
    const auto t0 = std::chrono::steady_clock::now();
    scene.runFrames(frames);
    const auto t1 = std::chrono::steady_clock::now();
    const double ms = 1000.0 * std::chrono::duration<double>(t1 - t0).count() / frames;

    const ZAState* s = scene.gel()->solver;
    const ZCrc crc(1);
    unsigned sum = crc.start();
    const unsigned bytes = static_cast<unsigned>(sizeof(ZVECTOR)) * static_cast<unsigned>(s->npts);
    sum = crc.run(sum, reinterpret_cast<const unsigned char*>(s->pos + 1), bytes);
    sum = crc.run(sum, reinterpret_cast<const unsigned char*>(s->vel + 1), bytes);
    std::printf("threads=%d kernels=%s N=%d subframes=%d frames=%d ms_per_frame=%.4f state_crc=%08x\n",
                zl::workerThreads(), ZKernelPathName(ZActiveKernelPath()), n, scene.subFrames(), frames, ms, sum);
    return 0;
}
