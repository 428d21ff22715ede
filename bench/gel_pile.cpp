// gel_pile.cpp - the gel-pile benchmark: K gels (cubes and flat L shapes of
// 5 and 6 lattice points a side) dropped into a box, colliding pair by pair
// where their boxes overlap, the L shapes with themselves, two of them glued,
// until they rest in a pile. Reports frames per second and the split of the
// cost (solver phases, octrees, gel-gel collision, self collision) per K.
//
// Where Bullet is found, the same pile runs in Bullet's soft bodies in the
// same run: each gel a soft body over the same nodes with links along the
// lattice edges and the cells' face and body diagonals, its surface faces as
// triangles, vertex-face soft-soft collision, the box of static rigid
// boxes; the two glued gels one soft body joined by links between the glued
// nodes. Both answer the same validity checks; the closing lines give the
// ratio of frames per second per K.
//
// Each K runs from the scene's start (0) and then from perturbed starts (the
// drop positions shifted by a few millimetres, the same in every run). A run
// lasts --frames frames and, with --max-frames beyond that, goes on until the
// pile rests, up to that cap. Each run prints its verdict: at rest when over
// the last 30 frames no gel's mass centre came 1 mm from where it was at
// their start, the mean node speed of each of those frames was below
// 0.01 m/s, and no node came deeper than 0.05 of a cell into another gel at
// any measured frame (every 10th and the last); valid when it rests, stays
// finite and the glued seam holds. rested_at is the frame since which the rest
// rule has held (0: not at the end). A K is valid when every start is.
//
// Usage: gel_pile [--k K]... [--frames F] [--max-frames F] [--starts S]
//                 [--start S] [--no-peer]
//   --frames F      frames of every run (default 720)
//   --max-frames F  cap of a run that has not come to rest (default 2400;
//                   at or below --frames every run lasts --frames)
//   --starts S      run starts 0 to S (default 3); --start S runs start S alone,
//                   so that the starts of a large K can run side by side
// Exit status 1 when a run of the engine is not valid.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gel_pile_scene.h"

#ifdef ZELLOID_HAVE_BULLET
#include <memory>

#include "bullet_peer.h"

namespace {

bool g_clusters = true;   ///< cluster soft-soft collision (else vertex-face)
double g_peerLimit = 300; ///< seconds a peer run may take before it is stopped

struct PeerResult {
    bool stopped = false;  ///< took longer than the limit; the measures cover the frames run
    int frames = 0;        ///< frames run
    double seconds = 0.0;
    float deepest = -1.0f, drift = 0.0f, settle = 0.0f;
    double kinetic = 0.0;
    int restFrame = 0;     ///< the rest window's, as the engine's run
    bool finite = true;
    bool valid() const {
        return deepest < pile::kDepthTolerance && drift < pile::kGlueDrift + pile::kGlueGap &&
               pile::PileResult::RestRule(finite, restFrame, deepest) && !stopped;
    }
};

/// The pile of r in Bullet, for the same frames at the same sub-steps.
PeerResult RunBullet(const pile::PileResult& r) {
    peer::BulletWorld bullet(pile::kGravity);
    btSoftRigidDynamicsWorld& world = bullet.world();
    btSoftBodyWorldInfo& info = bullet.info();

    // The floor and the four walls: static boxes whose inner faces bound the box.
    const float H = r.halfBox;
    btBoxShape floorShape(btVector3(H + 1, 1, H + 1)), wallX(btVector3(1, 5, H + 1)), wallZ(btVector3(H + 1, 5, 1));
    struct Wall {
        btCollisionShape* shape;
        btVector3 at;
    };
    const Wall walls[] = {{&floorShape, {0, -1, 0}}, {&wallX, {-H - 1, 5, 0}}, {&wallX, {H + 1, 5, 0}},
                          {&wallZ, {0, 5, -H - 1}}, {&wallZ, {0, 5, H + 1}}};
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> statics;
    for (const Wall& w : walls) {
        btTransform t;
        t.setIdentity();
        t.setOrigin(w.at);
        motions.push_back(std::make_unique<btDefaultMotionState>(t));
        statics.push_back(std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(0, motions.back().get(), w.shape)));
        statics.back()->setFriction(1);
        world.addRigidBody(statics.back().get());
    }

    // One soft body per gel, gels 1 and 2 together; offset[g] is gel g's first node in its body.
    const int count = static_cast<int>(r.lattices.size());
    std::vector<btSoftBody*> bodies;
    std::vector<int> bodyOf(count), offset(count);
    for (int g = 0; g < count; ++g) {
        const GelLattice& L = r.lattices[g];
        const int n = L.nodeCount();
        std::vector<btVector3> points;
        std::vector<btScalar> masses;
        const bool joined = g == 1;  // gel 2 joins gel 1's body
        const int first = joined ? r.lattices[0].nodeCount() : 0;
        if (joined)
            for (int e = 1; e <= r.lattices[0].nodeCount(); ++e) {
                const ZVECTOR& p = r.start[0][e];
                points.push_back(btVector3(p.x, p.y, p.z));
                masses.push_back(1);
            }
        for (int e = 1; e <= n; ++e) {
            const ZVECTOR& p = r.start[g][e];
            points.push_back(btVector3(p.x, p.y, p.z));
            masses.push_back(1);
        }
        if (g == 0) {
            bodyOf[0] = -1;  // built with gel 2
            continue;
        }
        auto* body = new btSoftBody(&info, static_cast<int>(points.size()), points.data(), masses.data());
        auto build = [&](int gel, int base) {
            const GelLattice& M = r.lattices[gel];
            for (const GelLattice::Link& l : M.links()) body->appendLink(base + l.a - 1, base + l.b - 1);
            for (int k = 1; k < M.nk(); ++k)
                for (int j = 1; j < M.nj(); ++j)
                    for (int i = 1; i < M.ni(); ++i) {
                        if (!M.filled(i, j, k)) continue;
                        auto at = [&](int di, int dj, int dk) { return base + M.nodeAt(i + di, j + dj, k + dk) - 1; };
                        body->appendLink(at(0, 0, 0), at(1, 1, 0));
                        body->appendLink(at(0, 0, 0), at(0, 1, 1));
                        body->appendLink(at(0, 0, 0), at(1, 0, 1));
                        body->appendLink(at(0, 0, 0), at(1, 1, 1));
                        // Surface faces: the sides of the cell with no filled cell beyond, two triangles each.
                        const int side[6][4][3] = {
                            {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
                            {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},
                            {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};
                        const int beyond[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
                        for (int s = 0; s < 6; ++s) {
                            if (M.filled(i + beyond[s][0], j + beyond[s][1], k + beyond[s][2])) continue;
                            int q[4];
                            for (int c = 0; c < 4; ++c) q[c] = at(side[s][c][0], side[s][c][1], side[s][c][2]);
                            body->appendFace(q[0], q[1], q[2]);
                            body->appendFace(q[0], q[2], q[3]);
                        }
                    }
        };
        if (joined) {
            build(0, 0);
            for (const auto& pr : r.glued) body->appendLink(pr.first - 1, first + pr.second - 1);
            bodyOf[0] = static_cast<int>(bodies.size());
            offset[0] = 0;
        }
        build(g, first);
        bodyOf[g] = static_cast<int>(bodies.size());
        offset[g] = first;
        body->m_cfg.piterations = 4;
        body->m_cfg.kDF = 1;  // friction
        body->m_cfg.kDP = 0.01f;  // damping
        if (g_clusters) {
            body->m_cfg.collisions = btSoftBody::fCollision::SDF_RS | btSoftBody::fCollision::CL_SS;
            body->generateClusters(16);
        } else {
            body->m_cfg.collisions = btSoftBody::fCollision::SDF_RS | btSoftBody::fCollision::VF_SS;
        }
        body->getCollisionShape()->setMargin(peer::kThinMargin);
        world.addSoftBody(body);
        bodies.push_back(body);
    }

    std::vector<pile::PileGel> gels;
    for (int g = 0; g < count; ++g) {
        const GelLattice& L = r.lattices[g];
        gels.emplace_back("", L.ni(), L.nj(), L.nk());
        gels.back().lattice = L;
        gels.back().now = r.start[g];
    }
    auto read = [&]() {
        for (int g = 0; g < count; ++g) {
            pile::PileGel& p = gels[g];
            p.prev = p.now;
            const btSoftBody* b = bodies[bodyOf[g]];
            for (size_t e = 1; e < p.now.size(); ++e) {
                const btVector3& x = b->m_nodes[offset[g] + static_cast<int>(e) - 1].m_x;
                p.now[e] = ZVECTOR{static_cast<float>(x.x()), static_cast<float>(x.y()), static_cast<float>(x.z())};
            }
        }
    };
    auto centres = [&]() {
        std::vector<ZVECTOR> c;
        for (const pile::PileGel& p : gels) {
            ZVECTOR s{0, 0, 0};
            for (size_t e = 1; e < p.now.size(); ++e) {
                s.x += p.now[e].x;
                s.y += p.now[e].y;
                s.z += p.now[e].z;
            }
            const float w = 1.0f / static_cast<float>(p.now.size() - 1);
            c.push_back(ZVECTOR{s.x * w, s.y * w, s.z * w});
        }
        return c;
    };
    PeerResult out;
    out.frames = 0;
    pile::RestWindow window(centres());
    const btScalar frame = btScalar(1) / pile::kFps;
    const btScalar step = frame / r.subFrames;
    const auto t0 = std::chrono::steady_clock::now();
    double measuring = 0.0;
    int frames = r.frames;
    for (int f = 1; f <= frames; ++f) {
        world.stepSimulation(frame, r.subFrames, step);
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() > g_peerLimit) {
            out.stopped = true;
            frames = f;
        }
        const auto m0 = std::chrono::steady_clock::now();
        read();
        out.kinetic = 0.0;
        double speeds = 0.0;
        long nodes = 0;
        for (const pile::PileGel& p : gels) {
            double k = 0.0;
            for (size_t e = 1; e < p.now.size(); ++e) {
                const ZVECTOR& q = p.now[e];
                if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) out.finite = false;
                const double vx = (q.x - p.prev[e].x) * pile::kFps, vy = (q.y - p.prev[e].y) * pile::kFps,
                             vz = (q.z - p.prev[e].z) * pile::kFps;
                k += 0.5 * (vx * vx + vy * vy + vz * vz);
                speeds += std::sqrt(vx * vx + vy * vy + vz * vz);
                ++nodes;
            }
            out.kinetic = std::fmax(out.kinetic, k / static_cast<double>(p.now.size() - 1));
        }
        window.add(f, centres(), nodes > 0 ? speeds / static_cast<double>(nodes) : 0.0, out.finite);
        if (f == 1 || f % 10 == 0 || f == frames)
            for (int a = 0; a < count; ++a)
                for (int b = 0; b < count; ++b)
                    if (a != b && !(a + b == 1)) out.deepest = std::fmax(out.deepest, pile::DeepestIntrusion(gels[a], gels[b]));
        measuring += std::chrono::duration<double>(std::chrono::steady_clock::now() - m0).count();
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() - measuring;
    out.frames = frames;
    const std::vector<ZVECTOR> end = centres();
    if (std::getenv("PILE_PEER_DEBUG") != nullptr)
        for (int g = 0; g < count; ++g)
            std::printf("  bullet gel %d: centre (%.3f, %.3f, %.3f)\n", g + 1, end[g].x, end[g].y, end[g].z);
    out.settle = window.settle();
    out.restFrame = window.restFrame();
    for (const auto& pr : r.glued) {
        const ZVECTOR& p = gels[0].now[pr.first];
        const ZVECTOR& q = gels[1].now[pr.second];
        out.drift = std::fmax(out.drift, std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                                                   (p.z - q.z) * (p.z - q.z)));
    }
    for (btSoftBody* b : bodies) {
        world.removeSoftBody(b);
        delete b;
    }
    for (auto& s : statics) world.removeRigidBody(s.get());
    return out;
}

}  // namespace
#endif

int main(int argc, char** argv) {
    std::vector<int> ks;
    int frames = 720;
    int maxFrames = 2400;
    int starts = 3;
    int only = -1;
    bool peer = true;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--k") == 0 && a + 1 < argc) ks.push_back(std::atoi(argv[++a]));
        else if (std::strcmp(argv[a], "--frames") == 0 && a + 1 < argc) frames = std::atoi(argv[++a]);
        else if (std::strcmp(argv[a], "--max-frames") == 0 && a + 1 < argc) maxFrames = std::atoi(argv[++a]);
        else if (std::strcmp(argv[a], "--starts") == 0 && a + 1 < argc) starts = std::atoi(argv[++a]);
        else if (std::strcmp(argv[a], "--start") == 0 && a + 1 < argc) only = std::atoi(argv[++a]);
        else if (std::strcmp(argv[a], "--no-peer") == 0) peer = false;
#ifdef ZELLOID_HAVE_BULLET
        else if (std::strcmp(argv[a], "--vertex-face") == 0) g_clusters = false;
        else if (std::strcmp(argv[a], "--peer-limit") == 0 && a + 1 < argc) g_peerLimit = std::atof(argv[++a]);
#endif
    }
    if (ks.empty()) ks = {8, 27, 64};
    int failed = 0;
    std::printf("engine=zelloid frames=%d max_frames=%d\n", frames, maxFrames > frames ? maxFrames : frames);
    for (int k : ks) {
        const int first = only >= 0 ? only : 0;
        const int last = only >= 0 ? only : starts;
        bool all = true;
        for (int s = first; s <= last; ++s) {
            pile::PileResult r;
            pile::GelPile(nullptr, k, frames, true, &r, s, maxFrames);
            const bool rest = r.atRest();
            const bool valid = r.finite && r.apart && r.held && rest;
            if (s == 0) {
                const pile::PileCost& c = r.cost;
                const double work = c.glue + c.octrees + c.collision + c.self + c.walls;
                const double subFrames = static_cast<double>(r.frames) * r.subFrames;
                std::printf("k=%d nodes=%d faces=%d subframes=%d fps=%.2f seconds=%.3f phases=%.3f octrees=%.3f "
                            "gelgel=%.3f self=%.3f other=%.3f pairs_per_subframe=%.1f gelgel_us_per_face=%.4f "
                            "deepest=%.3f drift=%.4f settle=%.4f kinetic=%.2g\n",
                            k, r.nodes, r.faces, r.subFrames, r.frames / r.seconds, r.seconds, r.seconds - work,
                            c.octrees, c.collision, c.self, c.glue + c.walls, static_cast<double>(c.pairs) / subFrames,
                            1e6 * c.collision / (subFrames * r.faces), static_cast<double>(r.deepest),
                            static_cast<double>(r.drift), static_cast<double>(r.settle), r.kinetic);
                std::fflush(stdout);
            }
            // One verdict per size and start: finite, no gel passed through
            // another, the glued seam held, and the rest rule.
            std::printf("k=%d start=%d frames=%d rested_at=%d deepest=%.3f centre_drift_mm=%.3f mean_speed=%.4f "
                        "kinetic=%.2g ms_per_frame=%.2f rest=%s valid=%d hash=%016llx\n",
                        k, s, r.frames, r.restFrame, static_cast<double>(r.deepest),
                        1000.0 * static_cast<double>(r.windowMotion), r.windowSpeed, r.kinetic,
                        1000.0 * r.seconds / r.frames, rest ? "yes" : "no", valid ? 1 : 0,
                        static_cast<unsigned long long>(r.positionsHash));
            std::fflush(stdout);
            if (!valid) all = false;
#ifdef ZELLOID_HAVE_BULLET
            if (peer && s == 0) {
                const PeerResult b = RunBullet(r);
                const double bfps = b.frames / b.seconds;
                std::printf("k=%d engine=bullet collision=%s frames=%d%s fps=%.2f seconds=%.3f deepest=%.3f "
                            "drift=%.4f settle=%.4f kinetic=%.2g rested_at=%d valid=%d\n",
                            k, g_clusters ? "cluster" : "vertex-face", b.frames, b.stopped ? " (stopped)" : "", bfps,
                            b.seconds, static_cast<double>(b.deepest), static_cast<double>(b.drift),
                            static_cast<double>(b.settle), b.kinetic, b.restFrame, b.valid() ? 1 : 0);
                std::printf("k=%d ratio (zelloid fps / bullet fps) = %.2f\n", k, (r.frames / r.seconds) / bfps);
                std::fflush(stdout);
            }
#else
            (void)peer;
#endif
        }
        std::printf("k=%d valid=%d\n", k, all ? 1 : 0);
        std::fflush(stdout);
        if (!all) failed = 1;
    }
    return failed;
}
