// gel_drop_settings.h - the gel-drop scene's fixed settings and its validity
// check, free of engine types so that a peer engine's program can share them.
// The example host's drop of a cube and an L falls under the same settings.
//
// The scene: an N x N x N lattice cube, spacing 0.1, every node of mass 1
// (on average, see gel_drop_scene.h), gravity (0, -9.81, 0), the lowest layer
// 0.2 above a floor at y = 0, 60 frames per second, at least 4 sub-steps per
// frame, 120 frames.
#ifndef ZELLOID_SCENES_GEL_DROP_SETTINGS_H
#define ZELLOID_SCENES_GEL_DROP_SETTINGS_H

#include <cmath>
#include <cstdio>

namespace geldrop {

constexpr float kMetric = 0.1f;
constexpr float kGravity = -9.81f;
constexpr float kDropHeight = 0.2f;
constexpr int kFps = 60;
constexpr int kMinSubFrames = 4;
constexpr int kFrames = 120;
/// The scenes' stiffness (matter field 3). With the default stiffness the
/// 24-point cube is still bouncing well below its rest height at the last
/// frame; 1.25 is the lowest stiffness, in steps of 0.25, at which every size
/// passes the height check. It needs 7 sub-frames per frame (6.25 advised,
/// rounded up).
constexpr float kStiffness = 1.25f;
/// Lowest node allowed at the end (a node may press slightly into the floor).
constexpr float kFloorTolerance = -0.02f;
/// Largest relative difference of the final mean height from the rest height:
/// a resting cube that sags more than this is not counted as a valid run.
constexpr float kHeightTolerance = 0.05f;
/// Lattice sizes of the benchmark.
constexpr int kSizes[] = {8, 16, 24, 32};

/// Mean node height of the undeformed cube standing on the floor.
inline double restMeanHeight(int n) { return 0.5 * (n - 1) * static_cast<double>(kMetric); }

/// What the final state of a run looks like.
struct Validity {
    bool finite = true;
    double lowest = 0.0;
    double meanHeight = 0.0;
    double restHeight = 0.0;

    bool lowestOk() const { return lowest > kFloorTolerance; }
    bool heightOk() const { return std::fabs(meanHeight - restHeight) <= kHeightTolerance * restHeight; }
    bool ok() const { return finite && lowestOk() && heightOk(); }
};

/// Checks the final positions; point(i, &x, &y, &z) gives node i = 0..count-1.
template <class PointFn>
Validity checkFinalState(int n, int count, PointFn point) {
    Validity v;
    v.restHeight = restMeanHeight(n);
    double sum = 0.0;
    double lowest = INFINITY;
    for (int i = 0; i < count; ++i) {
        float x, y, z;
        point(i, &x, &y, &z);
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) v.finite = false;
        sum += y;
        if (y < lowest) lowest = y;
    }
    v.lowest = lowest;
    v.meanHeight = count > 0 ? sum / count : 0.0;
    return v;
}

/// One result line of a run that did `totalSubSteps` sub-steps over all frames.
inline void printResult(const char* engine, int n, long totalSubSteps, double seconds, const Validity& v) {
    const double nodes = static_cast<double>(n) * n * n;
    const double rate = seconds > 0.0 ? nodes * static_cast<double>(totalSubSteps) / seconds : 0.0;
    const double sag = v.restHeight > 0.0 ? (v.restHeight - v.meanHeight) / v.restHeight : 0.0;
    std::printf("engine=%s N=%d substeps_per_frame=%g nodes=%.0f seconds=%.6f ms_per_frame=%.4f "
                "node_substeps_per_s=%.0f valid=%d finite=%d lowest=%.5f mean_height=%.5f rest_height=%.5f "
                "sag=%.4f\n",
                engine, n, static_cast<double>(totalSubSteps) / kFrames, nodes, seconds, 1000.0 * seconds / kFrames,
                rate, v.ok() ? 1 : 0, v.finite ? 1 : 0, v.lowest, v.meanHeight, v.restHeight, sag);
}

}  // namespace geldrop

#endif  // ZELLOID_SCENES_GEL_DROP_SETTINGS_H
