// gel_pile_scene.h - the example host's gel pile: cubes and L-shaped gels
// dropped into a box kept by the group's walls, colliding with each other and
// with themselves through the group's collision, two of them glued together,
// coming to rest in a pile. Everything goes through the exported handles.
#ifndef ZELLOID_SCENES_GEL_PILE_SCENE_H
#define ZELLOID_SCENES_GEL_PILE_SCENE_H

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gel_lattice_picture.h"
#include "host_gels.h"
#include "scene_camera.h"
#include "scene_checks.h"
#include "zelloid.h"

namespace pile {

constexpr int kFps = 60;
constexpr float kMetric = 0.1f;
constexpr float kGravity = -9.81f;
// The matter of every gel. A soft gel stacked on another sways as one: the
// lower cube's top shears and the upper cube rocks on it. The damping acts on
// edge-strain rates only, so it is the one brake on that sway. Measured on two
// 5-point cubes, the upper dropped 5 cm onto the lower 5 cm off centre: at
// stiffness 1.25 and damping 2 the sway has a period of 0.82 s and loses a
// sixth of its amplitude per second, still swinging 1 cm after 10 s; at
// stiffness 1.75 and damping 6 its period is 0.53 s and it loses 30% per
// second, and stacks 0 to 6 cm off centre rest within 8 s (their mass centres
// move less than 1 mm over half a second). Damping 4 to 5 leaves them swaying
// past 10 s; a stiffer gel (2 to 3) does not rest sooner. A dropped cube still
// wobbles for a few seconds.
constexpr float kStiffness = 1.75f;
constexpr float kDamping = 6.0f;
// The sub-frames are the engine's advised count (30 here: the damping's),
// which keeps the damping within its stability limit; this is only a floor.
constexpr int kMinSubFrames = 4;
constexpr float kSpacing = 0.58f;           // between the centres of a layer's gels
constexpr float kGlueGap = 0.06f;           // between the glued gels 1 and 2 at the start
constexpr float kTurn = 0.15f;              // radians about y of every second layer
constexpr int kBoxWalls = ZWALL_ALL & ~ZWALL_YMAX;  // every wall but the upper y wall
constexpr int kAllNodes = 1;
constexpr int kSurface = 1;                 // collision part 1: the surface nodes
constexpr float kGlueReach = 0.07f;         // reaches across the glue gap
constexpr float kGlueDrift = 0.5f * kMetric;
constexpr float kDepthTolerance = 0.25f;    // of a cell: a node this deep inside another gel has passed through
// The rest rule of the pile, of the stack and of the peer (RestWindow, with
// PileResult::atRest): over the last kSettleFrames frames no gel's mass
// centre came further than kRestCentreDrift from where it was at their start
// (at any of those frames, so that a gel swinging back through its old place
// does not pass), the mean node speed of each of those frames was below
// kRestMeanSpeed, and no node ever came deeper than kRestDepth into another gel.
constexpr int kSettleFrames = 30;
constexpr float kRestCentreDrift = 0.001f;  // m
constexpr double kRestMeanSpeed = 0.01;     // m/s, mean over all nodes of a frame
constexpr float kRestDepth = 0.05f;         // of a cell

/// The rest rule's window over a run: fed each frame's mass centres and mean
/// node speed, it tells whether the gels have been still over the last
/// kSettleFrames frames and since which frame. Allocates only when built.
class RestWindow {
public:
    /// Frame 0: the mass centres at the start.
    explicit RestWindow(const std::vector<ZVECTOR>& start)
        : centres_(kSettleFrames + 1, start), speeds_(kSettleFrames + 1, 0.0) {}

    /// Frame f (1, 2, ...): its mass centres (as many as at the start) and the
    /// mean speed of all the nodes over the frame, with whether every node
    /// stayed finite. True when the rule holds at this frame.
    bool add(int f, const std::vector<ZVECTOR>& centres, double meanSpeed, bool finite) {
        std::vector<ZVECTOR>& slot = centres_[f % (kSettleFrames + 1)];
        std::copy(centres.begin(), centres.end(), slot.begin());
        speeds_[f % (kSettleFrames + 1)] = meanSpeed;
        frames_ = f;
        if (f < kSettleFrames) return false;
        // Farthest from the window's first frame, over its frames.
        const std::vector<ZVECTOR>& from = centres_[(f - kSettleFrames) % (kSettleFrames + 1)];
        motion_ = 0.0f;
        speed_ = 0.0;
        for (int w = f - kSettleFrames + 1; w <= f; ++w) {
            const std::vector<ZVECTOR>& at = centres_[w % (kSettleFrames + 1)];
            for (size_t n = 0; n < at.size(); ++n) {
                const float d = Distance(at[n], from[n]);
                motion_ = std::isfinite(d) ? std::fmax(motion_, d) : 1e30f;
            }
            speed_ = std::isnan(speeds_[w % (kSettleFrames + 1)]) ? INFINITY
                                                                  : std::fmax(speed_, speeds_[w % (kSettleFrames + 1)]);
        }
        finite_ = finite_ && finite;
        const bool still = finite_ && motion_ < kRestCentreDrift && speed_ < kRestMeanSpeed;
        if (!still) restFrame_ = 0;
        else if (restFrame_ == 0) restFrame_ = f;
        return still;
    }

    /// First frame since which the rule has held (0: it does not hold now).
    int restFrame() const { return restFrame_; }
    /// Farthest a mass centre came over the window from where it was at its start.
    float motion() const { return motion_; }
    /// Largest mean node speed of a frame over the window.
    double speed() const { return speed_; }
    /// Farthest a mass centre lies at the last frame from where it was at the window's start.
    float settle() const {
        if (frames_ < kSettleFrames) return 0.0f;
        const std::vector<ZVECTOR>& end = centres_[frames_ % (kSettleFrames + 1)];
        const std::vector<ZVECTOR>& from = centres_[(frames_ - kSettleFrames) % (kSettleFrames + 1)];
        float d = 0.0f;
        for (size_t n = 0; n < end.size(); ++n) d = std::fmax(d, Distance(end[n], from[n]));
        return std::isfinite(d) ? d : 1e30f;
    }

private:
    static float Distance(const ZVECTOR& a, const ZVECTOR& b) {
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        return std::isnan(d) ? INFINITY : d;
    }

    std::vector<std::vector<ZVECTOR>> centres_;  ///< a ring indexed by frame
    std::vector<double> speeds_;
    int frames_ = 0;
    int restFrame_ = 0;
    float motion_ = 0.0f;
    double speed_ = 0.0;
    bool finite_ = true;
};

/// One gel of the pile: its lattice and its handle (owned by the group).
struct PileGel {
    const char* colour;
    GelLattice lattice;
    CZLGelObject* gel = nullptr;
    std::vector<ZVECTOR> prev, now;
    PileGel(const char* c, int ni, int nj, int nk) : colour(c), lattice(ni, nj, nk) {}
};

/// A cube of n points a side, or a flat L of n points a side and 3 high (a
/// row of cells along x and an arm along z from its first end, two cells thick).
inline std::unique_ptr<PileGel> Shape(bool ell, int n, const char* colour) {
    auto g = std::make_unique<PileGel>(colour, n, ell ? 3 : n, n);
    if (!ell) {
        for (int k = 1; k < n; ++k)
            for (int j = 1; j < n; ++j)
                for (int i = 1; i < n; ++i) g->lattice.fill(i, j, k);
    } else {
        for (int j = 1; j <= 2; ++j) {
            for (int i = 1; i < n; ++i) g->lattice.fill(i, j, 1);
            for (int k = 2; k < n; ++k) g->lattice.fill(1, j, k);
        }
    }
    g->lattice.build();
    return g;
}

/// Builds the gel numbered geln from its lattice, at rest, turned by `turn`
/// radians about y, its centre at (x, z) and its lowest node at y = bottom;
/// of the pile's matter unless another stiffness and damping are given (the
/// sub-frames then the engine's advised count for them).
inline bool BuildPileGel(PileGel& g, int geln, float x, float bottom, float z, float turn,
                         float stiffness = kStiffness, float damping = kDamping) {
    ZCUBE cube = {g.lattice.ni(), g.lattice.nj(), g.lattice.nk(), kMetric, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&cube);
    FillForm(form, g.lattice);
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[ZMATTER_STIFFNESS] = stiffness;
    matter.m[ZMATTER_DAMPING] = damping;
    matter.m[ZMATTER_GRAVITY_X] = 0.0f;
    matter.m[ZMATTER_GRAVITY_Y] = kGravity;
    matter.m[ZMATTER_GRAVITY_Z] = 0.0f;
    const float advised = std::ceil(ZGetOptimumFr(kFps, kMetric, &matter));
    matter.m[ZMATTER_SUBFRAMES] = advised > kMinSubFrames ? advised : static_cast<float>(kMinSubFrames);
    g.gel = form.createGel(geln, kFps, 0, 0, &matter);
    if (g.gel == nullptr || g.gel->getNPts() != g.lattice.nodeCount()) return false;
    g.gel->makePhysical(0);
    g.gel->initialise(ZSTATE_REST);
    g.gel->setState(0);
    ZVECTOR centre{0.0f, 0.0f, 0.0f};
    g.gel->getPos(kAllNodes, ZSTATE_CURRENT, ZAXIS_ALL, &centre, nullptr, nullptr);
    if (turn != 0.0f) {
        ZVECTOR axis{0.0f, turn, 0.0f};
        ZMATRIX m;
        ZGetRotMat(&axis, &m);
        g.gel->rotate(ZSTATE_CURRENT, &centre, &m);
    }
    std::vector<ZVECTOR> start = Positions(*g.gel);
    float lowest = start[1].y;
    for (size_t e = 1; e < start.size(); ++e) lowest = std::fmin(lowest, start[e].y);
    ZVECTOR lift{x - centre.x, bottom - lowest, z - centre.z};
    g.gel->translate(ZSTATE_CURRENT, &lift);
    g.gel->setState(0);
    g.now = Positions(*g.gel);
    g.prev = g.now;
    return true;
}

/// The box (|x|, |z| <= halfBox, y >= 0) and the cost of the sub-frame
/// work, summed over the run.
struct PileCost {
    float halfBox = 0.6f;
    double octrees = 0.0;    ///< the octrees rebuilt at the predicted face centres
    double collision = 0.0;  ///< the group collision of the gels whose boxes overlap
    double self = 0.0;       ///< the self collision of the L shapes
    long pairs = 0;          ///< pairs of gels searched, over every sub-frame
    std::vector<bool> folds; ///< per gel: an L shape, which collides with itself
    std::vector<ZWALLS> boxes;
    double glue = 0.0;
    double walls = 0.0;
    long corrected = 0;      ///< pair calls that applied a contact correction
    bool glued = false;      ///< gels 1 and 2 are glued (then they are not collided)
};

inline PileCost& Cost() {
    static PileCost c;
    return c;
}

inline double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

/// The group's sub-frame callback: glue; then the octrees, and the
/// collision of every two gels whose boxes (widened by a lattice spacing)
/// overlap, both directions in one call (not of gels 1 and 2 once glued:
/// the glue holds their seam), and of each L shape with itself (a cube
/// cannot fold onto itself); then the box, so that no push moves a node
/// through a wall.
inline int PileSubFrame(CZLGelGroup* g, int, unsigned long) {
    if (g == nullptr) return 0;  // the gels' own sub-frame need
    using Clock = std::chrono::steady_clock;
    PileCost& cost = Cost();
    const Clock::time_point t0 = Clock::now();
    g->sustainGlue(1, 2, kAllNodes, kAllNodes);
    const Clock::time_point t1 = Clock::now();
    g->updateOTree(-1);
    const Clock::time_point t2 = Clock::now();
    const int count = static_cast<int>(cost.folds.size());
    cost.boxes.resize(cost.folds.size());
    for (int n = 1; n <= count; ++n) g->getBoundsPart(n, kAllNodes, ZSTATE_CURRENT, &cost.boxes[n - 1]);
    for (int a = 1; a <= count; ++a)
        for (int b = a + 1; b <= count; ++b) {
            const ZWALLS& p = cost.boxes[a - 1];
            const ZWALLS& q = cost.boxes[b - 1];
            if (p.xmax + kMetric < q.xmin || q.xmax + kMetric < p.xmin || p.ymax + kMetric < q.ymin ||
                q.ymax + kMetric < p.ymin || p.zmax + kMetric < q.zmin || q.zmax + kMetric < p.zmin)
                continue;
            if (a == 1 && b == 2 && cost.glued) continue;
            ++cost.pairs;
            if (g->collision(a, b, kSurface, kSurface, ZCOLLIDE_PART, 0.0f, 0.0f, 2) != 0) ++cost.corrected;
        }
    const Clock::time_point t3 = Clock::now();
    for (int n = 1; n <= count; ++n)
        if (cost.folds[n - 1]) g->getZObject(n)->collision(kSurface, kSurface, ZCOLLIDE_PART, 0.0f, 0);
    const Clock::time_point t4 = Clock::now();
    const float h = cost.halfBox;
    ZWALLS box{1, -h, h, 0.0f, 1e6f, -h, h};
    g->sustainWalls(-1, kAllNodes, kBoxWalls, &box);
    const Clock::time_point t5 = Clock::now();
    cost.glue += Seconds(t0, t1);
    cost.octrees += Seconds(t1, t2);
    cost.collision += Seconds(t2, t3);
    cost.self += Seconds(t3, t4);
    cost.walls += Seconds(t4, t5);
    return 0;
}

/// The cell coordinates (u, v, w), each running from -0.5 to 0.5 across the
/// cell, of point p in the trilinear cell with corners c (corner t at
/// u = (t & 1) - 0.5, v = ((t >> 1) & 1) - 0.5, w = ((t >> 2) & 1) - 0.5):
/// Newton steps from the cell's linearisation about its centre, which alone
/// misplaces a point by millimetres in a cell whose face a load has dented.
/// When the steps do not settle on p, the linearisation's coordinates (the
/// first step's); false for a degenerate cell.
inline bool CellCoordinates(const ZVECTOR* c, const ZVECTOR& p, float* uvw) {
    constexpr int kSteps = 8;
    double u[3] = {0.0, 0.0, 0.0}, linear[3] = {0.0, 0.0, 0.0};
    double residual = 0.0, size = 0.0;
    for (int step = 0; step <= kSteps; ++step) {
        // The trilinear point at u and its derivatives along u, v, w.
        double X[3] = {0.0, 0.0, 0.0}, J[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
        for (int t = 0; t < 8; ++t) {
            double w[3], dw[3];
            for (int d = 0; d < 3; ++d) {
                const bool hi = ((t >> d) & 1) != 0;
                w[d] = hi ? 0.5 + u[d] : 0.5 - u[d];
                dw[d] = hi ? 1.0 : -1.0;
            }
            const double x[3] = {c[t].x, c[t].y, c[t].z};
            const double weight = w[0] * w[1] * w[2];
            const double along[3] = {dw[0] * w[1] * w[2], w[0] * dw[1] * w[2], w[0] * w[1] * dw[2]};
            for (int k = 0; k < 3; ++k) {
                X[k] += weight * x[k];
                for (int d = 0; d < 3; ++d) J[k][d] += along[d] * x[k];
            }
        }
        const double r[3] = {p.x - X[0], p.y - X[1], p.z - X[2]};
        residual = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        size = 0.0;
        for (int k = 0; k < 3; ++k) size = std::fmax(size, std::fabs(J[k][0]) + std::fabs(J[k][1]) + std::fabs(J[k][2]));
        if (step == kSteps) break;
        // u += J^-1 r, by Cramer's rule.
        const double det = J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) -
                           J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
                           J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
        if (!(std::fabs(det) > 1e-18)) return false;
        for (int d = 0; d < 3; ++d) {
            double M[3][3];
            for (int k = 0; k < 3; ++k)
                for (int e = 0; e < 3; ++e) M[k][e] = e == d ? r[k] : J[k][e];
            u[d] += (M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
                     M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0])) / det;
        }
        if (step == 0)
            for (int d = 0; d < 3; ++d) linear[d] = u[d];
    }
    const bool settled = residual <= 1e-4 * size;
    for (int d = 0; d < 3; ++d) uvw[d] = static_cast<float>(settled ? u[d] : linear[d]);
    return true;
}

/// Deepest intrusion of a node of gel a into a filled cell of gel b, in
/// cells: the node's smallest distance to the cell's faces in the cell's
/// own trilinear coordinates (0 at the surface of the cell, 0.5 at its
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
                float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
                for (int t = 0; t < 8; ++t) {
                    lo[0] = std::fmin(lo[0], c[t].x); hi[0] = std::fmax(hi[0], c[t].x);
                    lo[1] = std::fmin(lo[1], c[t].y); hi[1] = std::fmax(hi[1], c[t].y);
                    lo[2] = std::fmin(lo[2], c[t].z); hi[2] = std::fmax(hi[2], c[t].z);
                }
                for (size_t n = 1; n < a.now.size(); ++n) {
                    const ZVECTOR& p = a.now[n];
                    if (p.x < lo[0] || p.x > hi[0] || p.y < lo[1] || p.y > hi[1] || p.z < lo[2] || p.z > hi[2]) continue;
                    float uvw[3];
                    if (!CellCoordinates(c, p, uvw)) continue;
                    const float depth = 0.5f - std::fmax(std::fabs(uvw[0]), std::fmax(std::fabs(uvw[1]), std::fabs(uvw[2])));
                    if (depth > deepest) deepest = depth;
                }
            }
    return deepest;
}

/// What a run of the pile measured.
struct PileResult {
    int gels = 0, nodes = 0, faces = 0, subFrames = 0, frames = 0;
    double seconds = 0.0;  ///< wall time of the frames
    PileCost cost;
    float deepest = 0.0f;    ///< deepest intrusion of a node into another gel at a measured frame (cells)
    float drift = 0.0f;      ///< farthest apart two glued partners are at the end
    float settle = 0.0f;     ///< farthest a mass centre lies at the end from where it was kSettleFrames before
    double kinetic = 0.0;    ///< largest kinetic energy per node of a gel over the last frame
    double meanSpeed = 0.0;  ///< mean speed of all the nodes over the last frame
    float windowMotion = 0.0f;  ///< farthest a mass centre came over the last kSettleFrames frames from their start
    double windowSpeed = 0.0;   ///< largest mean node speed of a frame over the last kSettleFrames frames
    int restFrame = 0;  ///< the rest window's: first frame since which the gels have been still (0: not at the end)
    /// FNV-1a of every gel's node positions at the last frame, in gel order:
    /// runs of the same pile on any thread count must print the same.
    uint64_t positionsHash = 0;
    bool finite = false, apart = false, held = false;
    bool valid() const { return finite && apart && held && atRest(); }
    /// The rest rule: still over the last frames (a rest window's restFrame),
    /// every node finite, never a node deeper than kRestDepth in another gel.
    static bool RestRule(bool finite, int restFrame, float deepest) {
        return finite && restFrame > 0 && deepest < kRestDepth;
    }
    bool atRest() const { return RestRule(finite, restFrame, deepest); }
    // The start of the scene, for a peer to build the same pile.
    float halfBox = 0.0f;
    std::vector<GelLattice> lattices;
    std::vector<std::vector<ZVECTOR>> start;  ///< per gel, entry 0 unused
    std::vector<std::pair<int, int>> glued;   ///< nodes of gel 1 and gel 2
};

constexpr int kPanelWidth = 400;
constexpr int kPanelHeight = 300;
constexpr float kEyeAbove = 0.75f;  // of the camera's eye over the floor, looking down on the pile
constexpr float kFraming = 0.8f;   // of the box: the half-size the default view frames
constexpr double kFaceTint = 0.4;  // of a gel's colour in its faces' fill (the rest white)
constexpr int kPictureFall = 6;    // the pile is drawn at the start, after this part of the run, and at the end

/// The pile's panel in progress: the group's gels in list order, whose
/// strokes the link callback fills, the panel window, and the ends that the
/// view clipped (moved onto its side).
struct PileDrawing {
    std::vector<CZLGelObject*> gels;
    PicturePanel* panel;
    ZGWININFO win;
    int clipped = 0;
};
inline PileDrawing*& CurrentDrawing() {
    static PileDrawing* d = nullptr;
    return d;
}

/// Whether a window pixel lies on or beyond the window's edge, where the view
/// puts the end of a link that it clipped.
inline bool OnOrOutsideEdge(const ZVECTOR& p, const ZGWININFO& win) {
    constexpr float kSlack = 0.01f;
    return !(p.x > kSlack && p.x < win.word[2] - kSlack && p.y > kSlack && p.y < win.word[3] - kSlack);
}

/// The group's iterateL2 callback: one link of the gel owner, into its stroke.
inline void DrawPileLink(CZLGelObject* owner, ZVECTOR2* a, ZVECTOR2* b, unsigned long) {
    PileDrawing* d = CurrentDrawing();
    for (size_t n = 0; n < d->gels.size(); ++n) {
        if (d->gels[n] != owner) continue;
        ZVECTOR pa{a->x, a->y, 0.0f}, pb{b->x, b->y, 0.0f};
        CZLCamera::tf2DToWin2D(&d->win, &pa, &pa);
        CZLCamera::tf2DToWin2D(&d->win, &pb, &pb);
        if (OnOrOutsideEdge(pa, d->win)) ++d->clipped;
        if (OnOrOutsideEdge(pb, d->win)) ++d->clipped;
        d->panel->strokes[n].lines.push_back(PictureLine{pa.x, pa.y, pb.x, pb.y});
        return;
    }
}

/// The pile's surface faces in progress: each gel's faces filled with a tint
/// of its colour, shaded by how squarely they face the light, kept with their
/// depth so that they can be painted from the farthest to the nearest.
struct PileFaces {
    std::vector<CZLGelObject*> gels;
    std::vector<const char*> colours;
    CZLCamera* camera;
    ZGWININFO win;
    std::vector<std::pair<float, PictureFace>> faces;  ///< mean depth, face
    int behind = 0;                                    ///< faces with a corner behind the eye (not drawn)
};
inline PileFaces*& CurrentFaces() {
    static PileFaces* f = nullptr;
    return f;
}

/// The group's iterateF4 callback: one surface face of the gel owner.
inline void DrawPileFace(CZLGelObject* owner, ZVECTOR* a, ZVECTOR* b, ZVECTOR* c, ZVECTOR* d, unsigned long) {
    PileFaces* pf = CurrentFaces();
    size_t n = 0;
    while (n < pf->gels.size() && pf->gels[n] != owner) ++n;
    if (n == pf->gels.size()) return;
    const ZVECTOR* corner[4] = {a, b, c, d};
    PictureFace face{{}, {}, {}, pf->colours[n]};
    float depth = 0.0f;
    for (int k = 0; k < 4; ++k) {
        ZVECTOR p = *corner[k];
        pf->camera->tf3DTo2D(&p, &p);
        if (p.z <= 0.0f) {
            ++pf->behind;
            return;
        }
        depth += 0.25f * p.z;
        CZLCamera::tf2DToWin2D(&pf->win, &p, &p);
        face.x[k] = p.x;
        face.y[k] = p.y;
    }
    // Lit from above, a little from the front right; either side of a face
    // takes the same light.
    const double ux = c->x - a->x, uy = c->y - a->y, uz = c->z - a->z;
    const double vx = d->x - b->x, vy = d->y - b->y, vz = d->z - b->z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    const double lx = 0.3, ly = 0.85, lz = 0.43;  // unit length
    const double facing = len > 0.0 ? std::fabs(nx * lx + ny * ly + nz * lz) / len : 0.0;
    face.fill = ShadedFill(pf->colours[n], kFaceTint, 0.72 + 0.28 * facing);
    pf->faces.emplace_back(depth, std::move(face));
}

/// The floor of the box (y = 0, |x|, |z| <= h) through the camera; empty
/// when a corner lies behind it.
inline std::vector<PictureLine> PileFloor(CZLCamera& cam, ZGWININFO win, float h) {
    const ZVECTOR corner[4] = {{-h, 0.0f, h}, {h, 0.0f, h}, {h, 0.0f, -h}, {-h, 0.0f, -h}};
    std::vector<PictureLine> outline;
    for (const ZVECTOR& c : corner) {
        ZVECTOR p = c;
        cam.tf3DTo2D(&p, &p);
        if (p.z <= 0.0f) return {};
        CZLCamera::tf2DToWin2D(&win, &p, &p);
        outline.push_back(PictureLine{p.x, p.y, 0.0f, 0.0f});
    }
    return outline;
}

/// Offset of gel n's drop position along x (axis 0) or z (axis 1) in the
/// perturbed start `start` (0: none): a few millimetres, the same for every
/// run of that start. Gel 2 takes gel 1's offset, so that the glue gap holds.
inline float StartOffset(int n, int start, int axis) {
    if (start == 0) return 0.0f;
    if (n == 1) n = 0;
    const unsigned h = static_cast<unsigned>(n + 1) * 2654435761u ^ static_cast<unsigned>(start * 2 + axis) * 40503u;
    return (static_cast<float>((h >> 7) % 9u) - 4.0f) * 0.002f;
}

/// Glues the facing nodes of gels 1 and 2, which stand side by side, and
/// returns the glued pairs (node of gel 1, node of gel 2). Every surface node
/// stays in the collision part: a seam node is also a corner of the gel's
/// outer faces, so taking it out would let another gel in along the seam,
/// where neither a point nor its faces are searched. The pile's callback
/// does not collide the glued pair, so no contact pushes the seam apart.
inline std::vector<std::pair<int, int>> GlueSeam(CZLGelGroup& group) {
    group.setGlue(1, 2, kAllNodes, kAllNodes, 1, kGlueReach);
    Cost().glued = true;
    std::vector<std::pair<int, int>> glued;
    {
        CZLGelObject* a = group.getZObject(1);
        CZLGelObject* b = group.getZObject(2);
        for (int i = 1; i <= a->getNPts(); ++i) {
            ZVECTOR p{0, 0, 0};
            a->getPosElt(i, ZSTATE_CURRENT, ZAXIS_ALL, &p);
            for (int j = 1; j <= b->getNPts(); ++j) {
                ZVECTOR q{0, 0, 0};
                b->getPosElt(j, ZSTATE_CURRENT, ZAXIS_ALL, &q);
                const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
                if (dx * dx + dy * dy + dz * dz <= kGlueReach * kGlueReach) glued.push_back({i, j});
            }
        }
    }
    return glued;
}

/// Builds the pile of `count` gels into the group, which owns their handles,
/// and lists them in gels; false when a gel could not be built. A non-zero
/// `start` shifts the drop positions by the small offsets of StartOffset.
inline bool BuildPile(CZLGelGroup& group, std::vector<std::unique_ptr<PileGel>>& gels, int count, int start = 0) {
    // One colour per gel, of hues far apart.
    static const char* kColours[] = {"#1f5fbf", "#e07b00", "#2a9d3a", "#9b2fae", "#c0392b", "#16a0a0", "#b8930c", "#d6478f"};
    // Layers of m x m gels (m^3 >= count), every second layer shifted and
    // turned and holding L shapes; gel 2 stands beside gel 1, kGlueGap apart.
    int m = 1;
    while (m * m * m < count) ++m;
    Cost() = PileCost{};
    Cost().halfBox = 0.5f * m * kSpacing + 0.1f;
    for (int n = 0; n < count; ++n) {
        const int layer = n / (m * m), slot = n % (m * m), ix = slot % m, iz = slot / m;
        const bool ell = layer % 2 == 1 && slot % 2 == 0;
        const int points = ell ? 6 : (n % 3 == 2 && layer > 0 ? 6 : 5);
        auto g = Shape(ell, points, kColours[n % 8]);
        const float shift = layer % 2 == 1 ? 0.04f : 0.0f;
        float x = (ix - 0.5f * (m - 1)) * kSpacing + shift;
        if (n == 1) x = -0.5f * (m - 1) * kSpacing + 4 * kMetric + kGlueGap;
        const float z = (iz - 0.5f * (m - 1)) * kSpacing - shift + StartOffset(n, start, 1);
        x += StartOffset(n, start, 0);
        const float bottom = 0.02f + 0.53f * layer;
        if (!BuildPileGel(*g, n + 1, x, bottom, z, layer % 2 == 1 ? kTurn : 0.0f)) {
            std::printf("gel pile: the form built no gel %d\n", n + 1);
            return false;
        }
        group.addToZList(g->gel);  // the group owns it from here
        Cost().folds.push_back(ell);
        gels.push_back(std::move(g));
    }
    return true;
}

/// The pile of `count` gels (8 in the host); returns non-zero when it went
/// wrong. With `out`, the measures are copied there. A non-zero `start`
/// shifts the drop positions by the small offsets of StartOffset. The run
/// lasts `frames` frames; with `maxFrames` beyond that it goes on until the
/// gels are still by the rest window (PileResult::atRest), up to maxFrames frames.
inline int GelPile(const char* svgPath, int count, int frames, bool quiet = false, PileResult* out = nullptr,
                   int start = 0, int maxFrames = 0) {
    CZLGelGroup group;
    std::vector<std::unique_ptr<PileGel>> gels;
    if (!BuildPile(group, gels, count, start)) return 1;
    group.checkSync(-1);
    const std::vector<std::pair<int, int>> glued = GlueSeam(group);
    int faces = 0, nodes = 0;
    for (auto& g : gels) {
        faces += g->gel->getNumFaces();
        nodes += g->gel->getNPts();
    }
    if (!quiet)
        std::printf("gel pile at %d fps: %d gels (%d nodes, %d surface faces) dropped into the box |x|, |z| <= %.2f, "
                    "%d sub-frames per frame, gels 1 and 2 glued at %zu node pairs\n",
                    kFps, count, nodes, faces, static_cast<double>(Cost().halfBox), group.getCurMatFR(-1), glued.size());

    if (out != nullptr) {
        out->halfBox = Cost().halfBox;
        out->lattices.clear();
        out->start.clear();
        for (auto& g : gels) {
            out->lattices.push_back(g->lattice);
            out->start.push_back(g->now);
        }
        out->glued = glued;
    }
    // The pictures go through one camera on the box and the group's link drawing.
    std::unique_ptr<CZLCamera> camera;
    if (svgPath != nullptr)
        camera.reset(NewDrawingCamera(kFraming * Cost().halfBox, kPanelWidth, kPanelHeight, ZAXIS_Y,
                                      ZVECTOR{0.0f, Cost().halfBox, 0.0f}, kEyeAbove + Cost().halfBox));
    std::vector<PicturePanel> panels;
    int behind = 0;
    auto panel = [&](int f) {
        if (camera == nullptr) return;
        PicturePanel p;
        char caption[64];
        std::snprintf(caption, sizeof caption, "frame %d (%.2f s)", f, static_cast<double>(f) / kFps);
        p.caption = caption;
        p.floor = PileFloor(*camera, DrawingWindow(kPanelWidth, kPanelHeight), Cost().halfBox);
        PileFaces pf{{}, {}, camera.get(), DrawingWindow(kPanelWidth, kPanelHeight), {}, 0};
        for (auto& g : gels) {
            pf.gels.push_back(g->gel);
            pf.colours.push_back(g->colour);
        }
        CurrentFaces() = &pf;
        group.iterateF4(-1, &DrawPileFace);
        CurrentFaces() = nullptr;
        // The farthest first, so that a nearer face covers it; equal depths keep the group's order.
        std::stable_sort(pf.faces.begin(), pf.faces.end(),
                         [](const std::pair<float, PictureFace>& x, const std::pair<float, PictureFace>& y) {
                             return x.first > y.first;
                         });
        for (auto& df : pf.faces) p.faces.push_back(std::move(df.second));
        behind += pf.behind;
        panels.push_back(std::move(p));
    };
    panel(0);
    bool finite = true;
    float deepest = -1.0f;
    auto centres = [&](std::vector<ZVECTOR>& c) {
        c.assign(gels.size(), ZVECTOR{0.0f, 0.0f, 0.0f});
        for (size_t n = 0; n < gels.size(); ++n) gels[n]->gel->getPos(kAllNodes, ZSTATE_CURRENT, ZAXIS_ALL, &c[n], nullptr, nullptr);
    };
    std::vector<ZVECTOR> centresNow;
    centres(centresNow);
    RestWindow window(centresNow);
    const int lastFrame = maxFrames > frames ? maxFrames : frames;
    int ran = 0;
    double kinetic = 0.0;
    double lowest = INFINITY;  // of every gel's nodes over the run
    std::vector<std::vector<ZVECTOR>> restShapes;  // every gel starts at rest in its shape
    for (auto& g : gels) restShapes.push_back(g->now);
    double meanSpeed = 0.0;
    const auto began = std::chrono::steady_clock::now();
    for (int f = 1; f <= lastFrame; ++f) {
        group.animate(-1, &PileSubFrame);
        ran = f;
        kinetic = 0.0;
        double speeds = 0.0;
        long speedCount = 0;
        for (auto& g : gels) {
            g->prev = g->now;
            g->now = Positions(*g->gel);
            double k = 0.0;
            for (size_t e = 1; e < g->now.size(); ++e) {
                const ZVECTOR& p = g->now[e];
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) finite = false;
                const double vx = (p.x - g->prev[e].x) * kFps, vy = (p.y - g->prev[e].y) * kFps,
                             vz = (p.z - g->prev[e].z) * kFps;
                k += 0.5 * (vx * vx + vy * vy + vz * vz);
                speeds += std::sqrt(vx * vx + vy * vy + vz * vz);
                ++speedCount;
            }
            kinetic = std::fmax(kinetic, k / static_cast<double>(g->now.size() - 1));
            lowest = checks::Least(lowest, checks::Lowest(g->now));
        }
        meanSpeed = speedCount > 0 ? speeds / static_cast<double>(speedCount) : 0.0;
        if (f == 1 || f % 10 == 0 || f == frames || f == lastFrame) {
            for (size_t a = 0; a < gels.size(); ++a)
                for (size_t b = 0; b < gels.size(); ++b)
                    if (a != b) deepest = std::fmax(deepest, DeepestIntrusion(*gels[a], *gels[b]));
        }
        if (!quiet && f % 30 == 0)
            std::printf("  frame %4d: largest kinetic energy per node %.3g, deepest intrusion so far %.3f cells\n", f,
                        kinetic, static_cast<double>(deepest));
        if (f == frames / kPictureFall) panel(f);
        centres(centresNow);
        const bool still = window.add(f, centresNow, meanSpeed, finite);
        if (f >= kSettleFrames) {
            if (f > frames && still) {
                // The deepest intrusion is measured at the last frame too.
                for (size_t a = 0; a < gels.size(); ++a)
                    for (size_t b = 0; b < gels.size(); ++b)
                        if (a != b) deepest = std::fmax(deepest, DeepestIntrusion(*gels[a], *gels[b]));
            }
            if (f >= frames && still) break;
        }
    }
    panel(ran);  // the last frame run
    frames = ran;
    uint64_t positionsHash = 1469598103934665603ull;
    for (auto& g : gels) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(g->now.data());
        for (size_t i = 0; i < g->now.size() * sizeof(ZVECTOR); ++i)
            positionsHash = (positionsHash ^ b[i]) * 1099511628211ull;
    }
    const float settle = window.settle();
    const double seconds = Seconds(began, std::chrono::steady_clock::now());
    float drift = 0.0f;
    {
        CZLGelObject* a = group.getZObject(1);
        CZLGelObject* b = group.getZObject(2);
        for (const auto& pr : glued) {
            ZVECTOR p{0, 0, 0}, q{0, 0, 0};
            a->getPosElt(pr.first, ZSTATE_CURRENT, ZAXIS_ALL, &p);
            b->getPosElt(pr.second, ZSTATE_CURRENT, ZAXIS_ALL, &q);
            drift = std::fmax(drift, std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                                               (p.z - q.z) * (p.z - q.z)));
        }
    }
    const bool apart = deepest < kDepthTolerance;
    const bool held = !glued.empty() && drift < kGlueDrift;
    const bool rest = PileResult::RestRule(finite, window.restFrame(), deepest);
    if (!quiet) {
        const PileCost& c = Cost();
        const double work = c.glue + c.octrees + c.collision + c.self + c.walls;
        std::printf("gel pile: %d frames in %.2f s (%.1f frames per second): solver phases %.2f s, octrees %.2f s, "
                    "gel-gel collision %.2f s (%.1f pairs per sub-frame searched of %d), self collision %.2f s, "
                    "glue %.3f s, walls %.3f s\n",
                    frames, seconds, frames / seconds, seconds - work, c.octrees, c.collision,
                    static_cast<double>(c.pairs) / (static_cast<double>(frames) * group.getCurMatFR(-1)),
                    count * (count - 1) / 2, c.self, c.glue, c.walls);
        std::printf("pile valid: finite %s, deepest intrusion %.3f cells (tolerance %.2f) %s, glued partners at most "
                    "%.4f apart %s, at rest %s (since frame %d: mass centres within %.4f m of where they were %d "
                    "frames before, mean node speed at most %.4f m/s; deepest at most %.2f cells)\n",
                    finite ? "yes" : "no", static_cast<double>(deepest), static_cast<double>(kDepthTolerance),
                    apart ? "yes" : "no", static_cast<double>(drift), held ? "yes" : "no", rest ? "yes" : "no",
                    window.restFrame(), static_cast<double>(window.motion()), kSettleFrames, window.speed(),
                    static_cast<double>(kRestDepth));
    }
    checks::Report report("gel pile", quiet);
    report.atLeast("lowest node over the run (m, the floor at 0)", lowest, -checks::kFloorDepth);
    report.atMost("deepest intrusion of a node into another gel (cells)", deepest, checks::kOverlapCells);
    double speed = 0.0, size = 0.0;
    for (size_t n = 0; n < gels.size(); ++n) {
        speed = checks::Most(speed, checks::MeanSpeed(gels[n]->prev, gels[n]->now, kFps));
        size = checks::Most(size, checks::SizeChange(restShapes[n], gels[n]->now));
    }
    report.atMost("largest mean node speed of a gel at the end (m/s)", speed, checks::kRestSpeed);
    report.atMost("largest size change of a gel from rest at the end", size, checks::kSizeChange);
    if (svgPath != nullptr) {
        if (camera == nullptr || !WritePanelsSvg(svgPath, {panels}, kPanelWidth, kPanelHeight)) {
            std::printf("the picture could not be written to %s\n", svgPath);
            return 1;
        }
        if (!quiet) {
            size_t drawn = 0;
            for (const PicturePanel& p : panels) drawn += p.faces.size();
            std::printf("picture of the pile, %zu panels of %zu faces in all (%d behind the eye): %s\n", panels.size(),
                        drawn, behind, svgPath);
        }
        if (behind != 0) return 1;
    }
    if (out != nullptr) {
        out->gels = count;
        out->nodes = nodes;
        out->faces = faces;
        out->subFrames = group.getCurMatFR(-1);
        out->frames = frames;
        out->seconds = seconds;
        out->cost = Cost();
        out->deepest = deepest;
        out->drift = drift;
        out->settle = settle;
        out->kinetic = kinetic;
        out->meanSpeed = meanSpeed;
        out->windowMotion = window.motion();
        out->windowSpeed = window.speed();
        out->restFrame = window.restFrame();
        out->positionsHash = positionsHash;
        out->finite = finite;
        out->apart = apart;
        out->held = held;
    }
    return finite && apart && held && rest && report.ok() ? 0 : 1;
}

}  // namespace pile

#endif  // ZELLOID_SCENES_GEL_PILE_SCENE_H
