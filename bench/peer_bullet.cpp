// peer_bullet.cpp - the gel-drop scene in Bullet's soft bodies, the peer
// against which the engine's gel-drop benchmark is compared: a lattice of
// N^3 unit-mass nodes with links along the three axes, a diagonal on every
// face and the body diagonal of every cell, on a static box floor, for 360
// frames, judged by the scene's validity (gel_drop_settings.h).
//
// Usage: peer_bullet [--n N]... [--substeps S] [--iterations I] [--stop-at-fault]
//   --substeps S     sub-steps per frame (default 4)
//   --iterations I   position iterations per sub-step (default 4)
//   --stop-at-fault  end a run at its first faulty frame (for a sweep)
// The links keep Bullet's default (and largest) linear stiffness, 1, and the
// body Bullet's default damping, printed with the matter.
// Exit status 1 when any run fails its validity checks.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bullet_peer.h"
#include "gel_drop_settings.h"

namespace {

struct PeerRun {
    explicit PeerRun(int n) : validity(n) {}
    geldrop::RunValidity validity;
    double seconds = 0.0;
    long subSteps = 0;
    double damping = 0.0;  // the body's damping coefficient (kDP)
};

PeerRun runScene(int n, int subSteps, int iterations, bool stopAtFault) {
    peer::BulletWorld bullet(geldrop::kGravity);
    btSoftRigidDynamicsWorld& world = bullet.world();

    // The floor: a static box whose top face lies at y = 0.
    btBoxShape floorShape(btVector3(100, 1, 100));
    btTransform floorPlace;
    floorPlace.setIdentity();
    floorPlace.setOrigin(btVector3(0, -1, 0));
    btDefaultMotionState floorMotion(floorPlace);
    btRigidBody floor(btRigidBody::btRigidBodyConstructionInfo(0, &floorMotion, &floorShape));
    world.addRigidBody(&floor);

    // The cube's lowest layer at the drop height.
    btSoftBody* body = peer::NewLatticeCube(bullet.info(), n, 0, geldrop::kDropHeight, 0, iterations);
    world.addSoftBody(body);

    PeerRun run(n);
    run.damping = body->m_cfg.kDP;
    auto point = [body](int i, float* x, float* y, float* z) { peer::CubePoint(body, i, x, y, z); };
    run.validity.start(point);
    const btScalar frame = btScalar(1) / geldrop::kFps;
    const btScalar step = frame / subSteps;
    for (int f = 0; f < geldrop::kFrames; ++f) {
        const auto t0 = std::chrono::steady_clock::now();
        world.stepSimulation(frame, subSteps, step);
        run.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!run.validity.observe(point) && stopAtFault) break;
    }
    run.subSteps = bullet.ticks();
    world.removeSoftBody(body);
    delete body;
    world.removeRigidBody(&floor);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    int subSteps = geldrop::kMinSubFrames;
    int iterations = 4;
    bool stopAtFault = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--n") == 0 && i + 1 < argc) {
            sizes.push_back(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--substeps") == 0 && i + 1 < argc) {
            subSteps = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
            iterations = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--stop-at-fault") == 0) {
            stopAtFault = true;
        } else {
            std::fprintf(stderr, "usage: peer_bullet [--n N]... [--substeps S] [--iterations I] [--stop-at-fault]\n");
            return 2;
        }
    }
    if (sizes.empty()) sizes.assign(std::begin(geldrop::kSizes), std::end(geldrop::kSizes));
    if (subSteps < 1 || subSteps > 1000) {
        std::fprintf(stderr, "peer_bullet: sub-steps %d outside 1..1000\n", subSteps);
        return 2;
    }
    if (iterations < 1 || iterations > 100) {
        std::fprintf(stderr, "peer_bullet: iterations %d outside 1..100\n", iterations);
        return 2;
    }
    bool allValid = true;
    for (int n : sizes) {
        if (n < 2 || n > 200) {
            std::fprintf(stderr, "peer_bullet: size %d outside 2..200\n", n);
            return 2;
        }
        const PeerRun run = runScene(n, subSteps, iterations, stopAtFault);
        std::printf("matter link_stiffness=1 iterations=%d damping=%g\n", iterations, run.damping);
        geldrop::printResult("bullet", n, run.subSteps, run.seconds, run.validity);
        allValid = allValid && run.validity.ok();
    }
    return allValid ? 0 : 1;
}
