// gel_push_out.cpp - gels that start inside what they collide with, and fast
// impacts, on the engine's exported handles: the figures behind the contact
// tests of the mesh, the group and the walls (tests/scene/...), at more
// sizes, depths and speeds than the tests run.
//
// Scenes (each line of output one run):
//   placed   an 8^3 cube at rest, its lowest layer `depth` below a floor mesh
//            of M x M quads over 4 x 4 m (mode 3 or 6): the lowest node at
//            frames 12 and 60, the highest the lowest node rises
//   overlap  two 5^3 cubes without gravity, overlapping face-on by `depth`
//            along x, colliding both ways every sub-frame: the overlap left
//            at 2 s, the frame it first falls below 1 mm, the largest
//            sideways drift of a mass centre and the fastest mass centre
//   stack    two of the pile's cubes on the floor, the upper placed `depth`
//            into the lower: the upper's lowest node over the lower's top
//   hop      a 5^3 cube `depth` inside the floor of sustainWalls or
//            sustainPlane: the highest its lowest node rises
//   impact   an 8^3 cube (stiffness 1.25, damping 2, 14 sub-frames: its
//            matter's limits want 10) moving down at `speed` onto a 64 x 64
//            mesh (mode 3 or 6), onto a slab gel one cell thick that the
//            walls' floor holds (the cube only the slab stops), or onto the
//            walls' floor given the cube's surface nodes or every node: the
//            deepest node behind it, the deepest surface node (the points
//            the contact is given) and the least height of the cube's top
//   phases   the mesh impacts at 1-10 m/s at eight start phases: the deepest
//            node of each, the worst and the mean
//   wave     the 20 m/s mesh impact (mode 3) and slower ones at softer and
//            stiffer matter: a node behind the mesh comes from the inside of
//            a cube that meets it faster than the matter's waves run
//
// Usage: gel_push_out [placed|overlap|stack|hop|impact|phases|wave]...   (none: all)
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "push_out_scenes.h"

namespace {

using namespace pushout;

void Placed() {
    for (int m : {64, 16})
        for (int mode : {3, 6})
            for (float mm : {1.0f, 2.0f, 3.0f, 5.0f, 7.0f, 10.0f, 30.0f, 50.0f, 100.0f}) {
                const PlacedRun r = RunPlaced(m, mode, 0.001f * mm, 120);
                std::printf("placed M=%d mode=%d depth_mm=%g lowest_f12=%.4f lowest_f60=%.4f lowest_end=%.4f "
                            "rise=%.4f finite=%d\n",
                            m, mode, mm, r.lowestAt12, r.lowestAt60, r.lowestEnd, r.rise, r.finite ? 1 : 0);
                std::fflush(stdout);
            }
}

void Overlap() {
    for (float d : {0.02f, 0.03f, 0.05f, 0.1f, 0.15f, 0.2f}) {
        const OverlapRun r = RunOverlap(d, 120);
        std::printf("overlap depth=%.2f left_at_2s=%.4f apart_frame=%d drift=%.4f fastest=%.3f finite=%d\n", d,
                    r.overlapEnd, r.apartFrame, r.drift, r.fastest, r.finite ? 1 : 0);
        std::fflush(stdout);
    }
}

void Stack() {
    for (float d : {0.0f, 0.02f, 0.05f}) {
        const StackRun r = RunPlacedStack(d, 600);
        std::printf("stack placed_into=%.2f gap_end=%.4f gap_min=%.4f top_rise=%.4f finite=%d\n", d, r.gapEnd,
                    r.gapMin, r.rise, r.finite ? 1 : 0);
        std::fflush(stdout);
    }
}

void Hop() {
    struct Setting {
        float damping;
        int subFrames;
    };
    for (const Setting s : {Setting{1.0f, 7}, Setting{2.0f, 10}})
        for (bool plane : {false, true})
            for (float d : {0.02f, 0.05f, 0.1f, 0.2f, 0.3f}) {
                const HopRun r = RunHop(d, s.damping, s.subFrames, plane, 180);
                std::printf("hop %s damping=%g substeps=%d depth=%.2f rise=%.4f out_frame=%d lowest_end=%.4f "
                            "finite=%d\n",
                            plane ? "plane" : "walls", s.damping, s.subFrames, d, r.rise, r.outFrame, r.lowestEnd,
                            r.finite ? 1 : 0);
                std::fflush(stdout);
            }
}

void Impact() {
    const ImpactTarget targets[] = {ImpactTarget::MeshMode3, ImpactTarget::MeshMode6, ImpactTarget::Slab,
                                    ImpactTarget::WallsSurface, ImpactTarget::WallsAll};
    for (float speed : {1.0f, 2.0f, 5.0f, 10.0f, 15.0f, 18.0f, 20.0f})
        for (ImpactTarget target : targets)
            for (float phase : {0.0f, 0.5f}) {
                const ImpactRun r = RunImpact(speed, target, phase, kImpactSubFrames, 60);
                std::printf("impact speed=%g onto=%s phase=%.1f deepest=%.4f deepest_surface=%.4f top_least=%.4f "
                            "fastest=%.2f finite=%d\n",
                            speed, TargetName(target), phase, r.deepest, r.deepestSurface, r.lowestTop, r.fastest,
                            r.finite ? 1 : 0);
                std::fflush(stdout);
            }
}

// A cube that meets a surface faster than its matter's waves run crushes
// through itself: its surface is stopped, its inside runs on past it. The
// onset moves with the stiffness (the wave speed goes as its square root).
void Wave() {
    struct Setting {
        float speed, stiffness;
        int subFrames;
    };
    const Setting settings[] = {{20.0f, 1.25f, 28}, {20.0f, 1.6f, 28}, {20.0f, 2.0f, 28}, {20.0f, 3.0f, 28},
                                {15.0f, 0.8f, 14},  {10.0f, 0.5f, 14}, {10.0f, 1.25f, 14}};
    for (const Setting& w : settings) {
        const ImpactRun r = RunImpact(w.speed, ImpactTarget::MeshMode3, 0.0f, w.subFrames, 20, w.stiffness);
        std::printf("wave speed=%g stiffness=%g substeps=%d deepest=%.4f deepest_surface=%.4f top_least=%.4f "
                    "finite=%d\n",
                    w.speed, w.stiffness, w.subFrames, r.deepest, r.deepestSurface, r.lowestTop, r.finite ? 1 : 0);
        std::fflush(stdout);
    }
}

// The impacts onto the mesh at eight start phases (eighths of a sub-frame's
// step): where the cube first touches within a sub-frame changes how it
// lands, and in mode 6 a slow cube hops and rocks, so that one phase alone
// says little. The deepest node per phase, the worst and the mean.
void Phases() {
    for (ImpactTarget target : {ImpactTarget::MeshMode3, ImpactTarget::MeshMode6})
        for (float speed : {1.0f, 2.0f, 5.0f, 10.0f}) {
            float worst = 0.0f, sum = 0.0f;
            std::printf("phases speed=%g onto=%s deepest=", speed, TargetName(target));
            for (int k = 0; k < 8; ++k) {
                const float d = RunImpact(speed, target, k / 8.0f, kImpactSubFrames, 60).deepest;
                worst = std::fmin(worst, d);
                sum += d;
                std::printf("%s%.4f", k == 0 ? "" : ",", d);
            }
            std::printf(" worst=%.4f mean=%.4f\n", worst, sum / 8.0f);
            std::fflush(stdout);
        }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> scenes(argv + 1, argv + argc);
    if (scenes.empty()) scenes = {"placed", "overlap", "stack", "hop", "impact", "phases", "wave"};
    for (const std::string& s : scenes) {
        if (s == "placed") Placed();
        else if (s == "overlap") Overlap();
        else if (s == "stack") Stack();
        else if (s == "hop") Hop();
        else if (s == "impact") Impact();
        else if (s == "phases") Phases();
        else if (s == "wave") Wave();
        else {
            std::fprintf(stderr, "usage: gel_push_out [placed|overlap|stack|hop|impact|phases|wave]...\n");
            return 2;
        }
    }
    return 0;
}
