// gel_drop.cpp - headless gel-drop benchmark: a lattice cube of N^3 nodes
// falls onto the floor and settles for 360 frames; prints node-substeps per
// second of the frames (the checks not counted) and whether the run was
// valid (gel_drop_settings.h).
//
// Usage: gel_drop [--n N]... [--stiffness S] [--damping D] [--subframes F]
//                 [--motion-damping absolute|relative --rate G] [--stop-at-fault] [--limits]
//   --n N            lattice points per axis (repeatable; default 8 16 24 32)
//   --stiffness S    matter field 3 (default: the scenes' stiffness)
//   --damping D      matter field 5 (default: the default matter's)
//   --subframes F    sub-frames per frame (default: the matter's advice from
//                    ZGetOptimumFr, rounded up, at least 4)
//   --motion-damping absolute|relative
//                    the host's damping of the node motion in every sub-frame
//                    (examples/motion_damping.h), of the whole motion or of the
//                    motion relative to the cube's mean, at
//   --rate G         G per second (default 2)
//   --stop-at-fault  end a run at its first faulty frame (for a sweep)
//   --limits         print the stability limits of stiffness and damping at
//                    the sub-frames (ZGetStabilityLimits) and run nothing
// Prints the solver's kernel path first; every run prints the limits beside
// its matter and whether the matter lies within them. Exit status 1 when any run fails its validity checks.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/matter_fields.h"
#include "base/zl_math.h"
#include "gel_drop_scene.h"
#include "motion_damping.h"
#include "solver/kernel_path.h"

namespace {

// The engine's stability advice for the matter at `subFrames`.
struct Limits {
    float stiffness = 0.0f;
    float damping = 0.0f;
};

Limits StabilityLimits(const ZMATTER& m, int subFrames) {
    Limits l;
    ZGetStabilityLimits(geldrop::kFps, subFrames, geldrop::kMetric, m.m[kMatterIncompressibility],
                        m.m[kMatterFirstScale], m.m[kMatterSecondScale], &l.stiffness, &l.damping);
    return l;
}

using Damping = MotionDamping<ZObject>;

void DampMotion(ZObject& gel, void* damping) { static_cast<Damping*>(damping)->apply(gel); }

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    float stiffness = geldrop::kStiffness;
    float damping = 0.0f;
    int subFrames = 0;
    bool stopAtFault = false, limitsOnly = false;
    bool motionDamping = false;
    Damping::Mode dampingMode = Damping::kAbsolute;
    float rate = 2.0f;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--n") == 0 && i + 1 < argc) {
            sizes.push_back(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--stiffness") == 0 && i + 1 < argc) {
            stiffness = static_cast<float>(std::atof(argv[++i]));
        } else if (std::strcmp(argv[i], "--damping") == 0 && i + 1 < argc) {
            damping = static_cast<float>(std::atof(argv[++i]));
            if (!(damping > 0.0f) || damping > 100.0f) {
                std::fprintf(stderr, "gel_drop: damping %g outside (0, 100]\n", damping);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--subframes") == 0 && i + 1 < argc) {
            subFrames = std::atoi(argv[++i]);
            if (subFrames < 1 || subFrames > 1000) {
                std::fprintf(stderr, "gel_drop: sub-frames %d outside 1..1000\n", subFrames);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--motion-damping") == 0 && i + 1 < argc) {
            ++i;
            motionDamping = true;
            if (std::strcmp(argv[i], "absolute") == 0) {
                dampingMode = Damping::kAbsolute;
            } else if (std::strcmp(argv[i], "relative") == 0) {
                dampingMode = Damping::kRelativeToMean;
            } else {
                std::fprintf(stderr, "gel_drop: motion damping %s is neither absolute nor relative\n", argv[i]);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc) {
            rate = static_cast<float>(std::atof(argv[++i]));
            if (!(rate > 0.0f) || rate > 1000.0f) {
                std::fprintf(stderr, "gel_drop: rate %g outside (0, 1000]\n", rate);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--stop-at-fault") == 0) {
            stopAtFault = true;
        } else if (std::strcmp(argv[i], "--limits") == 0) {
            limitsOnly = true;
        } else {
            std::fprintf(stderr,
                         "usage: gel_drop [--n N]... [--stiffness S] [--damping D] [--subframes F] "
                         "[--motion-damping absolute|relative --rate G] [--stop-at-fault] [--limits]\n");
            return 2;
        }
    }
    if (sizes.empty()) sizes.assign(std::begin(geldrop::kSizes), std::end(geldrop::kSizes));
    std::printf("kernels path=%s\n", ZKernelPathName(ZActiveKernelPath()));
    if (limitsOnly) {
        if (subFrames == 0) {
            std::fprintf(stderr, "gel_drop: --limits needs --subframes\n");
            return 2;
        }
        const Limits l = StabilityLimits(geldrop::sceneMatter(stiffness, damping), subFrames);
        std::printf("limits subframes=%d stiffness_max=%g damping_max=%g\n", subFrames, l.stiffness, l.damping);
        return 0;
    }

    bool allValid = true;
    for (int n : sizes) {
        if (n < 2 || n > 200) {
            std::fprintf(stderr, "gel_drop: size %d outside 2..200\n", n);
            return 2;
        }
        geldrop::Scene scene(n, stiffness, subFrames, damping);
        if (!scene.ready()) {
            std::fprintf(stderr, "gel_drop: scene of size %d could not be built\n", n);
            return 1;
        }
        Damping damping(rate, dampingMode);
        if (motionDamping) scene.setSubFrameHook(&DampMotion, &damping);
        geldrop::RunValidity v(n);
        const double seconds = scene.runChecked(v, stopAtFault);
        ZMATTER advice = scene.matter();
        const Limits l = StabilityLimits(advice, scene.subFrames());
        const float s = advice.m[kMatterStiffness], d = advice.m[kMatterDamping];
        std::printf("matter stiffness=%g incompressibility=%g damping=%g density=%g friction=%g "
                    "advised_subframes=%g stiffness_max=%g damping_max=%g within_advice=%d\n",
                    s, advice.m[kMatterIncompressibility], d, scene.density(), advice.m[kMatterFriction],
                    ZGetOptimumFr(geldrop::kFps, geldrop::kMetric, &advice), l.stiffness, l.damping,
                    s <= l.stiffness && d <= l.damping ? 1 : 0);
        if (motionDamping) std::printf("motion_damping mode=%s rate=%g\n", Damping::modeName(dampingMode), rate);
        geldrop::printResult(motionDamping ? (dampingMode == Damping::kAbsolute ? "zelloid-absolute" : "zelloid-relative")
                                           : "zelloid",
                             n, scene.subFramesRun(), seconds, v);
        allValid = allValid && v.ok();
    }
    return allValid ? 0 : 1;
}
