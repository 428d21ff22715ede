// Example host: loads the engine library and drives it: a gel saved and read
// back, a gel hanging under gravity from its top layer, animated for two
// seconds, rewound to a snapshot and replayed bit for bit, a group of gels (a
// stack of three cubes of different stiffness and a hanging gel) driven
// together, rewound to a group snapshot and replayed bit for bit, then the
// main scene, the gel drop: a cube and an L-shaped gel fall onto a floor and
// come to rest, drawn frame by frame through the engine's camera from the
// front and, by a second camera turned about the focus, from the side into an
// SVG picture; a node picked under a pixel is dragged with the cursor
// constraint and picked again; and a gel dropped onto a polygon mesh, a ramp
// and a floor, down which it slides to rest; last the gel pile: eight gels
// dropped into a box, colliding with each other and with themselves, two of
// them glued, coming to rest in a pile (a third picture).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gel_lattice_picture.h"
#include "gel_pile_scene.h"
#include "scene_camera.h"
#include "zelloid.h"

namespace {

/// Builds the default 5 x 5 x 5 gel with a form, writes it to a temporary
/// file, reads it back and prints what the read gel holds.
int GelRoundTrip() {
    ZCUBE cube;
    ZSetDefaultCube(&cube);
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    CZLGelForm form(&cube);
    form.fill();
    CZLGelObject* built = form.createGel(1, 30, 0, 100, &matter);
    if (built == nullptr) {
        std::printf("the form built no gel\n");
        return 1;
    }
    std::FILE* f = std::tmpfile();
    if (f == nullptr) {
        std::printf("no temporary file\n");
        delete built;
        return 1;
    }
    std::printf("gel built: %d nodes, %d faces, %d edges\n", built->getNPts(),
                built->getNumFaces(), built->getNumEdges());
    built->write(f);
    delete built;
    std::rewind(f);
    CZLGelObject read(f);
    std::fclose(f);
    if (!read.isValid()) {
        std::printf("the gel record was refused\n");
        return 1;
    }
    // The record holds no lattice tables: the reader leaves faces and edges
    // to be built again.
    std::printf("gel read back: %d nodes, %d faces, %d edges\n", read.getNPts(),
                read.getNumFaces(), read.getNumEdges());
    return 0;
}

// ---- Hanging gel ----

constexpr int kLattice = 6;       // lattice points per axis
constexpr int kFps = 60;
constexpr int kFrames = 120;
constexpr int kSnapshotFrame = 60;
constexpr int kTopPart = 4;       // motion part of the held top layer
constexpr float kStiffness = 5.0f;    // stiff enough to carry its own weight
constexpr float kGravity = -9.81f;

/// The sub-frame callback: no extra sub-frames; in each sub-frame the top
/// layer is pinned to where it was recorded.
int HoldTopLayer(CZLGelObject* gel, int, unsigned long) {
    if (gel == nullptr) return 0;
    gel->sustainLFix(kTopPart, nullptr, nullptr);
    return 0;
}

std::vector<ZVECTOR> Positions(CZLGelObject& gel) {
    std::vector<ZVECTOR> out(static_cast<size_t>(gel.getNPts()) + 1);
    for (int e = 1; e <= gel.getNPts(); ++e) gel.getPosElt(e, -2, 14, &out[e]);
    return out;
}

/// One row of the frame table: centre, lowest point and the kinetic energy
/// per unit node mass, with velocities from the frame's displacement.
void PrintRow(CZLGelObject& gel, const std::vector<ZVECTOR>& prev, const std::vector<ZVECTOR>& now) {
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    gel.getPos(1, -2, 14, &c, nullptr, nullptr);
    float lowest = now[1].y;
    double ke = 0.0;
    for (size_t e = 1; e < now.size(); ++e) {
        if (now[e].y < lowest) lowest = now[e].y;
        const double vx = (now[e].x - prev[e].x) * kFps, vy = (now[e].y - prev[e].y) * kFps,
                     vz = (now[e].z - prev[e].z) * kFps;
        ke += 0.5 * (vx * vx + vy * vy + vz * vz);
    }
    std::printf("%5d  (%7.4f, %7.4f, %7.4f)  %8.4f  %10.6f\n", gel.getCurrentFrame(), c.x, c.y, c.z, lowest, ke);
}

int HangingGel() {
    ZCUBE cube;
    ZSetDefaultCube(&cube);
    cube.ni = cube.nj = cube.nk = kLattice;
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[3] = kStiffness;
    matter.m[9] = kGravity;
    matter.m[2] = ZGetOptimumFr(kFps, cube.metric, &matter);
    CZLGelForm form(&cube);
    form.fill();
    CZLGelObject* gel = form.createGel(1, kFps, 0, 0, &matter);
    if (gel == nullptr) {
        std::printf("the form built no gel\n");
        return 1;
    }
    // Physical from stored state 0, then started at rest in the form's shape
    // (initialise -1 takes the rest offsets from it), which becomes state 0.
    gel->makePhysical(0);
    gel->initialise(-1);
    gel->setState(0);
    // The top layer: every node at the highest y.
    std::vector<ZVECTOR> start = Positions(*gel);
    float top = start[1].y;
    for (size_t e = 1; e < start.size(); ++e)
        if (start[e].y > top) top = start[e].y;
    int held = 0;
    for (int e = 1; e <= gel->getNPts(); ++e)
        if (start[e].y == top) {
            gel->editPart(kTopPart, 2, e, 1);
            ++held;
        }
    gel->setLFix(kTopPart, nullptr, nullptr);
    // Stored state 0 takes the fix reference, so a rewind to the start keeps it.
    gel->setState(0);
    std::printf("hanging gel: %d nodes, %d held at the top layer, %d fps, %.0f sub-frames per frame\n",
                gel->getNPts(), held, kFps, matter.m[2]);
    std::printf("frame  centre                        lowest    kinetic\n");

    std::vector<std::vector<ZVECTOR>> run(kFrames + 1);
    run[0] = start;
    for (int f = 1; f <= kFrames; ++f) {
        gel->animate(&HoldTopLayer);
        run[f] = Positions(*gel);
        if (f == kSnapshotFrame) gel->setDState(f);
        if (f % 10 == 0) PrintRow(*gel, run[f - 1], run[f]);
    }

    // Back to the snapshot, then the same frames again.
    gel->evaluate(kSnapshotFrame, &HoldTopLayer, nullptr);
    bool same = gel->getCurrentFrame() == kSnapshotFrame &&
                std::memcmp(Positions(*gel).data(), run[kSnapshotFrame].data(), run[0].size() * sizeof(ZVECTOR)) == 0;
    for (int f = kSnapshotFrame + 1; f <= kFrames && same; ++f) {
        gel->animate(&HoldTopLayer);
        same = gel->getCurrentFrame() == f &&
               std::memcmp(Positions(*gel).data(), run[f].data(), run[0].size() * sizeof(ZVECTOR)) == 0;
    }
    std::printf("rewound to the snapshot at frame %d and replayed to frame %d\n", kSnapshotFrame, kFrames);
    std::printf("replay bit-identical: %s\n", same ? "yes" : "no");
    delete gel;
    return same ? 0 : 1;
}

// ---- Group of gels ----

namespace group {

constexpr int kFps = 60;
constexpr int kFrames = 120;
constexpr int kSnapshotFrame = 60;
constexpr float kMetric = 0.1f;
constexpr float kGravity = -9.81f;
constexpr int kCubes = 3;                              // gels 1..3, bottom to top
constexpr float kCubeStiffness[kCubes] = {2.0f, 1.0f, 0.5f};
constexpr int kCubePoints = 4;                         // lattice points per axis
constexpr float kCubeGap = 0.05f;                      // fall before each cube lands
constexpr int kHanging = 4;                            // gel number of the hanging gel
constexpr int kHangingPoints = 5;
constexpr float kHangingStiffness = 2.0f;
constexpr float kHangingTop = 1.4f;
constexpr int kAllNodes = 1;
constexpr int kLowerYWall = 8;
constexpr int kTopPart = 4;                            // motion part of the held top layer
constexpr float kFloorTolerance = -0.02f;

std::vector<ZVECTOR> Positions(CZLGelObject& gel) {
    std::vector<ZVECTOR> out(static_cast<size_t>(gel.getNPts()) + 1, ZVECTOR{0.0f, 0.0f, 0.0f});
    for (int e = 1; e <= gel.getNPts(); ++e) gel.getPosElt(e, -2, 14, &out[e]);
    return out;
}

/// Every gel's positions, gels 1..kHanging.
std::vector<std::vector<ZVECTOR>> Scene(CZLGelGroup& g) {
    std::vector<std::vector<ZVECTOR>> out;
    for (int n = 1; n <= kHanging; ++n) out.push_back(Positions(*g.getZObject(n)));
    return out;
}

bool Same(const std::vector<std::vector<ZVECTOR>>& a, const std::vector<std::vector<ZVECTOR>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].size() != b[i].size() || std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(ZVECTOR)) != 0)
            return false;
    return true;
}

/// A filled cube of n points per axis at rest in the form's shape, its
/// lowest node lifted to bottom and its centre moved to x; that start
/// becomes stored state 0.
CZLGelObject* Build(int geln, int n, float stiffness, float x, float bottom) {
    ZCUBE cube = {n, n, n, kMetric, 1.0f, 1.0f, 1.0f};
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[3] = stiffness;
    matter.m[9] = kGravity;
    matter.m[2] = std::ceil(ZGetOptimumFr(kFps, kMetric, &matter));
    CZLGelForm form(&cube);
    form.fill();
    CZLGelObject* gel = form.createGel(geln, kFps, 0, 0, &matter);
    if (gel == nullptr) return nullptr;
    gel->makePhysical(0);
    gel->initialise(-1);
    gel->setState(0);
    std::vector<ZVECTOR> start = Positions(*gel);
    ZVECTOR centre{0.0f, 0.0f, 0.0f};
    gel->getPos(kAllNodes, -2, 14, &centre, nullptr, nullptr);
    float lowest = start[1].y;
    for (size_t e = 1; e < start.size(); ++e) lowest = std::fmin(lowest, start[e].y);
    ZVECTOR lift{x - centre.x, bottom - lowest, 0.0f};
    gel->translate(-2, &lift);
    gel->setState(0);
    return gel;
}

/// The group's one sub-frame callback: each cube stands on the predicted top
/// of the cube below it (the lowest on the floor y = 0), a lower y wall per
/// gel taken bottom to top; the hanging gel's top layer is held where it was
/// recorded. The sub-frame count is the gels' own need.
int StackAndHang(CZLGelGroup* g, int, unsigned long) {
    if (g == nullptr) return 0;
    float floorY = 0.0f;
    for (int n = 1; n <= kCubes; ++n) {
        ZWALLS wall{1, -1e6f, 1e6f, floorY, 1e6f, -1e6f, 1e6f};
        g->getZObject(n)->sustainWalls(kAllNodes, kLowerYWall, &wall);
        ZWALLS box{0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        g->getBoundsPart(n, kAllNodes, -3, &box);
        floorY = box.ymax;
    }
    g->getZObject(kHanging)->sustainLFix(kTopPart, nullptr, nullptr);
    return 0;
}

/// Lowest and highest y of a gel's positions.
void Span(const std::vector<ZVECTOR>& p, float* lo, float* hi) {
    *lo = 1e30f;
    *hi = -1e30f;
    for (size_t e = 1; e < p.size(); ++e) {
        *lo = std::fmin(*lo, p[e].y);
        *hi = std::fmax(*hi, p[e].y);
    }
}

/// A surface face of the gel whose four nodes lie at its highest y now; 0 when none.
int TopFace(CZLGelObject& gel) {
    const std::vector<ZVECTOR> p = Positions(gel);
    float lo = 0.0f, hi = 0.0f;
    Span(p, &lo, &hi);
    for (int f = 1; f <= gel.getNumFaces(); ++f) {
        ZFACE4 face{};
        gel.getFace(f, &face);
        bool top = true;
        for (int q = 0; q < 4; ++q) top = top && p[face.node[q]].y >= hi - 1e-6f;
        if (top) return f;
    }
    return 0;
}

constexpr int kEditsWidth = 320, kEditsHeight = 240;
constexpr const char* kGelColours[kHanging] = {"#1f5fbf", "#d0601a", "#2a9d3a", "#9b2fae"};

/// One picture panel of gels 1..kHanging of a group through the camera, each
/// gel's links in its colour, over the floor.
PicturePanel GroupPanel(CZLGelGroup& g, CZLCamera& cam, const char* caption) {
    PicturePanel p;
    p.caption = caption;
    const ZGWININFO win = DrawingWindow(kEditsWidth, kEditsHeight);
    p.floor = pile::PileFloor(cam, win, 1.0f);
    pile::PileDrawing d{{}, &p, win};
    for (int n = 1; n <= kHanging; ++n) {
        d.gels.push_back(g.getZObject(n));
        p.strokes.push_back(PictureStroke{kGelColours[n - 1], {}});
    }
    pile::CurrentDrawing() = &d;
    g.iterateL2(-1, &cam, &pile::DrawPileLink);
    pile::CurrentDrawing() = nullptr;
    return p;
}

/// Saves the group to a group file and loads it into a new group; there one
/// cube gets a cell on its top face, another grows a layer along x, and the
/// loaded group animates on from its stored states. The loaded group before
/// and after the edits is drawn into svgPath. A rebuilt gel stands where its
/// rest shape lay (the cubes' rest shapes were built at the origin; the scene
/// moved only their positions).
int FileAndEdits(CZLGelGroup& group, const char* svgPath) {
    FILE* f = std::tmpfile();
    if (f == nullptr) {
        std::printf("no temporary file for the group file\n");
        return 1;
    }
    group.write(f);
    const long bytes = std::ftell(f);
    std::rewind(f);
    CZLGelGroup loaded;
    loaded.load(f);
    std::fclose(f);
    std::printf("group file: %ld bytes; %d gels loaded into a new group\n", bytes, loaded.getNumGels());
    if (loaded.getNumGels() != kHanging) return 1;
    std::unique_ptr<CZLCamera> cam(
        NewDrawingCamera(1.0f, kEditsWidth, kEditsHeight, 4, ZVECTOR{0.0f, 0.5f, 0.0f}, 1.6f));
    std::vector<PicturePanel> panels;
    if (cam != nullptr) panels.push_back(GroupPanel(loaded, *cam, "loaded from the group file"));

    // The forms are given the cubes' boxes.
    ZCUBE box = {kCubePoints, kCubePoints, kCubePoints, kMetric, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&box);
    CZLGelObject* top = loaded.getZObject(kCubes);
    const int before = top->getNPts();
    const int face = TopFace(*top);
    const bool filled = face != 0 && form.editTopology(&loaded, top, nullptr, 1, face) == top;
    std::printf("cube %d re-shaped: a cell filled on its top face, %d -> %d nodes\n", kCubes, before,
                top->getNPts());

    ZCUBE box1 = {kCubePoints, kCubePoints, kCubePoints, kMetric, 1.0f, 1.0f, 1.0f};
    CZLGelForm form1(&box1);
    CZLGelObject* bottom = loaded.getZObject(1);
    ZMATTER matter;
    bottom->getMatterElt(1, 0, -1, &matter);
    const int before1 = bottom->getNPts();
    const bool extruded = form1.extrudeObject(&loaded, bottom, &matter, 1, 1) == bottom;
    if (!extruded) {
        std::printf("cube 1 was not extruded\n");
        return 1;
    }
    // The extruded gel belongs to the host until it is made physical and listed again.
    bottom->makePhysical(0);
    bottom->initialise(-1);
    bottom->setState(0);
    loaded.addToZList(bottom);
    std::printf("cube 1 extruded by one layer along x: %d -> %d nodes\n", before1, bottom->getNPts());

    if (cam != nullptr) panels.push_back(GroupPanel(loaded, *cam, "cube 3 re-shaped, cube 1 extruded"));

    loaded.checkSync(-1);
    bool finite = true;
    constexpr int kLoadedFrames = 20;
    for (int fr = 1; fr <= kLoadedFrames; ++fr) {
        loaded.animate(-1, &StackAndHang);
        for (const std::vector<ZVECTOR>& p : Scene(loaded)) {
            float lo = 0.0f, hi = 0.0f;
            Span(p, &lo, &hi);
            finite = finite && std::isfinite(lo) && std::isfinite(hi);
        }
    }
    const int cubeNodes = kCubePoints * kCubePoints * kCubePoints;
    const bool ok = filled && extruded && top->getNPts() == cubeNodes + 4 &&
                    bottom->getNPts() == cubeNodes + kCubePoints * kCubePoints && finite &&
                    loaded.getCurrentFrame(-1) == kLoadedFrames;
    std::printf("loaded and re-shaped group animated to frame %d: finite %s\n", loaded.getCurrentFrame(-1),
                finite ? "yes" : "no");
    const bool written = cam != nullptr && WritePanelsSvg(svgPath, {panels}, kEditsWidth, kEditsHeight);
    std::printf("picture of the group before and after its edits: %s\n", written ? svgPath : "not written");
    return ok && written ? 0 : 1;
}

int GroupScene(const char* editsSvgPath) {
    CZLGelGroup group;
    const float cubeSize = (kCubePoints - 1) * kMetric;
    for (int n = 1; n <= kCubes; ++n) {
        CZLGelObject* cube =
            Build(n, kCubePoints, kCubeStiffness[n - 1], -0.3f, kCubeGap + (n - 1) * (cubeSize + kCubeGap));
        if (cube == nullptr) {
            std::printf("the form built no cube\n");
            return 1;
        }
        group.addToZList(cube);  // the group owns it from here
    }
    const float hangingSize = (kHangingPoints - 1) * kMetric;
    CZLGelObject* hanging = Build(kHanging, kHangingPoints, kHangingStiffness, 0.5f, kHangingTop - hangingSize);
    if (hanging == nullptr) {
        std::printf("the form built no hanging gel\n");
        return 1;
    }
    std::vector<ZVECTOR> start = Positions(*hanging);
    float low = 0.0f, top = 0.0f;
    Span(start, &low, &top);
    for (int e = 1; e <= hanging->getNPts(); ++e)
        if (start[e].y == top) hanging->editPart(kTopPart, 2, e, 1);
    hanging->setLFix(kTopPart, nullptr, nullptr);
    hanging->setState(0);
    group.addToZList(hanging);
    // The group takes its frame range and rate from its gels.
    group.checkSync(-1);
    std::printf("gel group: %d gels (cubes of stiffness %.1f, %.1f, %.1f and a hanging gel), %d sub-frames per frame\n",
                group.getNumGels(), kCubeStiffness[0], kCubeStiffness[1], kCubeStiffness[2], group.getCurMatFR(-1));
    std::printf("frame  cube 1 bottom  top     cube 2 bottom  top     cube 3 bottom  top     hanging lowest\n");

    std::vector<std::vector<std::vector<ZVECTOR>>> run(kFrames + 1);
    run[0] = Scene(group);
    bool finite = true, ordered = true;
    for (int f = 1; f <= kFrames; ++f) {
        group.animate(-1, &StackAndHang);
        run[f] = Scene(group);
        if (f == kSnapshotFrame) group.setDState(-1, f);
        float lo[kHanging], hi[kHanging];
        for (int n = 0; n < kHanging; ++n) {
            Span(run[f][n], &lo[n], &hi[n]);
            finite = finite && std::isfinite(lo[n]) && std::isfinite(hi[n]);
        }
        ordered = ordered && lo[0] > kFloorTolerance;
        for (int n = 1; n < kCubes; ++n) ordered = ordered && lo[n] > hi[n - 1] + kFloorTolerance;
        if (f % 20 == 0)
            std::printf("%5d  %8.4f  %8.4f    %8.4f  %8.4f    %8.4f  %8.4f    %8.4f\n", f, lo[0], hi[0], lo[1], hi[1],
                        lo[2], hi[2], lo[3]);
    }

    // Back to the group snapshot, then the same frames again.
    group.evaluate(-1, kSnapshotFrame, &StackAndHang, nullptr);
    bool same = group.getCurrentFrame(-1) == kSnapshotFrame && Same(Scene(group), run[kSnapshotFrame]);
    for (int f = kSnapshotFrame + 1; f <= kFrames && same; ++f) {
        group.animate(-1, &StackAndHang);
        same = group.getCurrentFrame(-1) == f && Same(Scene(group), run[f]);
    }
    std::printf("group rewound to its snapshot at frame %d and replayed to frame %d\n", kSnapshotFrame, kFrames);
    std::printf("group replay bit-identical: %s\n", same ? "yes" : "no");
    std::printf("group valid: finite %s, stack on the floor and in order %s\n", finite ? "yes" : "no",
                ordered ? "yes" : "no");
    if (!(same && finite && ordered)) return 1;
    return FileAndEdits(group, editsSvgPath);
}

}  // namespace group

// ---- Gel drop ----

namespace drop {

constexpr int kFps = 60;
constexpr int kFrames = 360;
constexpr float kMetric = 0.1f;
constexpr float kStiffness = 1.25f;
constexpr float kFoldingStiffness = 0.3f;  // soft enough for the L's arm to fold under its weight
constexpr float kFoldingTilt = -0.45f;      // radians about z: the arm leans over the base
constexpr int kArmTop = 5;                  // the arm's cells run from j = 2 to this
constexpr float kGravity = -9.81f;
constexpr float kDropHeight = 0.2f;   // gap under each gel's lowest node at the start
constexpr int kMinSubFrames = 4;
constexpr float kFloorTolerance = -0.02f;
constexpr double kRestEnergy = 1e-5;  // largest final kinetic energy per node of a gel at rest
constexpr int kPictureFrames[] = {0, 20, 40, 80, 120, kFrames};

/// One gel of the scene with what its sub-frame callback needs.
struct DropGel {
    const char* name;
    const char* colour;
    GelLattice lattice;
    CZLGelObject* gel = nullptr;
    bool selfCollision = false;
    int subFrames = kMinSubFrames;
    ZWALLS floor{1, -1e6f, 1e6f, 0.0f, 1e6f, -1e6f, 1e6f};
    long correctedSubFrames = 0;  // sub-frames in which self collision moved nodes
    ZBUTTONINFO drag{};           // the host's drag record (word 0 set while dragging)
    std::vector<ZVECTOR> prev, now;

    DropGel(const char* n, const char* c, int ni, int nj, int nk) : name(n), colour(c), lattice(ni, nj, nk) {}
    ~DropGel() { delete gel; }
    DropGel(const DropGel&) = delete;
    DropGel& operator=(const DropGel&) = delete;
};

// The floor is the lower y wall (mask bit 8) on motion part 1, every node.
constexpr int kAllNodes = 1;
constexpr int kLowerYWall = 8;
// Collision part 1 starts as the surface nodes: the surface against itself.
constexpr int kSurface = 1;
constexpr int kActiveFromPart = 1;

// The user-data word is 32 bits wide (unsigned long is on Windows), too
// narrow for a pointer on 64-bit Windows: it holds the gel's place in this
// list, counted from 1.
std::vector<DropGel*>& SceneGels() {
    static std::vector<DropGel*> gels;
    return gels;
}
unsigned long SceneGelWord(DropGel* g) {
    SceneGels().push_back(g);
    return static_cast<unsigned long>(SceneGels().size());
}
DropGel* SceneGel(unsigned long data) { return SceneGels().at(data - 1); }

/// The cube's sub-frame work: the drag of a node when one is in progress, then the floor.
int CubeSubFrame(CZLGelObject* gel, int, unsigned long data) {
    DropGel* g = SceneGel(data);
    if (gel == nullptr) return g->subFrames;
    if (g->drag.word[0] != 0) gel->sustainCursor(&g->drag);
    gel->sustainWalls(kAllNodes, kLowerYWall, &g->floor);
    return 0;
}

/// The L's sub-frame work: its surface kept from passing through itself
/// (the octree of its faces rebuilt at their predicted centres first), then
/// the floor, so that a collision push cannot move a node under it.
int FoldingSubFrame(CZLGelObject* gel, int, unsigned long data) {
    DropGel* g = SceneGel(data);
    if (gel == nullptr) return g->subFrames;
    gel->updateOTree();
    if (gel->collision(kSurface, kSurface, kActiveFromPart, 0.0f, 0) != 0) ++g->correctedSubFrames;
    gel->sustainWalls(kAllNodes, kLowerYWall, &g->floor);
    return 0;
}

std::vector<ZVECTOR> Positions(CZLGelObject& gel) {
    std::vector<ZVECTOR> out(static_cast<size_t>(gel.getNPts()) + 1, ZVECTOR{0.0f, 0.0f, 0.0f});
    for (int e = 1; e <= gel.getNPts(); ++e) gel.getPosElt(e, -2, 14, &out[e]);
    return out;
}

/// Builds the gel from the lattice's cells, checks that the form numbered and
/// placed its nodes as the lattice says, starts it at rest, turns it by `tilt`
/// (radians about z, through its centre), lifts its lowest node to the drop
/// height and places its centre at x = `x`; that start becomes stored state 0.
bool Build(DropGel& g, float x, float tilt, float stiffness) {
    g.lattice.build();
    ZCUBE cube = {g.lattice.ni(), g.lattice.nj(), g.lattice.nk(), kMetric, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&cube);
    for (int k = 1; k < cube.nk; ++k)
        for (int j = 1; j < cube.nj; ++j)
            for (int i = 1; i < cube.ni; ++i)
                if (g.lattice.filled(i, j, k)) form.fillElement(i, j, k);
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[3] = stiffness;
    matter.m[8] = 0.0f;
    matter.m[9] = kGravity;
    matter.m[10] = 0.0f;
    const int advised = static_cast<int>(std::ceil(ZGetOptimumFr(kFps, kMetric, &matter)));
    g.subFrames = advised > kMinSubFrames ? advised : kMinSubFrames;
    g.gel = form.createGel(1, kFps, 0, 0, &matter);
    if (g.gel == nullptr || g.gel->getNPts() != g.lattice.nodeCount()) {
        std::printf("%s: the form built no gel of %d nodes\n", g.name, g.lattice.nodeCount());
        return false;
    }
    // The form centres the box on the origin with the metric as spacing.
    for (int n = 1; n <= g.lattice.nodeCount(); ++n) {
        const GelLattice::Point p = g.lattice.point(n);
        ZVECTOR at{0.0f, 0.0f, 0.0f};
        g.gel->getPosElt(n, 0, 14, &at);
        const float ex = ((p.i - 1) - (cube.ni - 1) / 2.0f) * kMetric;
        const float ey = ((p.j - 1) - (cube.nj - 1) / 2.0f) * kMetric;
        const float ez = ((p.k - 1) - (cube.nk - 1) / 2.0f) * kMetric;
        if (std::fabs(at.x - ex) > 1e-5f || std::fabs(at.y - ey) > 1e-5f || std::fabs(at.z - ez) > 1e-5f) {
            std::printf("%s: node %d is not at lattice point (%d, %d, %d)\n", g.name, n, p.i, p.j, p.k);
            return false;
        }
    }
    g.gel->setUserData(SceneGelWord(&g));
    g.gel->makePhysical(0);
    g.gel->initialise(-1);
    g.gel->setState(0);
    if (tilt != 0.0f) {
        ZVECTOR axis{0.0f, 0.0f, tilt};
        ZMATRIX turn;
        ZGetRotMat(&axis, &turn);
        ZVECTOR centre{0.0f, 0.0f, 0.0f};
        g.gel->getPos(kAllNodes, -2, 14, &centre, nullptr, nullptr);
        g.gel->rotate(-2, &centre, &turn);
    }
    std::vector<ZVECTOR> start = Positions(*g.gel);
    ZVECTOR centre{0.0f, 0.0f, 0.0f};
    g.gel->getPos(kAllNodes, -2, 14, &centre, nullptr, nullptr);
    float lowest = start[1].y;
    for (size_t e = 1; e < start.size(); ++e) lowest = std::fmin(lowest, start[e].y);
    ZVECTOR lift{x - centre.x, kDropHeight - lowest, 0.0f};
    g.gel->translate(-2, &lift);
    g.gel->setState(0);
    g.now = Positions(*g.gel);
    return true;
}

/// Centre height, lowest node and kinetic energy per unit node mass (with
/// velocities from the frame's displacement) of one gel.
struct Row {
    float centreY, lowest;
    double kinetic;
    bool finite;
};

Row Measure(DropGel& g) {
    Row r{0.0f, g.now[1].y, 0.0, true};
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    g.gel->getPos(kAllNodes, -2, 14, &c, nullptr, nullptr);
    r.centreY = c.y;
    for (size_t e = 1; e < g.now.size(); ++e) {
        const ZVECTOR& p = g.now[e];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) r.finite = false;
        r.lowest = std::fmin(r.lowest, p.y);
        const double vx = (p.x - g.prev[e].x) * kFps, vy = (p.y - g.prev[e].y) * kFps,
                     vz = (p.z - g.prev[e].z) * kFps;
        r.kinetic += 0.5 * (vx * vx + vy * vy + vz * vz);
    }
    if (!std::isfinite(r.centreY) || !std::isfinite(r.kinetic)) r.finite = false;
    return r;
}

/// Mean height of the L's arm (the nodes above its base, lattice j >= 3) over
/// the mean height of its base's top beyond the bend (j = 2, i >= 3): once the
/// arm has folded down onto the base it is positive, and negative when the arm
/// has sunk into the base.
double ArmAboveBase(const DropGel& g) {
    double arm = 0.0, top = 0.0;
    int armCount = 0, topCount = 0;
    for (int n = 1; n <= g.lattice.nodeCount(); ++n) {
        const GelLattice::Point p = g.lattice.point(n);
        if (p.j >= 3) {
            arm += g.now[n].y;
            ++armCount;
        } else if (p.j == 2 && p.i >= 3) {
            top += g.now[n].y;
            ++topCount;
        }
    }
    if (armCount == 0 || topCount == 0) return 0.0;
    return arm / armCount - top / topCount;
}

// ---- Drawing through the engine's camera ----

constexpr int kPanelWidth = 320;
constexpr int kPanelHeight = 240;
constexpr float kSceneBox = 0.45f;     // half-size of the box the default view frames
constexpr float kCameraHeight = 0.8f;  // the eye above the floor, looking down on it
constexpr float kFocusHeight = 0.25f;
constexpr float kSideTurn = 90.0f;     // degrees of yaw from the front view to the side view
constexpr float kPixelSlack = 0.01f;   // clipped ends lie on the window's edge

/// The panel window: kPanelWidth x kPanelHeight pixels, the view's centre in its middle.
ZGWININFO PanelWindow() { return DrawingWindow(kPanelWidth, kPanelHeight); }

/// The panel window's drawing camera on a box of half-size boxHalf, focused
/// on focus (the axes of focusMask) from eyeHeight, drawing the faces in view.
CZLCamera* SceneCamera(float boxHalf, int focusMask, ZVECTOR focus, float eyeHeight) {
    return NewDrawingCamera(boxHalf, kPanelWidth, kPanelHeight, focusMask, focus, eyeHeight);
}

/// The front camera of the drop: the default view of the scene's box, looking down on the floor.
CZLCamera* FrontCamera() { return SceneCamera(kSceneBox, 4, ZVECTOR{0.0f, kFocusHeight, 0.0f}, kCameraHeight); }

/// The drawing in progress: the panel's window, the stroke the link callback
/// adds to, and the count of ends that fell outside the window.
struct Drawing {
    ZGWININFO win;
    PictureStroke* stroke;
    int outside;
};
Drawing* g_drawing = nullptr;

bool InWindow(const ZVECTOR& p) {
    return p.x >= -kPixelSlack && p.x <= kPanelWidth + kPixelSlack && p.y >= -kPixelSlack &&
           p.y <= kPanelHeight + kPixelSlack;
}

/// One line in view coordinates, its outside end already moved onto the
/// side of the view, into window pixels of the drawing's stroke.
void AddLine(const ZVECTOR2* a, const ZVECTOR2* b) {
    ZVECTOR pa{a->x, a->y, 0.0f}, pb{b->x, b->y, 0.0f};
    CZLCamera::tf2DToWin2D(&g_drawing->win, &pa, &pa);
    CZLCamera::tf2DToWin2D(&g_drawing->win, &pb, &pb);
    if (!InWindow(pa) || !InWindow(pb)) ++g_drawing->outside;
    g_drawing->stroke->lines.push_back(PictureLine{pa.x, pa.y, pb.x, pb.y});
}

/// The gel's iterateL2 callback: one lattice link.
void DrawLink(CZLGelObject*, ZVECTOR2* a, ZVECTOR2* b, unsigned long) { AddLine(a, b); }

/// The floor under the gels through the camera; empty when a corner lies behind it.
std::vector<PictureLine> Floor(CZLCamera& cam, const ZGWININFO& win) {
    const ZVECTOR corner[4] = {{-1.0f, 0.0f, 0.45f}, {0.95f, 0.0f, 0.45f}, {0.95f, 0.0f, -0.45f}, {-1.0f, 0.0f, -0.45f}};
    std::vector<PictureLine> outline;
    for (const ZVECTOR& c : corner) {
        ZVECTOR p = c;
        cam.tf3DTo2D(&p, &p);
        if (p.z <= 0.0f) return {};
        CZLCamera::tf2DToWin2D(const_cast<ZGWININFO*>(&win), &p, &p);
        outline.push_back(PictureLine{p.x, p.y, p.x, p.y});
    }
    return outline;
}

/// The panel of the current frame as the camera sees it; counts the links
/// drawn and the ends that fell outside the window.
PicturePanel Panel(int frame, const char* view, CZLCamera& cam, DropGel* const* gels, int count, int* links,
                   int* outside) {
    PicturePanel p;
    char caption[64];
    std::snprintf(caption, sizeof caption, "%s, frame %d (%.2f s)", view, frame, static_cast<double>(frame) / kFps);
    p.caption = caption;
    Drawing d{PanelWindow(), nullptr, 0};
    p.floor = Floor(cam, d.win);
    p.strokes.reserve(static_cast<size_t>(count));
    for (int g = 0; g < count; ++g) {
        p.strokes.push_back(PictureStroke{gels[g]->colour, {}});
        d.stroke = &p.strokes.back();
        g_drawing = &d;
        gels[g]->gel->iterateL2(&cam, &DrawLink);
        g_drawing = nullptr;
        *links += static_cast<int>(p.strokes.back().lines.size());
    }
    *outside += d.outside;
    return p;
}

bool IsPictureFrame(int f) {
    for (int p : kPictureFrames)
        if (p == f) return true;
    return false;
}

/// Picking: the node of the cube that nearestR2 finds under the pixel of the
/// middle of the cube's top front edge, then a drag of that node with the
/// cursor constraint up and to the right for kDragFrames frames, and the
/// picks under the same pixel and under the drag target's pixel.
constexpr int kDragFrames = 20;
constexpr float kDragLift = 0.25f;
constexpr float kDragAside = 0.15f;

int PickAndDrag(DropGel& cube, CZLCamera& cam) {
    ZGWININFO win = PanelWindow();
    float top = -1e30f, front = -1e30f;
    ZVECTOR centre{0.0f, 0.0f, 0.0f};
    cube.gel->getPos(kAllNodes, -2, 14, &centre, nullptr, nullptr);
    for (size_t e = 1; e < cube.now.size(); ++e) {
        top = std::fmax(top, cube.now[e].y);
        front = std::fmax(front, cube.now[e].z);
    }
    ZVECTOR edge{centre.x, top, front};
    cam.tf3DTo2D(&edge, &edge);
    CZLCamera::tf2DToWin2D(&win, &edge, &edge);
    const int px = static_cast<int>(std::lround(edge.x)), py = static_cast<int>(std::lround(edge.y));
    int picked = 0;
    ZVECTOR at{0.0f, 0.0f, 0.0f};
    cube.gel->nearestR2(kAllNodes, px, py, &win, &cam, &picked, &at);
    if (picked == 0) {
        std::printf("pick: no node under pixel (%d, %d)\n", px, py);
        return 1;
    }
    ZVECTOR start{0.0f, 0.0f, 0.0f};
    cube.gel->getPosElt(picked, -2, 14, &start);
    std::printf("pick under pixel (%d, %d): node %d at pixel (%.1f, %.1f), position (%.3f, %.3f, %.3f)\n", px, py,
                picked, at.x, at.y, start.x, start.y, start.z);

    const ZVECTOR target{start.x + kDragAside, start.y + kDragLift, start.z};
    cube.drag.word[0] = 1;
    cube.drag.word[1] = picked;
    cube.drag.word[3] = cube.gel->getGeln();
    std::memcpy(&cube.drag.word[17], &target, sizeof target);
    for (int f = 0; f < kDragFrames; ++f) cube.gel->animate(&CubeSubFrame);
    cube.now = Positions(*cube.gel);
    ZVECTOR dragged{0.0f, 0.0f, 0.0f};
    cube.gel->getPosElt(picked, -2, 14, &dragged);

    int again = 0, atTarget = 0;
    ZVECTOR againPx{0.0f, 0.0f, 0.0f}, targetPx = target;
    cube.gel->nearestR2(kAllNodes, px, py, &win, &cam, &again, &againPx);
    cam.tf3DTo2D(&targetPx, &targetPx);
    CZLCamera::tf2DToWin2D(&win, &targetPx, &targetPx);
    const int tx = static_cast<int>(std::lround(targetPx.x)), ty = static_cast<int>(std::lround(targetPx.y));
    cube.gel->nearestR2(kAllNodes, tx, ty, &win, &cam, &atTarget, nullptr);
    cube.drag = ZBUTTONINFO{};
    std::printf("after dragging node %d for %d frames to (%.3f, %.3f, %.3f), now at (%.3f, %.3f, %.3f):\n", picked,
                kDragFrames, target.x, target.y, target.z, dragged.x, dragged.y, dragged.z);
    std::printf("  pick under pixel (%d, %d): node %d at pixel (%.1f, %.1f)\n", px, py, again, againPx.x, againPx.y);
    std::printf("  pick under the target's pixel (%d, %d): node %d\n", tx, ty, atTarget);
    const bool ok = atTarget == picked && again != 0;
    std::printf("pick valid: the dragged node is found at its target %s\n", ok ? "yes" : "no");
    return ok ? 0 : 1;
}

/// The main scene: a cube gel and an L-shaped gel, apart on one floor, fall
/// from the drop height, bounce and come to rest; the L lands leaning, so its
/// upright arm folds down onto its base while its self collision keeps the two
/// from passing through each other. Prints the frame table, writes the picture
/// to svgPath and returns non-zero when the drop went wrong.
int GelDrop(const char* svgPath) {
    DropGel cube("cube", "#1f5fbf", 7, 7, 7);
    for (int k = 1; k < 7; ++k)
        for (int j = 1; j < 7; ++j)
            for (int i = 1; i < 7; ++i) cube.lattice.fill(i, j, k);
    // An L two cells deep: a base of 6 x 1 cells and an arm of 1 x 4 cells
    // rising from its left end.
    DropGel ell("L", "#d0601a", 7, kArmTop + 1, 3);
    ell.selfCollision = true;
    for (int k = 1; k <= 2; ++k) {
        for (int i = 1; i <= 6; ++i) ell.lattice.fill(i, 1, k);
        for (int j = 2; j <= kArmTop; ++j) ell.lattice.fill(1, j, k);
    }
    if (!Build(cube, -0.55f, 0.0f, kStiffness) || !Build(ell, 0.35f, kFoldingTilt, kFoldingStiffness)) return 1;
    DropGel* gels[2] = {&cube, &ell};
    std::printf("gel drop at %d fps onto the floor y = 0: %s %d nodes, %d sub-frames per frame; "
                "%s %d nodes, %d surface faces, self collision on, %d sub-frames per frame\n",
                kFps, cube.name, cube.gel->getNPts(), cube.subFrames, ell.name, ell.gel->getNPts(),
                ell.gel->getNumFaces(), ell.subFrames);
    std::printf("        cube                            L\n");
    std::printf("frame   centre y   lowest      kinetic  centre y   lowest      kinetic\n");

    CZLCamera* front = FrontCamera();
    if (front == nullptr) {
        std::printf("no temporary file for the camera record\n");
        return 1;
    }
    // The side view: the same camera turned about the focus.
    CZLCamera side;
    side.set(front, 1);
    side.incViewAngY(kSideTurn);
    int frontLinks = 0, sideLinks = 0, outside = 0;
    std::vector<std::vector<PicturePanel>> rows(2);
    rows[0].push_back(Panel(0, "front", *front, gels, 2, &frontLinks, &outside));
    rows[1].push_back(Panel(0, "side", side, gels, 2, &sideLinks, &outside));
    bool finite = true;
    float lowest = 1e30f;
    Row last[2] = {};
    for (int f = 1; f <= kFrames; ++f) {
        for (DropGel* g : gels) {
            g->prev = g->now;
            g->gel->animate(g->selfCollision ? &FoldingSubFrame : &CubeSubFrame);
            g->now = Positions(*g->gel);
        }
        for (int g = 0; g < 2; ++g) {
            last[g] = Measure(*gels[g]);
            finite = finite && last[g].finite;
            lowest = std::fmin(lowest, last[g].lowest);
        }
        if (f % 10 == 0)
            std::printf("%5d   %8.4f  %7.4f  %11.6f  %8.4f  %7.4f  %11.6f\n", f, last[0].centreY, last[0].lowest,
                        last[0].kinetic, last[1].centreY, last[1].lowest, last[1].kinetic);
        if (IsPictureFrame(f)) {
            rows[0].push_back(Panel(f, "front", *front, gels, 2, &frontLinks, &outside));
            rows[1].push_back(Panel(f, "side", side, gels, 2, &sideLinks, &outside));
        }
    }
    std::printf("self collision corrected the L in %ld sub-frames\n", ell.correctedSubFrames);

    const int pickResult = PickAndDrag(cube, *front);
    if (!WritePanelsSvg(svgPath, rows, kPanelWidth, kPanelHeight)) {
        std::printf("the picture could not be written to %s\n", svgPath);
        delete front;
        return 1;
    }
    delete front;
    std::printf("picture of frames");
    for (int p : kPictureFrames) std::printf(" %d", p);
    std::printf(" from the front and the side: %s\n", svgPath);
    const bool drawn = frontLinks > 0 && sideLinks > 0 && outside == 0;
    std::printf("drawn through the engine's camera: %d links from the front, %d from the side, "
                "ends outside their window %d\n", frontLinks, sideLinks, outside);

    const bool onFloor = lowest > kFloorTolerance;
    const bool atRest = last[0].kinetic < kRestEnergy * cube.gel->getNPts() &&
                        last[1].kinetic < kRestEnergy * ell.gel->getNPts();
    const double fold = ArmAboveBase(ell);
    std::printf("L folded: mean height of its arm over the top of its base %.4f (%s)\n", fold,
                fold > 0.0 ? "on top, not passed through" : "passed through");
    std::printf("drop valid: finite %s, lowest node %.4f (floor tolerance %.2f) %s, at rest %s\n",
                finite ? "yes" : "no", static_cast<double>(lowest), static_cast<double>(kFloorTolerance),
                onFloor ? "yes" : "no", atRest ? "yes" : "no");
    return finite && onFloor && atRest && fold > 0.0 && drawn && pickResult == 0 ? 0 : 1;
}

}  // namespace drop


// ---- Gel on a mesh ----

namespace ramp {

constexpr int kFrames = 360;
constexpr float kSlope = 0.45f;        // radians: the ramp's tilt
constexpr float kRampStart = -1.2f;    // x of the ramp's top edge; it meets the floor at x = 0
constexpr float kFloorEnd = 1.0f;
constexpr float kHalfWidth = 0.4f;     // the mesh runs from z = -0.4 to 0.4
constexpr float kCell = 0.2f;          // quad size along x and z
constexpr float kFriction = 0.25f;
constexpr int kFrictionField = 0x100;  // matter mask bit of field 7
constexpr float kStartX = -0.7f;       // the gel's centre over the ramp at the start
constexpr float kStartGap = 0.05f;     // between the ramp and the gel's lowest node
constexpr float kPassTolerance = 0.02f;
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
constexpr int kBothWays = 6;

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
    if (s->mesh.collision(kSurface, gel, kSurface, 0.0f, kBothWays) != 0) ++s->contactSubFrames;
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
/// ends that fell outside the window.
PicturePanel Panel(int frame, CZLCamera& cam, Scene& scene, int* meshEdges, int* links, int* outside) {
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
    *outside += d.outside;
    return p;
}

/// The scene: a gel cube dropped onto a ramp of a polygon mesh slides down
/// onto the mesh's floor and comes to rest there. The mesh is the gel's only
/// support. Fails on a non-finite position, on a node more than the tolerance
/// below the mesh surface, or on a gel not at rest at the end.
int GelOnMesh(const char* svgPath) {
    Scene scene;
    int edges = 0;
    if (!BuildMesh(scene.mesh, &edges)) {
        std::printf("the ramp mesh could not be made\n");
        return 1;
    }
    drop::DropGel& g = scene.gel;
    for (int k = 1; k < 5; ++k)
        for (int j = 1; j < 5; ++j)
            for (int i = 1; i < 5; ++i) g.lattice.fill(i, j, k);
    // Turned to lie parallel to the ramp, then placed a small gap over it.
    if (!drop::Build(g, kStartX, -kSlope, drop::kStiffness)) return 1;
    std::vector<ZVECTOR> start = drop::Positions(*g.gel);
    float gap = 1e30f;
    for (size_t e = 1; e < start.size(); ++e) gap = std::fmin(gap, start[e].y - Surface(start[e].x));
    ZVECTOR lift{0.0f, kStartGap - gap, 0.0f};
    g.gel->translate(-2, &lift);
    ZMATTER friction;
    ZSetDefaultMatter(&friction);
    friction.m[7] = kFriction;
    g.gel->setMatter(1, -2, kFrictionField, &friction);
    g.gel->setState(0);
    Scenes().push_back(&scene);
    g.gel->setUserData(static_cast<unsigned long>(Scenes().size()));
    g.now = drop::Positions(*g.gel);
    std::printf("gel on a mesh at %d fps: %d nodes, %d sub-frames per frame, friction %.2f; mesh of "
                "%d points, a ramp tilted %.2f rad and a floor\n",
                drop::kFps, g.gel->getNPts(), g.subFrames, static_cast<double>(kFriction),
                scene.mesh.getNPts(), static_cast<double>(kSlope));
    std::printf("frame   centre x   centre y   below mesh      kinetic\n");

    CZLCamera* cam = drop::SceneCamera(kViewBox, 2 | 4, ZVECTOR{kViewFocusX, kViewFocusY, 0.0f}, kViewHeight);
    if (cam == nullptr) {
        std::printf("no temporary file for the camera record\n");
        return 1;
    }
    int meshEdges = 0, links = 0, outside = 0;
    std::vector<std::vector<PicturePanel>> rows(1);
    auto panel = [&](int frame) { rows[0].push_back(Panel(frame, *cam, scene, &meshEdges, &links, &outside)); };
    panel(0);
    bool finite = true;
    float deepest = 0.0f;  // largest depth of a node under the mesh surface
    drop::Row last{};
    ZVECTOR centre{0.0f, 0.0f, 0.0f};
    std::vector<ZVECTOR> centres;
    for (int f = 1; f <= kFrames; ++f) {
        g.prev = g.now;
        g.gel->animate(&OnMeshSubFrame);
        g.now = drop::Positions(*g.gel);
        last = drop::Measure(g);
        finite = finite && last.finite;
        for (size_t e = 1; e < g.now.size(); ++e) {
            const ZVECTOR& p = g.now[e];
            if (p.x >= kRampStart && p.x <= kFloorEnd && std::fabs(p.z) <= kHalfWidth)
                deepest = std::fmax(deepest, Surface(p.x) - p.y);
        }
        g.gel->getPos(1, -2, 14, &centre, nullptr, nullptr);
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
    const bool drawn = meshEdges == edges * panels && links > 0 && outside == 0;
    std::printf("drawn through the engine's camera: %d mesh edges in %d panels (%d each), %d links, "
                "ends outside their window %d\n", meshEdges, panels, edges, links, outside);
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
    const bool slid = centre.x > 0.2f;
    std::printf("centre moved %.5f over the last %d frames\n", static_cast<double>(drift), kRestFrames);
    std::printf("gel on mesh valid: finite %s, deepest node under the mesh %.4f (tolerance %.2f) %s, "
                "slid onto the floor %s, at rest %s\n",
                finite ? "yes" : "no", static_cast<double>(deepest), static_cast<double>(kPassTolerance),
                notThrough ? "yes" : "no", slid ? "yes" : "no", atRest ? "yes" : "no");
    return finite && notThrough && slid && atRest && drawn ? 0 : 1;
}

}  // namespace ramp

// ---- A mesh bound to its gel ----

namespace bound {

constexpr int kFrames = 120;
constexpr int kRings = 7;                // latitude bands of the ball
constexpr int kSectors = 12;             // longitude sectors
constexpr float kRadius = 0.25f;
constexpr float kStartY = 0.45f;         // the ball's centre at the start
constexpr float kSoft = 1.0f;            // stiffness: soft enough to squash on landing
constexpr int kPictureFrames[] = {0, 15, 25, 40, kFrames};

struct Ball {
    ZWALLS floor{1, -1e6f, 1e6f, 0.0f, 1e6f, -1e6f, 1e6f};
    int subFrames = drop::kMinSubFrames;
};

// The ball of the running scene (a gel's user-data word cannot hold a
// pointer on every platform).
Ball* g_ball = nullptr;

int BallSubFrame(CZLGelObject* gel, int, unsigned long) {
    Ball* b = g_ball;
    if (gel == nullptr) return b->subFrames;
    gel->sustainWalls(drop::kAllNodes, drop::kLowerYWall, &b->floor);
    return 0;
}

/// A low-polygon sphere generated here: poles and rings of points, triangles between them.
bool MakeBall(CZLGeoObject& geo) {
    zlgeoinfo_tag info = {};
    std::strcpy(info.name, "ball");
    info.nPts = 2 + (kRings - 1) * kSectors;
    info.nF3 = 2 * kSectors * (kRings - 1);
    if (geo.create(&info, 1, 0) != 1) return false;
    const float pi = 3.14159265f;
    geo.setEltP3(1, 0.0f, kStartY + kRadius, 0.0f);
    for (int r = 1; r < kRings; ++r)
        for (int s = 0; s < kSectors; ++s) {
            const float th = pi * r / kRings, ph = 2.0f * pi * s / kSectors;
            geo.setEltP3(2 + (r - 1) * kSectors + s, kRadius * std::sin(th) * std::cos(ph),
                         kStartY + kRadius * std::cos(th), kRadius * std::sin(th) * std::sin(ph));
        }
    const int south = info.nPts;
    geo.setEltP3(south, 0.0f, kStartY - kRadius, 0.0f);
    auto at = [](int r, int s) { return 2 + (r - 1) * kSectors + (s % kSectors); };
    int t = 1;
    for (int s = 0; s < kSectors; ++s) {
        geo.setEltF3(t++, 1, at(1, s + 1), at(1, s));
        geo.setEltF3(t++, south, at(kRings - 1, s), at(kRings - 1, s + 1));
    }
    for (int r = 1; r + 1 < kRings; ++r)
        for (int s = 0; s < kSectors; ++s) {
            geo.setEltF3(t++, at(r, s), at(r, s + 1), at(r + 1, s));
            geo.setEltF3(t++, at(r, s + 1), at(r + 1, s + 1), at(r + 1, s));
        }
    geo.closeSetElts();
    return true;
}

/// The mesh's triangle edges and the gel's links through the camera.
PicturePanel Panel(int frame, CZLCamera& cam, CZLGeoObject& geo, zlgeoinfo_tag& info, CZLGelObject* gel,
                   int* edges) {
    PicturePanel p;
    char caption[64];
    std::snprintf(caption, sizeof caption, "bound mesh, frame %d (%.2f s)", frame,
                  static_cast<double>(frame) / drop::kFps);
    p.caption = caption;
    drop::Drawing d{drop::PanelWindow(), nullptr, 0};
    p.floor = drop::Floor(cam, d.win);
    p.strokes.push_back(PictureStroke{"#b0b0b0", {}});
    d.stroke = &p.strokes.back();
    drop::g_drawing = &d;
    gel->iterateL2(&cam, &drop::DrawLink);
    drop::g_drawing = nullptr;
    p.strokes.push_back(PictureStroke{"#1f7f3f", {}});
    ZVECTOR* pts = geo.getVList();
    for (int t = 1; t <= info.nF3; ++t)
        for (int c = 0; c < 3; ++c) {
            ZVECTOR a = pts[info.triangles[t].node[c]], b = pts[info.triangles[t].node[(c + 1) % 3]];
            cam.tf3DTo2D(&a, &a);
            cam.tf3DTo2D(&b, &b);
            if (a.z <= 0.0f || b.z <= 0.0f) continue;
            CZLCamera::tf2DToWin2D(&d.win, &a, &a);
            CZLCamera::tf2DToWin2D(&d.win, &b, &b);
            p.strokes.back().lines.push_back(PictureLine{a.x, a.y, b.x, b.y});
            ++*edges;
        }
    return p;
}

/// A ball mesh builds its gel with createGGel; the gel falls onto the floor
/// and squashes, and the mesh follows its lattice by update every frame.
int BoundMesh(const char* svgPath) {
    CZLGeoObject geo;
    if (!MakeBall(geo)) {
        std::printf("the ball mesh could not be made\n");
        return 1;
    }
    zlgeoinfo_tag info = {};
    geo.getInfo(&info);
    Ball ball;
    ZCUBE cube{};
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[3] = kSoft;
    matter.m[8] = 0.0f;
    matter.m[9] = drop::kGravity;
    matter.m[10] = 0.0f;
    char name[] = "ball gel";
    g_ball = &ball;
    CZLGelObject* gel = geo.createGGel(1, drop::kFps, 0, 0, -1, name, 12, 3, 4, 6, &cube, &matter, 0);
    if (gel == nullptr) {
        std::printf("createGGel made no gel around the ball\n");
        return 1;
    }
    const int advised = static_cast<int>(std::ceil(ZGetOptimumFr(drop::kFps, cube.metric, &matter)));
    ball.subFrames = advised > drop::kMinSubFrames ? advised : drop::kMinSubFrames;
    int tied = 0;
    for (int i = 1; i <= info.nPts; ++i) tied += geo.getMGelElt(i) != 0 ? 1 : 0;
    std::printf("bound mesh: a ball of %d points and %d triangles built a gel of %d nodes "
                "(box %d x %d x %d, metric %.3f); %d points tied to its cells\n",
                info.nPts, info.nF3, gel->getNPts(), cube.ni, cube.nj, cube.nk,
                static_cast<double>(cube.metric), tied);
    CZLCamera* cam = drop::FrontCamera();
    if (cam == nullptr) {
        std::printf("no temporary file for the camera record\n");
        delete gel;
        return 1;
    }
    int edges = 0;
    std::vector<std::vector<PicturePanel>> rows(1);
    rows[0].push_back(Panel(0, *cam, geo, info, gel, &edges));
    float lowest = 1e30f, minHeight = 1e30f;
    bool finite = true;
    for (int f = 1; f <= kFrames; ++f) {
        gel->animate(&BallSubFrame);
        geo.update();
        ZWALLS box;
        geo.getBounds(&box);
        finite = finite && std::isfinite(box.ymin) && std::isfinite(box.ymax);
        lowest = std::fmin(lowest, box.ymin);
        minHeight = std::fmin(minHeight, box.ymax - box.ymin);
        if (f % 20 == 0)
            std::printf("  frame %3d: mesh from y %.4f to %.4f\n", f, static_cast<double>(box.ymin),
                        static_cast<double>(box.ymax));
        for (int pf : kPictureFrames)
            if (pf == f) rows[0].push_back(Panel(f, *cam, geo, info, gel, &edges));
    }
    delete cam;
    const bool written = WritePanelsSvg(svgPath, rows, drop::kPanelWidth, drop::kPanelHeight);
    std::printf("picture of the bound mesh (%d edges drawn): %s\n", edges, written ? svgPath : "not written");
    const bool squashed = minHeight < 2.0f * kRadius * 0.97f && minHeight > 0.02f;  // squashed, never flattened or turned over
    const bool onFloor = lowest > drop::kFloorTolerance - 0.03f;
    std::printf("bound mesh valid: finite %s, lowest point %.4f %s, squashed to %.4f of %.4f %s\n",
                finite ? "yes" : "no", static_cast<double>(lowest), onFloor ? "yes" : "no",
                static_cast<double>(minHeight), static_cast<double>(2.0f * kRadius), squashed ? "yes" : "no");
    delete gel;  // the mesh is unbound by the gel's destruction
    const bool unbound = geo.getMGel() == nullptr && geo.getMGeln() == 0;
    std::printf("after the gel is destroyed the mesh is unbound: %s\n", unbound ? "yes" : "no");
    return finite && onFloor && squashed && written && tied == info.nPts && unbound ? 0 : 1;
}

}  // namespace bound

}  // namespace

int main(int argc, char** argv) {
    const char* svgPath = argc > 1 ? argv[1] : "gel_drop.svg";
    const char* pileSvgPath = argc > 2 ? argv[2] : "gel_pile.svg";
    std::printf("zelloid loaded: g_pZL %s\n", g_pZL != nullptr ? "set" : "not set");

    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    std::printf("advised sub-frames for default matter at 30 fps, metric 1: %g\n",
                ZGetOptimumFr(30, 1.0f, &matter));

    ZVECTOR axis{0.0f, 0.0f, 1.5707964f};
    ZMATRIX turn;
    ZGetRotMat(&axis, &turn);
    ZVECTOR x{1.0f, 0.0f, 0.0f};
    ZRotateVector(&x, &x, &turn);
    std::printf("x turned a quarter about z: (%.3f, %.3f, %.3f)\n", x.x, x.y, x.z);

    POINT pts[2] = {{1, 2}, {3, 4}};
    if (g_pZL != nullptr) {
        g_pZL->IsSteady(pts, 2);
        std::printf("IsSteady on unchanged points: %d\n", g_pZL->IsSteady(pts, 2));
    }
    if (GelRoundTrip() != 0) return 1;
    if (HangingGel() != 0) return 1;
    // The other scenes' pictures lie beside the drop's: name.svg -> name_mesh.svg and so on.
    std::string meshSvg = svgPath;
    const size_t dot = meshSvg.rfind(".svg");
    const std::string editsSvg =
        (dot != std::string::npos ? std::string(svgPath).substr(0, dot) : std::string(svgPath)) + "_edits.svg";
    if (group::GroupScene(editsSvg.c_str()) != 0) return 1;
    if (drop::GelDrop(svgPath) != 0) return 1;
    meshSvg = (dot != std::string::npos ? meshSvg.substr(0, dot) : meshSvg) + "_mesh.svg";
    if (ramp::GelOnMesh(meshSvg.c_str()) != 0) return 1;
    // The bound mesh's picture: name.svg -> name_bound.svg.
    const std::string boundSvg =
        (dot != std::string::npos ? std::string(svgPath).substr(0, dot) : std::string(svgPath)) + "_bound.svg";
    if (bound::BoundMesh(boundSvg.c_str()) != 0) return 1;
    return pile::GelPile(pileSvgPath, 8, 360);
}
