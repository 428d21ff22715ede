// gel_pile_scene.h - the example host's gel pile: cubes and L-shaped gels
// dropped into a box kept by the group's walls, colliding with each other and
// with themselves through the group's collision, two of them glued together,
// coming to rest in a pile. Everything goes through the exported handles.
#ifndef ZELLOID_EXAMPLES_GEL_PILE_SCENE_H
#define ZELLOID_EXAMPLES_GEL_PILE_SCENE_H

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "gel_lattice_picture.h"
#include "zelloid.h"

namespace pile {

constexpr int kFps = 60;
constexpr float kMetric = 0.1f;
constexpr float kGravity = -9.81f;
constexpr float kStiffness = 1.25f;
constexpr int kMinSubFrames = 4;
constexpr float kHalfBox = 0.5f;            // the box: |x|, |z| <= kHalfBox, y >= 0
constexpr int kBoxWalls = 2 | 4 | 8 | 32 | 64;  // every wall but the upper y wall
constexpr int kAllNodes = 1;
constexpr int kSurface = 1;                 // collision part 1: the surface nodes
constexpr int kActiveFromPart = 1;          // mask mode: the part's nodes take part
constexpr float kGlueReach = 0.07f;         // the glued gels start 0.06 apart
constexpr float kGlueDrift = 0.5f * kMetric;
constexpr float kDepthTolerance = 0.25f;    // of a cell: a node this deep inside another gel has passed through
constexpr int kSettleFrames = 30;           // the pile has settled when over this many frames ...
constexpr float kSettleDrift = 0.05f * kMetric;  // ... no gel's mass centre moved further than this

/// One gel of the pile: its lattice and its handle (owned by the group).
struct PileGel {
    const char* colour;
    GelLattice lattice;
    CZLGelObject* gel = nullptr;
    std::vector<ZVECTOR> prev, now;
    PileGel(const char* c, int ni, int nj, int nk) : colour(c), lattice(ni, nj, nk) {}
};

inline std::vector<ZVECTOR> PilePositions(CZLGelObject& gel) {
    std::vector<ZVECTOR> out(static_cast<size_t>(gel.getNPts()) + 1, ZVECTOR{0.0f, 0.0f, 0.0f});
    for (int e = 1; e <= gel.getNPts(); ++e) gel.getPosElt(e, -2, 14, &out[e]);
    return out;
}

/// A cube of n points a side, or an L of n points a side and 3 deep (a base
/// row of cells and an arm rising from its left end, two cells thick).
inline std::unique_ptr<PileGel> Shape(bool ell, int n, const char* colour) {
    auto g = std::make_unique<PileGel>(colour, n, n, ell ? 3 : n);
    if (!ell) {
        for (int k = 1; k < n; ++k)
            for (int j = 1; j < n; ++j)
                for (int i = 1; i < n; ++i) g->lattice.fill(i, j, k);
    } else {
        for (int k = 1; k <= 2; ++k) {
            for (int i = 1; i < n; ++i) g->lattice.fill(i, 1, k);
            for (int j = 2; j < n; ++j) g->lattice.fill(1, j, k);
        }
    }
    g->lattice.build();
    return g;
}

/// Builds the gel numbered geln from its lattice, at rest, turned by `turn`
/// radians about y, its centre at (x, z) and its lowest node at y = bottom.
inline bool BuildPileGel(PileGel& g, int geln, float x, float bottom, float z, float turn) {
    ZCUBE cube = {g.lattice.ni(), g.lattice.nj(), g.lattice.nk(), kMetric, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&cube);
    for (int k = 1; k < cube.nk; ++k)
        for (int j = 1; j < cube.nj; ++j)
            for (int i = 1; i < cube.ni; ++i)
                if (g.lattice.filled(i, j, k)) form.fillElement(i, j, k);
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[3] = kStiffness;
    matter.m[8] = 0.0f;
    matter.m[9] = kGravity;
    matter.m[10] = 0.0f;
    const float advised = std::ceil(ZGetOptimumFr(kFps, kMetric, &matter));
    matter.m[2] = advised > kMinSubFrames ? advised : static_cast<float>(kMinSubFrames);
    g.gel = form.createGel(geln, kFps, 0, 0, &matter);
    if (g.gel == nullptr || g.gel->getNPts() != g.lattice.nodeCount()) return false;
    g.gel->makePhysical(0);
    g.gel->initialise(-1);
    g.gel->setState(0);
    ZVECTOR centre{0.0f, 0.0f, 0.0f};
    g.gel->getPos(kAllNodes, -2, 14, &centre, nullptr, nullptr);
    if (turn != 0.0f) {
        ZVECTOR axis{0.0f, turn, 0.0f};
        ZMATRIX m;
        ZGetRotMat(&axis, &m);
        g.gel->rotate(-2, &centre, &m);
    }
    std::vector<ZVECTOR> start = PilePositions(*g.gel);
    float lowest = start[1].y;
    for (size_t e = 1; e < start.size(); ++e) lowest = std::fmin(lowest, start[e].y);
    ZVECTOR lift{x - centre.x, bottom - lowest, z - centre.z};
    g.gel->translate(-2, &lift);
    g.gel->setState(0);
    g.now = PilePositions(*g.gel);
    g.prev = g.now;
    return true;
}

/// The cost of the sub-frame work, summed over the run.
struct PileCost {
    double collision = 0.0;  ///< octrees and the group collision (gel-gel and self)
    double glue = 0.0;
    double walls = 0.0;
    long corrected = 0;      ///< sub-frames in which a contact correction was applied
};

inline PileCost& Cost() {
    static PileCost c;
    return c;
}

inline double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

/// The group's sub-frame callback: glue, then the collisions of every gel
/// with every gel (each ordered pair: both directions, and each gel with
/// itself), then the box, so that no push moves a node through a wall.
inline int PileSubFrame(CZLGelGroup* g, int, unsigned long) {
    if (g == nullptr) return 0;  // the gels' own sub-frame need
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    g->sustainGlue(1, 2, kAllNodes, kAllNodes);
    const Clock::time_point t1 = Clock::now();
    g->updateOTree(-1);
    if (g->collision(-1, -1, kSurface, kSurface, kActiveFromPart, 0.0f, 0.0f, 0) != 0) ++Cost().corrected;
    const Clock::time_point t2 = Clock::now();
    ZWALLS box{1, -kHalfBox, kHalfBox, 0.0f, 1e6f, -kHalfBox, kHalfBox};
    g->sustainWalls(-1, kAllNodes, kBoxWalls, &box);
    const Clock::time_point t3 = Clock::now();
    Cost().glue += Seconds(t0, t1);
    Cost().collision += Seconds(t1, t2);
    Cost().walls += Seconds(t2, t3);
    return 0;
}

/// Deepest intrusion of a node of gel a into a filled cell of gel b, in
/// cells: the node's smallest distance to the cell's faces in the cell's
/// own linearised coordinates (0 at the surface of the cell, 0.5 at its
/// centre), negative when no node lies inside any cell.
inline float DeepestIntrusion(const PileGel& a, const PileGel& b) {
    float deepest = -1.0f;
    const GelLattice& L = b.lattice;
    for (int k = 1; k < L.nk(); ++k)
        for (int j = 1; j < L.nj(); ++j)
            for (int i = 1; i < L.ni(); ++i) {
                if (!L.filled(i, j, k)) continue;
                ZVECTOR c[8];
                for (int t = 0; t < 8; ++t) c[t] = b.now[L.nodeAt(i + (t & 1), j + ((t >> 1) & 1), k + ((t >> 2) & 1))];
                ZVECTOR C{0, 0, 0}, E[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
                float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
                for (int t = 0; t < 8; ++t) {
                    C.x += c[t].x / 8; C.y += c[t].y / 8; C.z += c[t].z / 8;
                    for (int d = 0; d < 3; ++d) {
                        const float s = ((t >> d) & 1) ? 0.25f : -0.25f;
                        E[d].x += s * c[t].x; E[d].y += s * c[t].y; E[d].z += s * c[t].z;
                    }
                    lo[0] = std::fmin(lo[0], c[t].x); hi[0] = std::fmax(hi[0], c[t].x);
                    lo[1] = std::fmin(lo[1], c[t].y); hi[1] = std::fmax(hi[1], c[t].y);
                    lo[2] = std::fmin(lo[2], c[t].z); hi[2] = std::fmax(hi[2], c[t].z);
                }
                // P - C = u E0 + v E1 + w E2, by Cramer's rule.
                const ZVECTOR& e0 = E[0]; const ZVECTOR& e1 = E[1]; const ZVECTOR& e2 = E[2];
                const float det = e0.x * (e1.y * e2.z - e1.z * e2.y) - e1.x * (e0.y * e2.z - e0.z * e2.y) +
                                  e2.x * (e0.y * e1.z - e0.z * e1.y);
                if (std::fabs(det) < 1e-12f) continue;
                for (size_t n = 1; n < a.now.size(); ++n) {
                    const ZVECTOR& p = a.now[n];
                    if (p.x < lo[0] || p.x > hi[0] || p.y < lo[1] || p.y > hi[1] || p.z < lo[2] || p.z > hi[2]) continue;
                    const ZVECTOR r{p.x - C.x, p.y - C.y, p.z - C.z};
                    const float u = (r.x * (e1.y * e2.z - e1.z * e2.y) - e1.x * (r.y * e2.z - r.z * e2.y) +
                                     e2.x * (r.y * e1.z - r.z * e1.y)) / det;
                    const float v = (e0.x * (r.y * e2.z - r.z * e2.y) - r.x * (e0.y * e2.z - e0.z * e2.y) +
                                     e2.x * (e0.y * r.z - e0.z * r.y)) / det;
                    const float w = (e0.x * (e1.y * r.z - e1.z * r.y) - e1.x * (e0.y * r.z - e0.z * r.y) +
                                     r.x * (e0.y * e1.z - e0.z * e1.y)) / det;
                    // u, v, w run from -0.5 to 0.5 across the cell.
                    const float depth = 0.5f - std::fmax(std::fabs(u), std::fmax(std::fabs(v), std::fabs(w)));
                    if (depth > deepest) deepest = depth;
                }
            }
    return deepest;
}

/// The pile of `count` gels (8 in the host); returns non-zero when it went wrong.
inline int GelPile(const char* svgPath, int count, int frames, bool quiet = false) {
    CZLGelGroup group;
    std::vector<std::unique_ptr<PileGel>> gels;
    static const char* kColours[] = {"#1f5fbf", "#d0601a", "#2a9d3a", "#9b2fae", "#c0392b", "#16a0a0", "#7f7f1f", "#555555"};
    // Layers of four in a 2 x 2 arrangement, every second layer shifted and turned.
    const float spacing = 0.46f;
    for (int n = 0; n < count; ++n) {
        const int layer = n / 4, slot = n % 4;
        const bool ell = layer % 2 == 1 && slot % 2 == 0;
        const int points = ell ? 6 : 5 + (n % 3 == 2 ? 1 : 0) * (layer > 0 ? 1 : 0);
        auto g = Shape(ell, points, kColours[n % 8]);
        const float shift = layer % 2 == 1 ? 0.04f : 0.0f;
        const float x = (slot % 2 == 0 ? -0.5f : 0.5f) * spacing + shift;
        const float z = (slot / 2 == 0 ? -0.5f : 0.5f) * spacing - shift;
        const float bottom = 0.02f + 0.6f * layer;
        if (!BuildPileGel(*g, n + 1, x, bottom, z, layer % 2 == 1 ? 0.3f : 0.0f)) {
            std::printf("gel pile: the form built no gel %d\n", n + 1);
            return 1;
        }
        group.addToZList(g->gel);  // the group owns it from here
        gels.push_back(std::move(g));
    }
    group.checkSync(-1);
    // Gels 1 and 2 stand side by side, 0.06 apart: their facing nodes are glued.
    group.setGlue(1, 2, kAllNodes, kAllNodes, 1, kGlueReach);
    std::vector<std::pair<int, int>> glued;
    {
        CZLGelObject* a = group.getZObject(1);
        CZLGelObject* b = group.getZObject(2);
        for (int i = 1; i <= a->getNPts(); ++i) {
            ZVECTOR p{0, 0, 0};
            a->getPosElt(i, -2, 14, &p);
            for (int j = 1; j <= b->getNPts(); ++j) {
                ZVECTOR q{0, 0, 0};
                b->getPosElt(j, -2, 14, &q);
                const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
                if (dx * dx + dy * dy + dz * dz <= kGlueReach * kGlueReach) glued.push_back({i, j});
            }
        }
    }
    // The glued faces lie on each other: they leave the collision part, so
    // that contacts do not push apart what the glue holds together.
    for (const auto& pr : glued) {
        group.editPart(1, kSurface, 8, pr.first, -1);
        group.editPart(2, kSurface, 8, pr.second, -1);
    }
    int faces = 0, nodes = 0;
    for (auto& g : gels) {
        faces += g->gel->getNumFaces();
        nodes += g->gel->getNPts();
    }
    if (!quiet)
        std::printf("gel pile at %d fps: %d gels (%d nodes, %d surface faces) dropped into the box |x|, |z| <= %.2f, "
                    "%d sub-frames per frame, gels 1 and 2 glued at %zu node pairs\n",
                    kFps, count, nodes, faces, static_cast<double>(kHalfBox), group.getCurMatFR(-1), glued.size());

    Cost() = PileCost{};
    std::vector<PicturePanel> panels;
    auto panel = [&](int f) {
        PicturePanel p;
        char caption[64];
        std::snprintf(caption, sizeof caption, "frame %d (%.2f s)", f, static_cast<double>(f) / kFps);
        p.caption = caption;
        for (auto& g : gels) p.positions.push_back(g->now);
        panels.push_back(p);
    };
    panel(0);
    bool finite = true;
    float deepest = -1.0f;
    std::vector<ZVECTOR> settleFrom(gels.size(), ZVECTOR{0.0f, 0.0f, 0.0f});
    auto centres = [&]() {
        std::vector<ZVECTOR> c(gels.size(), ZVECTOR{0.0f, 0.0f, 0.0f});
        for (size_t n = 0; n < gels.size(); ++n) gels[n]->gel->getPos(kAllNodes, -2, 14, &c[n], nullptr, nullptr);
        return c;
    };
    double kinetic = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (int f = 1; f <= frames; ++f) {
        group.animate(-1, &PileSubFrame);
        kinetic = 0.0;
        for (auto& g : gels) {
            g->prev = g->now;
            g->now = PilePositions(*g->gel);
            double k = 0.0;
            for (size_t e = 1; e < g->now.size(); ++e) {
                const ZVECTOR& p = g->now[e];
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) finite = false;
                const double vx = (p.x - g->prev[e].x) * kFps, vy = (p.y - g->prev[e].y) * kFps,
                             vz = (p.z - g->prev[e].z) * kFps;
                k += 0.5 * (vx * vx + vy * vy + vz * vz);
            }
            kinetic = std::fmax(kinetic, k / static_cast<double>(g->now.size() - 1));
        }
        if (f % 10 == 0 || f == frames) {
            for (size_t a = 0; a < gels.size(); ++a)
                for (size_t b = 0; b < gels.size(); ++b)
                    if (a != b) deepest = std::fmax(deepest, DeepestIntrusion(*gels[a], *gels[b]));
        }
        if (!quiet && f % 30 == 0)
            std::printf("  frame %4d: largest kinetic energy per node %.3g, deepest intrusion so far %.3f cells\n", f,
                        kinetic, static_cast<double>(deepest));
        if (f == frames / 4 || f == frames / 2 || f == frames) panel(f);
        if (f == frames - kSettleFrames) settleFrom = centres();
    }
    float settle = 0.0f;
    {
        const std::vector<ZVECTOR> end = centres();
        for (size_t n = 0; n < gels.size(); ++n) {
            const float dx = end[n].x - settleFrom[n].x, dy = end[n].y - settleFrom[n].y, dz = end[n].z - settleFrom[n].z;
            settle = std::fmax(settle, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        if (!std::isfinite(settle)) settle = 1e30f;
    }
    const double seconds = Seconds(start, std::chrono::steady_clock::now());
    float drift = 0.0f;
    {
        CZLGelObject* a = group.getZObject(1);
        CZLGelObject* b = group.getZObject(2);
        for (const auto& pr : glued) {
            ZVECTOR p{0, 0, 0}, q{0, 0, 0};
            a->getPosElt(pr.first, -2, 14, &p);
            b->getPosElt(pr.second, -2, 14, &q);
            drift = std::fmax(drift, std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                                               (p.z - q.z) * (p.z - q.z)));
        }
    }
    const bool apart = deepest < kDepthTolerance;
    const bool held = !glued.empty() && drift < kGlueDrift;
    const bool rest = frames > kSettleFrames && settle < kSettleDrift;
    if (!quiet) {
        std::printf("gel pile: %d frames in %.2f s (%.1f frames per second); sub-frame work: collision %.2f s, "
                    "glue %.3f s, walls %.3f s; contacts corrected in %ld sub-frames\n",
                    frames, seconds, frames / seconds, Cost().collision, Cost().glue, Cost().walls, Cost().corrected);
        std::printf("pile valid: finite %s, deepest intrusion %.3f cells (tolerance %.2f) %s, glued partners at most "
                    "%.4f apart %s, at rest %s (mass centres moved at most %.4f over the last %d frames; largest "
                    "node kinetic energy per unit mass %.2g)\n",
                    finite ? "yes" : "no", static_cast<double>(deepest), static_cast<double>(kDepthTolerance),
                    apart ? "yes" : "no", static_cast<double>(drift), held ? "yes" : "no", rest ? "yes" : "no",
                    static_cast<double>(settle), kSettleFrames, kinetic);
    }
    if (svgPath != nullptr) {
        std::vector<PictureGel> picture;
        for (auto& g : gels) picture.push_back({&g->lattice, g->colour});
        if (!WriteLatticeSvg(svgPath, picture, panels, 0.0f)) {
            std::printf("the picture could not be written to %s\n", svgPath);
            return 1;
        }
        if (!quiet) std::printf("picture of the pile: %s\n", svgPath);
    }
    return finite && apart && held && rest ? 0 : 1;
}

}  // namespace pile

#endif  // ZELLOID_EXAMPLES_GEL_PILE_SCENE_H
