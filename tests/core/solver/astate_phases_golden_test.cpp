// astate_phases_golden_test.cpp - pins the solver's results bit for bit: hashes of
// the positions and velocities after 50 sub-frames of deformed gels. The
// hashes were taken from the straightforward pass-by-pass solver; any change
// of arithmetic (order of additions, fused operations, skipped terms) in a
// faster version of the phases changes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "solver/astate.h"
#include "solver_fixture.h"

namespace {

uint64_t fnv1a(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

struct GoldenCase {
    const char* name;
    int ni, nj, nk;
    bool holes;      // leave a few cells empty: missing neighbours and surfaces inside
    float stiffness; // matter field 3
    uint64_t posHash, velHash;
};

class SolverGolden : public testing::TestWithParam<GoldenCase> {};

TEST_P(SolverGolden, FiftySubFramesOfADeformedGelKeepTheirBits) {
    const GoldenCase& c = GetParam();
    std::function<bool(int, int, int)> cells;
    if (c.holes) cells = [](int i, int j, int k) { return (i * 7 + j * 3 + k * 5) % 11 != 0; };
    SolverGel g(c.ni, c.nj, c.nk, 1.0f, nullptr, 0, cells);
    ASSERT_NE(g.solver, nullptr);
    g.setField(3, c.stiffness);
    g.solver->initMatterCoefs();
    DeformForSubFrames(g, 0.02f);  // the bend the hashes were taken with
    g.subFrames(50, 4);
    // The pinned run must be a sound one: finite, and the gel has moved.
    for (int e = 1; e <= g.n(); ++e) {
        ASSERT_TRUE(std::isfinite(g.solver->pos[e].x) && std::isfinite(g.solver->pos[e].y) &&
                    std::isfinite(g.solver->pos[e].z))
            << "node " << e;
    }
    ASSERT_NE(g.solver->vel[1].y, 0.0f);
    const size_t bytes = sizeof(ZVECTOR) * static_cast<size_t>(g.n() + 1);
    const uint64_t seed = 0xcbf29ce484222325ull;
    const uint64_t ph = fnv1a(seed, g.solver->pos, bytes);
    const uint64_t vh = fnv1a(seed, g.solver->vel, bytes);
    EXPECT_EQ(ph, c.posHash) << std::hex << "positions 0x" << ph;
    EXPECT_EQ(vh, c.velHash) << std::hex << "velocities 0x" << vh;
}

const GoldenCase kGoldenCases[] = {
    {"Cube8", 8, 8, 8, false, 1.0f, 0x00a3d02092000e37ull, 0x2507836b44f917d7ull},
    {"Cube8Stiff", 8, 8, 8, false, 3.0f, 0x5230dcb2f8fee50full, 0xc2a72939b12752cbull},
    {"Box6x5x4WithHoles", 6, 5, 4, true, 1.0f, 0x233355996998522dull, 0xfc9631df692ce6a2ull},
    {"FlatSheet7x6", 7, 6, 1, false, 1.0f, 0xe38a8016a5127b46ull, 0xc7e6f2fc8756e266ull},
};

INSTANTIATE_TEST_SUITE_P(Gels, SolverGolden, testing::ValuesIn(kGoldenCases),
                         [](const testing::TestParamInfo<GoldenCase>& i) { return std::string(i.param.name); });

}  // namespace
