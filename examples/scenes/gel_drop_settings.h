// gel_drop_settings.h - the gel-drop scene's fixed settings and its validity
// check, free of engine types so that a peer engine's program can share them.
// The example host's drop of a cube and an L falls under the same settings.
//
// The scene: an N x N x N lattice cube, spacing 0.1, every node of mass 1
// (on average, see gel_drop_scene.h), gravity (0, -9.81, 0), the lowest layer
// 0.2 above a floor at y = 0, 60 frames per second, at least 4 sub-steps per
// frame, 360 frames (6 s).
//
// A run is valid when what a person watching it sees is a cube that fell and
// came to rest on the floor: at no frame a node more than 5 mm below the
// floor, and over each of the last 60 frames (the last second) the mean node
// height within 5 % of the standing cube's and the mean node speed below
// 0.01 m/s. A cube still bouncing passes a look at one frame that falls on a
// zero crossing; it does not pass a second of frames.
#ifndef ZELLOID_SCENES_GEL_DROP_SETTINGS_H
#define ZELLOID_SCENES_GEL_DROP_SETTINGS_H

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "scene_tolerances.h"

namespace geldrop {

constexpr float kMetric = 0.1f;
constexpr float kGravity = -9.81f;
constexpr float kDropHeight = 0.2f;
constexpr int kFps = 60;
constexpr int kMinSubFrames = 4;
/// Frames of a run: 6 s.
constexpr int kFrames = 360;
/// The last frames of a run, over each of which the cube must be at rest.
constexpr int kRestFrames = 60;
/// The example scenes' stiffness (matter field 3): the host's cube and the
/// benchmarks on a mesh. It needs 7 sub-frames per frame (6.25 advised,
/// rounded up). The gel-drop benchmark sweeps its own.
constexpr float kStiffness = 1.25f;
/// Largest relative difference of the mean node height from the rest height
/// over the rest frames: a cube that sags more than this is not resting on
/// its own stiffness.
constexpr double kHeightTolerance = 0.05;
/// Deepest a node may lie under the floor at any frame of the drop, in
/// metres: half the other scenes' checks::kFloorDepth, as the drop compares
/// engines that both keep a resting cube within a few millimetres of it.
constexpr double kFloorDepth = 0.005;
/// Lattice sizes of the benchmark.
constexpr int kSizes[] = {8, 16, 24, 32};

/// Mean node height of the undeformed cube standing on the floor.
inline double restMeanHeight(int n) { return 0.5 * (n - 1) * static_cast<double>(kMetric); }

/// The first fault of a run, in the order they are looked for in a frame.
enum class Fault { kNone, kNotFinite, kThroughFloor, kOffRestHeight, kMoving };

inline const char* faultName(Fault f) {
    switch (f) {
        case Fault::kNone: return "none";
        case Fault::kNotFinite: return "not_finite";
        case Fault::kThroughFloor: return "through_floor";
        case Fault::kOffRestHeight: return "off_rest_height";
        case Fault::kMoving: return "moving";
    }
    return "?";
}

/// The validity of one run, taken frame by frame: start() with the positions
/// before the first frame, then observe() after each of the kFrames frames.
/// point(i, &x, &y, &z) gives node i = 0..N^3-1. Holds its one buffer of
/// positions from construction on.
class RunValidity {
public:
    explicit RunValidity(int n)
        : count_(n * n * n), restHeight_(restMeanHeight(n)), prev_(3 * static_cast<size_t>(count_)) {}

    template <class PointFn>
    void start(PointFn point) {
        frame_ = 0;
        for (int i = 0; i < count_; ++i) point(i, &prev_[3 * i], &prev_[3 * i + 1], &prev_[3 * i + 2]);
    }

    /// Takes the positions after the next frame; false once the run has a fault.
    template <class PointFn>
    bool observe(PointFn point) {
        ++frame_;
        bool finite = true;
        double lowest = INFINITY, sum = 0.0, speed = 0.0;
        for (int i = 0; i < count_; ++i) {
            float p[3];
            point(i, &p[0], &p[1], &p[2]);
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) finite = false;
            const double dx = p[0] - prev_[3 * i], dy = p[1] - prev_[3 * i + 1], dz = p[2] - prev_[3 * i + 2];
            speed += std::sqrt(dx * dx + dy * dy + dz * dz);
            sum += p[1];
            lowest = p[1] < lowest ? p[1] : lowest;
            for (int c = 0; c < 3; ++c) prev_[3 * i + c] = p[c];
        }
        meanHeight_ = count_ > 0 ? sum / count_ : 0.0;
        speed = count_ > 0 ? speed * kFps / count_ : 0.0;
        lowest_ = frame_ == 1 || lowest < lowest_ ? lowest : lowest_;
        const double heightError = std::fabs(meanHeight_ - restHeight_) / restHeight_;
        const bool resting = frame_ > kFrames - kRestFrames;
        if (resting) {
            worstHeightError_ = heightError > worstHeightError_ ? heightError : worstHeightError_;
            worstSpeed_ = speed > worstSpeed_ ? speed : worstSpeed_;
        }
        if (fault_ != Fault::kNone) return false;
        if (!finite) {
            note(Fault::kNotFinite, INFINITY);
        } else if (lowest < -kFloorDepth) {
            note(Fault::kThroughFloor, -lowest / kFloorDepth);
        } else if (resting && heightError > kHeightTolerance) {
            note(Fault::kOffRestHeight, heightError / kHeightTolerance);
        } else if (resting && !(speed < checks::kRestSpeed)) {
            note(Fault::kMoving, speed / checks::kRestSpeed);
        }
        return fault_ == Fault::kNone;
    }

    /// True when all kFrames frames were taken and none had a fault.
    bool ok() const { return fault_ == Fault::kNone && frame_ == kFrames; }
    Fault fault() const { return fault_; }
    /// The frame of the first fault (0 when none).
    int faultFrame() const { return faultFrame_; }
    /// The failing measure over its tolerance at the first fault (above 1; 0 when none).
    double excess() const { return excess_; }
    int frames() const { return frame_; }
    /// Lowest node height over the frames taken.
    double lowest() const { return lowest_; }
    /// Mean node height at the last frame taken.
    double meanHeight() const { return meanHeight_; }
    double restHeight() const { return restHeight_; }
    /// Largest relative height error and mean node speed over the rest frames taken.
    double worstHeightError() const { return worstHeightError_; }
    double worstSpeed() const { return worstSpeed_; }

private:
    void note(Fault f, double excess) {
        fault_ = f;
        faultFrame_ = frame_;
        excess_ = excess;
    }

    int count_;
    double restHeight_;
    std::vector<float> prev_;  // positions after the previous frame, x y z per node
    int frame_ = 0;
    Fault fault_ = Fault::kNone;
    int faultFrame_ = 0;
    double excess_ = 0.0;
    double lowest_ = 0.0;
    double meanHeight_ = 0.0;
    double worstHeightError_ = 0.0;
    double worstSpeed_ = 0.0;
};

/// One result line of a run that did `totalSubSteps` sub-steps over its
/// frames in `seconds` of stepping (the checks not counted).
inline void printResult(const char* engine, int n, long totalSubSteps, double seconds, const RunValidity& v) {
    const double nodes = static_cast<double>(n) * n * n;
    const int frames = v.frames() > 0 ? v.frames() : 1;
    const double rate = seconds > 0.0 ? nodes * static_cast<double>(totalSubSteps) / seconds : 0.0;
    const double sag = (v.restHeight() - v.meanHeight()) / v.restHeight();
    std::printf("engine=%s N=%d substeps_per_frame=%g nodes=%.0f frames=%d seconds=%.6f ms_per_frame=%.4f "
                "node_substeps_per_s=%.0f valid=%d fault=%s fault_frame=%d excess=%.3f lowest=%.5f "
                "rest_height_error=%.4f rest_speed=%.5f mean_height=%.5f rest_height=%.5f sag=%.4f\n",
                engine, n, static_cast<double>(totalSubSteps) / frames, nodes, v.frames(), seconds,
                1000.0 * seconds / frames, rate, v.ok() ? 1 : 0, faultName(v.fault()), v.faultFrame(), v.excess(),
                v.lowest(), v.worstHeightError(), v.worstSpeed(), v.meanHeight(), v.restHeight(), sag);
}

}  // namespace geldrop

#endif  // ZELLOID_SCENES_GEL_DROP_SETTINGS_H
