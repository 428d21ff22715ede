// astate_phases.cpp - the two sub-frame phases of the explicit corotational
// solver, each a list of named passes over flat per-node and per-link arrays
// in the order the physics happens. The per-node arithmetic is in
// astate_force_kernels.h (first phase) and astate_integrate_kernels.h
// (second phase).
#include <chrono>
#include <cmath>
#include <cstdint>

#include "base/matter_fields.h"
#include "base/part_mask.h"
#include "base/worker_pool.h"
#include "solver/astate.h"
#include "solver/astate_force_kernels.h"
#include "solver/astate_integrate_kernels.h"
#include "solver/astate_node_kernels.h"
#include "solver/astate_planned_kernels.h"
#include "solver/astate_simd.h"
#include "solver/astate_tiled_kernels.h"
#include "solver/kernel_path.h"

namespace {

// Nodes per block of the blocked passes: a block's arrays stay in cache from
// one step to the next, and its independent nodes overlap in the processor.
constexpr int kBlock = 32;
// Fewest nodes for each thread of a parallel pass: with fewer a pass costs
// less than handing it to another thread.
constexpr int kMinThreadNodes = 1024;
// Blocks for each thread at least: a thread held up leaves the later blocks
// to others.
constexpr int kBlocksPerThread = 4;
// Nodes per block of a parallel pass, about: a block costs a few
// microseconds a pass, many times what taking it costs.
constexpr int kTaskNodes = 256;

inline int blockEnd(int first, int last) { return first + kBlock - 1 < last ? first + kBlock - 1 : last; }

// A tiled pass over nodes first..last off the AVX2 path: Pass::group4(s, e,
// args) for the groups of four nodes inside the tiles, one node at a time
// (Pass::group1) before the first and after the last (every node alone in
// the scalar build).
template <class Pass, class... Args>
void narrowGroups(ZAState& s, int first, int last, Args... args) {
    using namespace zl::linkrows;
    int e = first;
#if ZL_SIMD
    for (; e <= last && !groupStart<Lanes4>(e); ++e) Pass::group1(s, e, args...);
    if (s.rowPlansBuilt)
        for (; e + 3 <= last; e += 4) Pass::group4(s, e, args...);
    else
        for (; e + 3 <= last; e += 4) Pass::template group<Lanes4>(s, e, args...);
#endif
    for (; e <= last; ++e) Pass::group1(s, e, args...);
}

// The passes that read neighbour rows: group4 the four-lane form with the
// rows read through their plans, group1 the one-node form
// (astate_planned_kernels.h).
struct CellStrainPass {
    template <class L>
    static void group(ZAState& s, int e) { zl::linkrows::cellStrainGroup<L>(s, e); }
    static void group1(ZAState& s, int e) { zl::planned::cellStrainNode(s, e); }
#if ZL_SIMD
    static void group4(ZAState& s, int e) { zl::planned::cellStrainGroup(s, e); }
#endif
};
struct StressPass {
    template <class L>
    static void group(ZAState& s, int e, float invDt, bool keep) { zl::linkrows::stressGroup<L>(s, e, invDt, keep); }
    static void group1(ZAState& s, int e, float invDt, bool keep) { group<zl::linkrows::Lanes1>(s, e, invDt, keep); }
#if ZL_SIMD
    static void group4(ZAState& s, int e, float invDt, bool keep) { group<zl::linkrows::Lanes4>(s, e, invDt, keep); }
#endif
};
struct EdgeFramePass {
    template <class L>
    static void group(ZAState& s, int e) { zl::linkrows::edgeFrameGroup<L>(s, e); }
    static void group1(ZAState& s, int e) { zl::planned::edgeFrameNode(s, e); }
#if ZL_SIMD
    static void group4(ZAState& s, int e) { zl::planned::edgeFrameGroup(s, e); }
#endif
};
struct CellFramePass {
    template <class L>
    static void group(ZAState& s, int e) { zl::linkrows::cellFrameGroup<L>(s, e); }
    static void group1(ZAState& s, int e) { zl::planned::cellFrameNode(s, e); }
#if ZL_SIMD
    static void group4(ZAState& s, int e) { zl::planned::cellFrameGroup(s, e); }
#endif
};

}  // namespace

ZNodeBlocks ZNodeBlocks::split(int n) {
    ZNodeBlocks b;
    b.nodes = n > 0 ? n : 0;
    const int useful = b.nodes / kMinThreadNodes;
    const int setting = zl::workerThreads();
    b.threads = setting < useful ? setting : useful;
    if (b.threads <= 1) {
        b.threads = b.most = 1;
        b.size = b.nodes;
        b.count = b.nodes > 0 ? 1 : 0;
        return b;
    }
    // Whole 32-node blocks, of about kTaskNodes whatever the thread count.
    int blocks = b.nodes / kTaskNodes;
    if (blocks < kBlocksPerThread * b.threads) blocks = kBlocksPerThread * b.threads;
    if (blocks > ZPassFlow::kMaxBlocks) blocks = ZPassFlow::kMaxBlocks;
    b.size = ((b.nodes + blocks - 1) / blocks + kBlock - 1) / kBlock * kBlock;
    b.count = (b.nodes + b.size - 1) / b.size;
    b.most = b.threads;
    return b;
}

ZNodeBlocks ZAState::subFrameBlocks() {
    ZNodeBlocks blocks = ZNodeBlocks::split(npts);
    blocks.threads = threadChoice.threads(blocks.most);
    return blocks;
}

void ZAState::timePhase(const ZNodeBlocks& blocks, std::chrono::steady_clock::time_point start,
                        bool subFrameEnds) {
    if (blocks.most <= 1) return;
    phaseSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!subFrameEnds) return;
    threadChoice.took(phaseSeconds);
    phaseSeconds = 0.0;
}

bool ZAState::frameInRange() const {
    if (clock->computedFrame < clock->firstFrame) return false;
    return clock->lastFrame == 0 || clock->computedFrame <= clock->lastFrame;
}

int ZAState::getCurMatFR() {
    float fr = 1.0f;
    for (int e = 1; e <= npts; ++e)
        if (matter[e].m[kMatterSubFrames] > fr) fr = matter[e].m[kMatterSubFrames];
    // Capped before the conversion, which is then defined (no NaN gets here).
    if (fr > static_cast<float>(kMaxMatterSubFrames)) fr = static_cast<float>(kMaxMatterSubFrames);
    int whole = static_cast<int>(fr);
    if (fr > static_cast<float>(whole)) ++whole;
    return whole;
}

// ---------------------------------------------------------------------------
// First phase

void ZAState::stepForces() {
    if (clock == nullptr) return;
    const ZStepContext step = stepContext();
    clock->inSubFrame = 1;
    if (!step.time.timed || !frameInRange()) return;

    const auto started = std::chrono::steady_clock::now();
    const ZNodeBlocks blocks = subFrameBlocks();
    const bool frameStart = clock->subFrame == 1;
    const float dt = step.time.dt, dt2 = dt * dt;
    // Passes that read nothing of other nodes share a job with the pass
    // before them: fewer handovers between the threads.
    computeForces(blocks, step.time.invDt, frameStart, step.lastSubFrame(), dt2);
    const ZBodyTurn turn = measureBodyTurn(blocks);
    blocks.run([&](int first, int last) {
        auto finish = [&] {
            removeBodyTurn(first, last, turn);
            addGravityAndVelocity(first, last, dt, dt2);
        };
#if ZL_SIMD
        ZOnKernelPath([&] { zl::kernels::finishStepAvx2(*this, first, last, turn, dt, dt2); }, finish);
#else
        finish();
#endif
    });
    timePhase(blocks, started, false);
}

void ZAState::keepFrameStart(int first, int last) {
    for (int e = first; e <= last; ++e) frameStartPos[e] = pos[e];
}

void ZAState::computeForces(const ZNodeBlocks& blocks, float invDt, bool frameStart, bool keepStresses,
                             float dt2) {
    // One job: the cell strains read the edge strains two link steps away,
    // the accelerations the forces of the cell corners (passReach).
    blocks.runPasses(3, passReach, [&](int pass, int first, int last) {
        switch (pass) {
            case 0:
                if (frameStart) keepFrameStart(first, last);
                computeEdgeStrains(first, last);
                break;
            case 1:
                // A node's stresses need only its own cell strain: the two
                // run 32 nodes at a time, the strains still in cache when the
                // stresses read them.
                for (int b = first; b <= last; b = blockEnd(b, last) + 1) {
                    computeCellStrains(b, blockEnd(b, last));
                    computeStresses(b, blockEnd(b, last), invDt, keepStresses);
                }
                break;
            default:
                computeAccelerations(first, last);
                stepFromAccelerations(first, last, dt2);
                break;
        }
    });
}

void ZAState::computeEdgeStrains(int first, int last) {
    ZOnKernelPath([&] { zl::linkrows::edgeStrainsAvx2(*this, first, last); },
                  [&] { zl::linkrows::edgeStrainsNarrow(*this, first, last); });
}

void zl::linkrows::edgeStrainsNarrow(ZAState& s, int first, int last) {
    int e = first;
#if ZL_SIMD
    for (; e <= last && !groupStart<Lanes4>(e); ++e) edgeStrainGroup<Lanes1>(s, e);
    for (; e + 3 <= last; e += 4) edgeStrainGroup<Lanes4>(s, e);
#endif
    for (; e <= last; ++e) edgeStrainGroup<Lanes1>(s, e);
}

void ZAState::computeCellStrains(int first, int last) {
    ZOnKernelPath([&] { zl::linkrows::cellStrainsAvx2(*this, first, last); },
                  [&] { zl::linkrows::cellStrainsNarrow(*this, first, last); });
}

void zl::linkrows::cellStrainsNarrow(ZAState& s, int first, int last) { narrowGroups<CellStrainPass>(s, first, last); }

void ZAState::computeStresses(int first, int last, float invDt, bool keep) {
    ZOnKernelPath([&] { zl::linkrows::stressesAvx2(*this, first, last, invDt, keep); },
                  [&] { zl::linkrows::stressesNarrow(*this, first, last, invDt, keep); });
}

void zl::linkrows::stressesNarrow(ZAState& s, int first, int last, float invDt, bool keep) {
    narrowGroups<StressPass>(s, first, last, invDt, keep);
}

void ZAState::computeAccelerations(int first, int last) {
    for (int e = first; e <= last; ++e) accel[e] = zl::kernels::accelerationAt(*this, e);
}

void ZAState::stepFromAccelerations(int first, int last, float dt2) {
    for (int e = first; e <= last; ++e) {
        dispX[e] = accel[e].x * dt2;
        dispY[e] = accel[e].y * dt2;
        dispZ[e] = accel[e].z * dt2;
    }
}

ZBodyTurn ZAState::measureBodyTurn(const ZNodeBlocks& blocks) {
    const int n = npts;
    // The sums run in node order on one thread, so their rounding does not
    // depend on the blocks.
    float M = 0.0f;
    ZVECTOR centre = {0.0f, 0.0f, 0.0f};
    ZVECTOR mean = {0.0f, 0.0f, 0.0f};
    auto sums = [&] {
        for (int e = 1; e <= n; ++e) {
            const float m = mass[e];
            M += m;
            centre.x += m * pos[e].x;
            centre.y += m * pos[e].y;
            centre.z += m * pos[e].z;
            mean.x += m * dispX[e];
            mean.y += m * dispY[e];
            mean.z += m * dispZ[e];
        }
    };
#if ZL_SIMD
    ZOnKernelPath([&] { zl::kernels::bodyMomentsAvx2(*this, &M, &centre, &mean); }, sums);
#else
    sums();
#endif
    ZBodyTurn turn;
    // Without mass there is no centre and nothing to take out.
    if (!(M > 0.0f)) return turn;
    const float invM = 1.0f / M;
    centre = ZVECTOR{centre.x * invM, centre.y * invM, centre.z * invM};
    mean = ZVECTOR{mean.x * invM, mean.y * invM, mean.z * invM};

    blocks.run([&](int first, int last) {
        auto vectors = [&] {
            for (int e = first; e <= last; ++e) {
                const ZVECTOR r = {pos[e].x - centre.x, pos[e].y - centre.y, pos[e].z - centre.z};
                bodyRel[e] = r;
                bodyPred[e] = ZVECTOR{r.x + dispX[e] - mean.x, r.y + dispY[e] - mean.y, r.z + dispZ[e] - mean.z};
                bodyDisp[e] = ZVECTOR{dispX[e], dispY[e], dispZ[e]};
            }
        };
#if ZL_SIMD
        ZOnKernelPath([&] { zl::kernels::bodyTurnVectorsAvx2(*this, first, last, centre, mean); }, vectors);
#else
        vectors();
#endif
    });

    ZVECTOR L;
    ZMATRIX K;
    fitRotation(1, bodyRel, bodyPred, bodyDisp, &L, &K);
    turn.any = true;
    turn.mean = mean;
    turn.o = ZVECTOR{K.m[0] * L.x + K.m[1] * L.y + K.m[2] * L.z, K.m[3] * L.x + K.m[4] * L.y + K.m[5] * L.z,
                     K.m[6] * L.x + K.m[7] * L.y + K.m[8] * L.z};
    return turn;
}

void ZAState::removeBodyTurn(int first, int last, const ZBodyTurn& turn) {
    if (!turn.any) return;
    for (int e = first; e <= last; ++e) {
        const ZVECTOR t = zl::kernels::cross(turn.o, bodyPred[e]);
        dispX[e] += t.x - turn.mean.x;
        dispY[e] += t.y - turn.mean.y;
        dispZ[e] += t.z - turn.mean.z;
    }
}

void ZAState::fitRotation(int p, const ZVECTOR* A, const ZVECTOR* B, const ZVECTOR* C, ZVECTOR* L,
                          ZMATRIX* Kp) {
    const uint32_t bit = motionMask != nullptr ? ZPartBitInRange(p) : 0u;
    float M = 0.0f;
    ZVECTOR l = {0.0f, 0.0f, 0.0f};
    ZMATRIX K = {};
#if ZL_SIMD
    zl::kernels::FitSums sums;
    if (bit != 0)
        ZOnKernelPath([&] { zl::kernels::fitSumsAvx2(*this, bit, A, B, C, &sums); },
                      [&] {
                          for (int e = 1; e <= npts; ++e)
                              if ((motionMask[e] & bit) != 0) sums.add(mass[e], A[e], B[e], C[e]);
                      });
    sums.take(&M, &l, &K);
#else
    for (int e = 1; e <= npts; ++e)
        if (bit != 0 && (motionMask[e] & bit) != 0) zl::kernels::accumulateFit(mass[e], A[e], B[e], C[e], &M, &l, &K);
#endif
    zl::kernels::finishFit(M, &l, &K, Kp);
    *L = l;
}

void ZAState::addGravityAndVelocity(int first, int last, float dt, float dt2) {
    for (int e = first; e <= last; ++e) {
        const float* m = matter[e].m;
        const float s2 = m[kMatterSecondScale] * m[kMatterSecondScale];
        dispX[e] += m[kMatterGravityX] * dt2 * s2;
        dispY[e] += m[kMatterGravityY] * dt2 * s2;
        dispZ[e] += m[kMatterGravityZ] * dt2 * s2;
        dispX[e] += vel[e].x * dt;
        dispY[e] += vel[e].y * dt;
        dispZ[e] += vel[e].z * dt;
    }
}

// ---------------------------------------------------------------------------
// Second phase

void ZAState::stepIntegrate() {
    if (clock == nullptr) return;
    const ZStepContext step = stepContext();
    clock->inSubFrame = 0;
    if (!step.time.timed || !frameInRange()) return;

    const auto started = std::chrono::steady_clock::now();
    const ZNodeBlocks blocks = subFrameBlocks();
    const float invDt = step.time.invDt;
    // One job: the link measures read the committed positions of the link
    // nodes, the edge frames the node frames of the neighbours, the cell
    // frames the edge frames two link steps away (passReach).
    blocks.runPasses(nbIm != nullptr ? 4 : 2, passReach, [&](int pass, int first, int last) {
        switch (pass) {
            case 0:
                ZOnKernelPath([&] { zl::linkrows::commitStepAvx2(*this, first, last, invDt); },
                              [&] { commitStep(first, last, invDt); });
                break;
            case 1:
                // Link deviations, rotation vectors, turned rest offsets, node
                // frames and new link strains: each reads only its own node's
                // rest offsets and frame (and the committed positions), so
                // they run 32 nodes at a time.
                for (int b = first; b <= last; b = blockEnd(b, last) + 1)
                    turnAndMeasureBlock(b, blockEnd(b, last), step.invH, step.lastSubFrame());
                break;
            case 2:
                computeEdgeFrames(first, last);
                break;
            default:
                computeCellFrames(first, last);
                break;
        }
    });

    clock->inSubFrame = 0;
    timePhase(blocks, started, true);
}

void ZAState::commitStep(int first, int last, float invDt) {
    for (int e = first; e <= last; ++e) {
        vel[e] = ZVECTOR{dispX[e] * invDt, dispY[e] * invDt, dispZ[e] * invDt};
        pos[e].x += dispX[e];
        pos[e].y += dispY[e];
        pos[e].z += dispZ[e];
        dispX[e] = dispY[e] = dispZ[e] = 0.0f;
        linkPosX[e] = pos[e].x;
        linkPosY[e] = pos[e].y;
        linkPosZ[e] = pos[e].z;
    }
}

void ZAState::turnAndMeasureBlock(int first, int last, float invH, bool keepDeviations) {
    ZOnKernelPath([&] { zl::linkrows::turnAndMeasureAvx2(*this, first, last, invH, keepDeviations); },
                  [&] { zl::linkrows::turnAndMeasureNarrow(*this, first, last, invH, keepDeviations); });
}

void zl::linkrows::turnAndMeasureNarrow(ZAState& s, int first, int last, float invH, bool keep) {
    const bool frames = s.nbIm != nullptr;
    int e = first;
#if ZL_SIMD
    // Four lanes over the aligned halves of the per-link tiles.
    for (; e <= last && !groupStart<Lanes4>(e); ++e) turnAndMeasureGroup<Lanes1>(s, e, invH, frames, keep);
    for (; e + 3 <= last; e += 4) turnAndMeasureGroup<Lanes4>(s, e, invH, frames, keep);
#endif
    for (; e <= last; ++e) turnAndMeasureGroup<Lanes1>(s, e, invH, frames, keep);
}

void ZAState::computeEdgeFrames(int first, int last) {
    ZOnKernelPath([&] { zl::linkrows::edgeFramesAvx2(*this, first, last); },
                  [&] { zl::linkrows::edgeFramesNarrow(*this, first, last); });
}

void zl::linkrows::edgeFramesNarrow(ZAState& s, int first, int last) { narrowGroups<EdgeFramePass>(s, first, last); }

void ZAState::computeCellFrames(int first, int last) {
    ZOnKernelPath([&] { zl::linkrows::cellFramesAvx2(*this, first, last); },
                  [&] { zl::linkrows::cellFramesNarrow(*this, first, last); });
}

void zl::linkrows::cellFramesNarrow(ZAState& s, int first, int last) { narrowGroups<CellFramePass>(s, first, last); }
