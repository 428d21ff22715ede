// gel_on_mesh.cpp - headless benchmark of a gel on a polygon mesh: a lattice
// cube of N^3 nodes falls onto a floor mesh of M x M quads, or of the same
// floor as 2 M^2 triangles, and settles (see below), colliding through the
// geometry object's collision call (mode 3: the gel's points against the
// mesh's faces; mode 6: both ways, twice) in every sub-frame. Prints
// node-substeps per second and milliseconds per frame of the timed frame
// loop, the cost of one collision call per surface node and a verdict per run
// (size, mesh, face kind, mode): valid when no node was ever more than 1 cm
// below the floor at the end of a frame, and at the end every node lies above
// the floor minus 1 cm and the cube rests (mean node speed below 0.01 m/s
// over the last 30 frames). A run lasts 120 frames and then goes on until the
// cube rests, up to --max-frames (default 1800).
// The matter is the gel-drop scene's (stiffness 1.25) with damping 3 instead
// of the default 1: at damping 1 (and at 1.4, the most that the 7 sub-frames
// of stiffness 1.25 keep stable) the 24-point cube's own squash oscillation
// is damped so slowly, on a wall floor as on the mesh, that it still moves
// at 0.06 (0.03) m/s after 1800 frames; at damping 2 it rests after 1711
// frames on a floor of 16 x 16 quads, at damping 3 after 1187. The sub-frames
// are the engine's advice for the matter (15 at damping 3), which keeps the
// damping within its stability limit (`ZGetStabilityLimits`). The Bullet
// peer below drops the same cube onto the same floor with its own material,
// first at the engine's sub-steps, and is judged by the gel drop's validity
// over its 360 frames (gel_drop_settings.h).
// Where Bullet was
// found at build time, the same scene runs in Bullet's soft bodies against a
// btBvhTriangleMeshShape floor in the same run, and the ratio is printed.
//
// Usage: gel_on_mesh [--n N]... [--m M]... [--mode 3|6]... [--max-frames F] [--damping D]
//                    [--peer-substeps S]
//   --damping D        the matter's damping (default 3)
//   --peer-substeps S  Bullet's sub-steps per frame (default: the engine's,
//                      doubled up to 128 until Bullet holds the cube)
// Exit status 1 when any engine run fails its validity checks.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/part_mask.h"
#include "gel_drop_scene.h"
#include "geometry/gobject.h"

#ifdef ZELLOID_HAVE_BULLET
#include "bullet_peer.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kHalfFloor = 2.0f;  // the floor spans x and z from -2 to 2
constexpr int kSurfacePart = 1;     // collision part 1: the gel's surface nodes
constexpr float kMeshDepthTolerance = 0.01f;  // deepest allowed node below the floor
constexpr float kRestSpeed = 0.01f;           // mean node speed of a resting cube, m/s
constexpr int kRestFrames = 30;               // frames over which the rest speed is taken
constexpr int kMinFrames = 120;               // frames of every engine run
constexpr int kDefaultMaxFrames = 1800;       // frames of a run whose cube does not come to rest
constexpr float kDamping = 3.0f;              // the matter's damping (field 5), see above

// The verdict of one engine run on the mesh.
struct MeshValidity {
    bool finite = true;
    double deepest = 0.0;    // lowest node height at the end of any frame
    double lowestEnd = 0.0;  // lowest node height at the end
    double restSpeed = 0.0;  // mean node speed over the last kRestFrames frames
    int frames = 0;          // frames run
    bool ok() const {
        return finite && deepest >= -kMeshDepthTolerance && lowestEnd >= -kMeshDepthTolerance &&
               restSpeed < kRestSpeed;
    }
};

// The floor y = 0 as (M + 1)^2 points and M^2 quads (facing up), or each
// quad split into the triangles (a, b, c) and (a, c, d).
void BuildFloor(GObject& mesh, int m, bool triangles) {
    zlgeoinfo_tag info = {};
    std::strcpy(info.name, "floor");
    info.nPts = (m + 1) * (m + 1);
    info.nF3 = triangles ? 2 * m * m : 0;
    info.nF4 = triangles ? 0 : m * m;
    mesh.createFromInfo(&info, 1, 0);
    auto point = [m](int i, int k) { return 1 + i + (m + 1) * k; };
    const float cell = 2.0f * kHalfFloor / static_cast<float>(m);
    for (int k = 0; k <= m; ++k)
        for (int i = 0; i <= m; ++i)
            mesh.setEltP3(point(i, k), -kHalfFloor + cell * i, 0.0f, -kHalfFloor + cell * k);
    int f = 0;
    for (int k = 0; k < m; ++k)
        for (int i = 0; i < m; ++i) {
            const int a = point(i, k), b = point(i + 1, k), c = point(i + 1, k + 1), d = point(i, k + 1);
            if (triangles) {
                mesh.setEltF3(++f, a, b, c);
                mesh.setEltF3(++f, a, c, d);
            } else {
                mesh.setEltF4(++f, a, b, c, d);
            }
        }
    mesh.closeSetElts();
    mesh.createOTree();  // the floor never moves: one octree serves the run
}

struct EngineRun {
    MeshValidity mesh;
    double meanHeight = 0.0;  // mean node height at the end
    double restHeight = 0.0;  // mean node height of the standing cube
    double seconds = 0.0;
    double collisionSeconds = 0.0;
    long subSteps = 0;
    long collisionCalls = 0;
    int surfaceNodes = 0;
    int subStepsPerFrame = 0;
};

struct MeshScene {
    geldrop::Scene* scene;
    GObject* mesh;
    int mode;
    EngineRun* run;
};

// The scene of the running measurement (the user-data word cannot hold a
// pointer on every platform).
MeshScene* g_meshScene = nullptr;

int MeshSubFrame(CZLGelObject*, int geln, unsigned long) {
    MeshScene* s = g_meshScene;
    if (geln == 0) return s->scene->subFrames();
    ZObject* gel = s->scene->gel();
    const auto t0 = Clock::now();
    // Mode 6 also searches the gel's faces for the mesh's points: the gel's
    // octree is built again at the predicted face centres.
    if (s->mode == 6) gel->updateOTree();
    s->mesh->collision(kSurfacePart, gel, kSurfacePart, 0.0f, s->mode);
    s->run->collisionSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    ++s->run->collisionCalls;
    ++s->run->subSteps;
    return 0;
}

EngineRun RunEngine(int n, int m, bool triangles, int mode, int maxFrames, float damping) {
    EngineRun run;
    geldrop::Scene scene(n, geldrop::kStiffness, 0, damping);
    if (!scene.ready()) return run;
    GObject mesh;
    BuildFloor(mesh, m, triangles);
    MeshScene ms{&scene, &mesh, mode, &run};
    ZObject* gel = scene.gel();
    g_meshScene = &ms;
    const uint32_t bit = ZPartBitInRange(kSurfacePart);
    for (int e = 1; e <= gel->npts; ++e)
        if ((gel->collisionMask[e] & bit) != 0) ++run.surfaceNodes;
    run.subStepsPerFrame = scene.subFrames();
    const int count = gel->npts;
    const ZVECTOR* pos = gel->solver->pos;
    std::vector<ZVECTOR> last(pos + 1, pos + 1 + count);
    double deepest = INFINITY;
    double recent[kRestFrames] = {};  // mean node speed of the last frames, a ring
    double recentSum = 0.0;
    double seconds = 0.0;
    int f = 0;
    while (f < maxFrames) {
        const auto t0 = Clock::now();
        gel->animate(&MeshSubFrame);
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        // The checks lie outside the timed loop.
        double frameSpeed = 0.0;
        for (int e = 1; e <= count; ++e) {
            const ZVECTOR& p = pos[e];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) run.mesh.finite = false;
            deepest = p.y < deepest ? p.y : deepest;
            const double dx = p.x - last[e - 1].x, dy = p.y - last[e - 1].y, dz = p.z - last[e - 1].z;
            frameSpeed += std::sqrt(dx * dx + dy * dy + dz * dz) * geldrop::kFps;
            last[e - 1] = p;
        }
        double& slot = recent[f % kRestFrames];
        recentSum += frameSpeed / count - slot;
        slot = frameSpeed / count;
        ++f;
        if (f >= kMinFrames && f >= kRestFrames && recentSum / kRestFrames < kRestSpeed) break;
    }
    // The ring's sum again, free of the running sum's rounding.
    double restSum = 0.0;
    for (double v : recent) restSum += v;
    run.seconds = seconds;
    double lowestEnd = INFINITY, heightSum = 0.0;
    for (int e = 1; e <= count; ++e) {
        lowestEnd = pos[e].y < lowestEnd ? pos[e].y : lowestEnd;
        heightSum += pos[e].y;
    }
    run.meanHeight = heightSum / count;
    run.restHeight = geldrop::restMeanHeight(n);
    run.mesh.deepest = deepest;
    run.mesh.lowestEnd = lowestEnd;
    run.mesh.restSpeed = restSum / kRestFrames;
    run.mesh.frames = f;
    return run;
}

#ifdef ZELLOID_HAVE_BULLET
struct PeerRun {
    explicit PeerRun(int n) : validity(n) {}
    geldrop::RunValidity validity;
    double seconds = 0.0;
    long subSteps = 0;
};

// The peer's cube (unit node masses, links along the axes, three face
// diagonals and the body diagonal of every cell, as the gel-drop peer) on a
// floor of 2 M^2 triangles in a btBvhTriangleMeshShape.
PeerRun RunBullet(int n, int m, int subSteps) {
    peer::BulletWorld bullet(geldrop::kGravity);
    btSoftRigidDynamicsWorld& world = bullet.world();

    std::vector<btScalar> vertices;
    std::vector<int> indices;
    const float cell = 2.0f * kHalfFloor / static_cast<float>(m);
    for (int k = 0; k <= m; ++k)
        for (int i = 0; i <= m; ++i) {
            vertices.push_back(-kHalfFloor + cell * i);
            vertices.push_back(0);
            vertices.push_back(-kHalfFloor + cell * k);
        }
    auto point = [m](int i, int k) { return i + (m + 1) * k; };
    for (int k = 0; k < m; ++k)
        for (int i = 0; i < m; ++i) {
            const int a = point(i, k), b = point(i + 1, k), c = point(i + 1, k + 1), d = point(i, k + 1);
            indices.insert(indices.end(), {a, c, b, a, d, c});
        }
    btTriangleIndexVertexArray triangles(static_cast<int>(indices.size() / 3), indices.data(), 3 * sizeof(int),
                                         static_cast<int>(vertices.size() / 3), vertices.data(),
                                         3 * sizeof(btScalar));
    btBvhTriangleMeshShape floorShape(&triangles, true);
    btTransform place;
    place.setIdentity();
    btDefaultMotionState floorMotion(place);
    btRigidBody floor(btRigidBody::btRigidBodyConstructionInfo(0, &floorMotion, &floorShape));
    world.addRigidBody(&floor);

    // The cube centred over the floor's middle, its lowest layer at the drop height.
    const btScalar c0 = -0.5f * (n - 1) * geldrop::kMetric;
    btSoftBody* body = peer::NewLatticeCube(bullet.info(), n, c0, geldrop::kDropHeight, c0, peer::LatticeTuning{});
    world.addSoftBody(body);

    const btScalar frame = btScalar(1) / geldrop::kFps;
    const btScalar step = frame / subSteps;
    PeerRun run(n);
    auto nodePoint = [body](int i, float* x, float* y, float* z) { peer::CubePoint(body, i, x, y, z); };
    run.validity.start(nodePoint);
    for (int f = 0; f < geldrop::kFrames; ++f) {
        const auto t0 = Clock::now();
        world.stepSimulation(frame, subSteps, step);
        run.seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        run.validity.observe(nodePoint);
    }
    run.subSteps = bullet.ticks();
    world.removeSoftBody(body);
    delete body;
    world.removeRigidBody(&floor);
    return run;
}
#endif

double Rate(int n, long subSteps, double seconds) {
    const double nodes = static_cast<double>(n) * n * n;
    return seconds > 0.0 ? nodes * static_cast<double>(subSteps) / seconds : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes, meshes, modes;
    int peerSubSteps = 0;
    int maxFrames = kDefaultMaxFrames;
    float damping = kDamping;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--n") == 0 && i + 1 < argc) {
            sizes.push_back(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--m") == 0 && i + 1 < argc) {
            meshes.push_back(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--mode") == 0 && i + 1 < argc) {
            modes.push_back(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--max-frames") == 0 && i + 1 < argc) {
            maxFrames = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--damping") == 0 && i + 1 < argc) {
            damping = static_cast<float>(std::atof(argv[++i]));
        } else if (std::strcmp(argv[i], "--peer-substeps") == 0 && i + 1 < argc) {
            peerSubSteps = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: gel_on_mesh [--n N]... [--m M]... [--mode 3|6]... [--max-frames F] "
                         "[--damping D] [--peer-substeps S]\n");
            return 2;
        }
    }
    if (sizes.empty()) sizes = {8, 16, 24};
    if (meshes.empty()) meshes = {16, 64};
    if (modes.empty()) modes = {3, 6};
    for (int n : sizes)
        if (n < 2 || n > 40) {
            std::fprintf(stderr, "gel_on_mesh: size %d outside 2..40\n", n);
            return 2;
        }
    for (int m : meshes)
        if (m < 1 || m > 512) {
            std::fprintf(stderr, "gel_on_mesh: mesh size %d outside 1..512\n", m);
            return 2;
        }
    if (maxFrames < kMinFrames || maxFrames > 100000) {
        std::fprintf(stderr, "gel_on_mesh: max frames %d outside %d..100000\n", maxFrames, kMinFrames);
        return 2;
    }
    if (!(damping > 0.0f) || damping > 100.0f) {
        std::fprintf(stderr, "gel_on_mesh: damping %g outside (0, 100]\n", damping);
        return 2;
    }
    if (peerSubSteps < 0 || peerSubSteps > 1000) {
        std::fprintf(stderr, "gel_on_mesh: peer sub-steps %d outside 0..1000\n", peerSubSteps);
        return 2;
    }
    for (int mode : modes)
        if (mode != 3 && mode != 6) {
            std::fprintf(stderr, "gel_on_mesh: mode %d is not 3 or 6\n", mode);
            return 2;
        }

    bool allValid = true;
    for (int n : sizes)
        for (int m : meshes) {
            int subSteps = 0;
            double bestEngine = 0.0;
            for (int triangles = 0; triangles <= 1; ++triangles)
                for (int mode : modes) {
                    const EngineRun r = RunEngine(n, m, triangles != 0, mode, maxFrames, damping);
                    const double rate = Rate(n, r.subSteps, r.seconds);
                    const double perNode = r.collisionCalls > 0 && r.surfaceNodes > 0
                                               ? 1e9 * r.collisionSeconds / r.collisionCalls / r.surfaceNodes
                                               : 0.0;
                    std::printf("engine=zelloid N=%d M=%d faces=%s mode=%d substeps_per_frame=%d frames=%d "
                                "seconds=%.4f ms_per_frame=%.3f node_substeps_per_s=%.0f collision_ns_per_surface_node=%.1f "
                                "collision_share=%.3f valid=%d deepest=%.5f rest_speed=%.5f lowest=%.5f "
                                "mean_height=%.5f rest_height=%.5f\n",
                                n, m, triangles ? "triangles" : "quads", mode, r.subStepsPerFrame, r.mesh.frames,
                                r.seconds, r.mesh.frames > 0 ? 1000.0 * r.seconds / r.mesh.frames : 0.0, rate, perNode,
                                r.seconds > 0 ? r.collisionSeconds / r.seconds : 0.0, r.mesh.ok() ? 1 : 0,
                                r.mesh.deepest, r.mesh.restSpeed, r.mesh.lowestEnd, r.meanHeight, r.restHeight);
                    std::fflush(stdout);
                    allValid = allValid && r.mesh.ok();
                    subSteps = r.subStepsPerFrame;
                    if (triangles && mode == 3) bestEngine = rate;
                }
#ifdef ZELLOID_HAVE_BULLET
            // Bullet at the engine's sub-steps; when it cannot hold the cube
            // there, the cheapest setting found that it can hold.
            int s = peerSubSteps > 0 ? peerSubSteps : subSteps;
            PeerRun p = RunBullet(n, m, s);
            const bool equalValid = s == subSteps && p.validity.ok();
            while (peerSubSteps == 0 && !p.validity.ok() && s < 128) {
                s *= 2;
                p = RunBullet(n, m, s);
            }
            const double peerRate = Rate(n, p.subSteps, p.seconds);
            std::printf("engine=bullet N=%d M=%d faces=triangles substeps_per_frame=%d seconds=%.4f "
                        "node_substeps_per_s=%.0f valid=%d valid_at_engine_substeps=%d lowest=%.5f "
                        "mean_height=%.5f rest_height=%.5f\n",
                        n, m, s, p.seconds, peerRate, p.validity.ok() ? 1 : 0, equalValid ? 1 : 0,
                        p.validity.lowest(), p.validity.meanHeight(), p.validity.restHeight());
            // Frames per second of wall time at the two valid settings.
            const double engineFps = bestEngine > 0 ? bestEngine / (double(n) * n * n * subSteps) : 0.0;
            const double peerFps = p.seconds > 0 ? geldrop::kFrames / p.seconds : 0.0;
            std::printf("ratio N=%d M=%d triangles mode 3 (bullet valid %d): node-substeps/s engine/bullet %.2f, "
                        "frames/s engine/bullet %.2f\n",
                        n, m, p.validity.ok() ? 1 : 0, peerRate > 0 ? bestEngine / peerRate : 0.0,
                        peerFps > 0 ? engineFps / peerFps : 0.0);
            std::fflush(stdout);
#else
            (void)bestEngine;
            (void)subSteps;
#endif
        }
    return allValid ? 0 : 1;
}
