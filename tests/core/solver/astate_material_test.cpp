// astate_material_test.cpp - masses and elastic and damping coefficients.
#include <gtest/gtest.h>

#include <cmath>

#include "solver/astate.h"
#include "solver_fixture.h"

namespace {

// Interior node of the default 5 x 5 x 5 gel.
const int kCentre = latticeNode(5, 5, 3, 3, 3);

TEST(AStateMaterial, DefaultMatterAtAnInteriorNode) {
    SolverGel g(5, 5, 5);
    ZAState* s = g.solver;
    const int e = kCentre;
    const float E = 150.0f;
    // lambda and mu are the Lamé coefficients from E and nu; the exact EXPECT_EQ checks below hold
    // only while the solver evaluates the same float expressions.
    const float nu = 0.38f * 0.35f;
    const float lambda = nu * E / ((1.0f - 2.0f * nu) * (1.0f + nu));
    const float mu = E / (2.0f * (1.0f + nu));
    // Per-node tables are strided: matterCoefs has 10 floats per node and areaWeights 4, so node
    // e's block starts at 10 * e and 4 * e.
    const float* c = s->matterCoefs + 10 * e;
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[2], 1.0f);
    EXPECT_EQ(c[4], mu);
    EXPECT_EQ(c[5], lambda);
    EXPECT_EQ(c[9], lambda + 2.0f * mu);
    const float* q = s->areaWeights + 4 * e;
    EXPECT_EQ(q[0], 0.25f);
    EXPECT_EQ(q[1], 1.0f);
    EXPECT_EQ(q[2], 1.0f);
    EXPECT_EQ(q[3], 1.0f);
    EXPECT_EQ(s->mass[e], 1.0f);
    // At an interior node each cell coefficient is a quarter of lambda or mu, while the edge
    // coefficients carry the full axial (lambda + 2 mu) and shear (mu) values.
    for (float v : {s->cellLambdaI[e], s->cellLambdaJ[e], s->cellLambdaK[e]}) EXPECT_EQ(v, 0.25f * lambda);
    for (float v : {s->cellMuI[e], s->cellMuJ[e], s->cellMuK[e]}) EXPECT_EQ(v, 0.25f * mu);
    for (float v : {s->edgeAxialI[e], s->edgeAxialJ[e], s->edgeAxialK[e]}) EXPECT_EQ(v, lambda + 2.0f * mu);
    for (float v : {s->edgeShearI[e], s->edgeShearJ[e], s->edgeShearK[e]}) EXPECT_EQ(v, mu);
    for (float v : {s->edgeDampI[e], s->edgeDampJ[e], s->edgeDampK[e]}) EXPECT_EQ(v, 3.0f);
    // A corner node: one filled cell, an eighth of the volume.
    EXPECT_EQ(s->mass[1], 0.125f);
    // The corner's damping is a quarter of the interior 3.0, i.e. 0.75.
    EXPECT_EQ(s->edgeDampI[1], 3.0f * 0.25f);
}

TEST(AStateMaterial, IncompressibilityZeroHasNoLambdaAndHalfEAsShear) {
    SolverGel g(5, 5, 5);
    // With field 4 at zero lambda vanishes and mu = E / 2 = 150 / 2 = 75.
    g.setField(4, 0.0f);
    // Coefficients are only recomputed by initMatterCoefs, so it must follow every setField.
    g.solver->initMatterCoefs();
    EXPECT_EQ(g.solver->cellLambdaI[kCentre], 0.0f);
    EXPECT_EQ(g.solver->edgeShearI[kCentre], 75.0f);
}

TEST(AStateMaterial, ScalingLaws) {
    SolverGel g(5, 5, 5);
    ZAState* s = g.solver;
    const int e = kCentre;
    const float ax = s->edgeAxialJ[e], lam = s->cellLambdaK[e], dp = s->edgeDampK[e], m = s->mass[e];
    // Doubling field 3 quadruples elastic terms but leaves damping unchanged.
    g.setField(3, 2.0f);
    s->initMatterCoefs();
    EXPECT_FLOAT_EQ(s->edgeAxialJ[e], 4.0f * ax);
    EXPECT_FLOAT_EQ(s->cellLambdaK[e], 4.0f * lam);
    EXPECT_EQ(s->edgeDampK[e], dp);
    // Each field is reset to 1 before the next is changed, so every factor is measured alone.
    g.setField(3, 1.0f);
    g.setField(6, 2.0f);
    s->initMatterCoefs();
    EXPECT_EQ(s->mass[e], 2.0f * m);
    EXPECT_FLOAT_EQ(s->edgeAxialJ[e], 2.0f * ax);
    EXPECT_FLOAT_EQ(s->edgeDampK[e], 2.0f * dp);
    g.setField(6, 1.0f);
    // Fields 0 and 1 together scale elastic terms by 16 and damping by 4.
    g.setField(0, 2.0f);
    g.setField(1, 2.0f);
    s->initMatterCoefs();
    EXPECT_FLOAT_EQ(s->edgeAxialJ[e], 16.0f * ax);
    EXPECT_FLOAT_EQ(s->edgeDampK[e], 4.0f * dp);
}

TEST(AStateMaterial, OutOfRangeInputsStayFinite) {
    // A spacing below the usable range, and incompressibility far above 2.
    SolverGel g(3, 3, 3, 0.005f);
    g.setField(4, 7.0f);
    g.solver->initMatterCoefs();
    for (int e = 1; e <= g.n(); ++e) {
        const float* c = g.solver->matterCoefs + 10 * e;
        for (int k = 0; k < 10; ++k) EXPECT_TRUE(std::isfinite(c[k])) << e << " " << k;
        // At these extreme inputs the elastic coefficients are expected to drop to zero rather
        // than become infinite or NaN.
        EXPECT_EQ(g.solver->edgeAxialI[e], 0.0f);
        EXPECT_EQ(g.solver->cellLambdaJ[e], 0.0f);
    }
}

}  // namespace
