// bound_mesh.cpp - the example host's mesh bound to its gel: a ball mesh
// builds its gel, which falls onto the floor and squashes; the mesh follows
// its lattice every frame and is unbound when the gel is destroyed.
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "drop_gel.h"
#include "drop_panels.h"
#include "example_scenes.h"
#include "gel_lattice_picture.h"
#include "zelloid.h"

namespace bound {

namespace {

constexpr int kFrames = 120;
constexpr int kRings = 7;                // latitude bands of the ball
constexpr int kSectors = 12;             // longitude sectors
constexpr float kRadius = 0.25f;
constexpr float kStartY = 0.45f;         // the ball's centre at the start
constexpr float kFloorHalf = 0.5f;       // of the floor drawn under the ball
constexpr float kSoft = 1.0f;            // stiffness: soft enough to squash on landing
// Lattice points along the ball: its cells are as tall as the gap between
// the two rings nearest the equator, so that every layer of cells holds
// points and the filled gel is one solid piece.
constexpr int kLatticePoints = 5;
constexpr float kRestHeightShare = 0.8f;  // the height the ball keeps at rest, at least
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

/// Finds the root of node e in a union-find forest.
int Root(std::vector<int>& parent, int e) {
    while (parent[e] != e) e = parent[e] = parent[parent[e]];
    return e;
}

/// True when every node of the gel is joined to every other through its cells:
/// nodes on the surface through the edges of its faces, and a node on no
/// surface face (all eight cells around it filled) to its six lattice
/// neighbours, found at one metric along an axis in the rest shape.
bool OneSolidGel(CZLGelObject& gel) {
    const int n = gel.getNPts();
    if (n < 1) return false;
    std::vector<int> parent(static_cast<size_t>(n) + 1);
    for (int e = 0; e <= n; ++e) parent[e] = e;
    auto join = [&parent](int a, int b) { parent[Root(parent, a)] = Root(parent, b); };
    std::vector<bool> onSurface(static_cast<size_t>(n) + 1, false);
    for (int f = 1; f <= gel.getNumFaces(); ++f) {
        ZFACE4 face{{0, 0, 0, 0}};
        gel.getFace(f, &face);
        for (int c = 0; c < 4; ++c) {
            const int a = face.node[c], b = face.node[(c + 1) % 4];
            if (a < 1 || a > n || b < 1 || b > n) return false;
            onSurface[a] = true;
            join(a, b);
        }
    }
    // Lattice coordinates of the rest shape, each node's key on the grid.
    const float h = gel.getMetric();
    ZVECTOR origin{0.0f, 0.0f, 0.0f};
    gel.getPosElt(1, ZSTATE_REST, ZAXIS_ALL, &origin);
    std::vector<std::array<long, 3>> at(static_cast<size_t>(n) + 1);
    for (int e = 1; e <= n; ++e) {
        ZVECTOR p{0.0f, 0.0f, 0.0f};
        gel.getPosElt(e, ZSTATE_REST, ZAXIS_ALL, &p);
        at[e] = {std::lround((p.x - origin.x) / h), std::lround((p.y - origin.y) / h),
                 std::lround((p.z - origin.z) / h)};
    }
    for (int e = 1; e <= n; ++e) {
        if (onSurface[e]) continue;
        int neighbours = 0;
        for (int d = 1; d <= n; ++d) {
            const long dx = at[d][0] - at[e][0], dy = at[d][1] - at[e][1], dz = at[d][2] - at[e][2];
            if (std::labs(dx) + std::labs(dy) + std::labs(dz) != 1) continue;
            join(e, d);
            ++neighbours;
        }
        if (neighbours != 6) return false;  // a node on no face lies inside the gel
    }
    const int root = Root(parent, 1);
    for (int e = 2; e <= n; ++e)
        if (Root(parent, e) != root) return false;
    return true;
}

/// The mesh's triangle edges and the gel's links through the camera; counts
/// the edges drawn and the link ends that the view clipped.
PicturePanel Panel(int frame, CZLCamera& cam, CZLGeoObject& geo, zlgeoinfo_tag& info, CZLGelObject* gel,
                   int* edges, int* clipped) {
    PicturePanel p;
    char caption[64];
    std::snprintf(caption, sizeof caption, "bound mesh, frame %d (%.2f s)", frame,
                  static_cast<double>(frame) / drop::kFps);
    p.caption = caption;
    drop::Drawing d{drop::PanelWindow(), nullptr, 0};
    p.floor = drop::Floor(cam, d.win, -kFloorHalf, kFloorHalf, kFloorHalf);
    p.strokes.push_back(PictureStroke{"#b0b0b0", {}});
    d.stroke = &p.strokes.back();
    drop::g_drawing = &d;
    gel->iterateL2(&cam, &drop::DrawLink);
    drop::g_drawing = nullptr;
    *clipped += d.clipped;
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

}  // namespace

/// A ball mesh builds its gel with createGGel; the gel falls onto the floor
/// and squashes, and the mesh follows its lattice by update every frame.
CZLGelObject* SetUpBall(CZLGeoObject& geo, ZCUBE* cube, int* subFrames) {
    if (!MakeBall(geo)) {
        std::printf("the ball mesh could not be made\n");
        return nullptr;
    }
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[ZMATTER_STIFFNESS] = kSoft;
    matter.m[ZMATTER_GRAVITY_X] = 0.0f;
    matter.m[ZMATTER_GRAVITY_Y] = drop::kGravity;
    matter.m[ZMATTER_GRAVITY_Z] = 0.0f;
    char name[] = "ball gel";
    CZLGelObject* gel = geo.createGGel(1, drop::kFps, 0, 0, -1, name, 12, 3, 4, kLatticePoints, cube,
                                       &matter, 0);
    if (gel == nullptr) {
        std::printf("createGGel made no gel around the ball\n");
        return nullptr;
    }
    const int advised = static_cast<int>(std::ceil(ZGetOptimumFr(drop::kFps, cube->metric, &matter)));
    *subFrames = advised > drop::kMinSubFrames ? advised : drop::kMinSubFrames;
    return gel;
}

int BoundMesh(const char* svgPath) {
    CZLGeoObject geo;
    Ball ball;
    ZCUBE cube{};
    g_ball = &ball;
    CZLGelObject* gel = SetUpBall(geo, &cube, &ball.subFrames);
    if (gel == nullptr) return 1;
    zlgeoinfo_tag info = {};
    geo.getInfo(&info);
    int tied = 0;
    for (int i = 1; i <= info.nPts; ++i) tied += geo.getMGelElt(i) != 0 ? 1 : 0;
    const bool solid = OneSolidGel(*gel);
    std::printf("bound mesh: a ball of %d points and %d triangles built a gel of %d nodes "
                "(box %d x %d x %d, metric %.3f); %d points tied to its cells; one solid gel: %s\n",
                info.nPts, info.nF3, gel->getNPts(), cube.ni, cube.nj, cube.nk,
                static_cast<double>(cube.metric), tied, solid ? "yes" : "no");
    ZWALLS start;
    geo.getBounds(&start);
    const float startHeight = start.ymax - start.ymin;
    CZLCamera* cam = drop::FrontCamera();
    if (cam == nullptr) {
        std::printf("no temporary file for the camera record\n");
        delete gel;
        return 1;
    }
    int edges = 0, clipped = 0;
    std::vector<std::vector<PicturePanel>> rows(1);
    rows[0].push_back(Panel(0, *cam, geo, info, gel, &edges, &clipped));
    float lowest = 1e30f, minHeight = 1e30f, restHeight = 0.0f;
    bool finite = true;
    for (int f = 1; f <= kFrames; ++f) {
        gel->animate(&BallSubFrame);
        geo.update();
        ZWALLS box;
        geo.getBounds(&box);
        finite = finite && std::isfinite(box.ymin) && std::isfinite(box.ymax);
        lowest = std::fmin(lowest, box.ymin);
        minHeight = std::fmin(minHeight, box.ymax - box.ymin);
        restHeight = box.ymax - box.ymin;  // the last frame's: the ball has settled by then
        if (f % 20 == 0)
            std::printf("  frame %3d: mesh from y %.4f to %.4f\n", f, static_cast<double>(box.ymin),
                        static_cast<double>(box.ymax));
        for (int pf : kPictureFrames)
            if (pf == f) rows[0].push_back(Panel(f, *cam, geo, info, gel, &edges, &clipped));
    }
    delete cam;
    const bool written = WritePanelsSvg(svgPath, rows, drop::kPanelWidth, drop::kPanelHeight);
    std::printf("picture of the bound mesh (%d edges drawn, link ends clipped by the view %d): %s\n", edges, clipped,
                written ? svgPath : "not written");
    const bool squashed = minHeight < 2.0f * kRadius * 0.97f && minHeight > 0.02f;  // squashed, never flattened or turned over
    const bool onFloor = lowest > drop::kFloorTolerance - 0.03f;
    std::printf("bound mesh valid: finite %s, lowest point %.4f %s, squashed to %.4f of %.4f %s\n",
                finite ? "yes" : "no", static_cast<double>(lowest), onFloor ? "yes" : "no",
                static_cast<double>(minHeight), static_cast<double>(2.0f * kRadius), squashed ? "yes" : "no");
    const bool keepsHeight = restHeight >= kRestHeightShare * startHeight;
    std::printf("bound mesh at rest: height %.4f of %.4f (%.3f, at least %.2f) %s\n",
                static_cast<double>(restHeight), static_cast<double>(startHeight),
                static_cast<double>(restHeight / startHeight), static_cast<double>(kRestHeightShare),
                keepsHeight ? "yes" : "no");
    delete gel;  // the mesh is unbound by the gel's destruction
    const bool unbound = geo.getMGel() == nullptr && geo.getMGeln() == 0;
    std::printf("after the gel is destroyed the mesh is unbound: %s\n", unbound ? "yes" : "no");
    const bool valid = finite && onFloor && squashed && solid && keepsHeight && written && clipped == 0 && tied == info.nPts;
    return valid && unbound ? 0 : 1;
}

}  // namespace bound
