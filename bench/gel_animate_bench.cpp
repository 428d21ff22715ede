// gel_animate_bench.cpp - time of one full frame of ZObject::animate on a
// cube gel of N x N x N lattice points hanging from its top layer, which the
// host callback holds with a local fix in every sub-frame; reported as
// node-substeps per second. FrameGuard times the guard of one such frame
// alone (gel/finite_hold.h: the frame-start copy and the matter's limits,
// then the finite and swing checks at its end), for its share of a frame.
#include <benchmark/benchmark.h>

#include "form/form.h"
#include "gel/zobject.h"

namespace {

constexpr int kTopPart = 4;
constexpr int kSubFrames = 4;
ZObject* g_gel = nullptr;

int HoldTopLayer(CZLGelObject*, int geln, unsigned long) {
    // The first call of a frame (gel number 0) asks for the sub-frame count.
    if (geln == 0) return kSubFrames;
    g_gel->sustainLFix(kTopPart, nullptr, nullptr);
    return 0;
}

void AnimateFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ZCUBE cube = {n, n, n, 1.0f, 1.0f, 1.0f, 1.0f};
    ZForm form(&cube);
    form.fill();
    ZObject* gel = form.createGel(1, 30, 0, 0, nullptr);
    gel->createAState(0);
    float top = gel->pos[1].y;
    for (int e = 1; e <= gel->npts; ++e)
        if (gel->pos[e].y > top) top = gel->pos[e].y;
    for (int e = 1; e <= gel->npts; ++e)
        if (gel->pos[e].y == top) gel->editPart(kTopPart, ZKIND_MOTION, e, 1);
    gel->setLFix(kTopPart, nullptr, nullptr);
    g_gel = gel;
    int64_t substeps = 0;
    for (auto _ : state) {
        gel->animate(&HoldTopLayer);
        substeps += gel->clock.subFrameCount;
        benchmark::DoNotOptimize(gel->pos[1]);
    }
    state.counters["node_substeps_per_s"] =
        benchmark::Counter(static_cast<double>(substeps) * gel->npts, benchmark::Counter::kIsRate);
    g_gel = nullptr;
    delete gel;
}

BENCHMARK(AnimateFrame)->Arg(8)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

void FrameGuard(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ZCUBE cube = {n, n, n, 1.0f, 1.0f, 1.0f, 1.0f};
    ZForm form(&cube);
    form.fill();
    ZObject* gel = form.createGel(1, 30, 0, 0, nullptr);
    gel->createAState(0);
    for (int f = 0; f < 10; ++f) gel->animate(nullptr);  // a moving state, copies sized
    for (auto _ : state) {
        benchmark::DoNotOptimize(gel->holdsFiniteState(kSubFrames));
        gel->checkFiniteState(kSubFrames);
    }
    state.counters["ns_per_node"] = benchmark::Counter(static_cast<double>(gel->npts),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    delete gel;
}

BENCHMARK(FrameGuard)->Arg(8)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
