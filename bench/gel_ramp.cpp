// gel_ramp.cpp - a cube on a quad mesh in contact modes 3 and 6: its slide
// down a 30-degree ramp beside Coulomb's g (sin 30 - mu cos 30) per mesh
// resolution and friction (the acceleration over frames 20-60, the
// distance moved over them and, of that, the slide down the ramp), and a drop at 5 m/s onto the level mesh (the
// frame since which the pile's rest rule holds, 0: not at the end).
//
// Usage: gel_ramp [--quads N]... [--mode M]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gel_ramp_scene.h"

int main(int argc, char** argv) {
    std::vector<int> quads;
    std::vector<int> modes;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--quads") == 0) quads.push_back(std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--mode") == 0) modes.push_back(std::atoi(argv[i + 1]));
    }
    if (quads.empty()) quads = {8, 16, 32, 64};
    if (modes.empty()) modes = {3, 6};
    const float frictions[] = {0.0f, 0.3f, 0.7f, 1.0f};
    std::printf("%4s %5s %5s %10s %10s %8s %10s %10s\n", "mode", "quads", "mu", "accel", "coulomb", "ratio",
                "moved20-60", "slid20-60");
    for (int mode : modes)
        for (int q : quads)
            for (float mu : frictions) {
                ramp::RampSetup s;
                s.quads = q;
                s.mode = mode;
                s.friction = mu;
                s.frames = 61;
                const ramp::RampRun r = ramp::RunRamp(s);
                const double a = r.acceleration(20, 60), want = ramp::CoulombAcceleration(mu);
                std::printf("%4d %5d %5.2f %10.4f %10.4f %8.4f %10.4g %10.4g\n", mode, q, mu, a, want,
                            want > 0 ? a / want : 0.0, r.moved(20, 60), r.slid(20, 60));
                std::fflush(stdout);
            }
    std::printf("\n%4s %5s %8s %10s %10s\n", "mode", "quads", "rested", "lowest", "speed600");
    for (int mode : modes)
        for (int q : quads) {
            ramp::RampSetup s;
            s.quads = q;
            s.mode = mode;
            s.slope = false;
            s.dropSpeed = 5.0f;
            s.startGap = 0.05f;
            s.frames = 600;
            const ramp::RampRun r = ramp::RunRamp(s);
            std::printf("%4d %5d %8d %10.4f %10.3g\n", mode, q, r.restFrame, r.lowest, r.speed.back());
            std::fflush(stdout);
        }
    return 0;
}
