// hanging_gel.cpp - the example host's hanging gel: a gel held by its top
// layer under gravity, animated for two seconds, rewound to a snapshot and
// replayed bit for bit.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "example_scenes.h"
#include "host_gels.h"
#include "scene_checks.h"
#include "zelloid.h"

namespace {

constexpr int kLattice = 6;       // lattice points per axis
constexpr int kFps = 60;
constexpr int kFrames = 120;
constexpr int kSnapshotFrame = 60;
constexpr int kTopPart = 4;       // motion part of the held top layer
constexpr float kStiffness = 5.0f;    // stiff enough to carry its own weight
// Damped enough that the gel's first swing (a period of about 19.5 frames)
// has died away in the two seconds: at the default damping of 1 it still
// carries half its energy at the end.
constexpr float kDamping = 12.0f;
constexpr float kGravity = -9.81f;

/// The sub-frame callback: no extra sub-frames; in each sub-frame the top
/// layer is pinned to where it was recorded.
int HoldTopLayer(CZLGelObject* gel, int, unsigned long) {
    if (gel == nullptr) return 0;
    gel->sustainLFix(kTopPart, nullptr, nullptr);
    return 0;
}

/// One row of the frame table: centre, lowest point and the kinetic energy
/// per unit node mass, with velocities from the frame's displacement.
void PrintRow(CZLGelObject& gel, const std::vector<ZVECTOR>& prev, const std::vector<ZVECTOR>& now) {
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    gel.getPos(ZPART_ALL, ZSTATE_CURRENT, ZAXIS_ALL, &c, nullptr, nullptr);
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

}  // namespace

int HangingGel() {
    ZCUBE cube;
    ZSetDefaultCube(&cube);
    cube.ni = cube.nj = cube.nk = kLattice;
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[ZMATTER_STIFFNESS] = kStiffness;
    matter.m[ZMATTER_DAMPING] = kDamping;
    matter.m[ZMATTER_GRAVITY_Y] = kGravity;
    matter.m[ZMATTER_SUBFRAMES] = ZGetOptimumFr(kFps, cube.metric, &matter);
    CZLGelForm form(&cube);
    form.fill();
    CZLGelObject* gel = form.createGel(1, kFps, 0, 0, &matter);
    if (gel == nullptr) {
        std::printf("the form built no gel\n");
        return 1;
    }
    // Physical from stored state 0, then started at rest in the form's shape
    // (initialise -1 takes the rest offsets from it), which becomes state 0.
    gel->makePhysical(ZSTATE_FIRST);
    gel->initialise(ZSTATE_REST);
    gel->setState(ZSTATE_FIRST);
    // The top layer: every node at the highest y.
    std::vector<ZVECTOR> start = Positions(*gel);
    float top = start[1].y;
    for (size_t e = 1; e < start.size(); ++e)
        if (start[e].y > top) top = start[e].y;
    int held = 0;
    checks::Nodes heldStart(1, ZVECTOR{0.0f, 0.0f, 0.0f});
    for (int e = 1; e <= gel->getNPts(); ++e)
        if (start[e].y == top) {
            gel->editPart(kTopPart, ZKIND_MOTION, e, 1);
            heldStart.push_back(start[e]);
            ++held;
        }
    gel->setLFix(kTopPart, nullptr, nullptr);
    // Stored state 0 takes the fix reference, so a rewind to the start keeps it.
    gel->setState(ZSTATE_FIRST);
    std::printf("hanging gel: %d nodes, %d held at the top layer, %d fps, %d sub-frames per frame\n",
                gel->getNPts(), held, kFps, static_cast<int>(std::ceil(matter.m[ZMATTER_SUBFRAMES])));
    std::printf("frame  centre                        lowest    kinetic\n");

    std::vector<std::vector<ZVECTOR>> run(kFrames + 1);
    run[0] = start;
    for (int f = 1; f <= kFrames; ++f) {
        gel->animate(&HoldTopLayer);
        run[f] = Positions(*gel);
        if (f == kSnapshotFrame) gel->setDState(f);
        if (f % 10 == 0) PrintRow(*gel, run[f - 1], run[f]);
    }

    // The held layer stays where it was, and the gel hangs still in its shape at the end.
    checks::Report report("hanging gel");
    checks::Nodes heldEnd(1, ZVECTOR{0.0f, 0.0f, 0.0f});
    for (size_t e = 1; e < start.size(); ++e)
        if (start[e].y == top) heldEnd.push_back(run[kFrames][e]);
    report.atMost("largest move of a held node (m)", checks::LargestMove(heldStart, heldEnd), checks::kFloorDepth);
    report.atMost("size change from rest at the end", checks::SizeChange(start, run[kFrames]), checks::kSizeChange);
    report.atMost("mean node speed at the end (m/s)", checks::MeanSpeed(run[kFrames - 1], run[kFrames], kFps),
                  checks::kRestSpeed);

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
    return same && report.ok() ? 0 : 1;
}
