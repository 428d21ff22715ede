// gel_ramp_scene.h - a cube of 5 points a side on a quad mesh: sliding down
// a 30-degree ramp (the mesh level, gravity turned by the ramp's angle, so
// that the mesh's lines run along and across the slide), or dropped onto it.
// The mesh contact in a mode of CZLGeoObject::collision at every sub-frame.
#ifndef ZELLOID_SCENES_GEL_RAMP_SCENE_H
#define ZELLOID_SCENES_GEL_RAMP_SCENE_H

#include <cmath>
#include <cstring>
#include <vector>

#include "gel_pile_scene.h"

namespace ramp {

constexpr int kFps = 60;
constexpr float kMetric = 0.1f;
constexpr float kG = 9.81f;
constexpr float kAngle = 0.52359878f;  // 30 degrees
constexpr float kMeshSide = 4.0f;      // m, the mesh's square, centred on the origin
constexpr float kStartX = -1.6f;       // the cube's centre at the start of a slide
constexpr float kStartGap = 0.001f;    // m, the cube's lowest node over the mesh at the start

/// A run's settings.
struct RampSetup {
    int quads = 16;          ///< a side of the mesh
    int mode = ZGEO_BOTH_WAYS;            ///< of CZLGeoObject::collision
    float friction = 0.0f;   ///< the gel's friction field
    bool slope = true;       ///< gravity turned by kAngle; else straight down
    float dropSpeed = 0.0f;  ///< m/s, downward at the start
    float startGap = kStartGap;
    int frames = 60;
};

/// What a run measured.
struct RampRun {
    bool built = false, finite = true;
    std::vector<ZVECTOR> centre;  ///< per frame (entry 0: the start), the mass centre
    std::vector<double> speed;    ///< per frame, the mean node speed (entry 0 unused)
    float lowest = 1e30f;         ///< the lowest a node came
    int restFrame = 0;            ///< the pile's rest rule at the end (0: not still then)
    /// The slide's acceleration over frames [a, b] from the mass centre's
    /// velocities (central differences) along x.
    double acceleration(int a, int b) const {
        auto v = [&](int f) { return (centre[f + 1].x - centre[f - 1].x) * kFps / 2.0; };
        return (v(b) - v(a)) * kFps / (b - a);
    }
    /// How far the mass centre moved over frames [a, b].
    double moved(int a, int b) const {
        const double dx = centre[b].x - centre[a].x, dy = centre[b].y - centre[a].y,
                     dz = centre[b].z - centre[a].z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    /// How far the mass centre slid down the ramp (along x) over frames [a, b].
    double slid(int a, int b) const { return centre[b].x - centre[a].x; }
};

/// Coulomb's acceleration down the ramp: g (sin - mu cos), not below 0.
inline double CoulombAcceleration(float mu) {
    return std::fmax(0.0, kG * (std::sin(kAngle) - mu * std::cos(kAngle)));
}

struct RampScene {
    CZLGeoObject mesh;
    int mode = ZGEO_BOTH_WAYS;
};

inline RampScene*& CurrentScene() {
    static RampScene* s = nullptr;
    return s;
}

inline int RampSubFrame(CZLGelObject* gel, int, unsigned long) {
    if (gel == nullptr) return 0;
    RampScene* s = CurrentScene();
    // Mode 6 also searches the gel's faces for the mesh's points.
    if (s->mode == ZGEO_BOTH_WAYS) gel->updateOTree();
    s->mesh.collision(1, gel, 1, 0.0f, s->mode);
    return 0;
}

/// A level mesh of quads x quads over kMeshSide, facing up (y = 0).
inline bool BuildMesh(CZLGeoObject& mesh, int quads) {
    const int n = quads + 1;
    zlgeoinfo_tag info = {};
    std::strcpy(info.name, "ramp");
    info.nPts = n * n;
    info.nF4 = quads * quads;
    if (mesh.create(&info, 1, 0) != 1) return false;
    auto point = [&](int i, int k) { return 1 + i + n * k; };
    const float cell = kMeshSide / static_cast<float>(quads);
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i)
            mesh.setEltP3(point(i, k), -0.5f * kMeshSide + cell * static_cast<float>(i), 0.0f,
                          -0.5f * kMeshSide + cell * static_cast<float>(k));
    int q = 0;
    for (int k = 0; k < quads; ++k)
        for (int i = 0; i < quads; ++i)
            mesh.setEltF4(++q, point(i, k), point(i + 1, k), point(i + 1, k + 1), point(i, k + 1));
    mesh.closeSetElts();
    mesh.createOTree();
    return true;
}

inline RampRun RunRamp(const RampSetup& setup) {
    RampRun run;
    RampScene scene;
    scene.mode = setup.mode;
    if (!BuildMesh(scene.mesh, setup.quads)) return run;
    ZCUBE cube = {5, 5, 5, kMetric, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&cube);
    form.fill();
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[ZMATTER_FRICTION] = setup.friction;
    matter.m[ZMATTER_GRAVITY_X] = setup.slope ? kG * std::sin(kAngle) : 0.0f;
    matter.m[ZMATTER_GRAVITY_Y] = setup.slope ? -kG * std::cos(kAngle) : -kG;
    matter.m[ZMATTER_GRAVITY_Z] = 0.0f;
    matter.m[ZMATTER_SUBFRAMES] = std::ceil(ZGetOptimumFr(kFps, kMetric, &matter));  // the advised sub-frames
    CZLGelObject* gel = form.createGel(1, kFps, 0, 0, &matter);
    if (gel == nullptr) return run;
    gel->makePhysical(0);
    gel->initialise(ZSTATE_REST);
    gel->setState(0);
    std::vector<ZVECTOR> now = Positions(*gel);
    ZVECTOR c{0, 0, 0};
    gel->getPos(1, ZSTATE_CURRENT, ZAXIS_ALL, &c, nullptr, nullptr);
    float lowest = now[1].y;
    for (size_t e = 1; e < now.size(); ++e) lowest = std::fmin(lowest, now[e].y);
    ZVECTOR lift{(setup.slope ? kStartX : 0.0f) - c.x, setup.startGap - lowest, -c.z};
    gel->translate(ZSTATE_CURRENT, &lift);
    if (setup.dropSpeed != 0.0f) {
        ZVECTOR v{0.0f, -setup.dropSpeed, 0.0f};
        gel->setVelU(1, ZSTATE_CURRENT, ZAXIS_ALL, &v);
    }
    gel->setState(0);
    run.built = true;
    CurrentScene() = &scene;
    now = Positions(*gel);
    gel->getPos(1, ZSTATE_CURRENT, ZAXIS_ALL, &c, nullptr, nullptr);
    run.centre.push_back(c);
    run.speed.push_back(0.0);
    pile::RestWindow window(std::vector<ZVECTOR>{c});
    for (int f = 1; f <= setup.frames; ++f) {
        gel->animate(&RampSubFrame);
        const std::vector<ZVECTOR> prev = now;
        now = Positions(*gel);
        run.finite = run.finite && checks::Finite(now);
        double speed = 0.0;
        for (size_t e = 1; e < now.size(); ++e) {
            const double dx = now[e].x - prev[e].x, dy = now[e].y - prev[e].y, dz = now[e].z - prev[e].z;
            speed += std::sqrt(dx * dx + dy * dy + dz * dz) * kFps;
            run.lowest = std::fmin(run.lowest, now[e].y);
        }
        speed /= static_cast<double>(now.size() - 1);
        gel->getPos(1, ZSTATE_CURRENT, ZAXIS_ALL, &c, nullptr, nullptr);
        run.centre.push_back(c);
        run.speed.push_back(speed);
        window.add(f, std::vector<ZVECTOR>{c}, speed, run.finite);
    }
    run.restFrame = window.restFrame();
    CurrentScene() = nullptr;
    delete gel;
    return run;
}

}  // namespace ramp

#endif  // ZELLOID_SCENES_GEL_RAMP_SCENE_H
