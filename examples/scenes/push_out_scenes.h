// push_out_scenes.h - gels started inside what they collide with, and fast
// impacts, on the exported handles: a cube placed into a floor mesh, two
// cubes overlapping face-on, a cube placed into the one below it, a cube
// started inside the floor of the walls or the plane, and a cube thrown down
// onto a fine mesh, onto a slab gel one cell thick or onto the walls' floor.
// Shared by the contact tests and the push-out benchmark
// (bench/gel_push_out.cpp).
#ifndef ZELLOID_SCENES_PUSH_OUT_SCENES_H
#define ZELLOID_SCENES_PUSH_OUT_SCENES_H

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "gel_pile_scene.h"
#include "zelloid.h"

namespace pushout {

constexpr int kFps = 60;
constexpr float kMetric = 0.1f;
constexpr float kGravity = 9.81f;
constexpr float kHalfFloor = 2.0f;  // a floor mesh spans x and z from -2 to 2
constexpr int kSurface = 1;         // collision part 1: the surface nodes
constexpr int kAllNodes = 1;

/// Matter: the default with stiffness, damping (0: the default's) and gravity.
inline ZMATTER Matter(float stiffness, float damping, float gravity) {
    ZMATTER m;
    ZSetDefaultMatter(&m);
    if (stiffness > 0.0f) m.m[3] = stiffness;
    if (damping > 0.0f) m.m[5] = damping;
    m.m[8] = 0.0f;
    m.m[9] = -gravity;
    m.m[10] = 0.0f;
    return m;
}

/// A physical gel of ni x nj x nk nodes at rest, its lowest node at y =
/// bottom and its centre at (x, z), moving at velocity v.
inline std::unique_ptr<CZLGelObject> Box(int geln, int ni, int nj, int nk, const ZMATTER& matter, float x,
                                         float bottom, float z, ZVECTOR v = ZVECTOR{0.0f, 0.0f, 0.0f}) {
    ZCUBE cube = {ni, nj, nk, kMetric, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&cube);
    form.fill();
    ZMATTER m = matter;
    std::unique_ptr<CZLGelObject> gel(form.createGel(geln, kFps, 0, 0, &m));
    if (!gel) return gel;
    gel->makePhysical(0);
    gel->initialise(ZSTATE_REST);
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    gel->getPos(kAllNodes, ZSTATE_CURRENT, ZAXIS_ALL, &c, nullptr, nullptr);
    float lowest = 1e30f;
    for (int e = 1; e <= gel->getNPts(); ++e) {
        ZVECTOR p;
        gel->getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &p);
        lowest = std::fmin(lowest, p.y);
    }
    ZVECTOR lift{x - c.x, bottom - lowest, z - c.z};
    gel->translate(ZSTATE_CURRENT, &lift);
    gel->setState(ZSTATE_FIRST);
    if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f) {
        gel->setVelU(kAllNodes, ZSTATE_FIRST, ZAXIS_ALL, &v);
        gel->initialise(ZSTATE_FIRST);
    }
    return gel;
}

/// The current positions, entry 0 unused.
inline std::vector<ZVECTOR> Nodes(CZLGelObject& gel) {
    std::vector<ZVECTOR> p(static_cast<size_t>(gel.getNPts()) + 1, ZVECTOR{0.0f, 0.0f, 0.0f});
    for (int e = 1; e <= gel.getNPts(); ++e) gel.getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &p[e]);
    return p;
}

inline bool AllFinite(const std::vector<ZVECTOR>& p) {
    for (size_t e = 1; e < p.size(); ++e)
        if (!std::isfinite(p[e].x) || !std::isfinite(p[e].y) || !std::isfinite(p[e].z)) return false;
    return true;
}

inline float Lowest(const std::vector<ZVECTOR>& p) {
    float y = INFINITY;
    for (size_t e = 1; e < p.size(); ++e) y = std::fmin(y, p[e].y);
    return y;
}

inline ZVECTOR Centre(CZLGelObject& gel) {
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    gel.getPos(kAllNodes, ZSTATE_CURRENT, ZAXIS_ALL, &c, nullptr, nullptr);
    return c;
}

/// The floor y = 0 of m x m quads facing up, over 4 x 4 m, its octree built.
inline bool BuildFloorMesh(CZLGeoObject& mesh, int m) {
    zlgeoinfo_tag info = {};
    std::strcpy(info.name, "floor");
    info.nPts = (m + 1) * (m + 1);
    info.nF4 = m * m;
    if (mesh.create(&info, 1, 0) != 1) return false;
    auto point = [m](int i, int k) { return 1 + i + (m + 1) * k; };
    const float cell = 2.0f * kHalfFloor / static_cast<float>(m);
    for (int k = 0; k <= m; ++k)
        for (int i = 0; i <= m; ++i) mesh.setEltP3(point(i, k), -kHalfFloor + cell * i, 0.0f, -kHalfFloor + cell * k);
    int f = 0;
    for (int k = 0; k < m; ++k)
        for (int i = 0; i < m; ++i) mesh.setEltF4(++f, point(i, k), point(i + 1, k), point(i + 1, k + 1), point(i, k + 1));
    mesh.closeSetElts();
    mesh.createOTree();  // the floor never moves
    return true;
}

/// A gel colliding with a floor mesh in every sub-frame.
struct MeshScene {
    CZLGeoObject mesh;
    int mode = 3;
    int subFrames = 6;
};

inline MeshScene*& CurrentMeshScene() {
    static MeshScene* s = nullptr;
    return s;
}

inline int MeshSubFrame(CZLGelObject* gel, int, unsigned long) {
    MeshScene* s = CurrentMeshScene();
    if (gel == nullptr) return s->subFrames;
    // Mode 6 also searches the gel's faces for the mesh's points.
    if (s->mode == 6) gel->updateOTree();
    s->mesh.collision(kSurface, gel, kSurface, 0.0f, s->mode);
    return 0;
}

struct PlacedRun {
    float lowestAt12 = 0.0f, lowestAt60 = 0.0f, lowestEnd = 0.0f;
    float rise = -1.0f;  ///< highest the lowest node came above the floor
    bool finite = true;
};

/// An 8^3 cube of the default matter at rest, its lowest layer `depth`
/// below a floor mesh of m x m quads, colliding by `mode`, 6 sub-frames.
inline PlacedRun RunPlaced(int m, int mode, float depth, int frames) {
    PlacedRun run;
    MeshScene scene;
    scene.mode = mode;
    if (!BuildFloorMesh(scene.mesh, m)) return run;
    std::unique_ptr<CZLGelObject> gel = Box(1, 8, 8, 8, Matter(0.0f, 0.0f, kGravity), 0.03f, -depth, 0.02f);
    if (!gel) return run;
    CurrentMeshScene() = &scene;
    for (int f = 1; f <= frames; ++f) {
        gel->animate(&MeshSubFrame);
        const std::vector<ZVECTOR> p = Nodes(*gel);
        run.finite = run.finite && AllFinite(p);
        const float low = Lowest(p);
        if (f == 12) run.lowestAt12 = low;
        if (f == 60) run.lowestAt60 = low;
        run.lowestEnd = low;
        run.rise = std::fmax(run.rise, low);
    }
    CurrentMeshScene() = nullptr;
    return run;
}

/// Gels of a group colliding both ways in every sub-frame, optionally on
/// the floor of the walls.
struct GroupScene {
    int gels = 2;
    bool floor = false;
};

inline GroupScene*& CurrentGroupScene() {
    static GroupScene* s = nullptr;
    return s;
}

inline int GroupSubFrame(CZLGelGroup* g, int, unsigned long) {
    if (g == nullptr) return 0;
    GroupScene* s = CurrentGroupScene();
    g->updateOTree(-1);
    for (int a = 1; a <= s->gels; ++a)
        for (int b = a + 1; b <= s->gels; ++b) g->collision(a, b, kSurface, kSurface, 1, 0.0f, 0.0f, 2);
    if (s->floor) {
        ZWALLS box{1, -1e6f, 1e6f, 0.0f, 1e6f, -1e6f, 1e6f};
        g->sustainWalls(-1, kAllNodes, ZWALL_YMIN, &box);
    }
    return 0;
}

struct OverlapRun {
    float overlapEnd = 0.0f;  ///< x overlap of the two cubes' node boxes at the end
    int apartFrame = 0;       ///< first frame with an overlap below 1 mm (0: never)
    float drift = 0.0f;       ///< largest move of a mass centre across x
    float fastest = 0.0f;     ///< largest speed of a mass centre
    bool finite = true;
};

inline float XOverlap(const std::vector<ZVECTOR>& a, const std::vector<ZVECTOR>& b) {
    float aMax = -INFINITY, bMin = INFINITY;
    for (size_t e = 1; e < a.size(); ++e) aMax = std::fmax(aMax, a[e].x);
    for (size_t e = 1; e < b.size(); ++e) bMin = std::fmin(bMin, b[e].x);
    return aMax - bMin;
}

/// Two 5^3 cubes of the pile's matter without gravity, the second
/// overlapping the first face-on by `depth` along x.
inline OverlapRun RunOverlap(float depth, int frames) {
    OverlapRun run;
    ZMATTER matter = Matter(pile::kStiffness, pile::kDamping, 0.0f);
    matter.m[2] = std::ceil(ZGetOptimumFr(kFps, kMetric, &matter));
    CZLGelGroup group;
    std::unique_ptr<CZLGelObject> a = Box(1, 5, 5, 5, matter, 0.0f, 0.0f, 0.0f);
    std::unique_ptr<CZLGelObject> b = Box(2, 5, 5, 5, matter, 4 * kMetric - depth, 0.0f, 0.0f);
    if (!a || !b) return run;
    group.addToZList(a.get());
    group.addToZList(b.get());
    group.checkSync(-1);
    GroupScene scene;
    CurrentGroupScene() = &scene;
    ZVECTOR start[2] = {Centre(*a), Centre(*b)};
    ZVECTOR last[2] = {start[0], start[1]};
    for (int f = 1; f <= frames; ++f) {
        group.animate(-1, &GroupSubFrame);
        const std::vector<ZVECTOR> pa = Nodes(*a), pb = Nodes(*b);
        run.finite = run.finite && AllFinite(pa) && AllFinite(pb);
        run.overlapEnd = XOverlap(pa, pb);
        if (run.apartFrame == 0 && run.overlapEnd < 0.001f) run.apartFrame = f;
        CZLGelObject* gels[2] = {a.get(), b.get()};
        for (int n = 0; n < 2; ++n) {
            const ZVECTOR c = Centre(*gels[n]);
            const float dy = c.y - start[n].y, dz = c.z - start[n].z;
            run.drift = std::fmax(run.drift, std::sqrt(dy * dy + dz * dz));
            const float vx = c.x - last[n].x, vy = c.y - last[n].y, vz = c.z - last[n].z;
            run.fastest = std::fmax(run.fastest, kFps * std::sqrt(vx * vx + vy * vy + vz * vz));
            last[n] = c;
        }
    }
    CurrentGroupScene() = nullptr;
    group.removeFromZList(a.get());
    group.removeFromZList(b.get());
    return run;
}

struct StackRun {
    float gapEnd = 0.0f;  ///< the upper cube's lowest node over the lower's highest, at the end
    float gapMin = 0.0f;  ///< the least of that gap over the run
    float rise = 0.0f;    ///< highest the upper cube's lowest node came over its stacked height
    bool finite = true;
};

/// Two of the pile's cubes through the pile's own sub-frame callback, the
/// lower on the floor, the upper placed `depth` into it.
inline StackRun RunPlacedStack(float depth, int frames) {
    StackRun run;
    pile::Cost() = pile::PileCost{};
    pile::Cost().folds = {false, false};
    CZLGelGroup group;
    std::vector<std::unique_ptr<pile::PileGel>> gels;
    for (int n = 0; n < 2; ++n) {
        auto g = pile::Shape(false, 5, "#000000");
        const float bottom = n == 0 ? 0.0f : 4 * kMetric - depth;
        if (!pile::BuildPileGel(*g, n + 1, 0.0f, bottom, 0.0f, 0.0f)) return run;
        group.addToZList(g->gel);
        gels.push_back(std::move(g));
    }
    group.checkSync(-1);
    run.gapMin = INFINITY;
    run.rise = -INFINITY;
    for (int f = 1; f <= frames; ++f) {
        group.animate(-1, &pile::PileSubFrame);
        const std::vector<ZVECTOR> lower = Positions(*gels[0]->gel), upper = Positions(*gels[1]->gel);
        run.finite = run.finite && AllFinite(lower) && AllFinite(upper);
        float top = -INFINITY;
        for (size_t e = 1; e < lower.size(); ++e) top = std::fmax(top, lower[e].y);
        run.gapEnd = Lowest(upper) - top;
        run.gapMin = std::fmin(run.gapMin, run.gapEnd);
        run.rise = std::fmax(run.rise, Lowest(upper) - 4 * kMetric);
    }
    return run;
}

/// A gel kept above the floor y = 0 by the walls or by the plane.
struct FloorScene {
    bool plane = false;
    int subFrames = 7;
};

inline FloorScene*& CurrentFloorScene() {
    static FloorScene* s = nullptr;
    return s;
}

inline int FloorSubFrame(CZLGelObject* gel, int, unsigned long) {
    FloorScene* s = CurrentFloorScene();
    if (gel == nullptr) return s->subFrames;
    if (s->plane) {
        ZVECTOR P{0.0f, 0.0f, 0.0f}, N{0.0f, 1.0f, 0.0f};
        gel->sustainPlane(kAllNodes, &P, &N, nullptr);
    } else {
        ZWALLS box{1, -1e6f, 1e6f, 0.0f, 1e6f, -1e6f, 1e6f};
        gel->sustainWalls(kAllNodes, ZWALL_YMIN, &box);
    }
    return 0;
}

struct HopRun {
    float rise = 0.0f;     ///< highest the lowest node came above the floor
    int outFrame = 0;      ///< first frame with every node above -1 mm (0: never)
    float lowestEnd = 0.0f;
    bool finite = true;
};

/// A 5^3 cube (stiffness 1.25, `damping`) started with its lowest layer
/// `depth` inside the floor.
inline HopRun RunHop(float depth, float damping, int subFrames, bool plane, int frames) {
    HopRun run;
    FloorScene scene;
    scene.plane = plane;
    scene.subFrames = subFrames;
    std::unique_ptr<CZLGelObject> gel = Box(1, 5, 5, 5, Matter(1.25f, damping, kGravity), 0.0f, -depth, 0.0f);
    if (!gel) return run;
    CurrentFloorScene() = &scene;
    for (int f = 1; f <= frames; ++f) {
        gel->animate(&FloorSubFrame);
        const std::vector<ZVECTOR> p = Nodes(*gel);
        run.finite = run.finite && AllFinite(p);
        run.lowestEnd = Lowest(p);
        if (run.outFrame == 0 && run.lowestEnd > -0.001f) run.outFrame = f;
        run.rise = std::fmax(run.rise, run.lowestEnd);
    }
    CurrentFloorScene() = nullptr;
    return run;
}

/// What a fast cube is thrown onto.
enum class ImpactTarget {
    MeshMode3,     ///< a 64 x 64 floor mesh, the gel's points against its faces
    MeshMode6,     ///< the same mesh both ways
    Slab,          ///< a slab gel of 13 x 2 x 13 nodes, the walls' floor under it alone
    WallsSurface,  ///< the floor of sustainWalls, given the surface nodes alone
    WallsAll,      ///< the floor of sustainWalls, given every node
};

/// The name of a target in the benchmark's rows.
inline const char* TargetName(ImpactTarget t) {
    switch (t) {
        case ImpactTarget::MeshMode3: return "mesh-mode3";
        case ImpactTarget::MeshMode6: return "mesh-mode6";
        case ImpactTarget::Slab: return "slab";
        case ImpactTarget::WallsSurface: return "walls-surface";
        case ImpactTarget::WallsAll: return "walls-all";
    }
    return "?";
}

/// The impact scenes' sub-frames: the cube's matter (stiffness 1.25,
/// damping 2) is advised 10 at 60 fps; at 7 its damping lies beyond its
/// stability limits, and the engine holds the gel at the frame that first
/// swings a link over (on the first rebound), so that every later figure
/// is of a gel standing still.
constexpr int kImpactSubFrames = 14;

struct ImpactRun {
    /// The deepest a cube node came behind its target: under the mesh or
    /// the floor (y = 0), or under the slab's bottom at the node's place
    /// (its nearest bottom node across x and z), over every node of the cube.
    float deepest = 0.0f;
    /// The same over the cube's collision points alone (the nodes of
    /// collision part 1, its surface): the nodes that the contact is given.
    float deepestSurface = 0.0f;
    float lowestTop = 0.0f;  ///< least height of the cube's highest node: how far it was crushed
    float fastest = 0.0f;    ///< largest downward speed of the cube's mass centre before it was stopped
    bool finite = true;
};

/// The floor of the walls at y = 0 for motion part `part` of a gel, or of
/// the gels of selector `sel` of a group.
inline void FloorWalls(CZLGelObject& gel, int part) {
    ZWALLS box{1, -1e6f, 1e6f, 0.0f, 1e6f, -1e6f, 1e6f};
    gel.sustainWalls(part, ZWALL_YMIN, &box);
}
inline void FloorWalls(CZLGelGroup& group, int sel, int part) {
    ZWALLS box{1, -1e6f, 1e6f, 0.0f, 1e6f, -1e6f, 1e6f};
    group.sustainWalls(sel, part, ZWALL_YMIN, &box);
}

/// A cube thrown onto a mesh or onto the walls' floor.
struct ImpactScene {
    ImpactTarget target = ImpactTarget::MeshMode3;
    int subFrames = kImpactSubFrames;
    MeshScene* mesh = nullptr;
};

inline ImpactScene*& CurrentImpactScene() {
    static ImpactScene* s = nullptr;
    return s;
}

inline int ImpactSubFrame(CZLGelObject* gel, int geln, unsigned long user) {
    ImpactScene* s = CurrentImpactScene();
    if (gel == nullptr) return s->subFrames;
    if (s->target == ImpactTarget::WallsSurface) FloorWalls(*gel, ZPART_SURFACE);
    else if (s->target == ImpactTarget::WallsAll) FloorWalls(*gel, kAllNodes);
    else MeshSubFrame(gel, geln, user);
    return 0;
}

/// The slab and the cube of the slab scene, colliding both ways every
/// sub-frame; the walls' floor holds the slab alone, so that only the slab
/// can stop the cube (as only the mesh does in the mesh scenes).
inline int SlabSubFrame(CZLGelGroup* g, int, unsigned long) {
    if (g == nullptr) return 0;
    g->updateOTree(-1);
    g->collision(1, 2, kSurface, kSurface, 1, 0.0f, 0.0f, 2);
    FloorWalls(*g, 1, kAllNodes);
    return 0;
}

/// Folds one frame's cube positions into run: depth(e) is how far node e is
/// behind the target (negative: behind).
template <typename Depth>
inline void MeasureImpact(CZLGelObject& cube, const std::vector<ZVECTOR>& p, Depth depth, ImpactRun& run) {
    run.finite = run.finite && AllFinite(p);
    float top = -INFINITY;
    for (size_t e = 1; e < p.size(); ++e) {
        top = std::fmax(top, p[e].y);
        const float d = depth(static_cast<int>(e));
        run.deepest = std::fmin(run.deepest, d);
        if (cube.isInPart(kSurface, ZKIND_COLLISION, static_cast<int>(e)) != 0)
            run.deepestSurface = std::fmin(run.deepestSurface, d);
    }
    run.lowestTop = std::fmin(run.lowestTop, top);
}

/// An 8^3 cube (`stiffness`, damping 2) moving down at `speed`, its lowest
/// layer starting 5 cm plus `phase` sub-frame steps above its target.
inline ImpactRun RunImpact(float speed, ImpactTarget target, float phase, int subFrames, int frames,
                           float stiffness = 1.25f) {
    ImpactRun run;
    run.lowestTop = INFINITY;
    const ZMATTER matter = Matter(stiffness, 2.0f, kGravity);
    const float lift = 0.05f + phase * speed / (kFps * subFrames);
    const ZVECTOR v{0.0f, -speed, 0.0f};
    if (target != ImpactTarget::Slab) {
        MeshScene mesh;
        mesh.mode = target == ImpactTarget::MeshMode6 ? 6 : 3;
        mesh.subFrames = subFrames;
        if (!BuildFloorMesh(mesh.mesh, 64)) return run;
        ImpactScene scene;
        scene.target = target;
        scene.subFrames = subFrames;
        scene.mesh = &mesh;
        std::unique_ptr<CZLGelObject> gel = Box(1, 8, 8, 8, matter, 0.03f, lift, 0.02f, v);
        if (!gel) return run;
        CurrentMeshScene() = &mesh;
        CurrentImpactScene() = &scene;
        ZVECTOR last = Centre(*gel);
        for (int f = 1; f <= frames; ++f) {
            gel->animate(&ImpactSubFrame);
            const std::vector<ZVECTOR> p = Nodes(*gel);
            MeasureImpact(*gel, p, [&p](int e) { return p[e].y; }, run);
            const ZVECTOR c = Centre(*gel);
            run.fastest = std::fmax(run.fastest, kFps * (last.y - c.y));
            last = c;
        }
        CurrentImpactScene() = nullptr;
        CurrentMeshScene() = nullptr;
        return run;
    }
    ZMATTER m = matter;
    m.m[2] = static_cast<float>(subFrames);
    CZLGelGroup group;
    std::unique_ptr<CZLGelObject> slab = Box(1, 13, 2, 13, m, 0.0f, 0.0f, 0.0f);
    std::unique_ptr<CZLGelObject> cube = Box(2, 8, 8, 8, m, 0.03f, kMetric + lift, 0.02f, v);
    if (!slab || !cube) return run;
    // The slab's bottom nodes: those of its lower layer.
    std::vector<int> bottom;
    {
        const std::vector<ZVECTOR> s0 = Nodes(*slab);
        for (size_t e = 1; e < s0.size(); ++e)
            if (s0[e].y < 0.5f * kMetric) bottom.push_back(static_cast<int>(e));
    }
    group.addToZList(slab.get());
    group.addToZList(cube.get());
    group.checkSync(-1);
    ZVECTOR last = Centre(*cube);
    for (int f = 1; f <= frames; ++f) {
        group.animate(-1, &SlabSubFrame);
        const std::vector<ZVECTOR> ps = Nodes(*slab), pc = Nodes(*cube);
        run.finite = run.finite && AllFinite(ps);
        // Under the slab's bottom where the node is: against the bottom
        // node nearest to it across x and z.
        MeasureImpact(*cube, pc,
                      [&](int e) {
                          float best = INFINITY, under = 0.0f;
                          for (int b : bottom) {
                              const float dx = pc[e].x - ps[b].x, dz = pc[e].z - ps[b].z;
                              const float d2 = dx * dx + dz * dz;
                              if (d2 < best) {
                                  best = d2;
                                  under = pc[e].y - ps[b].y;
                              }
                          }
                          return under;
                      },
                      run);
        const ZVECTOR c = Centre(*cube);
        run.fastest = std::fmax(run.fastest, kFps * (last.y - c.y));
        last = c;
    }
    group.removeFromZList(slab.get());
    group.removeFromZList(cube.get());
    return run;
}

}  // namespace pushout

#endif  // ZELLOID_SCENES_PUSH_OUT_SCENES_H
