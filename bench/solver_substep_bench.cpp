// solver_substep_bench.cpp - time of one sub-frame (both phases) of a cube
// gel of N x N x N lattice points, reported as node-substeps per second.
#include <benchmark/benchmark.h>

#include "form/form.h"
#include "gel/zobject.h"
#include "solver/astate.h"

namespace {

void SubFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ZCUBE cube = {n, n, n, 1.0f, 1.0f, 1.0f, 1.0f};
    ZForm form(&cube);
    form.fill();
    ZObject* gel = form.createGel(1, 30, 0, 0, nullptr);
    auto* solver = new ZAState(&gel->clock, gel->geln, gel->groups, gel->npts, gel->metric, gel->faces,
                               gel->edges, gel);
    gel->solver = solver;
    solver->buildLinks();
    solver->initRestGeometry();
    solver->initialise(ZSTATE_REST);
    // A deformed start, so that every pass does real work.
    for (int e = 1; e <= gel->npts; ++e) solver->pos[e].x *= 1.1f;
    gel->clock.subFrameCount = 4;
    int sub = 0;
    for (auto _ : state) {
        gel->clock.subFrame = sub % 4 + 1;
        ++sub;
        solver->stepForces();
        solver->stepIntegrate();
        benchmark::DoNotOptimize(solver->pos[1]);
    }
    state.counters["node_substeps_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * gel->npts, benchmark::Counter::kIsRate);
    delete gel;
}

BENCHMARK(SubFrame)->DenseRange(8, 32, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
