// peer_bullet.cpp - the gel-drop scene in Bullet's soft bodies, the peer
// against which the engine's gel-drop benchmark is compared: a lattice of
// N^3 unit-mass nodes with links along the three axes, the three face
// diagonals and the body diagonal of every cell, on a static box floor.
//
// Usage: peer_bullet [--n N]... [--substeps S] [--iterations I]
//   --substeps S    sub-steps per frame (default 4)
//   --iterations I  position iterations per sub-step (default 4)
// The links keep Bullet's default (and largest) linear stiffness, 1.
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
    geldrop::Validity validity;
    double seconds = 0.0;
    long subSteps = 0;
};

PeerRun runScene(int n, int subSteps, int iterations) {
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

    const btScalar frame = btScalar(1) / geldrop::kFps;
    const btScalar step = frame / subSteps;
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < geldrop::kFrames; ++f) world.stepSimulation(frame, subSteps, step);
    const auto t1 = std::chrono::steady_clock::now();

    PeerRun run;
    run.seconds = std::chrono::duration<double>(t1 - t0).count();
    run.subSteps = bullet.ticks();
    run.validity = peer::CheckCube(body, n);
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
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--n") == 0 && i + 1 < argc) {
            sizes.push_back(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--substeps") == 0 && i + 1 < argc) {
            subSteps = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
            iterations = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: peer_bullet [--n N]... [--substeps S] [--iterations I]\n");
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
    std::printf("matter link_stiffness=1 iterations=%d\n", iterations);
    bool allValid = true;
    for (int n : sizes) {
        if (n < 2 || n > 200) {
            std::fprintf(stderr, "peer_bullet: size %d outside 2..200\n", n);
            return 2;
        }
        const PeerRun run = runScene(n, subSteps, iterations);
        geldrop::printResult("bullet", n, run.subSteps, run.seconds, run.validity);
        allValid = allValid && run.validity.ok();
    }
    return allValid ? 0 : 1;
}
