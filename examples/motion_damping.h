// motion_damping.h - a host's damping of a gel's node motion, called from its
// sub-frame callback: a recipe of the public interface (getPosElt and
// setPosElt on the predicted state), header-only, not part of the library.
//
// ---- When to use it ----
// The engine's own damping (matter field 5) damps the links' strain rates:
// it is what a material does, and the stability advice caps it at a multiple
// of the sub-frames (ZGetStabilityLimits). A large gel settles slowly under
// it: its slowest modes need a damping that grows with the square of its
// size, and so do the sub-frames. A host that wants a big gel at rest after a
// drop, a throw or a push, at few sub-frames, and does not need the gel's
// ringing, damps the motion itself, as Bullet's kDP or Jolt's linear damping
// do: a 16^3 lattice at spacing 0.1 dropped 0.2 m rests at 6 sub-frames per
// frame (60 fps) with the absolute variant at 2 per second, a 24^3 one at 7
// with 4 per second (the relative variant: 6 and 8 sub-frames at 16 per
// second), where the material damping alone needs 30 and 70
// (bench/run_gel_drop.sh; its figures in bench/results/). Leave it out where the motion is the point (a wobble, a bounce,
// a test of the material) and where a gel must fall, slide or spin freely
// (the absolute variant).
//
// ---- What it damps, what it leaves ----
// In every sub-frame of length dt each node's step (its predicted position
// less its current one) is scaled by f = exp(-rate x dt), so that a motion
// left alone decays as exp(-rate x t), whatever the sub-frames:
//   kAbsolute          the whole step: every motion, free fall too. A gel
//                      falling under gravity a reaches at most a / rate
//                      (9.81 / 2 = 4.9 m/s at rate 2); a sliding or spinning
//                      gel slows down; linear and angular momentum decay.
//   kRelativeToMean    the step less the mean step of the gel's nodes: the
//                      deformation and the spin, not the common translation.
//                      Free fall, a drift and the gel's mean momentum are
//                      left as they are (exactly when the nodes' masses are
//                      equal; a node-count mean weighs a light surface node
//                      as much as an inner one). A rigid rotation is motion
//                      relative to the mean, so a spin decays like the
//                      absolute variant's, and so does a rocking on the floor.
// The walls, planes and contacts the callback applies after it see the damped
// steps; apply it before them, so that a floor still stops every node on it.
//
// ---- What it costs ----
// Per node and sub-frame: two getPosElt and one setPosElt calls through the
// handle, and a few multiplications; the relative variant keeps the steps in
// a buffer of 12 bytes per node (allocated at the first call, and again only
// when the node count grows) and passes over them twice. On the gel drop
// (16^3 and 24^3 nodes, one core) a sub-frame with it costs a fifth to a
// third more than the solver's alone, most of it the three calls per node;
// what it saves is the sub-frames. The stability advice still caps the
// stiffness at the few sub-frames it allows, so a gel resting at them sags
// more under its own weight (3 to 5 % of its height at 16^3 to 32^3).
//
// ---- Use ----
//   static MotionDamping<CZLGelObject> damping(2.0f, MotionDamping<CZLGelObject>::kRelativeToMean);
//   int subFrame(CZLGelObject* gel, int geln, unsigned long) {
//       if (gel == nullptr) return 8;      // the sub-frames wanted
//       damping.apply(*gel);               // first, then the constraints
//       gel->sustainWalls(1, ZWALL_YMIN, &walls);
//       return 0;
//   }
// Gel is any type with CZLGelObject's getNPts, getCurrentTimeInterval,
// getPosElt and setPosElt (the benchmarks use the core's gel object).
#ifndef ZELLOID_EXAMPLES_MOTION_DAMPING_H
#define ZELLOID_EXAMPLES_MOTION_DAMPING_H

#include <cmath>
#include <vector>

#include "zelloid_types.h"

template <class Gel>
class MotionDamping {
public:
    enum Mode { kAbsolute, kRelativeToMean };

    /// Damping of `rate` per second (0: none) of the mode's motion.
    MotionDamping(float rate, Mode mode) : rate_(rate), mode_(mode) {}

    float rate() const { return rate_; }
    Mode mode() const { return mode_; }
    /// The mode's name as the examples and benchmarks print it.
    static const char* modeName(Mode m) { return m == kAbsolute ? "absolute" : "relative"; }

    /// Scales the gel's steps of this sub-frame (inside the sub-frame callback
    /// only: outside it the time step is 0 and nothing changes).
    void apply(Gel& gel) {
        const float dt = gel.getCurrentTimeInterval();
        const int count = gel.getNPts();
        if (!(dt > 0.0f) || !(rate_ > 0.0f) || count <= 0) return;
        const float f = std::exp(-rate_ * dt);
        if (mode_ == kAbsolute) {
            for (int e = 1; e <= count; ++e) {
                ZVECTOR c = {0.0f, 0.0f, 0.0f}, p = c;
                gel.getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &c);
                gel.getPosElt(e, ZSTATE_PREDICTED, ZAXIS_ALL, &p);
                ZVECTOR q = {c.x + f * (p.x - c.x), c.y + f * (p.y - c.y), c.z + f * (p.z - c.z)};
                gel.setPosElt(e, ZSTATE_PREDICTED, ZAXIS_ALL, &q);
            }
            return;
        }
        // Relative to the mean: the current positions and the steps first,
        // then each step's difference from the mean scaled.
        if (static_cast<int>(current_.size()) < count) {
            current_.resize(count);
            steps_.resize(count);
        }
        double sx = 0.0, sy = 0.0, sz = 0.0;
        for (int e = 1; e <= count; ++e) {
            ZVECTOR c = {0.0f, 0.0f, 0.0f}, p = c;
            gel.getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &c);
            gel.getPosElt(e, ZSTATE_PREDICTED, ZAXIS_ALL, &p);
            const ZVECTOR d = {p.x - c.x, p.y - c.y, p.z - c.z};
            current_[e - 1] = c;
            steps_[e - 1] = d;
            sx += d.x;
            sy += d.y;
            sz += d.z;
        }
        const float mx = static_cast<float>(sx / count), my = static_cast<float>(sy / count),
                    mz = static_cast<float>(sz / count);
        for (int e = 1; e <= count; ++e) {
            const ZVECTOR& c = current_[e - 1];
            const ZVECTOR& d = steps_[e - 1];
            ZVECTOR q = {c.x + mx + f * (d.x - mx), c.y + my + f * (d.y - my), c.z + mz + f * (d.z - mz)};
            gel.setPosElt(e, ZSTATE_PREDICTED, ZAXIS_ALL, &q);
        }
    }

private:
    float rate_;
    Mode mode_;
    std::vector<ZVECTOR> current_;  // the relative variant's current positions, node e at e - 1
    std::vector<ZVECTOR> steps_;    // and its steps
};

#endif  // ZELLOID_EXAMPLES_MOTION_DAMPING_H
