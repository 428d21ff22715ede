// Body operations of the gel object on stored states (-1, n >= 0) and on the
// current arrays (-2): which states each answers, sums, moves, spins and the
// matter operations; part numbers; and what a physical gel hands to its
// solver (node numbers, null records, matter summaries).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/zl_math.h"
#include "gel/zobject.h"
#include "lattice_fixture.h"
#include "solver/astate.h"
#include "solver_fixture.h"

using zltest::AllCells;
using zltest::LatticeSpec;
using zltest::MakeLatticeGel;

namespace {

constexpr float kSentinel = -777.0f;

// A unit cube of 8 nodes (volume share 1/8 and density 1 each: mass 1 in all) with
// stored states 0..1: state 0 at the lattice positions, state 1 moved by
// (10, 0, 0) and moving at (1, 2, 3); the current positions moved by (0, 20, 0);
// the rest shape moved by (0, 0, 30). State 2 does not exist.
std::unique_ptr<ZObject> Cube() {
    LatticeSpec s;
    s.cells = AllCells(2, 2, 2);
    s.states = 1;
    auto g = MakeLatticeGel(s);
    auto* d0 = ZStateElements<ZDYNREC>(g->mainSet, ZSK_DYN, 0);
    auto* d1 = ZStateElements<ZDYNREC>(g->mainSet, ZSK_DYN, 1);
    for (int n = 1; n <= 8; ++n) {
        d0[n].refPos.z += 30.0f;
        d1[n].pos.x += 10.0f;
        d1[n].vel = ZVECTOR{1, 2, 3};
        g->pos[n].y += 20.0f;
    }
    return g;
}

ZVECTOR Sentinel() { return ZVECTOR{kSentinel, kSentinel, kSentinel}; }

void ExpectVec(const ZVECTOR& v, float x, float y, float z, const std::string& ctx) {
    EXPECT_NEAR(v.x, x, 1e-4f) << ctx;
    EXPECT_NEAR(v.y, y, 1e-4f) << ctx;
    EXPECT_NEAR(v.z, z, 1e-4f) << ctx;
}

struct StateCase {
    int state;
    bool answered;
    float x, y, z;  // expected when answered
};

// getPos of part 1 (every node): the centres of the cube in each state.
const StateCase kGetPosCases[] = {
    {-1, true, 0, 0, 30}, {0, true, 0, 0, 0}, {1, true, 10, 0, 0}, {-2, true, 0, 20, 0},
    {-3, true, 0, 0, 0},  // no moment for the solver's states: the zero vector
    {2, true, 0, 0, 0},   // a missing state has no mass: the zero vector
    {-5, false, 0, 0, 0},
};

class GetPosStates : public testing::TestWithParam<StateCase> {};

TEST_P(GetPosStates, CentreOrUntouched) {
    auto g = Cube();
    const StateCase& c = GetParam();
    ZVECTOR out = Sentinel();
    g->getPos(1, c.state, ZAXIS_ALL, &out, nullptr, nullptr);
    if (c.answered)
        ExpectVec(out, c.x, c.y, c.z, "state " + std::to_string(c.state));
    else
        ExpectVec(out, kSentinel, kSentinel, kSentinel, "state " + std::to_string(c.state));
}

INSTANTIATE_TEST_SUITE_P(States, GetPosStates, testing::ValuesIn(kGetPosCases));

// Velocity queries: getVel answers every state (zero where no velocity is
// kept); getAngVel leaves out untouched below -1 and for missing states.
struct VelCase {
    int state;
    bool velWritten;
    float vx, vy, vz;
    bool angWritten;
};

const VelCase kVelCases[] = {
    {-1, true, 0, 0, 0, true}, {0, true, 0, 0, 0, true}, {1, true, 1, 2, 3, true},
    {-2, true, 0, 0, 0, false}, {-3, true, 0, 0, 0, false}, {2, true, 0, 0, 0, false},
};

class VelocityStates : public testing::TestWithParam<VelCase> {};

TEST_P(VelocityStates, AnswersAsListed) {
    auto g = Cube();
    const VelCase& c = GetParam();
    const std::string ctx = "state " + std::to_string(c.state);
    ZVECTOR v = Sentinel();
    g->getVel(1, c.state, ZAXIS_ALL, &v);
    ExpectVec(v, c.vx, c.vy, c.vz, ctx);
    ZVECTOR w = Sentinel();
    g->getAngVel(1, c.state, ZAXIS_ALL, &w);
    if (c.angWritten)
        ExpectVec(w, 0, 0, 0, ctx);  // translation only: no spin
    else
        ExpectVec(w, kSentinel, kSentinel, kSentinel, ctx);
}

INSTANTIATE_TEST_SUITE_P(States, VelocityStates, testing::ValuesIn(kVelCases));

// getPosElt of node 8 (lattice (2,2,2), at (0.5, 0.5, 0.5) in state 0).
const StateCase kPosEltCases[] = {
    {-1, true, 0.5f, 0.5f, 30.5f}, {0, true, 0.5f, 0.5f, 0.5f}, {1, true, 10.5f, 0.5f, 0.5f},
    {-2, true, 0.5f, 20.5f, 0.5f}, {-3, false, 0, 0, 0},  // no solver
    {-4, false, 0, 0, 0},          {2, false, 0, 0, 0},
};

class PosEltStates : public testing::TestWithParam<StateCase> {};

TEST_P(PosEltStates, NodePositionOrUntouched) {
    auto g = Cube();
    const StateCase& c = GetParam();
    ZVECTOR out = Sentinel();
    g->getPosElt(8, c.state, ZAXIS_ALL, &out);
    const std::string ctx = "state " + std::to_string(c.state);
    if (c.answered)
        ExpectVec(out, c.x, c.y, c.z, ctx);
    else
        ExpectVec(out, kSentinel, kSentinel, kSentinel, ctx);
    // Only the selected components are written, and only nodes 1..N exist.
    ZVECTOR y = Sentinel();
    g->getPosElt(8, c.state, ZAXIS_Y, &y);
    EXPECT_EQ(y.x, kSentinel);
    EXPECT_EQ(y.z, kSentinel);
    for (int e : {0, 9, -1}) {
        ZVECTOR none = Sentinel();
        g->getPosElt(e, c.state, ZAXIS_ALL, &none);
        ExpectVec(none, kSentinel, kSentinel, kSentinel, ctx + " node " + std::to_string(e));
    }
}

INSTANTIATE_TEST_SUITE_P(States, PosEltStates, testing::ValuesIn(kPosEltCases));

TEST(BodyOps, SetPosEltEditsOnlyTheSolversPredictedState) {
    auto g = Cube();
    ZVECTOR p{1, 2, 3};
    for (int s : {-1, 0, 1, -2, -3, -4}) g->setPosElt(1, s, ZAXIS_ALL, &p);
    ZVECTOR out = Sentinel();
    g->getPosElt(1, 0, ZAXIS_ALL, &out);
    ExpectVec(out, -0.5f, -0.5f, -0.5f, "state 0");
    g->getPosElt(1, ZSTATE_CURRENT, ZAXIS_ALL, &out);
    ExpectVec(out, -0.5f, 19.5f, -0.5f, "current");
}

TEST(BodyOps, GetPosWithOriginAndFrameWritesOnlySelectedAxes) {
    auto g = Cube();
    ZVECTOR origin{10, 0, 0};
    ZMATRIX frame;
    ZVECTOR axis{0, 0, 1.5707964f};  // a quarter turn about z
    ZGetRotMat(&axis, &frame);
    ZVECTOR out = Sentinel();
    g->getPos(1, 1, ZAXIS_X | ZAXIS_Z, &out, &origin, &frame);
    ExpectVec(out, 0, kSentinel, 0, "centre of state 1 at the origin");
    // Without origin and frame all three components are written.
    ZVECTOR all = Sentinel();
    g->getPos(1, 1, ZAXIS_X, &all, nullptr, nullptr);
    ExpectVec(all, 10, 0, 0, "x only");
}

TEST(BodyOps, SetPosThenGetPosRoundTripsThroughOriginAndFrame) {
    for (int s : {-1, 0, 1, -2}) {
        auto g = Cube();
        ZVECTOR origin{1, -2, 3};
        ZMATRIX frame;
        ZVECTOR axis{0.3f, -0.4f, 0.8f};
        ZGetRotMat(&axis, &frame);
        ZVECTOR target{4, 5, -6};
        g->setPos(1, s, ZAXIS_ALL, &target, &origin, &frame);
        ZVECTOR out = Sentinel();
        g->getPos(1, s, ZAXIS_ALL, &out, &origin, &frame);
        ExpectVec(out, 4, 5, -6, "state " + std::to_string(s));
    }
}

TEST(BodyOps, SetPosMovesOnlyThroughPartOneOnStoredStates) {
    auto g = Cube();
    ZVECTOR target{100, 100, 100};
    g->setPos(2, 0, ZAXIS_ALL, &target, nullptr, nullptr);  // refused: part 2 of a stored state
    ZVECTOR c = Sentinel();
    g->getPos(1, 0, ZAXIS_ALL, &c, nullptr, nullptr);
    ExpectVec(c, 0, 0, 0, "state 0 unmoved");
    g->setPos(2, ZSTATE_CURRENT, ZAXIS_X, &target, nullptr, nullptr);  // current: the whole gel by part 1's centre
    g->getPos(1, ZSTATE_CURRENT, ZAXIS_ALL, &c, nullptr, nullptr);
    ExpectVec(c, 100, 20, 0, "current moved along x");
    g->setPosO(1, ZSTATE_CURRENT, ZAXIS_ALL, &target, nullptr, nullptr);  // setPosO leaves the current state alone
    g->getPos(1, ZSTATE_CURRENT, ZAXIS_ALL, &c, nullptr, nullptr);
    ExpectVec(c, 100, 20, 0, "setPosO on current");
}

TEST(BodyOps, SetPosOIgnoresTheFrameForTheDifference) {
    auto g = Cube();
    ZMATRIX frame;
    ZVECTOR axis{0, 0, 1.5707964f};
    ZGetRotMat(&axis, &frame);
    ZVECTOR target{1, 0, 0};
    g->setPosO(1, 0, ZAXIS_ALL, &target, nullptr, &frame);
    ZVECTOR c = Sentinel();
    g->getPos(1, 0, ZAXIS_ALL, &c, nullptr, nullptr);
    ExpectVec(c, 1, 0, 0, "moved by the unturned difference");
}

TEST(BodyOps, SetVelAndSetVelU) {
    auto g = Cube();
    auto* d1 = ZStateElements<ZDYNREC>(g->mainSet, ZSK_DYN, 1);
    d1[1].vel = ZVECTOR{9, 2, 3};  // mean x velocity now 2
    ZVECTOR want{-1, 7, 0};
    g->setVel(1, 1, ZAXIS_X | ZAXIS_Y, &want);
    ZVECTOR v = Sentinel();
    g->getVel(1, 1, ZAXIS_ALL, &v);
    ExpectVec(v, -1, 7, 3, "mean velocity");
    EXPECT_NEAR(d1[1].vel.x, 9.0f - 3.0f, 1e-5f);  // shifted, not flattened
    g->setVelU(1, 1, ZAXIS_Z, &want);
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(d1[n].vel.z, 0.0f);
    ZVECTOR untouched{5, 5, 5};
    g->setVel(1, ZSTATE_CURRENT, ZAXIS_ALL, &untouched);  // not answered below 0
    g->setVelU(1, 2, ZAXIS_ALL, &untouched);  // missing state
    g->getVel(1, 1, ZAXIS_ALL, &v);
    ExpectVec(v, -1, 7, 0, "after refused edits");
}

TEST(BodyOps, SetAngVelThenGetAngVelRoundTrips) {
    auto g = Cube();
    ZVECTOR w{0.5f, -1.0f, 2.0f};
    g->setAngVel(1, 0, ZAXIS_ALL, &w);
    ZVECTOR out = Sentinel();
    g->getAngVel(1, 0, ZAXIS_ALL, &out);
    ExpectVec(out, 0.5f, -1.0f, 2.0f, "round trip");
    // Only the selected components are set.
    ZVECTOR z{0, 0, -3};
    g->setAngVel(1, 0, ZAXIS_Z, &z);
    g->getAngVel(1, 0, ZAXIS_ALL, &out);
    ExpectVec(out, 0.5f, -1.0f, -3.0f, "z only");
}

TEST(BodyOps, AddSpinAboutTheCentreKeepsTheMomentum) {
    auto g = Cube();
    ZVECTOR before{0, 0, 0}, after{0, 0, 0}, centre{10, 0, 0};
    g->sumMomentum(1, 1, ZAXIS_ALL, &before);
    ZVECTOR w{1, 2, 3};
    g->addSpin(1, 1, ZAXIS_ALL, &centre, &w);
    g->sumMomentum(1, 1, ZAXIS_ALL, &after);
    ExpectVec(after, before.x, before.y, before.z, "momentum");
    ZVECTOR L{0, 0, 0};
    ZMATRIX I{};
    g->sumAngular(1, 1, ZAXIS_X, &centre, &L, &I);  // all axes whatever the mask
    EXPECT_NE(L.z, 0.0f);
    EXPECT_FLOAT_EQ(I.m[3], I.m[1]);
    EXPECT_FLOAT_EQ(I.m[7], I.m[5]);
    EXPECT_FLOAT_EQ(I.m[2], I.m[6]);
    EXPECT_NEAR(I.m[0], 0.5f, 1e-4f);  // mass 1 in all, every node at distance^2 0.5 from the x axis
}

TEST(BodyOps, SumsAddToTheCallersAccumulators) {
    auto g = Cube();
    float m = 1.0f;
    g->sumMass(1, 0, &m);
    EXPECT_FLOAT_EQ(m, 2.0f);
    g->sumMass(1, ZSTATE_PREDICTED, &m);  // not answered
    g->sumMass(1, 2, &m);   // missing state
    EXPECT_FLOAT_EQ(m, 2.0f);
    g->sumMass(2, ZSTATE_REST, &m);  // part 2: the surface, every node of a single cell
    EXPECT_FLOAT_EQ(m, 3.0f);
    ZVECTOR sum{1, 1, 1};
    g->sumMomentRef(1, ZSTATE_REST, ZAXIS_Z, &sum);
    ExpectVec(sum, 1, 1, 31, "reference moment, z only");
}

// A part number is used modulo 32. Node 5 carries bit 0 (reached by 0, 32,
// 64 and INT_MIN) and node 3 bit 31 (reached by 31, 63 and -1); 33, 65 and
// -31 are part 1, 34 part 2 (every node of the single cell), 35 part 3 (none).
struct PartModuloCase {
    int part;
    std::vector<int> nodes;  // the nodes the part number selects
};

const PartModuloCase kPartModuloCases[] = {
    {33, {1, 2, 3, 4, 5, 6, 7, 8}}, {65, {1, 2, 3, 4, 5, 6, 7, 8}}, {-31, {1, 2, 3, 4, 5, 6, 7, 8}},
    {34, {1, 2, 3, 4, 5, 6, 7, 8}}, {35, {}},  {31, {3}}, {63, {3}}, {-1, {3}},
    {0, {5}},                       {32, {5}}, {64, {5}}, {INT_MIN, {5}},
};

class PartModulo : public testing::TestWithParam<PartModuloCase> {};

TEST_P(PartModulo, SelectsTheNodesOfThePartNumberModulo32) {
    const PartModuloCase& c = GetParam();
    auto g = Cube();
    g->motionMask[5] |= 1u;
    g->motionMask[3] |= 1u << 31;
    const std::string ctx = "part " + std::to_string(c.part);
    float m = 0.0f;
    g->sumMass(c.part, 0, &m);
    EXPECT_FLOAT_EQ(m, 0.125f * static_cast<float>(c.nodes.size())) << ctx;
    std::vector<ZVECTOR> before(g->pos, g->pos + 9);
    ZVECTOR d{1, 2, 3};
    g->addPos(c.part, ZSTATE_CURRENT, ZAXIS_ALL, &d);
    for (int e = 1; e <= 8; ++e) {
        const bool in = std::find(c.nodes.begin(), c.nodes.end(), e) != c.nodes.end();
        ExpectVec(g->pos[e], before[e].x + (in ? 1.0f : 0.0f), before[e].y + (in ? 2.0f : 0.0f),
                  before[e].z + (in ? 3.0f : 0.0f), ctx + ", node " + std::to_string(e));
    }
    ZWALLS box{0, 0, 0, 0, 0, 0, 0};
    g->getBoundsPart(c.part, ZSTATE_CURRENT, &box);
    if (c.nodes.size() == 1) {
        const ZVECTOR& q = g->pos[c.nodes[0]];
        EXPECT_EQ(box.xmin, q.x) << ctx;
        EXPECT_EQ(box.ymax, q.y) << ctx;
        EXPECT_EQ(box.zmin, q.z) << ctx;
    }
    // The solver follows the same rule on its working state.
    SolverGel s(2, 2, 2);
    s.gel->motionMask[5] |= 1u;
    s.gel->motionMask[3] |= 1u << 31;
    float expected = 0.0f;
    for (int e : c.nodes) expected += s.solver->mass[e];
    float sm = 0.0f;
    s.solver->sumMass(c.part, ZSTATE_CURRENT, &sm);
    EXPECT_FLOAT_EQ(sm, expected) << ctx;
}

INSTANTIATE_TEST_SUITE_P(Parts, PartModulo, testing::ValuesIn(kPartModuloCases),
                         [](const testing::TestParamInfo<PartModuloCase>& i) {
                             const long long p = i.param.part;
                             return p < 0 ? "minus" + std::to_string(-p) : std::to_string(p);
                         });

TEST(BodyOps, BoundsOfAPart) {
    auto g = Cube();
    ZWALLS box{42, 1, 2, 3, 4, 5, 6};
    g->getBoundsPart(1, 0, &box);
    EXPECT_EQ(box.xmin, 1.0f);  // stored states leave the record untouched
    g->getBoundsPart(1, ZSTATE_CURRENT, &box);
    EXPECT_EQ(box.flag, 42);
    EXPECT_FLOAT_EQ(box.ymin, 19.5f);
    EXPECT_FLOAT_EQ(box.ymax, 20.5f);
    g->dispX[8] = 3.0f;
    g->getBoundsPart(1, ZSTATE_PREDICTED, &box);
    EXPECT_FLOAT_EQ(box.xmax, 3.5f);
    g->getBoundsPart(9, ZSTATE_CURRENT, &box);  // an empty part
    EXPECT_EQ(box.xmin, 9e30f);
    EXPECT_EQ(box.zmax, -9e30f);
}

// --- Matter ---

TEST(BodyMatter, SetMatterClampsTheCallersRecordToo) {
    auto g = Cube();
    ZMATTER m;
    ZSetDefaultMatter(&m);
    m.m[3] = 150.0f;
    g->setMatter(1, 0, 0x10, &m);
    EXPECT_FLOAT_EQ(m.m[3], 100.0f);
    ZMATTER out;
    ZSetDefaultMatter(&out);
    g->getMatterElt(4, 0, 0x10, &out);
    EXPECT_FLOAT_EQ(out.m[3], 100.0f);
    ZMATTER far = m;
    far.m[3] = 7.0f;
    g->setMatter(1, 2, 0x10, &far);  // missing state: nothing, not even the clamp
    g->setMatter(1, ZSTATE_REST, 0x10, &far);  // the solver's, and there is none
    g->getMatterElt(4, 0, 0x10, &out);
    EXPECT_FLOAT_EQ(out.m[3], 100.0f);
}

TEST(BodyMatter, SummaryTruncatesSubFramesAndReportsNegativeFields) {
    auto g = Cube();
    auto* mat = ZStateElements<ZMATTER>(g->mainSet, ZSK_MAT, 0);
    mat[2].m[2] = 2.5f;
    mat[5].m[2] = 3.7f;
    for (int n = 1; n <= 8; ++n) mat[n].m[9] = -1.0f - 0.25f * static_cast<float>(n);
    mat[6].m[6] = 0.5f;
    ZMATTER out;
    ZSetDefaultMatter(&out);
    g->getMatter(1, 0, 0x8 | 0x40 | 0x400, &out);
    EXPECT_FLOAT_EQ(out.m[2], 3.0f);
    EXPECT_FLOAT_EQ(out.m[6], 0.5f);     // the smallest density
    EXPECT_FLOAT_EQ(out.m[9], -1.25f);   // the largest gravity, though below zero
    EXPECT_FLOAT_EQ(out.m[3], 1.0f);     // not selected
    ZMATTER rest;
    ZSetDefaultMatter(&rest);
    g->getMatter(1, ZSTATE_REST, 0x400, &rest);  // the rest state is stored state 0
    EXPECT_FLOAT_EQ(rest.m[9], -1.25f);
}

TEST(BodyMatter, SummaryOfAnEmptyPartOrWithoutSolverGivesTheStartValues) {
    auto g = Cube();
    for (int s : {0, -2}) {
        const int part = s == 0 ? 9 : 1;
        ZMATTER out;
        ZSetDefaultMatter(&out);
        g->getMatter(part, s, 0x8 | 0x10 | 0x40 | 0x400, &out);
        EXPECT_FLOAT_EQ(out.m[2], 1.0f) << s;
        EXPECT_FLOAT_EQ(out.m[3], 0.0f) << s;
        EXPECT_FLOAT_EQ(out.m[6], 9e30f) << s;
        EXPECT_FLOAT_EQ(out.m[9], 0.0f) << s;
    }
}

TEST(BodyMatter, OneNodeEditsNeedAFilledCellAndAnExistingNode) {
    auto g = Cube();
    ZMATTER m;
    ZSetDefaultMatter(&m);
    m.m[7] = 0.25f;
    g->setMatterElt(8, 0, 0x100, &m);  // node 8's cell is empty
    g->setMatterElt(1, 0, 0x100, &m);  // node 1's is the filled one
    g->setMatterElt(9, 0, 0x100, &m);
    g->setMatterElt(1, 2, 0x100, &m);
    ZMATTER out;
    ZSetDefaultMatter(&out);
    out.m[7] = kSentinel;
    g->getMatterElt(8, 0, 0x100, &out);
    EXPECT_FLOAT_EQ(out.m[7], 1.0f);
    g->getMatterElt(1, 0, 0x100, &out);
    EXPECT_FLOAT_EQ(out.m[7], 0.25f);
    out.m[7] = kSentinel;
    for (int e : {0, 9}) g->getMatterElt(e, 0, 0x100, &out);
    g->getMatterElt(1, 2, 0x100, &out);
    g->getMatterElt(1, ZSTATE_REST, 0x100, &out);
    EXPECT_EQ(out.m[7], kSentinel);
}

struct OptimizeCase {
    float stiffness, incompressibility, damping;
    int fps;
    float metric;
    float expected;  // field 2 afterwards; the start value 5 when refused
};

const OptimizeCase kOptimizeCases[] = {
    {1.0f, 0.35f, 1.0f, 30, 1.0f, 1.0f},
    {2.0f, 1.5f, 1.0f, 30, 1.0f, 2.0f * 1.4142137f},
    {1.0f, 0.35f, 4.0f, 30, 1.0f, 4.0f},
    {1.0f, 0.35f, 1.0f, 15, 1.0f, 2.0f},
    {1.0f, 0.35f, 1.0f, 30, 0.005f, 5.0f},
    {1.0f, 0.35f, 1.0f, 30, 101.0f, 5.0f},
    {1.0f, 0.35f, 1.0f, 0, 1.0f, 5.0f},
};

class OptimizeFR : public testing::TestWithParam<OptimizeCase> {};

TEST_P(OptimizeFR, SetsSubFramesFromStiffnessAndDamping) {
    const OptimizeCase& c = GetParam();
    auto g = Cube();
    g->metric = c.metric;
    g->clock.fps = c.fps;
    auto* mat = ZStateElements<ZMATTER>(g->mainSet, ZSK_MAT, 1);
    for (int n = 1; n <= 8; ++n) {
        mat[n].m[0] = 1.0f;
        mat[n].m[1] = c.metric;  // keeps m0 m1 / metric at 1
        mat[n].m[2] = 5.0f;
        mat[n].m[3] = c.stiffness;
        mat[n].m[4] = c.incompressibility;
        mat[n].m[5] = c.damping;
    }
    g->optimizeFR(1, 1);
    EXPECT_FLOAT_EQ(mat[3].m[2], c.expected);
    g->optimizeFR(1, ZSTATE_REST);
    g->optimizeFR(1, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, OptimizeFR, testing::ValuesIn(kOptimizeCases));

TEST(BodyMatter, AbsScMatterFoldsTheScaleFactors) {
    auto g = Cube();
    g->metric = 2.0f;
    auto* mat = ZStateElements<ZMATTER>(g->mainSet, ZSK_MAT, 0);
    for (int n = 1; n <= 8; ++n) {
        mat[n].m[0] = 3.0f;
        mat[n].m[1] = 0.5f;
        mat[n].m[3] = 4.0f;
        mat[n].m[5] = 8.0f;
        mat[n].m[9] = -1.0f;
    }
    const ZMATTER before = mat[1];
    g->absScMatter(2, 0, 0);  // mode 0 changes nothing; the part is not used
    EXPECT_EQ(std::memcmp(&mat[1], &before, sizeof before), 0);
    g->absScMatter(9, 0, 6);
    EXPECT_FLOAT_EQ(mat[1].m[3], 4.0f * 3.0f * 0.5f / 2.0f);
    EXPECT_FLOAT_EQ(mat[1].m[5], 8.0f * 3.0f * 0.5f / 2.0f);
    EXPECT_FLOAT_EQ(mat[1].m[9], -0.25f);
    EXPECT_FLOAT_EQ(mat[1].m[0], 2.0f);
    EXPECT_FLOAT_EQ(mat[1].m[1], 1.0f);
    g->absScMatter(1, 3, 6);  // missing state
    g->absScMatter(1, ZSTATE_REST, 6);
    EXPECT_FLOAT_EQ(mat[8].m[0], 2.0f);
}

// --- A physical gel: what the gel object hands to its solver ---

// Every array that a body operation of a physical gel may write, node 0 and
// the stored matter included, so that a write anywhere shows.
struct PhysicalSnapshot {
    std::vector<float> values;

    explicit PhysicalSnapshot(const SolverGel& g) {
        const ZAState& s = *g.solver;
        const ZMATTER* stored = ZStateElements<ZMATTER>(g.gel->mainSet, ZSK_MAT, 0);
        for (int e = 0; e <= s.npts; ++e) {
            for (const ZVECTOR* v : {&s.pos[e], &s.vel[e]}) values.insert(values.end(), {v->x, v->y, v->z});
            values.insert(values.end(), {s.dispX[e], s.dispY[e], s.dispZ[e], s.mass[e]});
            values.insert(values.end(), s.matter[e].m, s.matter[e].m + 12);
            values.insert(values.end(), stored[e].m, stored[e].m + 12);
        }
    }
};

// A physical 3 x 3 x 3 gel in the middle of a sub-frame: every node has a
// step displacement of its own.
struct MidSubFrameGel : SolverGel {
    MidSubFrameGel() : SolverGel(3, 3, 3) {
        for (int e = 1; e <= n(); ++e) {
            solver->dispX[e] = 0.01f * static_cast<float>(e);
            solver->dispY[e] = -0.02f * static_cast<float>(e);
            solver->dispZ[e] = 0.03f;
        }
    }
};

// Node numbers outside 1..N reach neither the solver nor any array, in any state.
TEST(PhysicalBodyOps, NodeNumbersOutsideOneToNDoNothingInEveryState) {
    MidSubFrameGel g;
    const int n = g.n();
    const PhysicalSnapshot before(g);
    ZVECTOR p{5, 6, 7};
    ZMATTER m;
    ZSetDefaultMatter(&m);
    m.m[7] = 0.25f;
    for (ZBody* body : {static_cast<ZBody*>(g.gel), static_cast<ZBody*>(g.solver)}) {
        for (int e : {0, -1, n + 1, n + 1000, INT_MAX, INT_MIN}) {
            for (int s : {0, -1, -2, -3, -4}) {
                const std::string ctx = (body == g.gel ? "gel" : "solver") + std::string(", node ") +
                                        std::to_string(e) + ", state " + std::to_string(s);
                ZVECTOR out = Sentinel();
                body->getPosElt(e, s, ZAXIS_ALL, &out);
                ExpectVec(out, kSentinel, kSentinel, kSentinel, ctx);
                body->setPosElt(e, s, ZAXIS_ALL, &p);
                ZMATTER got;
                for (float& v : got.m) v = kSentinel;
                body->getMatterElt(e, s, 0x1FFE, &got);
                for (float v : got.m) EXPECT_EQ(v, kSentinel) << ctx;
                body->setMatterElt(e, s, 0x1FFE, &m);
            }
        }
    }
    EXPECT_EQ(PhysicalSnapshot(g).values, before.values);
    // Nodes 1 and N themselves are answered.
    g.gel->setPosElt(n, ZSTATE_PREDICTED, ZAXIS_ALL, &p);
    ZVECTOR out = Sentinel();
    g.gel->getPosElt(n, ZSTATE_PREDICTED, ZAXIS_ALL, &out);
    ExpectVec(out, 5, 6, 7, "node N, predicted");
    g.gel->getPosElt(1, ZSTATE_PREDICTED, ZAXIS_ALL, &out);
    ExpectVec(out, g.solver->pos[1].x + 0.01f, g.solver->pos[1].y - 0.02f, g.solver->pos[1].z + 0.03f,
              "node 1, predicted");
}

// A null record from the host does nothing, in every state and through the
// gel object as through its solver.
TEST(PhysicalBodyOps, NullRecordsDoNothing) {
    MidSubFrameGel g;
    const PhysicalSnapshot before(g);
    ZVECTOR v{1, 2, 3};
    ZMATRIX frame{};
    for (ZBody* body : {static_cast<ZBody*>(g.gel), static_cast<ZBody*>(g.solver)}) {
        for (int s : {0, -1, -2, -3, -4}) {
            body->sumMass(1, s, nullptr);
            body->sumMomentRef(1, s, ZAXIS_ALL, nullptr);
            body->sumMomentPos(1, s, ZAXIS_ALL, nullptr);
            body->sumMomentum(1, s, ZAXIS_ALL, nullptr);
            body->addRefPos(1, s, ZAXIS_ALL, nullptr);
            body->addPos(1, s, ZAXIS_ALL, nullptr);
            body->addVel(1, s, ZAXIS_ALL, nullptr);
            body->setVelAll(1, s, ZAXIS_ALL, nullptr);
            ZVECTOR L{0, 0, 0};
            body->sumAngular(1, s, ZAXIS_ALL, nullptr, &L, &frame);
            body->sumAngular(1, s, ZAXIS_ALL, &v, nullptr, &frame);
            body->sumAngular(1, s, ZAXIS_ALL, &v, &L, nullptr);
            body->addSpin(1, s, ZAXIS_ALL, nullptr, &v);
            body->addSpin(1, s, ZAXIS_ALL, &v, nullptr);
            body->maxMatter(1, s, 0x1FFE, nullptr);
            body->setMatterFields(1, s, 0x1FFE, nullptr);
            body->getPosElt(1, s, ZAXIS_ALL, nullptr);
            body->setPosElt(1, s, ZAXIS_ALL, nullptr);
            body->getPos(1, s, ZAXIS_ALL, nullptr, nullptr, nullptr);
            body->setPos(1, s, ZAXIS_ALL, nullptr, nullptr, nullptr);
            body->setPosO(1, s, ZAXIS_ALL, nullptr, nullptr, nullptr);
            body->getVel(1, s, ZAXIS_ALL, nullptr);
            body->setVel(1, s, ZAXIS_ALL, nullptr);
            body->setVelU(1, s, ZAXIS_ALL, nullptr);
            body->getAngVel(1, s, ZAXIS_ALL, nullptr);
            body->setAngVel(1, s, ZAXIS_ALL, nullptr);
            body->getMatterElt(1, s, 0x1FFE, nullptr);
            body->setMatterElt(1, s, 0x1FFE, nullptr);
            body->getMatter(1, s, 0x1FFE, nullptr);
            body->setMatter(1, s, 0x1FFE, nullptr);
            body->getBoundsPart(1, s, nullptr);
        }
    }
    EXPECT_EQ(PhysicalSnapshot(g).values, before.values);
}

// --- Matter summaries: every state starts from the part's first node ---

struct SummaryCase {
    float subFrames;  // node 4's sub-frame field, node 4 alone in part 5
    float expected;   // the summary's sub-frame field: at least 1, truncated
};

class OneNodeSummary : public testing::TestWithParam<SummaryCase> {};

TEST_P(OneNodeSummary, KeepsTheSubFrameFloorOfOneInEveryState) {
    const SummaryCase& c = GetParam();
    SolverGel g(2, 2, 2);
    g.gel->editPart(5, 2, 4, 1);
    ZStateElements<ZMATTER>(g.gel->mainSet, ZSK_MAT, 0)[4].m[2] = c.subFrames;
    g.solver->matter[4].m[2] = c.subFrames;
    for (int s : {0, -1, -2, -3, -4}) {
        ZMATTER out;
        ZSetDefaultMatter(&out);
        g.gel->getMatter(5, s, 0x8, &out);
        EXPECT_EQ(out.m[2], c.expected) << "gel, state " << s;
    }
    for (int s : {-2, -3}) {
        ZMATTER out;
        ZSetDefaultMatter(&out);
        g.solver->getMatter(5, s, 0x8, &out);
        EXPECT_EQ(out.m[2], c.expected) << "solver, state " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(SubFrames, OneNodeSummary,
                         testing::Values(SummaryCase{0.5f, 1.0f}, SummaryCase{-3.0f, 1.0f},
                                         SummaryCase{1.0f, 1.0f}, SummaryCase{2.5f, 2.0f},
                                         // beyond the int range: kept, with no undefined conversion
                                         SummaryCase{3e9f, 3e9f}, SummaryCase{INFINITY, INFINITY}));

TEST(BodyMatter, EveryStateReportsTheGravityBelowZero) {
    {
        SolverGel g(2, 2, 2);  // default matter: gravity -1 on every node
        for (int s : {0, -1, -2, -3, -4}) {
            ZMATTER out;
            ZSetDefaultMatter(&out);
            out.m[9] = kSentinel;
            g.gel->getMatter(1, s, 0x400, &out);
            EXPECT_EQ(out.m[9], -1.0f) << "gel, state " << s;
        }
        for (int s : {-2, -3}) {
            ZMATTER out;
            out.m[9] = kSentinel;
            g.solver->getMatter(1, s, 0x400, &out);
            EXPECT_EQ(out.m[9], -1.0f) << "solver, state " << s;
        }
    }
    {
        // The largest value wins, wherever the first node stands.
        SolverGel g(2, 2, 2);
        ZMATTER* stored = ZStateElements<ZMATTER>(g.gel->mainSet, ZSK_MAT, 0);
        for (int e = 1; e <= 8; ++e)
            stored[e].m[9] = g.solver->matter[e].m[9] = -3.0f + 0.25f * static_cast<float>(e % 5);
        for (int s : {0, -2, -3}) {
            ZMATTER out;
            g.gel->getMatter(1, s, 0x400, &out);
            EXPECT_EQ(out.m[9], -2.0f) << "state " << s;
        }
    }
}

}  // namespace
