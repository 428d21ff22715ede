// viewer_scenes.cpp - the example scenes in gel groups for the viewer.
#include "viewer_scenes.h"

#include <cstdio>
#include <cstring>

#include "drop_gel.h"
#include "drop_panels.h"
#include "example_scenes.h"
#include "gel_pile_scene.h"

namespace viewer {

namespace {

constexpr int kAllNodes = 1;
constexpr int kSurface = 1;        // collision part 1: the surface nodes
constexpr ZWALLS kFloor{1, -1e6f, 1e6f, 0.0f, 1e6f, -1e6f, 1e6f};
// The drop's view frames both gels side by side (the example host's panels
// are two views of narrower windows).
constexpr float kDropBox = 0.8f;

// The scene whose group is being driven: the group's callbacks get no word
// that could hold a pointer on every platform.
ViewerScene* g_running = nullptr;

/// Moves a built drop gel's handle into the group under gel number geln.
void AddToGroup(CZLGelGroup& group, drop::DropGel& g, int geln) {
    CZLGelObject* gel = g.gel;
    g.gel = nullptr;  // the group owns it from here
    gel->setGeln(geln);
    group.addToZList(gel);
}

/// The gel drop: a cube and an L fall onto the floor; the L's surface is
/// kept from passing through itself.
class DropScene : public ViewerScene {
public:
    DropScene()
        : ViewerScene(SceneKind::kGelDrop, SceneView{kDropBox, ZAXIS_Y, ZVECTOR{0.0f, drop::kFocusHeight, 0.0f},
                                                     drop::kCameraHeight},
                      1.0f) {}
    bool build() {
        for (int k = 1; k < 7; ++k)
            for (int j = 1; j < 7; ++j)
                for (int i = 1; i < 7; ++i) cube_.lattice.fill(i, j, k);
        for (int k = 1; k <= 2; ++k) {
            for (int i = 1; i <= 6; ++i) ell_.lattice.fill(i, 1, k);
            for (int j = 2; j <= 5; ++j) ell_.lattice.fill(1, j, k);
        }
        if (!drop::Build(cube_, -0.55f, 0.0f, drop::kStiffness) || !drop::Build(ell_, 0.35f, -0.45f, 0.3f))
            return false;
        subFrames_ = cube_.subFrames > ell_.subFrames ? cube_.subFrames : ell_.subFrames;
        AddToGroup(*group_, cube_, 1);
        AddToGroup(*group_, ell_, 2);
        start();
        return true;
    }

protected:
    void subFrame(CZLGelGroup& g) override {
        CZLGelObject* ell = g.getZObject(2);
        ell->updateOTree();
        ell->collision(kSurface, kSurface, ZCOLLIDE_PART, 0.0f, 0);
        ZWALLS floor = kFloor;
        g.sustainWalls(-1, kAllNodes, ZWALL_YMIN, &floor);
    }
    int subFrames() const override { return subFrames_; }

private:
    drop::DropGel cube_{"cube", "#1f5fbf", 7, 7, 7};
    drop::DropGel ell_{"L", "#d0601a", 7, 6, 3};
    int subFrames_ = drop::kMinSubFrames;
};

/// A gel slides down a ramp mesh onto the mesh's floor.
class RampScene : public ViewerScene {
public:
    RampScene()
        : ViewerScene(SceneKind::kRampMesh, SceneView{0.65f, ZAXIS_X | ZAXIS_Y, ZVECTOR{-0.1f, 0.15f, 0.0f}, 1.1f}, 0.0f) {}
    ~RampScene() override { group_.reset(); }  // the gel before the mesh it collides with
    bool build() {
        int edges = 0;
        if (!ramp::SetUpRamp(mesh_, gel_, &edges)) return false;
        subFrames_ = gel_.subFrames;
        AddToGroup(*group_, gel_, 1);
        start();
        return true;
    }
    CZLGeoObject* mesh() override { return &mesh_; }

protected:
    void subFrame(CZLGelGroup& g) override {
        mesh_.createOTree();
        mesh_.collision(kSurface, g.getZObject(1), kSurface, 0.0f, ZGEO_BOTH_WAYS);
    }
    int subFrames() const override { return subFrames_; }

private:
    CZLGeoObject mesh_;
    drop::DropGel gel_{"gel", "#1f5fbf", 5, 5, 5};
    int subFrames_ = drop::kMinSubFrames;
};

/// A ball mesh builds its gel, falls onto the floor and follows the gel.
class BallScene : public ViewerScene {
public:
    BallScene()
        : ViewerScene(SceneKind::kBoundBall, SceneView{drop::kSceneBox, ZAXIS_Y, ZVECTOR{0.0f, drop::kFocusHeight, 0.0f},
                                                       drop::kCameraHeight},
                      1.0f) {}
    ~BallScene() override { group_.reset(); }  // the gel unbinds itself from the mesh
    bool build() {
        ZCUBE cube{};
        CZLGelObject* gel = bound::SetUpBall(mesh_, &cube, &subFrames_);
        if (gel == nullptr) return false;
        group_->addToZList(gel);
        start();
        return true;
    }
    CZLGeoObject* mesh() override { return &mesh_; }

protected:
    void subFrame(CZLGelGroup& g) override {
        ZWALLS floor = kFloor;
        g.sustainWalls(-1, kAllNodes, ZWALL_YMIN, &floor);
    }
    int subFrames() const override { return subFrames_; }
    void afterFrame() override { mesh_.update(); }

private:
    CZLGeoObject mesh_;
    int subFrames_ = drop::kMinSubFrames;
};

/// Eight gels dropped into a box, colliding, two of them glued.
class PileScene : public ViewerScene {
public:
    PileScene() : ViewerScene(SceneKind::kPile, SceneView{}, 0.0f) {}
    bool build() {
        if (!pile::BuildPile(*group_, gels_, kGels)) return false;
        group_->checkSync(-1);
        pile::GlueSeam(*group_);
        start();
        const float h = pile::Cost().halfBox;
        setView(SceneView{pile::kFraming * h, ZAXIS_Y, ZVECTOR{0.0f, h, 0.0f}, pile::kEyeAbove + h}, h);
        return true;
    }

protected:
    void subFrame(CZLGelGroup& g) override { pile::PileSubFrame(&g, -1, 0); }

private:
    static constexpr int kGels = 8;
    std::vector<std::unique_ptr<pile::PileGel>> gels_;
};

/// The group scene's stack of cubes and hanging gel, saved to a group file,
/// loaded into the scene's group and re-shaped there by the form.
class GroupEditsScene : public ViewerScene {
public:
    GroupEditsScene()
        : ViewerScene(SceneKind::kGroupEdits, SceneView{1.0f, ZAXIS_Y, ZVECTOR{0.0f, 0.5f, 0.0f}, 1.6f}, 1.0f) {}
    bool build() {
        CZLGelGroup stack;
        if (!group::BuildStack(stack)) return false;
        std::FILE* f = std::tmpfile();
        if (f == nullptr) {
            std::printf("viewer: no temporary file for the group file\n");
            return false;
        }
        stack.write(f);
        std::rewind(f);
        group_->load(f);
        std::fclose(f);
        if (group_->getNumGels() != stack.getNumGels()) return false;
        group::GroupEdits edits;
        if (!group::ReshapeLoaded(*group_, &edits)) return false;
        start();
        return true;
    }

protected:
    void subFrame(CZLGelGroup& g) override { group::StackAndHang(&g, -1, 0); }
};

}  // namespace

ViewerScene::ViewerScene(SceneKind kind, SceneView view, float floorHalf)
    : group_(new CZLGelGroup), kind_(kind), view_(view), floorHalf_(floorHalf) {}

ViewerScene::~ViewerScene() = default;

void ViewerScene::setView(SceneView view, float floorHalf, ZVECTOR floorCentre) {
    view_ = view;
    floorHalf_ = floorHalf;
    floorCentre_ = floorCentre;
}

std::string ViewerScene::name() const {
    switch (kind_) {
        case SceneKind::kGelDrop: return "gel drop";
        case SceneKind::kRampMesh: return "ramp mesh";
        case SceneKind::kBoundBall: return "mesh-bound ball";
        case SceneKind::kPile: return "gel pile";
        case SceneKind::kGroupEdits: return "group edits";
        case SceneKind::kOpenedFile: return "opened file";
    }
    return "";
}

void ViewerScene::start() {
    group_->checkSync(-1);
    // The recording reaches to the last frame it can hold, which is also
    // the loop length: past it the group plays its recording from the start.
    group_->editRecMode(-1, 2);
    group_->editLoopMode(-1, kLastRecordedFrame, 4);
    afterFrame();
}

int ViewerScene::SubFrame(CZLGelGroup* g, int, unsigned long) {
    ViewerScene* s = g_running;
    if (g == nullptr) return s->subFrames();
    // The group also calls back once outside a sub-frame when it returns to
    // a frame; the constraints belong to sub-frames only.
    if (g->getCurrentTimeInterval(-1) == 0.0f) return 0;
    if (s->drag.word[0] != 0) g->sustainCursor(&s->drag);
    s->subFrame(*g);
    return 0;
}

void ViewerScene::animate() {
    g_running = this;
    group_->animate(-1, &SubFrame);
    g_running = nullptr;
    afterFrame();
}

void ViewerScene::evaluate(int f) {
    g_running = this;
    group_->evaluate(-1, f, &SubFrame, nullptr);
    g_running = nullptr;
    afterFrame();
}

std::unique_ptr<ViewerScene> ViewerScene::Make(SceneKind kind) {
    switch (kind) {
        case SceneKind::kGelDrop: {
            auto s = std::make_unique<DropScene>();
            if (s->build()) return s;
            break;
        }
        case SceneKind::kRampMesh: {
            auto s = std::make_unique<RampScene>();
            if (s->build()) return s;
            break;
        }
        case SceneKind::kBoundBall: {
            auto s = std::make_unique<BallScene>();
            if (s->build()) return s;
            break;
        }
        case SceneKind::kPile: {
            auto s = std::make_unique<PileScene>();
            if (s->build()) return s;
            break;
        }
        case SceneKind::kGroupEdits: {
            auto s = std::make_unique<GroupEditsScene>();
            if (s->build()) return s;
            break;
        }
        case SceneKind::kOpenedFile: break;  // see OpenSceneFile
    }
    std::printf("viewer: the scene could not be built\n");
    return nullptr;
}

}  // namespace viewer
