// astate_contact_response_test.cpp - the contact-response primitives and the
// relaxation: balance of momentum and angular momentum, friction limits,
// fixed nodes, the surface-only application, and whole collisions of a folded
// gel at rest, moving rigidly and forced into itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "collision/contact_list.h"
#include "folded_gel_fixture.h"
#include "solver/astate.h"
#include "solver_fixture.h"

namespace {

constexpr int kN = 4;
// Maps 1-based lattice coordinates on the 4 x 4 x 4 gel to node numbers through latticeNode.
int node(int i, int j, int k) { return latticeNode(kN, kN, i, j, k); }

void zeroDisp(ZAState& s) {
    // Clears index 0 as well as nodes 1..npts.
    for (int e = 0; e <= s.npts; ++e) s.dispX[e] = s.dispY[e] = s.dispZ[e] = 0.0f;
}

// 30 frames per second with one sub-frame, so sub-frame 1 is both the first and the last;
// collThreshold depends on fps and the sub-frame count.
void firstSubFrame(SolverGel& g) {
    g.gel->clock.fps = 30;
    g.gel->clock.subFrameCount = 1;
    g.gel->clock.subFrame = 1;
}

ZVECTOR accum(const ZAState& s, int n) { return ZVECTOR{s.collAccumX[n], s.collAccumY[n], s.collAccumZ[n]}; }
ZVECTOR disp(const ZAState& s, int n) { return ZVECTOR{s.dispX[n], s.dispY[n], s.dispZ[n]}; }

// A face of the gel none of whose corners is node q or a lattice neighbour of it.
int farFace(ZAState& s, int q) {
    for (int f = 1; f <= s.faces; ++f) {
        const ZFACE4& face = s.faceList[f];
        if (s.isFaceNeighbour(q, face.node[0], face.node[1], face.node[2], face.node[3]) == 0) return f;
    }
    return 0;
}

// Node a has mass 1, b mass 3, and 8 is passed as the fourth argument; the momentum given, 1·2V +
// 3·(2/3)V = 4V, comes back in L as -4V/8 = -V/2.
TEST(ContactPrimitives, EdgePointSharesTheCorrectionByMass) {
    SolverGel g(kN, kN, kN);
    ZAState& s = *g.solver;
    s.clearCollAccums(1);
    const int a = node(1, 1, 1), b = node(2, 1, 1);
    s.mass[a] = 1.0f;
    s.mass[b] = 3.0f;
    const ZVECTOR V{0.5f, -1.0f, 2.0f};
    ZVECTOR L;
    s.applyPointCorr(a, b, &V, 8.0f, &L);
    const ZVECTOR A = accum(s, a), B = accum(s, b);
    EXPECT_FLOAT_EQ(A.x, 2.0f * V.x);
    EXPECT_FLOAT_EQ(A.z, 2.0f * V.z);
    EXPECT_FLOAT_EQ(B.y, (2.0f / 3.0f) * V.y);
    EXPECT_FLOAT_EQ(B.z, (2.0f / 3.0f) * V.z);
    EXPECT_FLOAT_EQ(L.x, -(4.0f / 8.0f) * V.x);
    EXPECT_FLOAT_EQ(L.z, -(4.0f / 8.0f) * V.z);
    // Zero masses give zero factors, never a division by zero.
    s.clearCollAccums(1);
    s.mass[a] = 0.0f;
    s.applyPointCorr(a, b, &V, 0.0f, &L);
    EXPECT_EQ(L.x, 0.0f);
    EXPECT_EQ(s.collAccumX[a], 0.0f);
    EXPECT_TRUE(std::isfinite(s.collAccumX[b]));
}

// The mass centre is the mass-weighted mean of the four corners; with masses 1 to 4 the face mass
// is 10.
TEST(ContactPrimitives, FaceMassCentreAndDegenerateFace) {
    SolverGel g(kN, kN, kN);
    ZAState& s = *g.solver;
    const ZFACE4 f = s.faceList[1];
    const int* c = f.node;
    const float m[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    double sx = 0, sy = 0, sz = 0;
    for (int i = 0; i < 4; ++i) {
        s.mass[c[i]] = m[i];
        sx += m[i] * s.pos[c[i]].x;
        sy += m[i] * s.pos[c[i]].y;
        sz += m[i] * s.pos[c[i]].z;
    }
    ZVECTOR C;
    float M = 0.0f;
    s.faceMassCentre(c[0], c[1], c[2], c[3], &C, &M);
    EXPECT_EQ(M, 10.0f);
    EXPECT_NEAR(C.x, sx / 10, 1e-6);
    EXPECT_NEAR(C.y, sy / 10, 1e-6);
    EXPECT_NEAR(C.z, sz / 10, 1e-6);
    // All four corners at one point: singular inertia, no angular correction.
    for (int i = 0; i < 4; ++i) s.pos[c[i]] = ZVECTOR{1.0f, 1.0f, 1.0f};
    s.faceMassCentre(c[0], c[1], c[2], c[3], &C, &M);
    ZVECTOR H{1.0f, 2.0f, 3.0f};
    ZVECTOR W{9.0f, 9.0f, 9.0f};
    s.faceAngularCorr(c[0], c[1], c[2], c[3], &C, &H, &W);
    EXPECT_EQ(W.x, 0.0f);
    EXPECT_EQ(W.y, 0.0f);
    EXPECT_EQ(W.z, 0.0f);
    EXPECT_FLOAT_EQ(H.z, 3.0f / 10.0f) << "H is divided by the face mass in place";
    // Zero total mass returns M = 0 and a zero centre.
    for (int i = 0; i < 4; ++i) s.mass[c[i]] = 0.0f;
    s.faceMassCentre(c[0], c[1], c[2], c[3], &C, &M);
    EXPECT_EQ(M, 0.0f);
    EXPECT_EQ(C.x, 0.0f);
}

// The frictions go into matter[].m[7] of the point node and of the face's first corner; gap is
// along the normal (z), tangent along x.
struct StepCase {
    const char* name;
    float pointFriction, faceFriction;
    float gap, tangent;
    int applied;
    float Vx, Vz;  // the correction given to the point
};

class ContactStep : public testing::TestWithParam<StepCase> {};

TEST_P(ContactStep, CorrectsAlongTheNormalWithLimitedFriction) {
    const StepCase& c = GetParam();
    SolverGel g(kN, kN, kN);
    ZAState& s = *g.solver;
    firstSubFrame(g);
    zeroDisp(s);
    s.clearCollAccums(1);
    const int q = node(4, 4, 4);
    const int f = farFace(s, q);
    ASSERT_NE(f, 0);
    s.matter[q].m[7] = c.pointFriction;
    s.matter[s.faceList[f].node[0]].m[7] = c.faceFriction;
    ZContact contact{};
    contact.pointBody = contact.faceBody = &s;
    contact.node1 = q;
    contact.face = f;
    contact.hit = ZVECTOR{0.5f, 0.5f, 0.0f};
    contact.normal = ZVECTOR{0.0f, 0.0f, 1.0f};
    // The face point lies gap beyond the point along the normal, and tangent aside.
    contact.facePoint = ZVECTOR{s.pos[q].x + c.tangent, s.pos[q].y, s.pos[q].z + c.gap};
    // applyContactStep is static and reaches the solver through contact.pointBody; it returns 1
    // when it applied a correction.
    EXPECT_EQ(ZAState::applyContactStep(&contact), c.applied);
    const ZVECTOR A = accum(s, q);
    EXPECT_NEAR(A.x, c.Vx, 1e-7);
    EXPECT_EQ(A.y, 0.0f);
    EXPECT_NEAR(A.z, c.Vz, 1e-7);
    // The face takes the opposite momentum.
    double px = s.mass[q] * A.x, pz = s.mass[q] * A.z;
    for (int n : s.faceList[f].node) {
        px += s.mass[n] * s.collAccumX[n];
        pz += s.mass[n] * s.collAccumZ[n];
    }
    EXPECT_NEAR(px, 0.0, 1e-8);
    EXPECT_NEAR(pz, 0.0, 1e-8);
}

// In every applied row the normal part is 0.2 of the gap (0.1 gives 0.02); with both frictions 1,
// a tangent of 0.03 keeps the same ratio (0.006) while 0.5 is cut to 0.02; zero friction leaves no
// x part.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContactStep,
    testing::Values(StepCase{"GapZeroIsLeftAlone", 1.0f, 1.0f, 0.0f, 0.3f, 0, 0.0f, 0.0f},
                    StepCase{"NegativeGapIsLeftAlone", 1.0f, 1.0f, -0.1f, 0.0f, 0, 0.0f, 0.0f},
                    StepCase{"NoFrictionPurelyNormal", 0.0f, 0.0f, 0.1f, 0.05f, 1, 0.0f, 0.02f},
                    StepCase{"DefaultFrictionLimitsTangentToGap", 1.0f, 1.0f, 0.1f, 0.5f, 1, 0.02f, 0.02f},
                    StepCase{"SmallTangentKept", 1.0f, 1.0f, 0.1f, 0.03f, 1, 0.006f, 0.02f},
                    StepCase{"HalfFrictionOnEachSide", 0.25f, 0.75f, 0.1f, 0.2f, 1, 0.01f, 0.02f}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// A small deterministic generator for contact sets.
struct Lcg {
    uint32_t state;
    // Linear congruential step; the top 24 bits are scaled by 2^24 into [0, 1), exactly
    // representable in a float.
    float next() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    }
    // Scales into [0, n); the % n keeps the result below n should the float product round up to n.
    int below(int n) { return int(next() * float(n)) % n; }
};

TEST(ContactResolution, ConservesMomentumAndAngularMomentum) {
    for (uint32_t seed : {1u, 7u, 42u}) {
        SolverGel g(kN, kN, kN);
        ZAState& s = *g.solver;
        firstSubFrame(g);
        Lcg rng{seed};
        // Masses in [0.5, 1.5) and displacements within ±0.005, different for each seed.
        for (int e = 1; e <= s.npts; ++e) {
            s.mass[e] = 0.5f + rng.next();
            s.dispX[e] = 0.01f * (rng.next() - 0.5f);
            s.dispY[e] = 0.01f * (rng.next() - 0.5f);
            s.dispZ[e] = 0.01f * (rng.next() - 0.5f);
        }
        // Bit 2 of motionMask marks the surface nodes; contacts are only placed on these.
        const uint32_t surface = 1u << 2;
        std::vector<int> surfaceNodes;
        for (int e = 1; e <= s.npts; ++e)
            if ((s.motionMask[e] & surface) != 0) surfaceNodes.push_back(e);
        ZCList list;
        // 16 contacts; every third one is an edge contact whose two nodes come from a random edge.
        for (int k = 0; k < 16; ++k) {
            int a1 = surfaceNodes[rng.below(int(surfaceNodes.size()))], a2 = 0;
            if (k % 3 == 0) {
                const ZLINE2& edge = s.edgeList[1 + rng.below(s.edges)];
                a1 = edge.node[0];
                a2 = edge.node[1];
            }
            int f = 0;
            // Rejection loop: draws faces until one neighbours neither contact node, so point and
            // face never share a node.
            while (f == 0) {
                const int cand = 1 + rng.below(s.faces);
                const int* c = s.faceList[cand].node;
                if (s.isFaceNeighbour(a1, c[0], c[1], c[2], c[3]) == 0 &&
                    (a2 == 0 || s.isFaceNeighbour(a2, c[0], c[1], c[2], c[3]) == 0))
                    f = cand;
            }
            ZVECTOR n{rng.next() - 0.5f, rng.next() - 0.5f, rng.next() - 0.5f};
            const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            n = ZVECTOR{n.x / len, n.y / len, n.z / len};
            ZVECTOR Pp, P;
            s.getCollPointPos(a1, a2, &Pp, &P);
            const float gap = 0.01f + 0.04f * rng.next();
            // The face point lies the random gap beyond the contact position along the unit
            // normal, plus up to 0.02 along x so tangential corrections occur too.
            const ZVECTOR F{Pp.x + gap * n.x + 0.02f * rng.next(), Pp.y + gap * n.y, Pp.z + gap * n.z};
            const ZVECTOR hit{rng.next(), rng.next(), -gap};
            const ZVECTOR O{0.0f, 0.0f, 0.0f};
            ZAddToCList(&list, &s, &s, a1, a2, f, 0, &n, &hit, &F, &O);
        }
        std::vector<ZVECTOR> before(s.npts + 1);
        for (int e = 1; e <= s.npts; ++e) before[e] = disp(s, e);
        // resolveContacts takes the list, two part numbers and the step context; its effect is
        // measured as displacement change against before.
        ASSERT_EQ(s.resolveContacts(&list, 1, 1, s.stepContext()), 1);
        ZClearCList(&list);

        // Sums linear and angular momentum (about the origin, at the current positions) of the
        // displacement change; size scales the tolerances.
        double P[3] = {0, 0, 0}, L[3] = {0, 0, 0}, size = 0;
        for (int e = 1; e <= s.npts; ++e) {
            const double m = s.mass[e];
            const double d[3] = {double(s.dispX[e]) - before[e].x, double(s.dispY[e]) - before[e].y,
                                 double(s.dispZ[e]) - before[e].z};
            const double x[3] = {s.pos[e].x, s.pos[e].y, s.pos[e].z};
            for (int a = 0; a < 3; ++a) P[a] += m * d[a];
            L[0] += m * (x[1] * d[2] - x[2] * d[1]);
            L[1] += m * (x[2] * d[0] - x[0] * d[2]);
            L[2] += m * (x[0] * d[1] - x[1] * d[0]);
            size += m * (std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]));
        }
        // Guards against a pass where nothing moved, which would satisfy the balances trivially.
        ASSERT_GT(size, 1e-3) << "the contacts moved the nodes";
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(P[a], 0.0, 1e-5 * size) << "seed " << seed;
            EXPECT_NEAR(L[a], 0.0, 1e-5 * size * 3.0) << "seed " << seed;
        }
    }
}

// One contact of node q (2 cells away from face f) whose face point lies
// 0.05 beyond it: a correction far above the hit threshold.
void addContact(ZAState& s, ZCList* list, int q, int f) {
    const ZVECTOR n{0.0f, 0.0f, 1.0f};
    const ZVECTOR F{s.pos[q].x, s.pos[q].y, s.pos[q].z + 0.05f};
    const ZVECTOR hit{0.5f, 0.5f, -0.05f};
    const ZVECTOR O{0.0f, 0.0f, 0.0f};
    ZAddToCList(list, &s, &s, q, 0, f, 0, &n, &hit, &F, &O);
}

// The z momentum that the corrections gave to face f.
float faceMomentumZ(const ZAState& s, int f) {
    float sum = 0.0f;
    for (int n : s.faceList[f].node) sum += s.mass[n] * s.dispZ[n];
    return sum;
}

// The fixed node keeps a zero displacement but still gets collMoved set and both part bits; the
// face corners get only part 1.
TEST(ContactResolution, FixedNodeIsNotMovedButMarkedForBothParts) {
    SolverGel g(kN, kN, kN);
    ZAState& s = *g.solver;
    firstSubFrame(g);
    zeroDisp(s);
    for (int e = 1; e <= s.npts; ++e) s.collHit[e] = 0;
    const int q = node(4, 4, 4);
    const int f = farFace(s, q);
    s.fixed[q] = 1;
    ZCList list;
    addContact(s, &list, q, f);
    EXPECT_EQ(s.resolveContacts(&list, 1, 4, s.stepContext()), 1);
    ZClearCList(&list);
    EXPECT_EQ(s.dispX[q], 0.0f);
    EXPECT_EQ(s.dispY[q], 0.0f);
    EXPECT_EQ(s.dispZ[q], 0.0f);
    EXPECT_EQ(s.collMoved[q], 1);
    EXPECT_EQ(s.collHit[q], (1u << 1) | (1u << 4)) << "the second part marks moved nodes only";
    EXPECT_LT(faceMomentumZ(s, f), 0.0f) << "the face takes the reaction";
    for (int n : s.faceList[f].node) EXPECT_EQ(s.collHit[n], 1u << 1);
}

// The hit marks take a part number modulo 32, as every collision mask does.
TEST(ContactResolution, HitMarksUseThePartNumbersModulo32) {
    struct Parts {
        int a, b;
    };
    // 33, -31 and 65 all map to bit 1; 36, -28 and 4 to bit 4.
    for (const Parts p : {Parts{1, 4}, Parts{33, 36}, Parts{-31, -28}, Parts{65, 4}}) {
        SolverGel g(kN, kN, kN);
        ZAState& s = *g.solver;
        firstSubFrame(g);
        zeroDisp(s);
        for (int e = 1; e <= s.npts; ++e) s.collHit[e] = 0;
        const int q = node(4, 4, 4);
        const int f = farFace(s, q);
        s.fixed[q] = 1;
        ZCList list;
        addContact(s, &list, q, f);
        EXPECT_EQ(s.resolveContacts(&list, p.a, p.b, s.stepContext()), 1) << p.a;
        ZClearCList(&list);
        EXPECT_EQ(s.collHit[q], (1u << 1) | (1u << 4)) << p.a << ", " << p.b;
        for (int n : s.faceList[f].node) EXPECT_EQ(s.collHit[n], 1u << 1) << p.a;
    }
}

// Clearing bit 2 takes q out of the surface part: q is neither moved nor marked, yet the face
// still takes the reaction.
TEST(ContactResolution, NodeOutsideTheSurfacePartIsNeverCorrected) {
    SolverGel g(kN, kN, kN);
    ZAState& s = *g.solver;
    firstSubFrame(g);
    zeroDisp(s);
    for (int e = 1; e <= s.npts; ++e) s.collHit[e] = 0;
    const int q = node(4, 4, 4);
    const int f = farFace(s, q);
    s.motionMask[q] &= ~(1u << 2);
    ZCList list;
    addContact(s, &list, q, f);
    EXPECT_EQ(s.resolveContacts(&list, 1, 1, s.stepContext()), 1);
    ZClearCList(&list);
    EXPECT_EQ(s.dispZ[q], 0.0f);
    EXPECT_EQ(s.collHit[q], 0u);
    EXPECT_GT(s.collCorrZ[q], 0.0f) << "a skipped node keeps its correction";
    EXPECT_LT(faceMomentumZ(s, f), 0.0f);
}

TEST(ContactResolution, HitThresholdFollowsMetricAndSubFrameRate) {
    SolverGel g(kN, kN, kN, 2.0f);
    g.gel->clock.fps = 25;
    g.gel->clock.subFrameCount = 4;
    // With the fixture's fourth argument 2.0 at 25 fps and 4 sub-frames, the threshold is that
    // constant times 2 divided by 100 sub-frames per second; fps 0 must not produce NaN.
    EXPECT_EQ(g.solver->collThreshold(), 2.0f * 0.00119999994f / 100.0f);
    g.gel->clock.fps = 0;
    EXPECT_FALSE(std::isnan(g.solver->collThreshold()));
    // A rate of 2^32 + 32 sub-frames per second is that rate, not 32.
    g.gel->clock.fps = (1 << 27) + 1;
    g.gel->clock.subFrameCount = 32;
    EXPECT_EQ(g.solver->collThreshold(), 2.0f * 0.00119999994f / 4294967328.0f);
}

// --- Whole collisions of a folded gel ---

TEST(FoldCollision, AtRestOrMovingRigidlyFindsNoContacts) {
    // The arms 0.15 apart: the nodes of each lie within reach of the other's faces.
    const ZVECTOR moves[] = {{0, 0, 0}, {0, 0, -0.05f}, {0, 0, 0.05f}, {0.05f, 0, 0}, {-0.04f, 0.03f, -0.05f}};
    // A rigid translation of the whole gel keeps every distance, so collision must report no
    // contact and change no displacement.
    for (const ZVECTOR& d : moves) {
        FoldedGel g(0.15f);
        ZAState& s = *g.solver;
        for (int e = 1; e <= s.npts; ++e) {
            s.dispX[e] = d.x;
            s.dispY[e] = d.y;
            s.dispZ[e] = d.z;
        }
        const std::vector<float> before = AllDisplacements(s);
        s.createOTree();
        EXPECT_EQ(s.collision(1, 1, 1, 0.0f, 2), 0) << d.x << " " << d.y << " " << d.z;
        EXPECT_EQ(AllDisplacements(s), before);
    }
}

// The free upper nodes moved 0.2 down cross the lower arm, making the smallest gap negative; one
// collision call must undo more than half of that overlap.
TEST(FoldCollision, ArmsDrivenThroughEachOtherArePushedApart) {
    FoldedGel g(0.15f);
    ZAState& s = *g.solver;
    for (int e = 1; e <= s.npts; ++e)
        if (g.freeUpper(e)) s.dispZ[e] = -0.2f;
    const float before = g.smallestGap();
    ASSERT_LT(before, 0.0f);
    s.createOTree();
    EXPECT_EQ(s.collision(1, 1, 1, 0.0f, 0), 1);
    EXPECT_GT(g.smallestGap(), 0.5f * before) << "most of the crossing is undone";
    uint32_t hits = 0;
    for (int e = 1; e <= s.npts; ++e) hits |= s.collHit[e];
    // The ORed hit masks show that only part 1's bit was marked.
    EXPECT_EQ(hits, 1u << 1);
}

struct FoldRun {
    float worst;  // smallest predicted gap over the run
    float final;  // gap at the end
    int contacts; // sub-frames whose collision call corrected something
    bool finite;
};

// The host drives the free end of the upper arm down at a steady speed (3
// lattice spacings per second) for 2 seconds, colliding inside every sub-frame.
FoldRun forcedFold(int subFrames, bool collide) {
    // Arms 2.0 apart; 3 spacings per second for 60 frames exceeds that, so without collision the
    // arms must cross.
    FoldedGel g(2.0f);
    ZAState& s = *g.solver;
    g.gel->clock.subFrameCount = subFrames;
    // worst starts at 1e30 so the first fmin takes the real gap.
    FoldRun run{1e30f, 0.0f, 0, true};
    for (int frame = 0; frame < 60 && run.finite; ++frame)
        for (int sub = 1; sub <= subFrames; ++sub) {
            g.gel->clock.subFrame = sub;
            // The prescribed speed is written after the force step so it overrides whatever the
            // forces gave the free end.
            s.stepForces();
            for (int e = 1; e <= s.npts; ++e)
                if (g.freeUpper(e)) s.dispZ[e] = -3.0f / (30.0f * float(subFrames));
            if (collide) {
                s.updateOTree();
                run.contacts += s.collision(1, 1, 1, 0.0f, 0);
            }
            run.worst = std::fmin(run.worst, g.smallestGap());
            s.stepIntegrate();
            // A non-finite position ends the run after the current frame, through the outer loop
            // condition.
            for (int e = 1; e <= s.npts; ++e)
                if (!std::isfinite(s.pos[e].z) || !std::isfinite(s.pos[e].x)) run.finite = false;
        }
    run.final = g.smallestGap();
    return run;
}

// For each sub-frame count, a run without collision shows the arms crossing by more than 1, then
// the colliding run must keep them within 0.1 and end apart.
TEST(FoldCollision, ForcedFoldStaysApartWithoutNaN) {
    for (int subFrames : {1, 2}) {
        const FoldRun free = forcedFold(subFrames, false);
        ASSERT_TRUE(free.finite);
        ASSERT_LT(free.worst, -1.0f) << "without collision the arms pass through each other";
        const FoldRun held = forcedFold(subFrames, true);
        EXPECT_TRUE(held.finite);
        EXPECT_GT(held.contacts, 10);
        EXPECT_GT(held.worst, -0.1f) << "sub-frames " << subFrames;
        EXPECT_GT(held.final, 0.0f) << "sub-frames " << subFrames;
    }
}

}  // namespace
