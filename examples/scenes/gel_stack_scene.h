// gel_stack_scene.h - a stack of the pile's cubes: N cubes of 5 points a
// side, each a small gap above the one below and shifted by a stagger per
// level, every two colliding both ways at every sub-frame through the group's
// collision, the floor kept by the group's walls. What a run measures: the
// pile's rest rule (pile::RestWindow), the mean node speed and kinetic energy
// of every frame, the deepest intrusion of a cube into another.
#ifndef ZELLOID_SCENES_GEL_STACK_SCENE_H
#define ZELLOID_SCENES_GEL_STACK_SCENE_H

#include <cmath>
#include <memory>
#include <vector>

#include "gel_pile_scene.h"

namespace stack {

/// A stack's settings.
struct StackSetup {
    int cubes = 2;
    float staggerX = 0.0f;   ///< m, per level along x
    float staggerZ = 0.0f;   ///< m, per level along z
    float gap = 0.02f;       ///< m, between a cube's top and the next one's bottom at the start
    float stiffness = pile::kStiffness;
    float damping = pile::kDamping;
    int frames = 900;
    bool stopAtRest = false; ///< end the run at the first frame of the rest rule
    bool measureDepth = true;
};

/// What a run of a stack measured.
struct StackRun {
    bool built = false;
    bool finite = true;
    int subFrames = 0;
    int frames = 0;              ///< frames run
    int restFrame = 0;           ///< the rest window's at the end (0: not still then)
    float motion = 0.0f;         ///< window: farthest a mass centre came from its start
    double windowSpeed = 0.0;    ///< window: largest mean node speed of a frame
    float deepest = -1.0f;       ///< deepest intrusion of a cube into another, cells
    float topHeight = 0.0f;      ///< the top cube's mass centre's height at the end
    float topShift = 0.0f;       ///< the top cube's mass centre's distance from the lowest's, across y
    std::vector<double> speed;   ///< per frame (entry 0 unused): mean node speed, m/s
    std::vector<double> kinetic; ///< per frame: kinetic energy per kilogram, J/kg
    std::vector<ZVECTOR> top;    ///< per frame: the top cube's mass centre
    /// Mean of kinetic over frames [from, to].
    double meanKinetic(int from, int to) const {
        double sum = 0.0;
        int n = 0;
        for (int f = from; f <= to && f < static_cast<int>(kinetic.size()); ++f, ++n) sum += kinetic[f];
        return n > 0 ? sum / n : 0.0;
    }
    /// Largest mean node speed over frames [from, to].
    double peakSpeed(int from, int to) const {
        double top = 0.0;
        for (int f = from; f <= to && f < static_cast<int>(speed.size()); ++f) top = std::fmax(top, speed[f]);
        return top;
    }
};

/// The stack's sub-frame callback: the octrees, every two gels both ways,
/// then the floor.
inline int StackSubFrame(CZLGelGroup* g, int, unsigned long) {
    if (g == nullptr) return 0;
    g->updateOTree(-1);
    const int count = g->getNumGels();
    for (int a = 1; a <= count; ++a)
        for (int b = a + 1; b <= count; ++b)
            g->collision(a, b, pile::kSurface, pile::kSurface, ZCOLLIDE_PART, 0.0f, 0.0f, 2);
    ZWALLS floor{1, -1e6f, 1e6f, 0.0f, 1e6f, -1e6f, 1e6f};
    g->sustainWalls(-1, pile::kAllNodes, ZWALL_YMIN, &floor);
    return 0;
}

/// Builds the stack and runs it (every node's mass is the same, so the
/// kinetic energy per kilogram is half the mean square node speed).
inline StackRun RunStack(const StackSetup& setup) {
    StackRun run;
    CZLGelGroup group;
    std::vector<std::unique_ptr<pile::PileGel>> gels;
    const float side = 4 * pile::kMetric;
    for (int n = 0; n < setup.cubes; ++n) {
        auto g = pile::Shape(false, 5, "#000000");
        const float bottom = n * (side + setup.gap);
        if (!pile::BuildPileGel(*g, n + 1, n * setup.staggerX, bottom, n * setup.staggerZ, 0.0f, setup.stiffness,
                                setup.damping))
            return run;
        group.addToZList(g->gel);
        gels.push_back(std::move(g));
    }
    run.built = true;
    group.checkSync(-1);
    run.subFrames = group.getCurMatFR(-1);
    std::vector<ZVECTOR> c(gels.size(), ZVECTOR{0, 0, 0});
    auto centres = [&]() {
        for (size_t n = 0; n < gels.size(); ++n)
            gels[n]->gel->getPos(pile::kAllNodes, ZSTATE_CURRENT, ZAXIS_ALL, &c[n], nullptr, nullptr);
        return c;
    };
    pile::RestWindow window(centres());
    run.speed.assign(1, 0.0);
    run.kinetic.assign(1, 0.0);
    run.top.assign(1, centres().back());
    for (int f = 1; f <= setup.frames; ++f) {
        group.animate(-1, &StackSubFrame);
        double speed = 0.0, square = 0.0;
        int nodes = 0;
        for (auto& gp : gels) {
            pile::PileGel& g = *gp;
            g.prev = g.now;
            g.now = Positions(*g.gel);
            run.finite = run.finite && checks::Finite(g.now);
            for (size_t e = 1; e < g.now.size(); ++e) {
                const double dx = g.now[e].x - g.prev[e].x, dy = g.now[e].y - g.prev[e].y,
                             dz = g.now[e].z - g.prev[e].z;
                const double v2 = (dx * dx + dy * dy + dz * dz) * pile::kFps * pile::kFps;
                speed += std::sqrt(v2);
                square += v2;
                ++nodes;
            }
        }
        run.speed.push_back(speed / nodes);
        run.kinetic.push_back(0.5 * square / nodes);
        const bool still = window.add(f, centres(), speed / nodes, run.finite);
        run.top.push_back(c.back());
        if (setup.measureDepth && (f % 10 == 0 || f == setup.frames))
            for (size_t a = 0; a + 1 < gels.size(); ++a)
                run.deepest = std::fmax(run.deepest, std::fmax(pile::DeepestIntrusion(*gels[a], *gels[a + 1]),
                                                               pile::DeepestIntrusion(*gels[a + 1], *gels[a])));
        run.frames = f;
        if (still && setup.stopAtRest) break;
    }
    centres();
    run.restFrame = window.restFrame();
    run.motion = window.motion();
    run.windowSpeed = window.speed();
    run.topHeight = c.back().y;
    run.topShift = std::hypot(c.back().x - c.front().x, c.back().z - c.front().z);
    return run;
}

}  // namespace stack

#endif  // ZELLOID_SCENES_GEL_STACK_SCENE_H
