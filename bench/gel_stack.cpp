// gel_stack.cpp - stacks of the pile's cubes coming to rest: per case the
// sub-frames, the frame since which the pile's rest rule holds (0: not at
// the end), the window's drift and largest mean node speed, the deepest
// intrusion, the mean node speed at the end, and the mean kinetic energy
// over frames 600-1,200 and 2,400-3,000 (when run that long).
//
// Usage: gel_stack [--frames F] [--case N]
//   --frames F  frames of every run (default: the case's own)
//   --case N    run case N alone (numbered as printed)
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gel_stack_scene.h"

namespace {

struct Case {
    const char* name;
    stack::StackSetup setup;
};

stack::StackSetup Setup(int cubes, float sx, float sz, float k, float c, int frames) {
    stack::StackSetup s;
    s.cubes = cubes;
    s.staggerX = sx;
    s.staggerZ = sz;
    s.stiffness = k;
    s.damping = c;
    s.frames = frames;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 0, only = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--case") == 0) only = std::atoi(argv[i + 1]);
    }
    const float k = pile::kStiffness, c = pile::kDamping;
    const Case cases[] = {
        {"3 cubes straight", Setup(3, 0.0f, 0.0f, k, c, 900)},
        {"3 cubes 3 cm x", Setup(3, 0.03f, 0.0f, k, c, 900)},
        {"3 cubes 5 cm x", Setup(3, 0.05f, 0.0f, k, c, 900)},
        {"3 cubes 3 cm xz", Setup(3, 0.03f, 0.03f, k, c, 900)},
        {"3 cubes 5 cm xz", Setup(3, 0.05f, 0.05f, k, c, 900)},
        {"4 cubes straight", Setup(4, 0.0f, 0.0f, k, c, 900)},
        {"4 cubes 3 cm x", Setup(4, 0.03f, 0.0f, k, c, 900)},
        {"4 cubes 5 cm x, (4, 4)", Setup(4, 0.05f, 0.0f, 4.0f, 4.0f, 1800)},
        {"2 cubes centred", Setup(2, 0.0f, 0.0f, k, c, 3000)},
        {"2 cubes centred, (1.25, 2)", Setup(2, 0.0f, 0.0f, 1.25f, 2.0f, 3000)},
    };
    std::printf("%-28s %4s %6s %8s %10s %10s %7s %10s %10s %10s %10s %6s %6s\n", "case", "sub", "frames", "rested",
                "drift_m", "wspeed", "deepest", "speed_end", "peak600+", "ke600", "ke2400", "top_y", "top_dx");
    int n = 0;
    for (const Case& cs : cases) {
        if (only >= 0 && n != only) { ++n; continue; }
        stack::StackSetup s = cs.setup;
        if (frames > 0) s.frames = frames;
        const stack::StackRun r = stack::RunStack(s);
        std::printf("%-28s %4d %6d %8d %10.3g %10.3g %7.4f %10.3g %10.3g %10.3g %10.3g %6.3f %6.3f\n", cs.name, r.subFrames,
                    r.frames, r.restFrame, r.motion, r.windowSpeed, r.deepest, r.speed.back(),
                    r.peakSpeed(600, r.frames), r.meanKinetic(600, 1200), r.meanKinetic(2400, 3000), r.topHeight, r.topShift);
        if (std::getenv("TRACE") != nullptr)
            for (int f = 0; f <= r.frames; f += 15)
                std::printf("  %5d top %8.4f %8.4f %8.4f speed %10.3g\n", f, r.top[f].x, r.top[f].y, r.top[f].z,
                            r.speed[f]);
        std::fflush(stdout);
        ++n;
    }
    return 0;
}
