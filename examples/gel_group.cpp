// gel_group.cpp - the example host's group of gels: a stack of three cubes of
// different stiffness and a hanging gel driven together, rewound to a group
// snapshot and replayed bit for bit, then saved to a group file, loaded into
// a new group and re-shaped by the form there.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "example_scenes.h"
#include "gel_lattice_picture.h"
#include "gel_pile_scene.h"
#include "host_gels.h"
#include "scene_camera.h"
#include "scene_checks.h"
#include "zelloid.h"

namespace group {

namespace {

constexpr int kFps = 60;
constexpr int kFrames = 120;
constexpr int kSnapshotFrame = 60;
constexpr float kMetric = 0.1f;
constexpr float kGravity = -9.81f;
constexpr int kCubes = 3;                              // gels 1..3, bottom to top
constexpr float kCubeStiffness[kCubes] = {2.0f, 1.0f, 0.5f};
constexpr int kCubePoints = 4;                         // lattice points per axis
// Each cube starts 5 mm above the one below. The cubes are stacked by walls
// (each cube's floor is the predicted top of the one below, a support that
// does not feel the load), so a cube that fell onto a bouncing support would be
// thrown up as from a trampoline.
constexpr float kCubeGap = 0.005f;
constexpr int kHanging = 4;                            // gel number of the hanging gel
constexpr int kHangingPoints = 5;
constexpr float kHangingStiffness = 2.0f;
constexpr float kHangingTop = 1.4f;
constexpr int kAllNodes = ZPART_ALL;
constexpr int kLowerYWall = ZWALL_YMIN;
constexpr int kTopPart = 4;                            // motion part of the held top layer
constexpr float kFloorTolerance = -0.02f;
constexpr double kCell = kMetric;                      // lattice spacing of every gel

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
    matter.m[ZMATTER_STIFFNESS] = stiffness;
    matter.m[ZMATTER_GRAVITY_Y] = kGravity;
    matter.m[ZMATTER_SUBFRAMES] = std::ceil(ZGetOptimumFr(kFps, kMetric, &matter));
    CZLGelForm form(&cube);
    form.fill();
    CZLGelObject* gel = form.createGel(geln, kFps, 0, 0, &matter);
    if (gel == nullptr) return nullptr;
    gel->makePhysical(ZSTATE_FIRST);
    gel->initialise(ZSTATE_REST);
    gel->setState(ZSTATE_FIRST);
    std::vector<ZVECTOR> start = Positions(*gel);
    ZVECTOR centre{0.0f, 0.0f, 0.0f};
    gel->getPos(kAllNodes, ZSTATE_CURRENT, ZAXIS_ALL, &centre, nullptr, nullptr);
    float lowest = start[1].y;
    for (size_t e = 1; e < start.size(); ++e) lowest = std::fmin(lowest, start[e].y);
    ZVECTOR lift{x - centre.x, bottom - lowest, 0.0f};
    gel->translate(ZSTATE_CURRENT, &lift);
    gel->setState(ZSTATE_FIRST);
    return gel;
}

}  // namespace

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
        g->getBoundsPart(n, kAllNodes, ZSTATE_PREDICTED, &box);
        floorY = box.ymax;
    }
    g->getZObject(kHanging)->sustainLFix(kTopPart, nullptr, nullptr);
    return 0;
}

namespace {

const char* GelName(int n) { return n < kCubes ? "cube" : "hanging gel"; }
int GelNumber(int n) { return n < kCubes ? n + 1 : n + 1 - kCubes; }

/// The checks of where gels 1..kHanging stand: no node under the floor and
/// no two gels inside each other.
void CheckPlaces(checks::Report& r, const std::vector<std::vector<ZVECTOR>>& now) {
    char what[96];
    for (int n = 0; n < kHanging; ++n) {
        std::snprintf(what, sizeof what, "%s %d lowest node (m, the floor at 0)", GelName(n), GelNumber(n));
        r.atLeast(what, checks::Lowest(now[n]), -checks::kFloorDepth);
        for (int m = n + 1; m < kHanging; ++m) {
            std::snprintf(what, sizeof what, "%s %d and %s %d overlap (cells)", GelName(n), GelNumber(n),
                          GelName(m), GelNumber(m));
            r.atMost(what, checks::BoxOverlap(checks::Bounds(now[n]), checks::Bounds(now[m])) / kCell,
                     checks::kOverlapCells);
        }
    }
}

/// The lowest node of gels 1..kHanging and the largest overlap of two of
/// them (in cells) in one frame, folded into the worst of a run so far.
void WorstOfRun(const std::vector<std::vector<ZVECTOR>>& now, double* lowest, double* overlap) {
    for (int n = 0; n < kHanging; ++n) {
        *lowest = checks::Least(*lowest, checks::Lowest(now[n]));
        for (int m = n + 1; m < kHanging; ++m)
            *overlap = checks::Most(*overlap, checks::BoxOverlap(checks::Bounds(now[n]), checks::Bounds(now[m])) / kCell);
    }
}

/// The worst of a run: its lowest node and its largest overlap of two gels.
void CheckRun(checks::Report& r, double lowest, double overlap) {
    r.atLeast("lowest node of a gel over the run (m, the floor at 0)", lowest, -checks::kFloorDepth);
    r.atMost("largest overlap of two gels over the run (cells)", overlap, checks::kOverlapCells);
}

/// The checks of gels 1..kHanging in one frame, against where they were
/// placed at rest in their shapes (placed) and the frame before (prev): where
/// they stand, every gel of its rest size; at rest at the end of a run
/// (resting), or else none faster than its fall from where it was placed
/// onto the floor, none moved aside by more than a cell and no mass centre
/// risen above where it was placed (dropped, a gel cannot bounce higher than
/// it started).
void CheckGroup(checks::Report& r, const std::vector<std::vector<ZVECTOR>>& placed,
                const std::vector<std::vector<ZVECTOR>>& prev, const std::vector<std::vector<ZVECTOR>>& now,
                bool resting) {
    char what[96];
    CheckPlaces(r, now);
    for (int n = 0; n < kHanging; ++n) {
        std::snprintf(what, sizeof what, "%s %d size change from rest", GelName(n), GelNumber(n));
        r.atMost(what, checks::SizeChange(placed[n], now[n]), checks::kSizeChange);
        const double speed = checks::MeanSpeed(prev[n], now[n], kFps);
        std::snprintf(what, sizeof what, "%s %d mean node speed (m/s)", GelName(n), GelNumber(n));
        if (resting) {
            r.atMost(what, speed, checks::kRestSpeed);
            continue;
        }
        r.atMost(what, speed, std::sqrt(-2.0 * kGravity * std::fmax(checks::Lowest(placed[n]), kCell)));
        const ZVECTOR a = checks::Centre(placed[n]), b = checks::Centre(now[n]);
        std::snprintf(what, sizeof what, "%s %d mass centre moved aside from where it was placed (cells)",
                      GelName(n), GelNumber(n));
        r.atMost(what, std::hypot(b.x - a.x, b.z - a.z) / kCell, 1.0);
        std::snprintf(what, sizeof what, "%s %d mass centre risen above where it was placed (m)", GelName(n), GelNumber(n));
        r.atMost(what, b.y - a.y, checks::kFloorDepth);
    }
}

/// Moves a gel the form rebuilt (at the origin, where the form builds) so
/// that the lower corner of its box lies where the old gel's lay: its old
/// cells stand where they stood and the new ones grow out of them. That
/// start becomes stored state 0.
void PlaceWhereItStood(CZLGelObject& gel, const checks::Box& stood) {
    const checks::Box now = checks::Bounds(Positions(gel));
    ZVECTOR move{stood.lo.x - now.lo.x, stood.lo.y - now.lo.y, stood.lo.z - now.lo.z};
    gel.translate(ZSTATE_CURRENT, &move);
    gel.setState(ZSTATE_FIRST);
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
/// gel's links in its colour, over the floor; counts the link ends that the
/// view clipped.
PicturePanel GroupPanel(CZLGelGroup& g, CZLCamera& cam, const char* caption, int* clipped) {
    PicturePanel p;
    p.caption = caption;
    const ZGWININFO win = DrawingWindow(kEditsWidth, kEditsHeight);
    p.floor = pile::PileFloor(cam, win, 1.0f);
    pile::PileDrawing d{{}, &p, win, 0};
    for (int n = 1; n <= kHanging; ++n) {
        d.gels.push_back(g.getZObject(n));
        p.strokes.push_back(PictureStroke{kGelColours[n - 1], {}});
    }
    pile::CurrentDrawing() = &d;
    g.iterateL2(-1, &cam, &pile::DrawPileLink);
    pile::CurrentDrawing() = nullptr;
    *clipped += d.clipped;
    return p;
}

}  // namespace

bool ReshapeLoaded(CZLGelGroup& loaded, GroupEdits* out) {
    const std::vector<std::vector<ZVECTOR>> stood = Scene(loaded);

    // The forms are given the cubes' boxes.
    ZCUBE box = {kCubePoints, kCubePoints, kCubePoints, kMetric, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&box);
    CZLGelObject* top = loaded.getZObject(kCubes);
    const int before = top->getNPts();
    const int face = TopFace(*top);
    out->filled = face != 0 && form.editTopology(&loaded, top, nullptr, 1, face) == top;
    if (out->filled) PlaceWhereItStood(*top, checks::Bounds(stood[kCubes - 1]));
    std::printf("cube %d re-shaped: a cell filled on its top face, %d -> %d nodes\n", kCubes, before,
                top->getNPts());

    ZCUBE box1 = {kCubePoints, kCubePoints, kCubePoints, kMetric, 1.0f, 1.0f, 1.0f};
    CZLGelForm form1(&box1);
    CZLGelObject* bottom = loaded.getZObject(1);
    ZMATTER matter;
    bottom->getMatterElt(1, ZSTATE_FIRST, ZMASK_ALL, &matter);
    const int before1 = bottom->getNPts();
    const bool extruded = form1.extrudeObject(&loaded, bottom, &matter, 1, 1) == bottom;
    if (!extruded) {
        std::printf("cube 1 was not extruded\n");
        return false;
    }
    // The extruded gel belongs to the host until it is made physical and listed again.
    bottom->makePhysical(ZSTATE_FIRST);
    bottom->initialise(ZSTATE_REST);
    PlaceWhereItStood(*bottom, checks::Bounds(stood[0]));
    loaded.addToZList(bottom);
    std::printf("cube 1 extruded by one layer along x: %d -> %d nodes\n", before1, bottom->getNPts());
    out->top = top;
    out->bottom = bottom;
    return true;
}

namespace {

/// Saves the group to a group file and loads it into a new group; there one
/// cube gets a cell on its top face, another grows a layer along x, and the
/// loaded group animates on from its stored states. The loaded group before
/// and after the edits is drawn into svgPath. A rebuilt gel is placed where
/// the old one stood.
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
        NewDrawingCamera(1.0f, kEditsWidth, kEditsHeight, ZAXIS_Y, ZVECTOR{0.0f, 0.5f, 0.0f}, 1.6f));
    std::vector<PicturePanel> panels;
    int clipped = 0;
    if (cam != nullptr) panels.push_back(GroupPanel(loaded, *cam, "loaded from the group file", &clipped));

    GroupEdits edits;
    if (!ReshapeLoaded(loaded, &edits)) return 1;
    CZLGelObject* top = edits.top;
    CZLGelObject* bottom = edits.bottom;
    const bool filled = edits.filled;
    const bool extruded = true;

    if (cam != nullptr) panels.push_back(GroupPanel(loaded, *cam, "cube 3 re-shaped, cube 1 extruded", &clipped));

    loaded.checkSync(-1);
    bool finite = true;
    constexpr int kLoadedFrames = 20;
    // Every gel was placed at rest in its shape: the rebuilt ones by the form,
    // the others in the group's start state.
    const std::vector<std::vector<ZVECTOR>> placed = Scene(loaded);
    checks::Report placedReport("edited group as placed");
    CheckPlaces(placedReport, placed);
    std::vector<std::vector<ZVECTOR>> prev;
    double lowest = INFINITY, overlap = 0.0;
    for (int fr = 1; fr <= kLoadedFrames; ++fr) {
        prev = Scene(loaded);
        loaded.animate(-1, &StackAndHang);
        WorstOfRun(Scene(loaded), &lowest, &overlap);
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
    // 20 frames after the start the cubes are still landing on each other.
    checks::Report report("edited group after 20 frames");
    CheckRun(report, lowest, overlap);
    CheckGroup(report, placed, prev, Scene(loaded), false);
    const bool written = cam != nullptr && WritePanelsSvg(svgPath, {panels}, kEditsWidth, kEditsHeight);
    std::printf("picture of the group before and after its edits (link ends clipped by the view %d): %s\n", clipped,
                written ? svgPath : "not written");
    return ok && written && clipped == 0 && placedReport.ok() && report.ok() ? 0 : 1;
}

}  // namespace

bool BuildStack(CZLGelGroup& group) {
    const float cubeSize = (kCubePoints - 1) * kMetric;
    for (int n = 1; n <= kCubes; ++n) {
        CZLGelObject* cube =
            Build(n, kCubePoints, kCubeStiffness[n - 1], -0.3f, kCubeGap + (n - 1) * (cubeSize + kCubeGap));
        if (cube == nullptr) {
            std::printf("the form built no cube\n");
            return false;
        }
        group.addToZList(cube);  // the group owns it from here
    }
    const float hangingSize = (kHangingPoints - 1) * kMetric;
    CZLGelObject* hanging = Build(kHanging, kHangingPoints, kHangingStiffness, 0.5f, kHangingTop - hangingSize);
    if (hanging == nullptr) {
        std::printf("the form built no hanging gel\n");
        return false;
    }
    std::vector<ZVECTOR> start = Positions(*hanging);
    float low = 0.0f, top = 0.0f;
    Span(start, &low, &top);
    for (int e = 1; e <= hanging->getNPts(); ++e)
        if (start[e].y == top) hanging->editPart(kTopPart, ZKIND_MOTION, e, 1);
    hanging->setLFix(kTopPart, nullptr, nullptr);
    hanging->setState(ZSTATE_FIRST);
    group.addToZList(hanging);
    // The group takes its frame range and rate from its gels.
    group.checkSync(-1);
    return true;
}

int GroupScene(const char* editsSvgPath) {
    CZLGelGroup group;
    if (!BuildStack(group)) return 1;
    std::printf("gel group: %d gels (cubes of stiffness %.1f, %.1f, %.1f and a hanging gel), %d sub-frames per frame\n",
                group.getNumGels(), kCubeStiffness[0], kCubeStiffness[1], kCubeStiffness[2], group.getCurMatFR(-1));
    std::printf("frame  cube 1 bottom  top     cube 2 bottom  top     cube 3 bottom  top     hanging lowest\n");

    std::vector<std::vector<std::vector<ZVECTOR>>> run(kFrames + 1);
    double lowest = INFINITY, overlap = 0.0;
    run[0] = Scene(group);
    bool finite = true, ordered = true;
    for (int f = 1; f <= kFrames; ++f) {
        group.animate(-1, &StackAndHang);
        run[f] = Scene(group);
        WorstOfRun(run[f], &lowest, &overlap);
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
    checks::Report report("gel group");
    CheckRun(report, lowest, overlap);
    CheckGroup(report, run[0], run[kFrames - 1], run[kFrames], true);
    // The loaded group's edits run even when the group's own checks failed, so that each is reported.
    const int edits = FileAndEdits(group, editsSvgPath);
    return same && finite && ordered && report.ok() && edits == 0 ? 0 : 1;
}

}  // namespace group
