// gel_drop.cpp - headless gel-drop benchmark: a lattice cube of N^3 nodes
// falls onto the floor and settles for 120 frames; prints node-substeps per
// second of the timed frame loop and whether the run stayed valid.
//
// Usage: gel_drop [--n N]... [--stiffness S] [--subframes F]
//   --n N          lattice points per axis (repeatable; default 8 16 24 32)
//   --stiffness S  matter field 3 (default: the benchmark's matter)
//   --subframes F  sub-frames per frame (default: the matter's advice from
//                  ZGetOptimumFr, rounded up, at least 4)
// Exit status 1 when any run fails its validity checks.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gel_drop_scene.h"

int main(int argc, char** argv) {
    std::vector<int> sizes;
    float stiffness = geldrop::kStiffness;
    int subFrames = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--n") == 0 && i + 1 < argc) {
            sizes.push_back(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--stiffness") == 0 && i + 1 < argc) {
            stiffness = static_cast<float>(std::atof(argv[++i]));
        } else if (std::strcmp(argv[i], "--subframes") == 0 && i + 1 < argc) {
            subFrames = std::atoi(argv[++i]);
            if (subFrames < 1 || subFrames > 1000) {
                std::fprintf(stderr, "gel_drop: sub-frames %d outside 1..1000\n", subFrames);
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: gel_drop [--n N]... [--stiffness S] [--subframes F]\n");
            return 2;
        }
    }
    if (sizes.empty()) sizes.assign(std::begin(geldrop::kSizes), std::end(geldrop::kSizes));

    bool allValid = true;
    for (int n : sizes) {
        if (n < 2 || n > 200) {
            std::fprintf(stderr, "gel_drop: size %d outside 2..200\n", n);
            return 2;
        }
        geldrop::Scene scene(n, stiffness, subFrames);
        if (!scene.ready()) {
            std::fprintf(stderr, "gel_drop: scene of size %d could not be built\n", n);
            return 1;
        }
        const auto t0 = std::chrono::steady_clock::now();
        scene.runFrames(geldrop::kFrames);
        const auto t1 = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        const geldrop::Validity v = scene.check();
        ZMATTER advice = scene.matter();
        std::printf("matter stiffness=%g incompressibility=%g damping=%g density=%g friction=%g "
                    "advised_subframes=%g\n",
                    scene.matter().m[3], scene.matter().m[4], scene.matter().m[5], scene.density(),
                    scene.matter().m[7], ZGetOptimumFr(geldrop::kFps, geldrop::kMetric, &advice));
        geldrop::printResult("zelloid", n, scene.subFramesRun(), seconds, v);
        allValid = allValid && v.ok();
    }
    return allValid ? 0 : 1;
}
