// gel_on_mesh.cpp - the example host's gel on a mesh: a gel dropped onto a
// polygon mesh, a ramp and a floor, down which it slides to rest.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "drop_gel.h"
#include "drop_panels.h"
#include "example_scenes.h"
#include "gel_lattice_picture.h"
#include "host_gels.h"
#include "scene_checks.h"
#include "zelloid.h"

namespace ramp {

namespace {

constexpr int kFrames = 360;
constexpr float kSlope = 0.45f;        // radians: the ramp's tilt
constexpr float kRampStart = -1.2f;    // x of the ramp's top edge; it meets the floor at x = 0
constexpr float kFloorEnd = 1.0f;
constexpr float kHalfWidth = 0.4f;     // the mesh runs from z = -0.4 to 0.4
constexpr float kCell = 0.2f;          // quad size along x and z
constexpr float kFriction = 0.25f;
constexpr int kFrictionField = ZMASK_FRICTION;
constexpr float kStartX = -0.7f;       // the gel's centre over the ramp at the start
constexpr float kStartGap = 0.05f;     // between the ramp and the gel's lowest node
constexpr float kPassTolerance = 0.02f;
constexpr float kOnFloorX = 0.2f;      // the centre past the foot of the ramp by half the gel's size
// At rest: the centre moves less than kRestDrift over the last kRestFrames
// frames, and the final kinetic energy per node is below kRestEnergy (a
// wobble of a few millimetres per second from the friction stays).
constexpr int kRestFrames = 60;
constexpr float kRestDrift = 0.002f;
constexpr double kRestEnergy = 1e-4;
constexpr int kGeon = 1;
constexpr int kPictureFrames[] = {0, 20, 40, 60, 100, kFrames};
// Collision part 1 of the gel: its surface nodes. Mode 6: the mesh's points
// against the gel's faces and the gel's points against the mesh's faces.
constexpr int kSurface = 1;

bool IsPictureFrame(int f) {
    for (int p : kPictureFrames)
        if (p == f) return true;
    return false;
}

/// Height of the mesh surface at x: the ramp, then the floor y = 0.
float Surface(float x) { return x < 0.0f ? -x * std::tan(kSlope) : 0.0f; }

struct Scene {
    drop::DropGel gel{"gel", "#1f5fbf", 5, 5, 5};
    CZLGeoObject mesh;
    long contactSubFrames = 0;
};

// The scenes, found from a gel's user-data word by number (never a pointer:
// the word is 32 bits on 64-bit Windows).
std::vector<Scene*>& Scenes() {
    static std::vector<Scene*> scenes;
    return scenes;
}

Scene* SceneOf(unsigned long data) { return Scenes().at(data - 1); }

/// The sub-frame work: the mesh's octree built again, then the contact.
int OnMeshSubFrame(CZLGelObject* gel, int, unsigned long data) {
    Scene* s = SceneOf(data);
    if (gel == nullptr) return s->gel.subFrames;
    s->mesh.createOTree();
    if (s->mesh.collision(kSurface, gel, kSurface, 0.0f, ZGEO_BOTH_WAYS) != 0) ++s->contactSubFrames;
    return 0;
}

/// The ramp and floor as one mesh of quads, facing up; edges receives the
/// number of its edges.
bool BuildMesh(CZLGeoObject& mesh, int* edges) {
    const int nx = static_cast<int>(std::lround((kFloorEnd - kRampStart) / kCell)) + 1;
    const int nz = static_cast<int>(std::lround(2.0f * kHalfWidth / kCell)) + 1;
    zlgeoinfo_tag info = {};
    std::strcpy(info.name, "ramp and floor");
    info.nPts = nx * nz;
    info.nF4 = (nx - 1) * (nz - 1);
    if (mesh.create(&info, kGeon, 0) != 1) return false;
    auto point = [&](int i, int k) { return 1 + i + nx * k; };
    for (int k = 0; k < nz; ++k)
        for (int i = 0; i < nx; ++i) {
            const float x = kRampStart + kCell * static_cast<float>(i);
            mesh.setEltP3(point(i, k), x, Surface(x), -kHalfWidth + kCell * static_cast<float>(k));
        }
    int q = 0;
    for (int k = 0; k + 1 < nz; ++k)
        for (int i = 0; i + 1 < nx; ++i)
            mesh.setEltF4(++q, point(i, k), point(i + 1, k), point(i + 1, k + 1), point(i, k + 1));
    mesh.closeSetElts();
    *edges = (nx - 1) * nz + nx * (nz - 1);
    return true;
}

// ---- Drawing through the engine's camera ----

constexpr float kViewBox = 0.65f;     // half-size of the box the default view frames
constexpr float kViewFocusX = -0.1f;  // the focus over the middle of the mesh
constexpr float kViewFocusY = 0.15f;
constexpr float kViewHeight = 1.1f;   // the eye above the floor, looking down on the mesh
constexpr int kCull = 1;              // mesh faces turned away from the camera are not drawn
constexpr const char* kMeshColour = "#888888";

/// The mesh's iterateL2 callback: one edge of a face towards the camera.
void DrawMeshEdge(CZLGeoObject*, ZVECTOR2* a, ZVECTOR2* b, unsigned long) { drop::AddLine(a, b); }

/// The panel of the current frame as the camera sees it: the mesh's edges
/// behind the gel's links. Counts the mesh edges and links drawn and the
/// ends that the view clipped.
PicturePanel Panel(int frame, CZLCamera& cam, Scene& scene, int* meshEdges, int* links, int* clipped) {
    PicturePanel p;
    char caption[64];
    std::snprintf(caption, sizeof caption, "frame %d (%.2f s)", frame, static_cast<double>(frame) / drop::kFps);
    p.caption = caption;
    drop::Drawing d{drop::PanelWindow(), nullptr, 0};
    p.strokes.reserve(2);  // the drawing keeps a pointer to the stroke in progress
    p.strokes.push_back(PictureStroke{kMeshColour, {}});
    d.stroke = &p.strokes.back();
    drop::g_drawing = &d;
    scene.mesh.iterateL2(&cam, kCull, &DrawMeshEdge);
    p.strokes.push_back(PictureStroke{scene.gel.colour, {}});
    d.stroke = &p.strokes.back();
    scene.gel.gel->iterateL2(&cam, &drop::DrawLink);
    drop::g_drawing = nullptr;
    *meshEdges += static_cast<int>(p.strokes[0].lines.size());
    *links += static_cast<int>(p.strokes[1].lines.size());
    *clipped += d.clipped;
    return p;
}

}  // namespace

/// The scene: a gel cube dropped onto a ramp of a polygon mesh slides down
/// onto the mesh's floor and comes to rest there. The mesh is the gel's only
/// support. Fails on a non-finite position, on a node more than the tolerance
/// below the mesh surface, or on a gel not at rest at the end.
bool SetUpRamp(CZLGeoObject& mesh, drop::DropGel& g, int* edges) {
    if (!BuildMesh(mesh, edges)) {
        std::printf("the ramp mesh could not be made\n");
        return false;
    }
    for (int k = 1; k < 5; ++k)
        for (int j = 1; j < 5; ++j)
            for (int i = 1; i < 5; ++i) g.lattice.fill(i, j, k);
    // Turned to lie parallel to the ramp, then placed a small gap over it.
    if (!drop::Build(g, kStartX, -kSlope, drop::kStiffness)) return false;
    std::vector<ZVECTOR> start = Positions(*g.gel);
    float gap = 1e30f;
    for (size_t e = 1; e < start.size(); ++e) gap = std::fmin(gap, start[e].y - Surface(start[e].x));
    ZVECTOR lift{0.0f, kStartGap - gap, 0.0f};
    g.gel->translate(ZSTATE_CURRENT, &lift);
    ZMATTER friction;
    ZSetDefaultMatter(&friction);
    friction.m[ZMATTER_FRICTION] = kFriction;
    g.gel->setMatter(ZPART_ALL, ZSTATE_CURRENT, kFrictionField, &friction);
    g.gel->setState(ZSTATE_FIRST);
    return true;
}

int GelOnMesh(const char* svgPath) {
    Scene scene;
    int edges = 0;
    if (!SetUpRamp(scene.mesh, scene.gel, &edges)) return 1;
    drop::DropGel& g = scene.gel;
    Scenes().push_back(&scene);
    g.gel->setUserData(static_cast<unsigned long>(Scenes().size()));
    g.now = Positions(*g.gel);
    const std::vector<ZVECTOR> rest = g.now;  // at rest in its shape
    std::printf("gel on a mesh at %d fps: %d nodes, %d sub-frames per frame, friction %.2f; mesh of "
                "%d points, a ramp tilted %.2f rad and a floor\n",
                drop::kFps, g.gel->getNPts(), g.subFrames, static_cast<double>(kFriction),
                scene.mesh.getNPts(), static_cast<double>(kSlope));
    std::printf("frame   centre x   centre y   below mesh      kinetic\n");

    CZLCamera* cam = drop::SceneCamera(kViewBox, ZAXIS_X | ZAXIS_Y, ZVECTOR{kViewFocusX, kViewFocusY, 0.0f}, kViewHeight);
    if (cam == nullptr) {
        std::printf("no temporary file for the camera record\n");
        return 1;
    }
    int meshEdges = 0, links = 0, clipped = 0;
    std::vector<std::vector<PicturePanel>> rows(1);
    auto panel = [&](int frame) { rows[0].push_back(Panel(frame, *cam, scene, &meshEdges, &links, &clipped)); };
    panel(0);
    bool finite = true;
    float deepest = 0.0f;  // largest depth of a node under the mesh surface
    drop::Row last{};
    ZVECTOR centre{0.0f, 0.0f, 0.0f};
    std::vector<ZVECTOR> centres;
    for (int f = 1; f <= kFrames; ++f) {
        g.prev = g.now;
        g.gel->animate(&OnMeshSubFrame);
        g.now = Positions(*g.gel);
        last = drop::Measure(g);
        finite = finite && last.finite;
        for (size_t e = 1; e < g.now.size(); ++e) {
            const ZVECTOR& p = g.now[e];
            if (p.x >= kRampStart && p.x <= kFloorEnd && std::fabs(p.z) <= kHalfWidth)
                deepest = std::fmax(deepest, Surface(p.x) - p.y);
        }
        g.gel->getPos(ZPART_ALL, ZSTATE_CURRENT, ZAXIS_ALL, &centre, nullptr, nullptr);
        centres.push_back(centre);
        if (f % 20 == 0)
            std::printf("%5d   %8.4f   %8.4f   %10.4f  %11.6f\n", f, centre.x, centre.y, deepest, last.kinetic);
        if (IsPictureFrame(f)) panel(f);
        if (!finite) break;
    }
    std::printf("the mesh corrected the gel in %ld sub-frames\n", scene.contactSubFrames);
    delete cam;
    if (!WritePanelsSvg(svgPath, rows, drop::kPanelWidth, drop::kPanelHeight)) {
        std::printf("the picture could not be written to %s\n", svgPath);
        return 1;
    }
    std::printf("picture of frames");
    for (int p : kPictureFrames) std::printf(" %d", p);
    std::printf(": %s\n", svgPath);
    // From above every face of the mesh turns towards the camera and the
    // whole mesh lies in view: each of its edges is drawn once per panel.
    const int panels = static_cast<int>(rows[0].size());
    const bool drawn = meshEdges == edges * panels && links > 0 && clipped == 0;
    std::printf("drawn through the engine's camera: %d mesh edges in %d panels (%d each), %d links, "
                "ends clipped by the view %d\n", meshEdges, panels, edges, links, clipped);
    const bool notThrough = deepest <= kPassTolerance;
    float drift = 1e30f;
    if (centres.size() > static_cast<size_t>(kRestFrames)) {
        drift = 0.0f;
        const ZVECTOR& end = centres.back();
        for (size_t f = centres.size() - kRestFrames; f < centres.size(); ++f) {
            const float dx = centres[f].x - end.x, dy = centres[f].y - end.y, dz = centres[f].z - end.z;
            drift = std::fmax(drift, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    }
    const bool atRest = last.kinetic < kRestEnergy * g.gel->getNPts() && drift < kRestDrift;
    // On the floor: its centre past the foot of the ramp by half its size.
    const bool slid = centre.x > kOnFloorX;
    std::printf("centre moved %.5f over the last %d frames\n", static_cast<double>(drift), kRestFrames);
    checks::Report report("gel on mesh");
    report.atMost("deepest node under the mesh surface over the run (m)", deepest, checks::kFloorDepth);
    report.atMost("mean node speed at the end (m/s)", checks::MeanSpeed(g.prev, g.now, drop::kFps),
                  checks::kRestSpeed);
    report.atMost("size change from rest at the end", checks::SizeChange(rest, g.now), checks::kSizeChange);
    report.atLeast("mass centre x at the end, on the floor past the ramp's foot (m)",
                   checks::Centre(g.now).x, kOnFloorX);
    std::printf("gel on mesh valid: finite %s, deepest node under the mesh %.4f (tolerance %.2f) %s, "
                "slid onto the floor %s, at rest %s\n",
                finite ? "yes" : "no", static_cast<double>(deepest), static_cast<double>(kPassTolerance),
                notThrough ? "yes" : "no", slid ? "yes" : "no", atRest ? "yes" : "no");
    return finite && notThrough && slid && atRest && drawn && report.ok() ? 0 : 1;
}

}  // namespace ramp
