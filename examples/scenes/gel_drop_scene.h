// gel_drop_scene.h - the gel-drop scene on the engine: a lattice cube falls
// onto a floor kept by the lower y wall and comes to rest, on the engine's
// core types. Shared by the gel_drop, gel_on_mesh and octree benchmarks and
// the core's gel-drop test.
//
// Node masses: the engine's node mass is density x volume share, and the
// shares of surface nodes are smaller than those of interior nodes. The scene
// keeps the material homogeneous (density also scales stiffness and damping
// in the material model) and chooses one density for the whole cube so that
// the mean node mass is 1: the total mass is N^3, as in the peer's lattice of
// unit masses. The density is written into the matter records directly, as it
// lies above the range that the clamping setters accept.
#ifndef ZELLOID_SCENES_GEL_DROP_SCENE_H
#define ZELLOID_SCENES_GEL_DROP_SCENE_H

#include <chrono>
#include <cmath>
#include <vector>

#include "base/zl_math.h"
#include "form/form.h"
#include "gel/zobject.h"
#include "gel_drop_settings.h"
#include "solver/astate.h"
#include "states/state_sets.h"

namespace geldrop {

/// The scene's matter: the default matter with stiffness (field 3) raised
/// to `stiffness`, damping (field 5) `damping` when it is positive (else the
/// default's) and the scene's gravity; density is set per gel.
inline ZMATTER sceneMatter(float stiffness, float damping = 0.0f) {
    ZMATTER m;
    ZSetDefaultMatter(&m);
    m.m[ZMATTER_STIFFNESS] = stiffness;
    if (damping > 0.0f) m.m[ZMATTER_DAMPING] = damping;
    m.m[ZMATTER_GRAVITY_X] = 0.0f;
    m.m[ZMATTER_GRAVITY_Y] = kGravity;
    m.m[ZMATTER_GRAVITY_Z] = 0.0f;
    return m;
}

/// Sub-frames per frame: 4, or more where the matter needs more.
inline int sceneSubFrames(ZMATTER m) {
    const float advised = ZGetOptimumFr(kFps, kMetric, &m);
    const int whole = static_cast<int>(std::ceil(advised));
    return whole > kMinSubFrames ? whole : kMinSubFrames;
}

class Scene {
public:
    /// A host's own work in every sub-frame, before the floor (e.g. a damping
    /// of the motion, examples/motion_damping.h).
    using SubFrameHook = void (*)(ZObject& gel, void* data);

    /// Builds the n x n x n cube, lifts it to the drop height and makes it
    /// physical; `subFrames` > 0 sets the sub-frames per frame, else the
    /// matter's advice (at least 4) is taken; `damping` as in sceneMatter.
    Scene(int n, float stiffness, int subFrames = 0, float damping = 0.0f)
        : matter_(sceneMatter(stiffness, damping)) {
        subFrames_ = subFrames > 0 ? subFrames : sceneSubFrames(matter_);
        ZCUBE cube = {n, n, n, kMetric, 1.0f, 1.0f, 1.0f};
        ZForm form(&cube);
        form.fill();
        gel_ = form.createGel(1, kFps, 0, 0, &matter_);
        if (gel_ == nullptr) return;
        const int count = gel_->npts;
        double share = 0.0;
        for (int e = 1; e <= count; ++e) share += gel_->volumeShare[e];
        density_ = static_cast<float>(static_cast<double>(count) / share);
        ZMATTER* mat = ZStateElements<ZMATTER>(gel_->mainSet, ZSK_MAT, 0);
        for (int e = 1; e <= count; ++e) mat[e].m[ZMATTER_DENSITY] = density_;
        const ZDYNREC* dyn = ZStateElements<ZDYNREC>(gel_->mainSet, ZSK_DYN, 0);
        float lowest = dyn[1].pos.y;
        for (int e = 2; e <= count; ++e) lowest = dyn[e].pos.y < lowest ? dyn[e].pos.y : lowest;
        ZVECTOR lift = {0.0f, kDropHeight - lowest, 0.0f};
        gel_->translate(0, &lift);
        gel_->translate(ZSTATE_REST, &lift);
        walls_ = ZWALLS{1, -1e6f, 1e6f, 0.0f, 1e6f, -1e6f, 1e6f};
        gel_->userData = registerScene(this);
        gel_->createAState(ZSTATE_REST);
    }
    ~Scene() { delete gel_; }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// False when the gel or its solver could not be built.
    bool ready() const { return gel_ != nullptr && gel_->solver != nullptr; }
    /// Computes `count` frames, unchecked.
    void runFrames(int count) {
        for (int f = 0; f < count; ++f) gel_->animate(&Scene::subFrame);
    }
    /// Runs the drop's kFrames frames, taking each into `validity`, or up to
    /// the first faulty frame when `stopAtFault`; returns the seconds spent
    /// in the frames, the checks not counted.
    double runChecked(RunValidity& validity, bool stopAtFault) {
        const ZVECTOR* p = gel_->solver->pos;
        auto point = [p](int i, float* x, float* y, float* z) {
            *x = p[i + 1].x;
            *y = p[i + 1].y;
            *z = p[i + 1].z;
        };
        validity.start(point);
        double seconds = 0.0;
        for (int f = 0; f < kFrames; ++f) {
            const auto t0 = std::chrono::steady_clock::now();
            gel_->animate(&Scene::subFrame);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (!validity.observe(point) && stopAtFault) break;
        }
        return seconds;
    }
    /// Calls hook(gel, data) in every sub-frame before the floor (null: none).
    void setSubFrameHook(SubFrameHook hook, void* data) {
        hook_ = hook;
        hookData_ = data;
    }
    int subFrames() const { return subFrames_; }
    /// Sub-frames computed so far.
    long subFramesRun() const { return subFramesRun_; }
    float density() const { return density_; }
    const ZMATTER& matter() const { return matter_; }
    ZObject* gel() const { return gel_; }

private:
    // The user-data word is 32 bits wide on Windows, too narrow for a
    // pointer: it holds the scene's place in this list, counted from 1.
    static std::vector<Scene*>& scenes() {
        static std::vector<Scene*> all;
        return all;
    }
    static unsigned long registerScene(Scene* scene) {
        scenes().push_back(scene);
        return static_cast<unsigned long>(scenes().size());
    }

    // Asked first for the sub-frame count (gel number 0), then called in every
    // sub-frame: the host's hook, then the floor, the lower y wall.
    static int subFrame(CZLGelObject*, int geln, unsigned long data) {
        Scene* self = scenes().at(data - 1);
        if (geln == 0) return self->subFrames_;
        if (self->hook_ != nullptr) self->hook_(*self->gel_, self->hookData_);
        self->gel_->sustainWalls(1, ZWALL_YMIN, &self->walls_);
        ++self->subFramesRun_;
        return 0;
    }

    ZMATTER matter_;
    int subFrames_ = kMinSubFrames;
    long subFramesRun_ = 0;
    float density_ = 1.0f;
    ZWALLS walls_{};
    SubFrameHook hook_ = nullptr;
    void* hookData_ = nullptr;
    ZObject* gel_ = nullptr;
};

}  // namespace geldrop

#endif  // ZELLOID_SCENES_GEL_DROP_SCENE_H
