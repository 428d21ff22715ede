// drop_gel.h - a gel of the example host's drop scenes, built through the
// exported handles from the cells of a lattice, with its sub-frame
// bookkeeping and its measures; the settings are the gel-drop scene's.
#ifndef ZELLOID_EXAMPLES_DROP_GEL_H
#define ZELLOID_EXAMPLES_DROP_GEL_H

#include <cmath>
#include <cstdio>
#include <vector>

#include "gel_drop_settings.h"
#include "gel_lattice_picture.h"
#include "host_gels.h"
#include "zelloid.h"

namespace drop {

using geldrop::kDropHeight;
using geldrop::kFps;
using geldrop::kGravity;
using geldrop::kMetric;
using geldrop::kMinSubFrames;
using geldrop::kStiffness;

/// Lowest node allowed at the end of the host's drop (a node may press
/// slightly into the floor).
constexpr float kFloorTolerance = -0.02f;

/// One gel of the scene with what its sub-frame callback needs.
struct DropGel {
    const char* name;
    const char* colour;
    GelLattice lattice;
    CZLGelObject* gel = nullptr;
    bool selfCollision = false;
    int subFrames = kMinSubFrames;
    ZWALLS floor{1, -1e6f, 1e6f, 0.0f, 1e6f, -1e6f, 1e6f};
    long correctedSubFrames = 0;  // sub-frames in which self collision moved nodes
    ZBUTTONINFO drag{};           // the host's drag record (word 0 set while dragging)
    std::vector<ZVECTOR> prev, now;

    DropGel(const char* n, const char* c, int ni, int nj, int nk) : name(n), colour(c), lattice(ni, nj, nk) {}
    ~DropGel() { delete gel; }
    DropGel(const DropGel&) = delete;
    DropGel& operator=(const DropGel&) = delete;
};

// The floor is the lower y wall on motion part 1, every node.
constexpr int kAllNodes = ZPART_ALL;
constexpr int kLowerYWall = ZWALL_YMIN;
// Collision part 1 starts as the surface nodes: the surface against itself.
constexpr int kSurface = 1;

// The user-data word is 32 bits wide (unsigned long is on Windows), too
// narrow for a pointer on 64-bit Windows: it holds the gel's place in this
// list, counted from 1.
inline std::vector<DropGel*>& SceneGels() {
    static std::vector<DropGel*> gels;
    return gels;
}
inline unsigned long SceneGelWord(DropGel* g) {
    SceneGels().push_back(g);
    return static_cast<unsigned long>(SceneGels().size());
}
inline DropGel* SceneGel(unsigned long data) { return SceneGels().at(data - 1); }

/// Builds the gel from the lattice's cells, checks that the form numbered and
/// placed its nodes as the lattice says, starts it at rest, turns it by `tilt`
/// (radians about z, through its centre), lifts its lowest node to the drop
/// height and places its centre at x = `x`; that start becomes stored state 0.
inline bool Build(DropGel& g, float x, float tilt, float stiffness) {
    g.lattice.build();
    ZCUBE cube = {g.lattice.ni(), g.lattice.nj(), g.lattice.nk(), kMetric, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&cube);
    FillForm(form, g.lattice);
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[ZMATTER_STIFFNESS] = stiffness;
    matter.m[ZMATTER_GRAVITY_X] = 0.0f;
    matter.m[ZMATTER_GRAVITY_Y] = kGravity;
    matter.m[ZMATTER_GRAVITY_Z] = 0.0f;
    const int advised = static_cast<int>(std::ceil(ZGetOptimumFr(kFps, kMetric, &matter)));
    g.subFrames = advised > kMinSubFrames ? advised : kMinSubFrames;
    g.gel = form.createGel(1, kFps, 0, 0, &matter);
    if (g.gel == nullptr || g.gel->getNPts() != g.lattice.nodeCount()) {
        std::printf("%s: the form built no gel of %d nodes\n", g.name, g.lattice.nodeCount());
        return false;
    }
    // The form centres the box on the origin with the metric as spacing.
    for (int n = 1; n <= g.lattice.nodeCount(); ++n) {
        const GelLattice::Point p = g.lattice.point(n);
        ZVECTOR at{0.0f, 0.0f, 0.0f};
        g.gel->getPosElt(n, ZSTATE_FIRST, ZAXIS_ALL, &at);
        const float ex = ((p.i - 1) - (cube.ni - 1) / 2.0f) * kMetric;
        const float ey = ((p.j - 1) - (cube.nj - 1) / 2.0f) * kMetric;
        const float ez = ((p.k - 1) - (cube.nk - 1) / 2.0f) * kMetric;
        if (std::fabs(at.x - ex) > 1e-5f || std::fabs(at.y - ey) > 1e-5f || std::fabs(at.z - ez) > 1e-5f) {
            std::printf("%s: node %d is not at lattice point (%d, %d, %d)\n", g.name, n, p.i, p.j, p.k);
            return false;
        }
    }
    g.gel->setUserData(SceneGelWord(&g));
    g.gel->makePhysical(ZSTATE_FIRST);
    g.gel->initialise(ZSTATE_REST);
    g.gel->setState(ZSTATE_FIRST);
    if (tilt != 0.0f) {
        ZVECTOR axis{0.0f, 0.0f, tilt};
        ZMATRIX turn;
        ZGetRotMat(&axis, &turn);
        ZVECTOR centre{0.0f, 0.0f, 0.0f};
        g.gel->getPos(kAllNodes, ZSTATE_CURRENT, ZAXIS_ALL, &centre, nullptr, nullptr);
        g.gel->rotate(ZSTATE_CURRENT, &centre, &turn);
    }
    std::vector<ZVECTOR> start = Positions(*g.gel);
    ZVECTOR centre{0.0f, 0.0f, 0.0f};
    g.gel->getPos(kAllNodes, ZSTATE_CURRENT, ZAXIS_ALL, &centre, nullptr, nullptr);
    float lowest = start[1].y;
    for (size_t e = 1; e < start.size(); ++e) lowest = std::fmin(lowest, start[e].y);
    ZVECTOR lift{x - centre.x, kDropHeight - lowest, 0.0f};
    g.gel->translate(ZSTATE_CURRENT, &lift);
    g.gel->setState(ZSTATE_FIRST);
    g.now = Positions(*g.gel);
    return true;
}

/// Centre height, lowest node and kinetic energy per unit node mass (with
/// velocities from the frame's displacement) of one gel.
struct Row {
    float centreY, lowest;
    double kinetic;
    bool finite;
};

inline Row Measure(DropGel& g) {
    Row r{0.0f, g.now[1].y, 0.0, true};
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    g.gel->getPos(kAllNodes, ZSTATE_CURRENT, ZAXIS_ALL, &c, nullptr, nullptr);
    r.centreY = c.y;
    for (size_t e = 1; e < g.now.size(); ++e) {
        const ZVECTOR& p = g.now[e];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) r.finite = false;
        r.lowest = std::fmin(r.lowest, p.y);
        const double vx = (p.x - g.prev[e].x) * kFps, vy = (p.y - g.prev[e].y) * kFps,
                     vz = (p.z - g.prev[e].z) * kFps;
        r.kinetic += 0.5 * (vx * vx + vy * vy + vz * vz);
    }
    if (!std::isfinite(r.centreY) || !std::isfinite(r.kinetic)) r.finite = false;
    return r;
}

}  // namespace drop

#endif  // ZELLOID_EXAMPLES_DROP_GEL_H
