// bullet_peer.h - the benchmarks' peer in Bullet's soft bodies, set up as
// Bullet's users set it up: one soft-rigid world with the soft-body world
// info filled in and its internal ticks counted, and the gel-drop scene's
// lattice cube. Used by peer_bullet (the gel drop),
// gel_on_mesh and gel_pile; built where Bullet is found (ZELLOID_HAVE_BULLET).
#ifndef ZELLOID_BENCH_BULLET_PEER_H
#define ZELLOID_BENCH_BULLET_PEER_H

#include <btBulletDynamicsCommon.h>
#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>

#include <vector>

#include "gel_drop_settings.h"

namespace peer {

/// A thin contact margin, so that a resting body stands on the floor rather
/// than on a cushion of the default margin.
constexpr btScalar kThinMargin = 0.005f;

/// A soft-rigid world under gravity (0, gravityY, 0) whose soft-body world
/// info is filled in; counts the internal ticks (sub-steps) it runs.
class BulletWorld {
public:
    explicit BulletWorld(btScalar gravityY)
        : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_) {
        const btVector3 gravity(0, gravityY, 0);
        world_.setGravity(gravity);
        btSoftBodyWorldInfo& info = world_.getWorldInfo();
        info.m_gravity = gravity;
        info.m_broadphase = &broadphase_;
        info.m_dispatcher = &dispatcher_;
        info.m_sparsesdf.Initialize();
        world_.setInternalTickCallback(&BulletWorld::countTick, this);
    }
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    btSoftRigidDynamicsWorld& world() { return world_; }
    btSoftBodyWorldInfo& info() { return world_.getWorldInfo(); }
    /// Internal ticks run so far.
    long ticks() const { return ticks_; }

private:
    static void countTick(btDynamicsWorld* world, btScalar) {
        ++static_cast<BulletWorld*>(world->getWorldUserInfo())->ticks_;
    }

    btSoftBodyRigidBodyCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btSoftRigidDynamicsWorld world_;
    long ticks_ = 0;
};

/// The settings of a lattice cube that Bullet's users tune. The defaults are
/// Bullet's own (no damping of the motion, drag 0.2, full link stiffness)
/// with the thin margin; the gel drop tunes them as its users would
/// (peer_bullet's defaults).
struct LatticeTuning {
    int iterations = 4;            ///< position iterations per sub-step (piterations)
    btScalar damping = 0;          ///< kDP, damping of the node velocities, 0..1 per sub-step
    btScalar drag = 0.2f;          ///< kDF, dynamic friction against rigid bodies, 0..1
    btScalar linkStiffness = 1;    ///< kLST of the material, 0..1
    btScalar margin = kThinMargin; ///< collision margin, metres
};

/// The gel-drop scene's cube in Bullet: n x n x n unit-mass nodes spaced by
/// the scene's metric from the lowest corner (x0, y0, z0), i fastest, then j,
/// then k, with links along the three axes, one diagonal on every face of
/// every cell (the boundary faces too) and the body diagonal of every cell,
/// the tuning's settings, signed-distance contacts against rigid bodies
/// (SDF_RS) and Bullet's defaults for the rest. The caller adds it to the
/// world and deletes it.
inline btSoftBody* NewLatticeCube(btSoftBodyWorldInfo& info, int n, btScalar x0, btScalar y0, btScalar z0,
                                  const LatticeTuning& tuning) {
    const int count = n * n * n;
    const btScalar h = geldrop::kMetric;
    std::vector<btVector3> points(count);
    std::vector<btScalar> masses(count, 1);
    auto index = [n](int i, int j, int k) { return i + n * (j + n * k); };
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) points[index(i, j, k)] = btVector3(x0 + i * h, y0 + j * h, z0 + k * h);
    auto* body = new btSoftBody(&info, count, points.data(), masses.data());
    // The links take the body's first material; its stiffness reaches the
    // links' constants when the body is first stepped.
    body->m_materials[0]->m_kLST = tuning.linkStiffness;
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int a = index(i, j, k);
                const bool di = i + 1 < n, dj = j + 1 < n, dk = k + 1 < n;
                if (di) body->appendLink(a, index(i + 1, j, k));
                if (dj) body->appendLink(a, index(i, j + 1, k));
                if (dk) body->appendLink(a, index(i, j, k + 1));
                // The face whose lowest corner is a, in each of the three planes.
                if (di && dj) body->appendLink(a, index(i + 1, j + 1, k));
                if (dj && dk) body->appendLink(a, index(i, j + 1, k + 1));
                if (di && dk) body->appendLink(a, index(i + 1, j, k + 1));
                if (di && dj && dk) body->appendLink(a, index(i + 1, j + 1, k + 1));
            }
    body->m_cfg.piterations = tuning.iterations;
    body->m_cfg.kDP = tuning.damping;
    body->m_cfg.kDF = tuning.drag;
    body->m_cfg.collisions = btSoftBody::fCollision::SDF_RS;
    body->getCollisionShape()->setMargin(tuning.margin);
    return body;
}

/// Node i of the cube, as geldrop::RunValidity reads it.
inline void CubePoint(const btSoftBody* body, int i, float* x, float* y, float* z) {
    const btVector3& p = body->m_nodes[i].m_x;
    *x = static_cast<float>(p.x());
    *y = static_cast<float>(p.y());
    *z = static_cast<float>(p.z());
}

}  // namespace peer

#endif  // ZELLOID_BENCH_BULLET_PEER_H
