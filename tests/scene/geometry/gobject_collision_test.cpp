// The geometry object's collision dispatch and its octree over the faces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/octree.h"
#include "folded_gel_fixture.h"
#include "geo_mesh_fixture.h"
#include "gel_ramp_scene.h"
#include "geometry/gobject.h"
#include "handles/gel_object_access.h"
#include "push_out_scenes.h"
#include "zelloid.h"

namespace {

// Records the order of the routines run and answers with fixed results.
struct CountingRoutines : ZGeoContactRoutines {
    std::string order;
    int vertexResult = 0;
    int faceResult = 0;
    int vertices() override {
        order += 'v';
        return vertexResult;
    }
    int faces() override {
        order += 'f';
        return faceResult;
    }
};

TEST(GObjectCollision, DispatchByMode) {
    struct Case {
        int mode;
        int vertexResult, faceResult;
        std::string order;
        int result;
    };
    const Case cases[] = {
        {5, 1, 1, "v", 1},    {5, 0, 1, "v", 0},    {3, 1, 0, "f", 0},
        {3, 0, 1, "f", 1},    {6, 0, 0, "vffv", 0}, {6, 0, 1, "vffv", 1},
        {6, 1, 0, "vffv", 1}, {0, 1, 1, "", 0},     {4, 1, 1, "", 0},
        {-3, 1, 1, "", 0},
    };
    for (const Case& c : cases) {
        CountingRoutines r;
        r.vertexResult = c.vertexResult;
        r.faceResult = c.faceResult;
        EXPECT_EQ(GObject::dispatchCollision(c.mode, r), c.result) << c.mode;
        EXPECT_EQ(r.order, c.order) << c.mode;
    }
}

TEST(GObjectCollision, BadArgumentsReturn0) {
    GObject mesh;
    MakeMesh(mesh, {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {}, {{{1, 2, 3, 4}}});
    CZLGelObject noSolver(0, 8, 1, 30, 0, 100);
    ZObject* gel = ZGelObjectAccess::get(&noSolver);
    struct Case {
        int partA;
        ZObject* gel;
        int partB;
        int mode;
    };
    const Case cases[] = {{1, nullptr, 1, 3}, {1, gel, 1, 3}, {0, gel, 1, 3}, {32, gel, 1, 3},
                          {1, gel, 0, 3},     {1, gel, 32, 6}, {1, gel, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(mesh.collision(c.partA, c.gel, c.partB, 0.0f, c.mode), 0) << c.partA << c.partB;
}

// Arguments that run no collision can only be a mistake (a part 0 turns the
// collision off): the first such call of a mesh says so in one line, later
// ones do not, and calls that collide say nothing.
TEST(GObjectCollision, ArgumentsThatRunNothingSaySoOnce) {
    struct Case {
        int partA, partB, mode;
        const char* line;  // at the first call on a fresh mesh; "" none
    };
    const Case cases[] = {
        {1, 1, 3, ""},
        {1, 1, 6, ""},
        {0, 1, 3, "GObject::collision: geon 7, partA 0, partB 1, mode 3: nothing collides (parts are 1 to 31, the "
                  "mode 3, 5 or 6)\n"},
        {1, 32, 5, "GObject::collision: geon 7, partA 1, partB 32, mode 5: nothing collides (parts are 1 to 31, the "
                   "mode 3, 5 or 6)\n"},
        {1, 1, 0, "GObject::collision: geon 7, partA 1, partB 1, mode 0: nothing collides (parts are 1 to 31, the "
                  "mode 3, 5 or 6)\n"},
        {1, 1, 4, "GObject::collision: geon 7, partA 1, partB 1, mode 4: nothing collides (parts are 1 to 31, the "
                  "mode 3, 5 or 6)\n"},
    };
    CZLGelObject noSolver(0, 8, 1, 30, 0, 100);
    ZObject* gel = ZGelObjectAccess::get(&noSolver);
    for (const Case& c : cases) {
        GObject mesh;
        MakeMesh(mesh, {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {}, {{{1, 2, 3, 4}}});
        mesh.geon = 7;
        testing::internal::CaptureStderr();
        mesh.collision(c.partA, gel, c.partB, 0.0f, c.mode);
        mesh.collision(c.partA, gel, c.partB, 0.0f, c.mode);
        mesh.collision(0, gel, 0, 0.0f, 0);  // a later mistake on the same mesh: already said
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.line[0] != '\0') {
            EXPECT_EQ(said, c.line);
        } else {
            EXPECT_EQ(said.find("GObject::collision: geon 7, partA 0, partB 0, mode 0"), 0u) << said;
            EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        }
    }
}

struct FloorScene {
    CZLGeoObject mesh;
    int hits = 0;
};

// The scene of the running test (a gel's user-data word is 32 bits on 64-bit
// Windows: it cannot hold a pointer).
FloorScene* g_floorScene = nullptr;

int FloorSubFrame(CZLGelObject* gel, int, unsigned long) {
    FloorScene* s = g_floorScene;
    if (gel == nullptr) return 6;
    s->mesh.createOTree();
    s->hits += s->mesh.collision(1, gel, 1, 0.0f, 3);
    return 0;
}

// Through the exported handles: a 4 x 4 x 4 gel dropped onto a floor of
// quads stays above it and rests on it when the floor's front, the side
// that (C - B) x (B - A) points to, faces up; a floor listed the other way
// round lets it fall through; the face listed both ways stops it.
struct FloorCase {
    const char* name;
    std::vector<ZFACE4> quads;
    bool holds;
};

class GObjectFloorSide : public testing::TestWithParam<FloorCase> {};

TEST_P(GObjectFloorSide, AGelRestsOnTheFrontOfAFloorMesh) {
    const FloorCase& fc = GetParam();
    FloorScene scene;
    zlgeoinfo_tag info = {};
    std::strcpy(info.name, "floor");
    info.nPts = 4;
    info.nF4 = static_cast<int>(fc.quads.size());
    ASSERT_EQ(scene.mesh.create(&info, 1, 0), 1);
    scene.mesh.setEltP3(1, -2, 0, -2);
    scene.mesh.setEltP3(2, 2, 0, -2);
    scene.mesh.setEltP3(3, 2, 0, 2);
    scene.mesh.setEltP3(4, -2, 0, 2);
    for (size_t q = 0; q < fc.quads.size(); ++q) {
        const int32_t* n = fc.quads[q].node;
        scene.mesh.setEltF4(static_cast<int>(q) + 1, n[0], n[1], n[2], n[3]);
    }
    scene.mesh.closeSetElts();
    ZCUBE cube = {4, 4, 4, 0.1f, 1, 1, 1};
    CZLGelForm form(&cube);
    form.fill();
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[9] = -9.81f;
    CZLGelObject* gel = form.createGel(1, 60, 0, 0, &matter);
    ASSERT_NE(gel, nullptr);
    gel->makePhysical(0);
    gel->initialise(-1);
    ZVECTOR lift{0, 0.25f, 0};
    gel->translate(-2, &lift);
    gel->setState(0);
    g_floorScene = &scene;
    float lowest = 1e30f;
    for (int f = 0; f < 120; ++f) {
        gel->animate(&FloorSubFrame);
        for (int e = 1; e <= gel->getNPts(); ++e) {
            ZVECTOR p;
            gel->getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &p);
            lowest = std::fmin(lowest, p.y);
        }
    }
    ZVECTOR c;
    gel->getPos(1, ZSTATE_CURRENT, ZAXIS_ALL, &c, nullptr, nullptr);
    if (fc.holds) {
        EXPECT_GT(scene.hits, 0);
        EXPECT_GT(lowest, -0.005f);
        EXPECT_NEAR(c.y, 0.15f, 0.02f);  // half the gel's height over the floor
    } else {
        EXPECT_LT(c.y, -1.0f);  // fell through
    }
    delete gel;
}

INSTANTIATE_TEST_SUITE_P(Cases, GObjectFloorSide,
                         testing::Values(FloorCase{"FrontUp", {{{1, 2, 3, 4}}}, true},
                                         FloorCase{"FrontDown", {{{1, 4, 3, 2}}}, false},
                                         FloorCase{"ListedBothWays", {{{1, 2, 3, 4}}, {{1, 4, 3, 2}}}, true}),
                         [](const testing::TestParamInfo<FloorCase>& i) { return i.param.name; });

struct FineFloorDrop {
    CZLGeoObject mesh;
    int mode = 3;
};

FineFloorDrop* g_fineFloorDrop = nullptr;

int FineFloorSubFrame(CZLGelObject* gel, int, unsigned long) {
    FineFloorDrop* s = g_fineFloorDrop;
    if (gel == nullptr) return 6;
    // Mode 6 also searches the gel's faces for the mesh's points.
    if (s->mode == 6) gel->updateOTree();
    s->mesh.collision(1, gel, 1, 0.0f, s->mode);
    return 0;
}

TEST(GObjectCollision, AFastCubeStaysAboveAFineFloorMesh) {
    // An 8 x 8 x 8 gel (spacing 0.1) dropped onto a floor of 64 x 64 quads,
    // or 2 x 64 x 64 triangles, over 4 x 4: the mesh's edges are 1/16 long,
    // and a node moves several times the mesh's edge length per second. It
    // falls from the height that gives it the impact speed, raised by a part
    // of its last sub-frame step so that it meets the floor at different
    // points of a sub-frame; no node may sink more than 1 cm into the floor
    // at any frame.
    constexpr int kM = 64;
    constexpr float kHalf = 2.0f;
    constexpr float kGravity = 9.81f;
    struct Case {
        float speed;
        float phase;  // of the fall height, in sub-frame steps at impact
        bool triangles;
        int mode;
    };
    std::vector<Case> cases;
    for (const float speed : {2.0f, 3.0f, 5.0f})
        for (const float phase : {0.25f, 0.75f})
            for (const bool triangles : {false, true})
                for (const int mode : {3, 6}) cases.push_back(Case{speed, phase, triangles, mode});
    for (const Case& c : cases) {
        FineFloorDrop scene;
        scene.mode = c.mode;
        zlgeoinfo_tag info = {};
        std::strcpy(info.name, "floor");
        info.nPts = (kM + 1) * (kM + 1);
        info.nF3 = c.triangles ? 2 * kM * kM : 0;
        info.nF4 = c.triangles ? 0 : kM * kM;
        ASSERT_EQ(scene.mesh.create(&info, 1, 0), 1);
        auto point = [](int i, int k) { return 1 + i + (kM + 1) * k; };
        const float cell = 2.0f * kHalf / kM;
        for (int k = 0; k <= kM; ++k)
            for (int i = 0; i <= kM; ++i) scene.mesh.setEltP3(point(i, k), -kHalf + cell * i, 0.0f, -kHalf + cell * k);
        int face = 0;
        for (int k = 0; k < kM; ++k)
            for (int i = 0; i < kM; ++i) {
                const int a = point(i, k), b = point(i + 1, k), cc = point(i + 1, k + 1), d = point(i, k + 1);
                if (c.triangles) {
                    scene.mesh.setEltF3(++face, a, b, cc);
                    scene.mesh.setEltF3(++face, a, cc, d);
                } else {
                    scene.mesh.setEltF4(++face, a, b, cc, d);
                }
            }
        scene.mesh.closeSetElts();
        scene.mesh.createOTree();  // the floor never moves

        ZCUBE cube = {8, 8, 8, 0.1f, 1, 1, 1};
        CZLGelForm form(&cube);
        form.fill();
        ZMATTER matter;
        ZSetDefaultMatter(&matter);
        matter.m[9] = -kGravity;
        CZLGelObject* gel = form.createGel(1, 60, 0, 0, &matter);
        ASSERT_NE(gel, nullptr);
        gel->makePhysical(0);
        gel->initialise(-1);
        // The lowest layer at the height of the fall.
        float bottom = 1e30f;
        for (int e = 1; e <= gel->getNPts(); ++e) {
            ZVECTOR p;
            gel->getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &p);
            bottom = std::fmin(bottom, p.y);
        }
        const float step = c.speed / (60.0f * 6.0f);
        ZVECTOR lift{0.0f, c.speed * c.speed / (2.0f * kGravity) + c.phase * step - bottom, 0.0f};
        gel->translate(-2, &lift);
        gel->setState(0);
        g_fineFloorDrop = &scene;
        const int frames = static_cast<int>(60.0f * c.speed / kGravity) + 30;
        float lowest = 1e30f;
        float fastest = 0.0f;  // the largest downward speed of the mean node height
        float meanY = 0.0f;
        for (int f = 0; f <= frames; ++f) {
            if (f > 0) gel->animate(&FineFloorSubFrame);
            float sum = 0.0f;
            for (int e = 1; e <= gel->getNPts(); ++e) {
                ZVECTOR p;
                gel->getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &p);
                lowest = std::fmin(lowest, p.y);
                sum += p.y;
            }
            sum /= static_cast<float>(gel->getNPts());
            if (f > 0) fastest = std::fmax(fastest, 60.0f * (meanY - sum));
            meanY = sum;
        }
        const char* kind = c.triangles ? "triangles" : "quads";
        // The cube reached the speed of the case before the floor stopped it.
        EXPECT_GT(fastest, 0.9f * c.speed) << c.speed << " " << c.phase << " " << kind << " mode " << c.mode;
        EXPECT_GT(lowest, -0.01f) << c.speed << " " << c.phase << " " << kind << " mode " << c.mode;
        delete gel;
    }
}

TEST(GObjectCollision, A20MetrePerSecondCubeKeepsItsSurfaceOnAFineFloorMesh) {
    // An 8^3 cube (stiffness 1.25, damping 2) meeting a floor of 64 x 64
    // quads at 20 m/s, faster than its matter's waves run: the mesh stops
    // every point it is given (the surface) on its face, in the sub-frame
    // that carries it there, exactly as the walls' floor stops the same
    // nodes. (The inside of this cube runs on past its stopped surface, to
    // 0.21 m below the floor on the mesh and on those walls alike: no
    // contact of the surface keeps it in.) The scene runs within its
    // matter's limits: the engine says nothing.
    constexpr int kFrames = 5;
    testing::internal::CaptureStderr();
    const pushout::ImpactRun mesh =
        pushout::RunImpact(20.0f, pushout::ImpactTarget::MeshMode3, 0.0f, pushout::kImpactSubFrames, kFrames);
    const pushout::ImpactRun walls =
        pushout::RunImpact(20.0f, pushout::ImpactTarget::WallsSurface, 0.0f, pushout::kImpactSubFrames, kFrames);
    const pushout::ImpactRun wallsAll =
        pushout::RunImpact(20.0f, pushout::ImpactTarget::WallsAll, 0.0f, pushout::kImpactSubFrames, kFrames);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (const pushout::ImpactRun* r : {&mesh, &walls, &wallsAll}) {
        EXPECT_TRUE(r->finite);
        EXPECT_GT(r->fastest, 15.0f);         // it met the floor at speed ...
        EXPECT_LT(r->lowestTop, 0.2f);        // ... and was crushed to less than a third of its height
        EXPECT_GT(r->deepestSurface, -0.01f);  // no surface node came through
    }
    // Whatever the inside does, it does on the mesh as on the walls given the
    // same nodes; the walls given every node keep it all out.
    EXPECT_NEAR(mesh.deepest, walls.deepest, 1e-4f);
    EXPECT_GT(wallsAll.deepest, -0.001f);
}

TEST(GObjectCollision, ACubePlacedIntoAFloorMeshIsPushedOutOntoIt) {
    // An 8 x 8 x 8 gel at rest, its lowest layer placed 1 to 100 mm below a
    // floor of 64 x 64 quads (edges 1/16 long), in both contact modes: by
    // frame 60 it rests on the floor, and the push-out, bounded at 0.5 m/s,
    // launches nothing (the lowest node never rises 4 cm over the floor).
    struct Case {
        float depth;
        int mode;
    };
    const Case cases[] = {{0.001f, 3}, {0.01f, 3}, {0.1f, 3}, {0.001f, 6}, {0.03f, 6}, {0.1f, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " m deep, mode " << c.mode);
        const pushout::PlacedRun run = pushout::RunPlaced(64, c.mode, c.depth, 60);
        EXPECT_TRUE(run.finite);
        EXPECT_GT(run.lowestAt60, -0.005f);
        EXPECT_LT(run.rise, 0.04f);
    }
}

TEST(GObjectCollision, ACubeSlidesDownAMeshRampAsCoulombSaysWhateverTheMeshResolution) {
    // A cube of 5^3 nodes on a 30-degree ramp of quads, with the mesh's
    // points also pushed against the gel's faces (mode 6): over frames 20-60
    // it slides at g (sin 30 - mu cos 30) within 5 % or, where friction
    // holds it, moves less than 1 cm down the ramp (its bounce under its own
    // weight is not a slide), on coarse and fine meshes alike.
    const float frictions[] = {0.0f, 0.3f, 0.7f, 1.0f};
    for (int quads : {8, 16, 32, 64})
        for (float mu : frictions) {
            SCOPED_TRACE(testing::Message() << quads << " quads a side, friction " << mu);
            ramp::RampSetup setup;
            setup.quads = quads;
            setup.mode = ZGEO_BOTH_WAYS;
            setup.friction = mu;
            setup.frames = 61;
            const ramp::RampRun run = ramp::RunRamp(setup);
            ASSERT_TRUE(run.built);
            EXPECT_TRUE(run.finite);
            const double want = ramp::CoulombAcceleration(mu);
            if (want > 0.0)
                EXPECT_NEAR(run.acceleration(20, 60) / want, 1.0, 0.05);
            else
                EXPECT_LT(std::fabs(run.slid(20, 60)), 0.01f);
        }
}

// Every item filed in the tree, found by querying every leaf cell.
std::set<int> AllItems(ZOTree* t) {
    std::set<int> items;
    const int n = 1 << t->getDepth();
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int* list = t->query(i, j, k);
                for (int m = 1; list != nullptr && m <= list[0]; ++m) items.insert(list[m]);
            }
    return items;
}

bool Inside(ZOTree* t, float x, float y, float z) {
    int i = -2, j = -2, k = -2;
    t->locate(x, y, z, &i, &j, &k);
    return i >= 0 && j >= 0 && k >= 0;
}

TEST(GObjectOctree, BoxCellAndItemOfTheThreeFourFiveTriangle) {
    GObject g;
    MakeMesh(g, {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}, {{{1, 2, 3}}}, {});
    ASSERT_FLOAT_EQ(g.meanEdge, 4.0f);
    g.createOTree();
    ZOTree* t = g.otree;
    // x -4.5 .. 7.5, y -4 .. 8, z -6 .. 6.
    struct Case {
        ZVECTOR p;
        bool inside;
    };
    const Case cases[] = {{{-4.5f, -4, -6}, true},  {{7.5f, 8, 6}, true},     {{-4.51f, 0, 0}, false},
                          {{7.51f, 0, 0}, false},   {{0, -4.01f, 0}, false},  {{0, 8.01f, 0}, false},
                          {{0, 0, -6.01f}, false},  {{0, 0, 6.01f}, false}};
    for (const Case& c : cases) EXPECT_EQ(Inside(t, c.p.x, c.p.y, c.p.z), c.inside) << c.p.x << c.p.y << c.p.z;
    EXPECT_GE(t->getCellSize(), 1.6f);
    EXPECT_LT(t->getCellSize(), 3.2f);
    // The item lies in the leaf cell of (1, 4/3, 0).
    int i, j, k;
    t->locate(1.0f, 4 * 0.33333334f, 0.0f, &i, &j, &k);
    const int* found = t->query(i, j, k);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found[0], 1);
    EXPECT_EQ(found[1], 1);
    EXPECT_EQ(AllItems(t), std::set<int>({1}));
}

TEST(GObjectOctree, AMixedMeshFilesOnlyItsQuads) {
    GObject g;
    MakeMesh(g, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
             {{{1, 2, 3}}, {{1, 3, 4}}, {{2, 5, 6}}}, {{{2, 5, 6, 3}}});
    g.createOTree();
    EXPECT_EQ(AllItems(g.otree), std::set<int>({1}));
    GObject tris;
    MakeMesh(tris, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
             {{{1, 2, 3}}, {{1, 3, 4}}, {{2, 5, 6}}}, {});
    tris.createOTree();
    EXPECT_EQ(AllItems(tris.otree), std::set<int>({1, 2, 3}));
    tris.destroyOTree();
    EXPECT_EQ(AllItems(tris.otree), std::set<int>());
}

TEST(GObjectOctree, ItemsMoveWithThePointVelocities) {
    GObject g;
    MakeMesh(g, {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}, {{{1, 2, 3}}}, {});
    for (int p = 1; p <= 3; ++p) g.velocities[p] = ZVECTOR{-4.5f, 0, 0};
    g.createOTree();
    int i, j, k;
    // Moved by the mean velocity to x = 1 - 4.5, the box's lowest cell.
    g.otree->locate(-3.5f, 4 * 0.33333334f, 0.0f, &i, &j, &k);
    EXPECT_EQ(i, 0);
    const int* list = g.otree->query(i, j, k);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], 1);
}

TEST(GObjectOctree, MessagesAndTrace) {
    GObject empty;
    testing::internal::CaptureStderr();
    empty.createOTree();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "GObject::createOTree No otree, can't create!!\n");
    GObject g;
    MakeMesh(g, {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}, {{{1, 2, 3}}}, {}, {}, 7);
    testing::internal::CaptureStdout();
    g.updateOTree();
    g.updateOTree();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "GObject::updateOTree geon 7\nGObject::updateOTree geon 7\n");
    GObject noFaces;
    MakeMesh(noFaces, {{0, 0, 0}}, {}, {}, {}, 3);
    testing::internal::CaptureStdout();
    noFaces.updateOTree();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GObject::updateOTree geon 3\n");
    EXPECT_EQ(AllItems(noFaces.otree), std::set<int>());
}

}  // namespace
