// group_soak_scene.h - random group scenarios for the thread soak: a seed
// makes a scenario (a few box gels of mixed sizes and matter in a walled
// box, some glued, colliding with each other and some with themselves) and a
// list of steps (frames, kicks, snapshots and rewinds to them, recordings and
// their replays, glue made and undone). Running it through the exported
// handles gives a hash of every node position after every step; the hash
// must be the same on every thread count. Shared by the scene's soak test
// and the soak benchmark, which choose the thread counts.
#ifndef ZELLOID_SCENES_GROUP_SOAK_SCENE_H
#define ZELLOID_SCENES_GROUP_SOAK_SCENE_H

#include <cmath>
#include <cstdint>
#include <vector>

#include "zelloid.h"

namespace soak {

constexpr int kFps = 30;
constexpr float kMetric = 0.1f;
constexpr float kGravity = -9.81f;
constexpr int kAllNodes = 1;                        // part 1: every node
constexpr int kBoxWalls = ZWALL_ALL & ~ZWALL_YMAX;  // every wall but the upper y wall
constexpr float kGlueGap = 0.06f;                   // between a glued pair's facing sides at the start
constexpr float kGlueReach = 0.07f;                 // reaches across the glue gap
constexpr int kMinSubFrames = 4;
constexpr uint64_t kHashStart = 1469598103934665603ull;  // FNV-1a 64

/// A small deterministic generator (splitmix64): the same seed gives the
/// same scenario on every compiler and system.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    /// 0..n-1.
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    /// lo..hi inclusive.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    /// In [lo, hi).
    float uniform(float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24);
    }
    bool chance(int percent) { return below(100) < percent; }

private:
    uint64_t state_;
};

/// One gel of a scenario: its lattice points per axis, where its centre
/// starts (x, z) and how high its lowest node is, its turn about y and its
/// matter fields 3 (stiffness) and 5 (damping).
struct GelPlan {
    int ni = 2, nj = 2, nk = 2;
    float x = 0.0f, bottom = 0.0f, z = 0.0f;
    float turn = 0.0f;
    float stiffness = 1.0f, damping = 1.0f;
    bool selfCollides = false;
};

enum class Op {
    Frames,      ///< animate `count` frames
    Kick,        ///< set every velocity of gel `gel` to `v`
    Snapshot,    ///< snapshot of every gel at the current frame
    Rewind,      ///< evaluate back to the latest snapshot frame, if any
    Record,      ///< start recording
    Replay,      ///< evaluate back `count` frames into the recording, if it covers them
    StopRecord,  ///< recording off
    Unglue,      ///< undo the glue (a no-op without)
    Reglue,      ///< glue the glued pair again where its nodes are near
};

struct Step {
    Op op = Op::Frames;
    int count = 0;
    int gel = 1;
    ZVECTOR v{0.0f, 0.0f, 0.0f};
};

struct Scenario {
    uint64_t seed = 0;
    std::vector<GelPlan> gels;
    bool glued = false;  ///< gels 1 and 2 start side by side, glued
    int symmetry = 2;    ///< the group collision's: 1 one way, 2 both ways in one call
    float halfBox = 0.5f;
    std::vector<Step> steps;
};

/// The scenario of `seed`: 2 to `maxGels` gels (2..8), at most one of them
/// large enough that its own passes split over the threads, and about
/// `frames` frames of steps in all.
inline Scenario MakeScenario(uint64_t seed, int frames, int maxGels = 8) {
    Random r(seed * 0x2545f4914f6cdd1dull + 1);
    Scenario s;
    s.seed = seed;
    const int count = r.between(2, maxGels < 2 ? 2 : maxGels > 8 ? 8 : maxGels);
    s.glued = r.chance(50);
    s.symmetry = r.chance(70) ? 2 : 1;
    const bool large = r.chance(20);
    // Layers of 2 x 2 slots, 0.44 m apart (closer than the widest gels);
    // the second gel of a glued pair stands beside the first.
    s.halfBox = 0.6f;
    for (int n = 0; n < count; ++n) {
        GelPlan g;
        const bool big = large && n == count - 1;
        g.ni = big ? r.between(10, 12) : r.between(2, 6);
        g.nj = big ? r.between(3, 4) : r.between(2, 6);
        g.nk = big ? r.between(10, 12) : r.between(2, 6);
        const int layer = n / 4, slot = n % 4;
        g.x = (slot % 2 == 0 ? -0.22f : 0.22f) + r.uniform(-0.05f, 0.05f);
        g.z = (slot / 2 == 0 ? -0.22f : 0.22f) + r.uniform(-0.05f, 0.05f);
        g.bottom = 0.02f + 0.5f * layer + r.uniform(0.0f, 0.15f);
        g.turn = r.chance(40) ? r.uniform(-0.4f, 0.4f) : 0.0f;
        if (big) {
            // A slab over the others.
            g.x = 0.0f;
            g.z = 0.0f;
            g.bottom = 0.02f + 0.5f * (layer + 1);
        }
        if (n == 1 && s.glued) {
            const GelPlan& a = s.gels[0];
            g.x = a.x + 0.5f * kMetric * static_cast<float>(a.ni - 1 + g.ni - 1) + kGlueGap;
            g.z = a.z;
            g.bottom = a.bottom;
            g.turn = 0.0f;
            s.gels[0].turn = 0.0f;
        }
        g.stiffness = r.uniform(0.8f, 2.5f);
        g.damping = r.uniform(0.3f, 1.5f);
        g.selfCollides = r.chance(25);
        s.gels.push_back(g);
    }
    if (s.glued) s.gels[0].turn = 0.0f;
    int left = frames;
    bool recording = false;
    int recorded = 0;
    while (left > 0) {
        Step st;
        const int pick = r.below(100);
        if (pick < 45 || (recording && pick < 60)) {
            st.op = Op::Frames;
            const int want = r.between(1, 6);
            st.count = want < left ? want : left;
            left -= st.count;
            if (recording) recorded += st.count;
        } else if (pick < 55) {
            st.op = Op::Kick;
            st.gel = r.between(1, count);
            st.v = ZVECTOR{r.uniform(-1.5f, 1.5f), r.uniform(-0.5f, 1.5f), r.uniform(-1.5f, 1.5f)};
        } else if (pick < 65) {
            st.op = Op::Snapshot;
        } else if (pick < 72) {
            st.op = Op::Rewind;
        } else if (pick < 80) {
            st.op = recording ? Op::StopRecord : Op::Record;
            recording = !recording;
            recorded = 0;
        } else if (pick < 88) {
            st.op = Op::Replay;
            st.count = recorded > 1 ? r.between(1, recorded - 1) : 1;
        } else if (pick < 94) {
            st.op = Op::Unglue;
        } else {
            st.op = Op::Reglue;
        }
        s.steps.push_back(st);
    }
    return s;
}

/// What a run of a scenario gave.
struct Outcome {
    bool built = false;
    uint64_t hash = kHashStart;  ///< FNV-1a of every node position after every step
    int framesRun = 0;           ///< frames animated (replayed ones too)
    int gels = 0, nodes = 0;
    float travel = 0.0f;         ///< farthest a node came from where it started
    long contacts = 0;           ///< gel-gel collision calls that applied a contact correction
};

namespace detail {

// The scenario in progress: the sub-frame callback's view of it. The host
// drives one scenario at a time, on one thread (callbacks always run on the
// host's thread).
struct Live {
    const Scenario* scenario = nullptr;
    bool glued = false;
    long contacts = 0;
    std::vector<ZWALLS> boxes;
};

inline Live& Current() {
    static Live live;
    return live;
}

inline void HashPositions(CZLGelGroup& group, int count, Outcome& out) {
    for (int n = 1; n <= count; ++n) {
        CZLGelObject* gel = group.getZObject(n);
        const int points = gel->getNPts();
        for (int e = 1; e <= points; ++e) {
            ZVECTOR p{0.0f, 0.0f, 0.0f};
            gel->getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &p);
            const unsigned char* b = reinterpret_cast<const unsigned char*>(&p);
            for (size_t i = 0; i < sizeof p; ++i) out.hash = (out.hash ^ b[i]) * 1099511628211ull;
        }
    }
}

// The sub-frame: glue; the octrees; the collision of every two gels whose
// boxes (widened by a lattice spacing) overlap, but not of a glued pair; the
// self collision of the gels that fold; then the box walls.
inline int SubFrame(CZLGelGroup* g, int, unsigned long) {
    if (g == nullptr) return 0;  // the gels' own sub-frame need
    Live& live = Current();
    const Scenario& s = *live.scenario;
    const int count = static_cast<int>(s.gels.size());
    if (live.glued) g->sustainGlue(1, 2, kAllNodes, kAllNodes);
    g->updateOTree(-1);
    live.boxes.resize(s.gels.size());
    for (int n = 1; n <= count; ++n) g->getBoundsPart(n, kAllNodes, ZSTATE_CURRENT, &live.boxes[n - 1]);
    for (int a = 1; a <= count; ++a)
        for (int b = a + 1; b <= count; ++b) {
            const ZWALLS& p = live.boxes[a - 1];
            const ZWALLS& q = live.boxes[b - 1];
            if (p.xmax + kMetric < q.xmin || q.xmax + kMetric < p.xmin || p.ymax + kMetric < q.ymin ||
                q.ymax + kMetric < p.ymin || p.zmax + kMetric < q.zmin || q.zmax + kMetric < p.zmin)
                continue;
            if (a == 1 && b == 2 && live.glued) continue;
            if (g->collision(a, b, kAllNodes, kAllNodes, ZCOLLIDE_PART, 0.0f, 0.0f, s.symmetry) != 0) ++live.contacts;
            if (s.symmetry == 1 && g->collision(b, a, kAllNodes, kAllNodes, ZCOLLIDE_PART, 0.0f, 0.0f, 1) != 0)
                ++live.contacts;
        }
    for (int n = 1; n <= count; ++n)
        if (s.gels[n - 1].selfCollides) g->getZObject(n)->collision(kAllNodes, kAllNodes, ZCOLLIDE_PART, 0.0f, 0);
    const float h = s.halfBox;
    ZWALLS box{1, -h, h, 0.0f, 1e6f, -h, h};
    g->sustainWalls(-1, kAllNodes, kBoxWalls, &box);
    return 0;
}

inline bool BuildGel(CZLGelGroup& group, const GelPlan& plan, int geln) {
    ZCUBE cube = {plan.ni, plan.nj, plan.nk, kMetric, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&cube);
    form.fill();
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    matter.m[3] = plan.stiffness;
    matter.m[5] = plan.damping;
    matter.m[8] = 0.0f;
    matter.m[9] = kGravity;
    matter.m[10] = 0.0f;
    float advised = std::ceil(ZGetOptimumFr(kFps, kMetric, &matter));
    if (advised < kMinSubFrames) advised = kMinSubFrames;
    matter.m[2] = advised;
    CZLGelObject* gel = form.createGel(geln, kFps, 0, 0, &matter);
    if (gel == nullptr) return false;
    gel->makePhysical(0);
    gel->initialise(ZSTATE_REST);
    gel->setState(0);
    ZVECTOR centre{0.0f, 0.0f, 0.0f};
    gel->getPos(kAllNodes, ZSTATE_CURRENT, ZAXIS_ALL, &centre, nullptr, nullptr);
    if (plan.turn != 0.0f) {
        ZVECTOR axis{0.0f, plan.turn, 0.0f};
        ZMATRIX m;
        ZGetRotMat(&axis, &m);
        gel->rotate(ZSTATE_CURRENT, &centre, &m);
    }
    float lowest = 1e30f;
    for (int e = 1; e <= gel->getNPts(); ++e) {
        ZVECTOR p{0.0f, 0.0f, 0.0f};
        gel->getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &p);
        lowest = std::fmin(lowest, p.y);
    }
    ZVECTOR lift{plan.x - centre.x, plan.bottom - lowest, plan.z - centre.z};
    gel->translate(ZSTATE_CURRENT, &lift);
    gel->setState(0);
    group.addToZList(gel);  // the group owns it from here
    return true;
}

inline std::vector<ZVECTOR> AllPositions(CZLGelGroup& group, int count) {
    std::vector<ZVECTOR> out;
    for (int n = 1; n <= count; ++n) {
        CZLGelObject* gel = group.getZObject(n);
        for (int e = 1; e <= gel->getNPts(); ++e) {
            ZVECTOR p{0.0f, 0.0f, 0.0f};
            gel->getPosElt(e, ZSTATE_CURRENT, ZAXIS_ALL, &p);
            out.push_back(p);
        }
    }
    return out;
}

}  // namespace detail

/// Builds the scenario's gels in a new group and runs its steps on the
/// thread count in force.
inline Outcome RunScenario(const Scenario& s) {
    Outcome out;
    detail::Live& live = detail::Current();
    live = detail::Live{};
    live.scenario = &s;
    CZLGelGroup group;
    const int count = static_cast<int>(s.gels.size());
    for (int n = 0; n < count; ++n)
        if (!detail::BuildGel(group, s.gels[static_cast<size_t>(n)], n + 1)) return out;
    out.built = true;
    out.gels = count;
    group.checkSync(-1);
    if (s.glued) {
        group.setGlue(1, 2, kAllNodes, kAllNodes, 1, kGlueReach);
        live.glued = true;
    }
    const std::vector<ZVECTOR> start = detail::AllPositions(group, count);
    out.nodes = static_cast<int>(start.size());
    int snapshot = -1;
    for (const Step& st : s.steps) {
        switch (st.op) {
        case Op::Frames:
            for (int f = 0; f < st.count; ++f) group.animate(-1, &detail::SubFrame);
            out.framesRun += st.count;
            break;
        case Op::Kick: {
            ZVECTOR v = st.v;
            group.setVelU(st.gel, kAllNodes, 0, ZAXIS_ALL, &v);
            break;
        }
        case Op::Snapshot:
            if (group.setDState(-1, group.getCurrentFrame(-1)) >= 0) snapshot = group.getCurrentFrame(-1);
            break;
        case Op::Rewind:
            if (snapshot >= 0 && group.isDState(-1, snapshot) == 1)
                group.evaluate(-1, snapshot, &detail::SubFrame, nullptr);
            break;
        case Op::Record:
            group.editRecMode(-1, 2);
            break;
        case Op::Replay: {
            const int now = group.getCurrentFrame(-1);
            const int back = now - st.count;
            if (group.getRecMode(-1) == 2 && back > 0 && back < group.getR3Frame(-1)) {
                group.evaluate(-1, back, &detail::SubFrame, nullptr);
                // Plays the recording back up to where it was, then computes on.
                for (int f = back; f < now; ++f) group.animate(-1, &detail::SubFrame);
                out.framesRun += now - back;
            }
            break;
        }
        case Op::StopRecord:
            group.editRecMode(-1, 0);
            break;
        case Op::Unglue:
            if (live.glued) group.setGlue(1, 2, kAllNodes, kAllNodes, 0, kGlueReach);
            live.glued = false;
            break;
        case Op::Reglue:
            if (s.glued && !live.glued) {
                group.setGlue(1, 2, kAllNodes, kAllNodes, 1, kGlueReach);
                live.glued = true;
            }
            break;
        }
        detail::HashPositions(group, count, out);
    }
    const std::vector<ZVECTOR> end = detail::AllPositions(group, count);
    for (size_t i = 0; i < start.size() && i < end.size(); ++i) {
        const float dx = end[i].x - start[i].x, dy = end[i].y - start[i].y, dz = end[i].z - start[i].z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        out.travel = std::isnan(d) ? INFINITY : std::fmax(out.travel, d);
    }
    out.contacts = live.contacts;
    live.scenario = nullptr;
    return out;
}

}  // namespace soak

#endif  // ZELLOID_SCENES_GROUP_SOAK_SCENE_H
