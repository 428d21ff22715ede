// gel_drop.cpp - the example host's main scene, the gel drop: a cube and an
// L-shaped gel fall onto a floor and come to rest, drawn frame by frame
// through the engine's camera from the front and, by a second camera turned
// about the focus, from the side; a node picked under a pixel is dragged with
// the cursor constraint and picked again.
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

namespace drop {

namespace {

constexpr int kFrames = 360;
constexpr float kFoldingStiffness = 0.3f;  // soft enough for the L's arm to fold under its weight
constexpr float kFoldingTilt = -0.45f;      // radians about z: the arm leans over the base
constexpr int kArmTop = 5;                  // the arm's cells run from j = 2 to this
constexpr double kRestEnergy = 1e-5;  // largest final kinetic energy per node of a gel at rest
constexpr int kPictureFrames[] = {0, 20, 40, 80, 120, kFrames};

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
    if (gel->collision(kSurface, kSurface, ZCOLLIDE_PART, 0.0f, 0) != 0) ++g->correctedSubFrames;
    gel->sustainWalls(kAllNodes, kLowerYWall, &g->floor);
    return 0;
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

/// The nodes of the L's base (lattice j <= 2) or of its arm above the bend
/// (j >= 3), as a list of their own: the L is meant to fold at the bend, so
/// its size is that of each of the two.
checks::Nodes Limb(const DropGel& g, const std::vector<ZVECTOR>& p, bool arm) {
    checks::Nodes out(1, ZVECTOR{0.0f, 0.0f, 0.0f});
    for (int n = 1; n <= g.lattice.nodeCount(); ++n)
        if ((g.lattice.point(n).j >= 3) == arm) out.push_back(p[static_cast<size_t>(n)]);
    return out;
}

/// The panel of the current frame as the camera sees it; counts the links
/// drawn and the ends that the view clipped.
PicturePanel Panel(int frame, const char* view, CZLCamera& cam, DropGel* const* gels, int count, int* links,
                   int* clipped) {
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
    *clipped += d.clipped;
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
    cube.gel->getPos(kAllNodes, ZSTATE_CURRENT, ZAXIS_ALL, &centre, nullptr, nullptr);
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
    cube.gel->getPosElt(picked, ZSTATE_CURRENT, ZAXIS_ALL, &start);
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
    cube.gel->getPosElt(picked, ZSTATE_CURRENT, ZAXIS_ALL, &dragged);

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

}  // namespace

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
    int frontLinks = 0, sideLinks = 0, clipped = 0;
    std::vector<std::vector<PicturePanel>> rows(2);
    rows[0].push_back(Panel(0, "front", *front, gels, 2, &frontLinks, &clipped));
    rows[1].push_back(Panel(0, "side", side, gels, 2, &sideLinks, &clipped));
    bool finite = true;
    float lowest = 1e30f;
    Row last[2] = {};
    // Both gels start at rest in their shapes; over the run, each gel's lowest
    // node and the overlap of the two.
    const std::vector<ZVECTOR> rest[2] = {cube.now, ell.now};
    double gelLowest[2] = {INFINITY, INFINITY}, overlap = 0.0;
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
            gelLowest[g] = checks::Least(gelLowest[g], checks::Lowest(gels[g]->now));
        }
        overlap = checks::Most(overlap, checks::BoxOverlap(checks::Bounds(cube.now), checks::Bounds(ell.now)));
        if (f % 10 == 0)
            std::printf("%5d   %8.4f  %7.4f  %11.6f  %8.4f  %7.4f  %11.6f\n", f, last[0].centreY, last[0].lowest,
                        last[0].kinetic, last[1].centreY, last[1].lowest, last[1].kinetic);
        if (IsPictureFrame(f)) {
            rows[0].push_back(Panel(f, "front", *front, gels, 2, &frontLinks, &clipped));
            rows[1].push_back(Panel(f, "side", side, gels, 2, &sideLinks, &clipped));
        }
    }
    std::printf("self collision corrected the L in %ld sub-frames\n", ell.correctedSubFrames);
    // At the end of the drop, before the drag moves the cube.
    checks::Report report("gel drop");
    char what[96];
    for (int g = 0; g < 2; ++g) {
        std::snprintf(what, sizeof what, "%s lowest node over the run (m, the floor at 0)", gels[g]->name);
        report.atLeast(what, gelLowest[g], -checks::kFloorDepth);
    }
    report.atMost("cube and L overlap over the run (cells)", overlap / kMetric, checks::kOverlapCells);
    for (int g = 0; g < 2; ++g) {
        std::snprintf(what, sizeof what, "%s mean node speed at the end (m/s)", gels[g]->name);
        report.atMost(what, checks::MeanSpeed(gels[g]->prev, gels[g]->now, kFps), checks::kRestSpeed);
    }
    report.atMost("cube size change from rest at the end", checks::SizeChange(rest[0], cube.now),
                  checks::kSizeChange);
    for (bool arm : {false, true}) {
        std::snprintf(what, sizeof what, "L %s size change from rest at the end", arm ? "arm" : "base");
        report.atMost(what, checks::SizeChange(Limb(ell, rest[1], arm), Limb(ell, ell.now, arm)),
                      checks::kSizeChange);
    }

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
    const bool drawn = frontLinks > 0 && sideLinks > 0 && clipped == 0;
    std::printf("drawn through the engine's camera: %d links from the front, %d from the side, "
                "ends clipped by the view %d\n", frontLinks, sideLinks, clipped);

    const bool onFloor = lowest > kFloorTolerance;
    const bool atRest = last[0].kinetic < kRestEnergy * cube.gel->getNPts() &&
                        last[1].kinetic < kRestEnergy * ell.gel->getNPts();
    const double fold = ArmAboveBase(ell);
    std::printf("L folded: mean height of its arm over the top of its base %.4f (%s)\n", fold,
                fold > 0.0 ? "on top, not passed through" : "passed through");
    std::printf("drop valid: finite %s, lowest node %.4f (floor tolerance %.2f) %s, at rest %s\n",
                finite ? "yes" : "no", static_cast<double>(lowest), static_cast<double>(kFloorTolerance),
                onFloor ? "yes" : "no", atRest ? "yes" : "no");
    return finite && onFloor && atRest && fold > 0.0 && drawn && pickResult == 0 && report.ok() ? 0 : 1;
}

}  // namespace drop
