// peer_bullet.cpp - the gel-drop scene in Bullet's soft bodies, the peer
// against which the engine's gel-drop benchmark is compared: a lattice of
// N^3 unit-mass nodes with links along the three axes, a diagonal on every
// face and the body diagonal of every cell, on a static box floor, for 360
// frames, judged by the scene's validity (gel_drop_settings.h).
//
// The body is set up as Bullet's users set up a soft body that should come
// to rest: a damping of the node motion (kDP), a drag against the floor
// (kDF 0.5), a collision margin of 1 cm and signed-distance contacts with
// the rigid floor; the benchmark searches the damping, the link stiffness
// and the sub-steps x iterations for the cheapest setting that rests.
//
// Usage: peer_bullet [--n N]... [--substeps S] [--iterations I] [--damping P]
//                    [--link-stiffness L] [--drag F] [--margin M] [--stop-at-fault]
//   --substeps S        sub-steps per frame (default 4)
//   --iterations I      position iterations per sub-step (default 4)
//   --damping P         kDP, 0..1 (default 0.01)
//   --link-stiffness L  kLST of the links, (0, 1] (default 1, Bullet's largest)
//   --drag F            kDF, 0..1 (default 0.5)
//   --margin M          collision margin in metres, (0, 0.1] (default 0.01)
//   --stop-at-fault     end a run at its first faulty frame (for a sweep)
// The settings are printed with the matter.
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
};

PeerRun runScene(int n, int subSteps, const peer::LatticeTuning& tuning, bool stopAtFault) {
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
    btSoftBody* body = peer::NewLatticeCube(bullet.info(), n, 0, geldrop::kDropHeight, 0, tuning);
    world.addSoftBody(body);

    PeerRun run(n);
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
    peer::LatticeTuning tuning;
    tuning.damping = 0.01f;
    tuning.drag = 0.5f;
    tuning.margin = 0.01f;
    bool stopAtFault = false;
    auto value = [&](int& i) { return static_cast<btScalar>(std::atof(argv[++i])); };
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--n") == 0 && i + 1 < argc) {
            sizes.push_back(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--substeps") == 0 && i + 1 < argc) {
            subSteps = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
            tuning.iterations = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--damping") == 0 && i + 1 < argc) {
            tuning.damping = value(i);
        } else if (std::strcmp(argv[i], "--link-stiffness") == 0 && i + 1 < argc) {
            tuning.linkStiffness = value(i);
        } else if (std::strcmp(argv[i], "--drag") == 0 && i + 1 < argc) {
            tuning.drag = value(i);
        } else if (std::strcmp(argv[i], "--margin") == 0 && i + 1 < argc) {
            tuning.margin = value(i);
        } else if (std::strcmp(argv[i], "--stop-at-fault") == 0) {
            stopAtFault = true;
        } else {
            std::fprintf(stderr,
                         "usage: peer_bullet [--n N]... [--substeps S] [--iterations I] [--damping P] "
                         "[--link-stiffness L] [--drag F] [--margin M] [--stop-at-fault]\n");
            return 2;
        }
    }
    if (sizes.empty()) sizes.assign(std::begin(geldrop::kSizes), std::end(geldrop::kSizes));
    if (subSteps < 1 || subSteps > 1000) {
        std::fprintf(stderr, "peer_bullet: sub-steps %d outside 1..1000\n", subSteps);
        return 2;
    }
    if (tuning.iterations < 1 || tuning.iterations > 100) {
        std::fprintf(stderr, "peer_bullet: iterations %d outside 1..100\n", tuning.iterations);
        return 2;
    }
    if (!(tuning.damping >= 0 && tuning.damping <= 1) || !(tuning.drag >= 0 && tuning.drag <= 1) ||
        !(tuning.linkStiffness > 0 && tuning.linkStiffness <= 1) || !(tuning.margin > 0 && tuning.margin <= 0.1f)) {
        std::fprintf(stderr, "peer_bullet: damping, drag or link stiffness outside 0..1, or margin outside (0, 0.1]\n");
        return 2;
    }
    bool allValid = true;
    for (int n : sizes) {
        if (n < 2 || n > 200) {
            std::fprintf(stderr, "peer_bullet: size %d outside 2..200\n", n);
            return 2;
        }
        const PeerRun run = runScene(n, subSteps, tuning, stopAtFault);
        std::printf("matter link_stiffness=%g iterations=%d damping=%g drag=%g margin=%g\n",
                    static_cast<double>(tuning.linkStiffness), tuning.iterations, static_cast<double>(tuning.damping),
                    static_cast<double>(tuning.drag), static_cast<double>(tuning.margin));
        geldrop::printResult("bullet", n, run.subSteps, run.seconds, run.validity);
        allValid = allValid && run.validity.ok();
    }
    return allValid ? 0 : 1;
}
