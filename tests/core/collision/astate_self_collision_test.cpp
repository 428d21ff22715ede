// astate_self_collision_test.cpp - the face projection, the neighbour rule, the
// octree of predicted face centres, and self collision of one-layer and folded
// gels through the solver and the gel object.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/octree.h"
#include "collision/projection_flags.h"
#include "folded_gel_fixture.h"
#include "solver/astate.h"
#include "solver_fixture.h"

namespace {

// Checks the rest position and step displacement of every node from 1 to npts, so a collision call
// that leaves a NaN or infinity in any of them fails the test; slot 0 is not checked.
bool allFinite(const ZAState& s) {
    for (int e = 1; e <= s.npts; ++e)
        if (!std::isfinite(s.pos[e].x) || !std::isfinite(s.pos[e].y) || !std::isfinite(s.pos[e].z) ||
            !std::isfinite(s.dispX[e]) || !std::isfinite(s.dispY[e]) || !std::isfinite(s.dispZ[e]))
            return false;
    return true;
}

// --- Neighbour rule ---

TEST(IsFaceNeighbour, CornersLatticeNeighboursAndGluePartnersAreExcluded) {
    SolverGel g(4, 4, 4);
    ZAState& s = *g.solver;
    const int* c = s.faceList[1].node;
    const int corner = c[2];
    int neighbour = 0, far = 0;
    // Scans nodes in order and stops once it has one non-corner node that sits in a corner's six
    // lattice-neighbour slots and one that sits in none.
    for (int e = 1; e <= s.npts && (neighbour == 0 || far == 0); ++e) {
        bool linked = false, isCorner = false;
        for (int i = 0; i < 4; ++i) {
            const int m = c[i];
            isCorner |= e == m;
            linked |= s.nbIp[m] == e || s.nbIm[m] == e || s.nbJp[m] == e || s.nbJm[m] == e ||
                      s.nbKp[m] == e || s.nbKm[m] == e;
        }
        if (!isCorner && linked && neighbour == 0) neighbour = e;
        if (!isCorner && !linked && far == 0) far = e;
    }
    ASSERT_NE(neighbour, 0);
    ASSERT_NE(far, 0);
    // The face's own corner, a lattice neighbour of a corner, and a node with no glue link to it
    // give 1, 1 and 0 in turn.
    EXPECT_EQ(s.isFaceNeighbour(corner, c[0], c[1], c[2], c[3]), 1);
    EXPECT_EQ(s.isFaceNeighbour(neighbour, c[0], c[1], c[2], c[3]), 1);
    EXPECT_EQ(s.isFaceNeighbour(far, c[0], c[1], c[2], c[3]), 0);
    // A zero first corner means there is no face, and the node counts as excluded.
    EXPECT_EQ(s.isFaceNeighbour(far, 0, c[1], c[2], c[3]), 1) << "no face";
    // Gluing the far node to a corner is enough to exclude it from the face; this changes the
    // gel's state for the next check only.
    s.gluePartner[far] = c[3];
    EXPECT_EQ(s.isFaceNeighbour(far, c[0], c[1], c[2], c[3]), 1);
}

// --- Face projection ---

ZVECTOR patchPoint(const ZAState& s, const int* c, float u, float v) {
    // Bilinear weights with corner 0 at (u, v) = (0, 0), 1 at (0, 1), 2 at (1, 1) and 3 at (1, 0);
    // for u = 0.25 and v = 0.75 they are 0.1875, 0.5625, 0.1875 and 0.0625, which sum to 1.
    const float w[4] = {(1 - u) * (1 - v), (1 - u) * v, u * v, u * (1 - v)};
    ZVECTOR p{0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        p.x += w[i] * s.pos[c[i]].x;
        p.y += w[i] * s.pos[c[i]].y;
        p.z += w[i] * s.pos[c[i]].z;
    }
    return p;
}

TEST(IntersectFace, ProjectsOntoAFlatFaceAlongItsOutwardNormal) {
    SolverGel g(4, 4, 4);
    ZAState& s = *g.solver;
    const int* c = s.faceList[1].node;
    // Corners of a form-built face turn inwards as (c1 - c0) x (c2 - c0); the
    // projection's normal (d - a) x (b - a) is the outward one.
    const ZVECTOR e1{s.pos[c[1]].x - s.pos[c[0]].x, s.pos[c[1]].y - s.pos[c[0]].y, s.pos[c[1]].z - s.pos[c[0]].z};
    const ZVECTOR e3{s.pos[c[3]].x - s.pos[c[0]].x, s.pos[c[3]].y - s.pos[c[0]].y, s.pos[c[3]].z - s.pos[c[0]].z};
    // out = (c3 - c0) x (c1 - c0), which is (d - a) x (b - a) with a, b, d as corners 0, 1, 3. It
    // is not normalised, and the test expects n to equal it exactly.
    const ZVECTOR out{e3.y * e1.z - e3.z * e1.y, e3.z * e1.x - e3.x * e1.z, e3.x * e1.y - e3.y * e1.x};
    // One point above the face and one below, to check that the signed height keeps its sign.
    for (float height : {0.25f, -0.5f}) {
        const ZVECTOR F0 = patchPoint(s, c, 0.25f, 0.75f);
        const ZVECTOR P{F0.x + height * out.x, F0.y + height * out.y, F0.z + height * out.z};
        // A zero thickness direction with no side flags and zero thicknesses, so the offset O must
        // stay zero.
        const ZVECTOR K{0, 0, 0};
        ZVECTOR hit, F, n, O;
        ASSERT_EQ(s.intersectFace(&P, &K, 4, 0, 0.0f, 0.0f, c[0], c[1], c[2], c[3], &hit, &F, &n, &O), 1);
        // hit returns the patch parameters and the signed height: (0.25, 0.75, height) gives back
        // the u, v and multiple of out used to build P.
        EXPECT_NEAR(hit.x, 0.25f, 1e-6);
        EXPECT_NEAR(hit.y, 0.75f, 1e-6);
        EXPECT_NEAR(hit.z, height, 1e-6);
        EXPECT_NEAR(F.x, F0.x, 1e-6);
        EXPECT_NEAR(F.y, F0.y, 1e-6);
        EXPECT_NEAR(F.z, F0.z, 1e-6);
        EXPECT_NEAR(n.x, out.x, 1e-6);
        EXPECT_NEAR(n.y, out.y, 1e-6);
        EXPECT_NEAR(n.z, out.z, 1e-6);
        EXPECT_EQ(O.x, 0.0f);
        EXPECT_EQ(O.z, 0.0f);
    }
}

// Each call lacks one input or output, or has a corner outside 1..npts. Each returns 0 and leaves
// hit at its sentinel 7.
TEST(IntersectFace, NullOutputsOrBadCornersDoNothing) {
    SolverGel g(3, 3, 3);
    ZAState& s = *g.solver;
    const int* c = s.faceList[1].node;
    const ZVECTOR P{0, 0, 0}, K{0, 0, 0};
    ZVECTOR hit{7, 7, 7}, F, n, O;
    EXPECT_EQ(s.intersectFace(&P, &K, 4, 0, 0, 0, c[0], c[1], c[2], c[3], &hit, nullptr, &n, &O), 0);
    EXPECT_EQ(s.intersectFace(nullptr, &K, 4, 0, 0, 0, c[0], c[1], c[2], c[3], &hit, &F, &n, &O), 0);
    EXPECT_EQ(s.intersectFace(&P, &K, 4, 0, 0, 0, c[0], c[1], c[2], s.npts + 1, &hit, &F, &n, &O), 0);
    EXPECT_EQ(s.intersectFace(&P, &K, 4, 0, 0, 0, 0, c[1], c[2], c[3], &hit, &F, &n, &O), 0);
    EXPECT_EQ(hit.x, 7.0f);
}

// Two one-layer patches of one gel: A, one cell, hovering over the middle
// of B, two by two cells. A's corners lie over the centres of B's faces.
struct TwoSheets : SolverGel {
    // Node numbers of the one-cell patch A and the two-by-two patch B.
    std::vector<int> a, b;
    int bCentre = 0;

    TwoSheets(float height)
        : SolverGel(7, 3, 1, 1.0f, nullptr, 0, [](int i, int j, int) { return (i == 1 && j == 1) || i == 4 || i == 5; }) {
        // The two patches are told apart by rest x: nodes with x below -1.5 make up A.
        for (int e = 1; e <= n(); ++e) (solver->pos[e].x < -1.5f ? a : b).push_back(e);
        // Shifts A by (3.5, 0.5) in x and y and sets every node of A to z = height, which puts its
        // corners over the centres of B's faces.
        for (int e : a) solver->pos[e] = ZVECTOR{solver->pos[e].x + 3.5f, solver->pos[e].y + 0.5f, height};
        for (int e : b)
            if (solver->pos[e].x == 1.0f && solver->pos[e].y == 0.0f) bCentre = e;
        gel->clock.fps = 30;
        gel->clock.subFrameCount = 1;
        gel->clock.subFrame = 1;
        // Clears the step displacements, slot 0 included, so only the test's own steps move nodes.
        for (int e = 0; e <= n(); ++e) solver->dispX[e] = solver->dispY[e] = solver->dispZ[e] = 0.0f;
    }

    // Predicted height of A's mean above B's centre node.
    float relativeHeight() const {
        // Predicted height: rest z plus step z. With height 0.05 and every node of A stepped by
        // -0.1, this gives -0.05.
        float z = 0.0f;
        for (int e : a) z += solver->pos[e].z + solver->dispZ[e];
        return z / float(a.size()) - (solver->pos[bCentre].z + solver->dispZ[bCentre]);
    }
};

TEST(IntersectFace, OneLayerThicknessOffsetsThePointHalfItsThicknessTowardsTheFace) {
    for (float height : {0.3f, -0.3f}) {
        TwoSheets g(height);
        ZAState& s = *g.solver;
        ASSERT_EQ(s.ZBody::isFlat(), 1);
        ASSERT_EQ(s.faces, 5);
        const int q = g.a[0];
        int f = 0;
        // Finds a face that q does not neighbour and whose centre lies within 0.1 of q in x and y;
        // 0.01 is the squared distance.
        for (int cand = 1; cand <= s.faces && f == 0; ++cand)
            if (s.isFaceNeighbour(q, s.faceList[cand].node[0], s.faceList[cand].node[1],
                                  s.faceList[cand].node[2], s.faceList[cand].node[3]) == 0) {
                ZVECTOR centre{0.0f, 0.0f, 0.0f};
                ZFACE4 face = s.faceList[cand];
                s.faceCentre(&face, &centre);
                const float dx = centre.x - s.pos[q].x, dy = centre.y - s.pos[q].y;
                if (dx * dx + dy * dy < 0.01f) f = cand;
            }
        ASSERT_NE(f, 0);
        const int* c = s.faceList[f].node;
        ZVECTOR K;
        s.getCollPointThickness(q, 0, &K);
        EXPECT_EQ(K.z, 1.0f) << "a one-layer node's thickness direction is (0, 0, metric)";
        ZVECTOR hit, F, n, O;
        // Both side flags are set with thicknesses 0.5 and 0.5. For height 0.3 the point is moved
        // 0.5 down towards the face (O.z = -0.5), and the face is moved 0.5 up towards the point
        // (F.z = 0.5).
        ASSERT_EQ(s.intersectFace(&s.pos[q], &K, 4, kProjectPointSide | kProjectFaceSide, 0.5f, 0.5f, c[0], c[1], c[2], c[3], &hit, &F, &n, &O), 1);
        EXPECT_EQ(O.z, height > 0 ? -0.5f : 0.5f) << "the offset moves the point towards the face";
        EXPECT_NEAR(n.z, height > 0 ? 1.0f : -1.0f, 1e-6) << "the normal points to the point's side";
        EXPECT_NEAR(F.z, height > 0 ? 0.5f : -0.5f, 1e-6) << "the face is shifted towards the point";
        // q lies over the face centre, so the patch parameters are (0.5, 0.5).
        EXPECT_NEAR(hit.x, 0.5f, 1e-6);
        EXPECT_NEAR(hit.y, 0.5f, 1e-6);
    }
}

struct SheetCase {
    const char* name;
    float height;    // A above (+) or below (-) B
    float approach;  // A's step displacement towards B
};

class ThinSheetCollision : public testing::TestWithParam<SheetCase> {};

TEST_P(ThinSheetCollision, PointsArePushedBackToTheSideTheyCameFrom) {
    const SheetCase& c = GetParam();
    TwoSheets g(c.height);
    ZAState& s = *g.solver;
    // The step always points towards B. With height 0.05 and approach 0.1, A moves by -0.1 and
    // ends 0.05 below B.
    const float step = c.height > 0 ? -c.approach : c.approach;
    for (int e : g.a) s.dispZ[e] = step;
    const float before = g.relativeHeight();
    const std::vector<float> dispBefore = AllDisplacements(s);
    // A crosses B only when its step is longer than the gap: 0.1 > 0.05 crosses, 0.03 does not.
    const bool crosses = std::fabs(c.approach) > std::fabs(c.height);
    // A result of 0 means no contact was found; the test then requires every displacement to be
    // unchanged bit for bit.
    const int result = s.collision(1, 1, 1, 0.0f, 0);
    EXPECT_TRUE(allFinite(s));
    if (!crosses) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(AllDisplacements(s), dispBefore) << "a sheet that does not reach the other is left alone";
        return;
    }
    EXPECT_EQ(result, 1);
    const float after = g.relativeHeight();
    // Most of the crossing is undone, towards the side A came from.
    EXPECT_GT((after - before) * c.height, 0.0f);
    EXPECT_LT(std::fabs(after - c.height), std::fabs(before - c.height)) << before << " -> " << after;
    // At most a quarter of the crossing may remain. For height 0.05 and before -0.05 the bound is
    // after * 0.05 > -0.000625, so after must be above -0.0125.
    EXPECT_GT(after * c.height, -0.25f * std::fabs(before) * std::fabs(c.height)) << before << " -> " << after;
}

// Each case is named by its name field, so a failure reports which side and which reach it came
// from.
INSTANTIATE_TEST_SUITE_P(
    ThicknessZero, ThinSheetCollision,
    testing::Values(SheetCase{"FromAboveThrough", 0.05f, 0.1f}, SheetCase{"FromBelowThrough", -0.05f, 0.1f},
                    SheetCase{"FromAboveShort", 0.05f, 0.03f}, SheetCase{"FromBelowShort", -0.05f, 0.03f}),
    [](const testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.name); });

// --- Octree of predicted face centres ---

TEST(SolverOTree, FilesEveryFaceAtItsPredictedCentre) {
    SolverGel g(4, 3, 3);
    ZAState& s = *g.solver;
    // Every node's predicted x is moved by 0.25, so the tree is built around the predicted box
    // rather than the rest one.
    for (int e = 1; e <= s.npts; ++e) s.dispX[e] = 0.25f;
    s.createOTree();
    for (int f = 1; f <= s.faces; ++f) {
        float c[3] = {0, 0, 0};
        // A face is filed under the mean of the predicted positions of its four corners.
        for (int n : s.faceList[f].node) {
            c[0] += (s.pos[n].x + s.dispX[n]) / 4;
            c[1] += (s.pos[n].y + s.dispY[n]) / 4;
            c[2] += (s.pos[n].z + s.dispZ[n]) / 4;
        }
        int i = -1, j = -1, k = -1;
        s.otree->locate(c[0], c[1], c[2], &i, &j, &k);
        // A query returns the count in slot 0 and face numbers in slots 1 to count.
        const int* list = s.otree->query(i, j, k);
        ASSERT_NE(list, nullptr);
        bool found = false;
        for (int item = 1; item <= list[0]; ++item) found |= list[item] == f;
        EXPECT_TRUE(found) << "face " << f;
    }
    // The box is a cube of side E + 2h around the predicted box: a point
    // just inside its corner has a cell, one beyond it has none.
    int i = 0, j = 0, k = 0;
    // Together with the 0.25 shift, the lower x edge of the box lies at -2.25. A point 0.01 inside
    // it gets a cell.
    s.otree->locate(-1.5f + 0.25f - 1.0f + 0.01f, -1.5f, -1.5f, &i, &j, &k);
    EXPECT_GE(i, 0);
    s.otree->locate(-1.5f + 0.25f - 1.0f - 0.01f, 0.0f, 0.0f, &i, &j, &k);
    // A point outside the box gets i = -1, and querying that cell gives an empty list, not a null
    // one.
    EXPECT_EQ(i, -1);
    EXPECT_EQ(s.otree->query(i, j, k)[0], 0);
    // A gel without faces keeps the tree it had.
    const int faces = s.faces;
    // With faces at zero, updateOTree leaves the earlier tree alone; the count is put back before
    // the tree is queried.
    s.faces = 0;
    s.updateOTree();
    s.faces = faces;
    s.otree->locate(0.0f, 0.0f, 0.0f, &i, &j, &k);
    EXPECT_GT(s.otree->query(i, j, k)[0], 0);
    // After destroyOTree the query gives null, unlike an empty cell of a live tree.
    s.destroyOTree();
    EXPECT_EQ(s.otree->query(0, 0, 0), nullptr) << "an emptied tree gives no list";
}

TEST(SolverOTree, MissingTreeIsReported) {
    SolverGel g(3, 3, 3);
    // The tree is kept here and put back after the calls, so the gel still owns it at teardown.
    ZOTree* kept = g.solver->otree;
    g.solver->otree = nullptr;
    testing::internal::CaptureStderr();
    g.solver->createOTree();
    g.solver->updateOTree();
    g.solver->destroyOTree();
    // Both createOTree and updateOTree print the createOTree message, and destroyOTree prints
    // nothing, so exactly two lines are expected.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZAState::createOTree No otree, can't create!!\n"
              "ZAState::createOTree No otree, can't create!!\n");
    g.solver->otree = kept;
}

// --- Self collision of a folded gel: candidates, parts and symmetry ---

// The free end of the upper arm driven 0.2 down, 0.05 through the lower arm.
TEST(SelfCollision, CandidatesComeFromTheTreeAsLastBuiltOrFromEveryFace) {
    {
        FoldedGel g(0.15f);
        driveThrough(g);
        EXPECT_EQ(g.solver->collision(1, 1, 1, 0.0f, 0), 1) << "never built: every face is a candidate";
    }
    {
        FoldedGel g(0.15f);
        g.solver->createOTree();
        g.solver->destroyOTree();
        driveThrough(g);
        EXPECT_EQ(g.solver->collision(1, 1, 1, 0.0f, 0), 1) << "destroyed: every face is a candidate";
    }
    {
        // A tree built before the gel moved far away is not rebuilt by the
        // collision call: every point lies outside its box.
        FoldedGel g(0.15f);
        g.solver->createOTree();
        // Moving every rest position by 100 in x after the tree was built leaves every point
        // outside the tree's box. The collision then finds nothing and changes no displacement.
        for (int e = 1; e <= g.n(); ++e) g.solver->pos[e].x += 100.0f;
        driveThrough(g);
        const std::vector<float> before = AllDisplacements(*g.solver);
        EXPECT_EQ(g.solver->collision(1, 1, 1, 0.0f, 0), 0);
        EXPECT_EQ(AllDisplacements(*g.solver), before);
    }
}

// Runs 0 and 1 test part 4 against part 5, and runs 2 and 3 test part 1 against itself; even runs
// pass 0 as the last argument, odd runs pass 2.
TEST(SelfCollision, SymmetryTwoSearchesBothWaysOnlyForTwoParts) {
    std::vector<float> one, both, same, sameSym;
    uint32_t hitsOne = 0, hitsBoth = 0;
    for (int run = 0; run < 4; ++run) {
        FoldedGel g(0.15f);
        ZAState& s = *g.solver;
        // Part 4: the upper arm's surface, part 5: the lower arm's.
        for (int e = 1; e <= g.n(); ++e) {
            // Only nodes with bit 1 set in the mask, part 1's, are added to part 4 (lattice k of 4
            // or more) or part 5 (k of 2 or less).
            if ((s.collisionMask[e] & 2u) == 0) continue;
            if (g.lattice[e].k >= 4) s.collisionMask[e] |= 1u << 4;
            if (g.lattice[e].k <= 2) s.collisionMask[e] |= 1u << 5;
        }
        driveThrough(g);
        s.createOTree();
        const int a = run < 2 ? 4 : 1, b = run < 2 ? 5 : 1;
        EXPECT_EQ(s.collision(a, b, 1, 0.0f, run % 2 == 0 ? 0 : 2), 1) << "run " << run;
        uint32_t hits = 0;
        // Union of the hit bits over all nodes, to see which part the corrections were filed
        // under.
        for (int e = 1; e <= g.n(); ++e) hits |= s.collHit[e];
        (run == 0 ? one : run == 1 ? both : run == 2 ? same : sameSym) = AllDisplacements(s);
        if (run == 0) hitsOne = hits;
        if (run == 1) hitsBoth = hits;
    }
    // Passing 2 with two different parts changes the displacements, so the second search direction
    // found extra contacts.
    EXPECT_NE(one, both) << "the lower arm's points also meet the upper arm's faces";
    // The corrections are applied under part a; part b marks only moved fixed nodes.
    EXPECT_EQ(hitsOne, 1u << 4);
    EXPECT_EQ(hitsBoth, 1u << 4);
    // With one part on both sides the two settings give equal displacements.
    EXPECT_EQ(same, sameSym) << "one part: one search pass";
}

TEST(SelfCollision, PartNumbersAreUsedModulo32) {
    std::vector<float> partOne;
    // 33, -31 and 65 all leave 1 in their low five bits, so each must give exactly part 1's bit
    // and displacements.
    for (int p : {1, 33, -31, 65}) {
        FoldedGel g(0.15f);
        ZAState& s = *g.solver;
        driveThrough(g);
        EXPECT_EQ(s.collision(p, p, 1, 0.0f, 0), 1) << "part " << p;
        uint32_t hits = 0;
        for (int e = 1; e <= g.n(); ++e) hits |= s.collHit[e];
        EXPECT_EQ(hits, 1u << 1) << "part " << p;
        if (p == 1)
            partOne = AllDisplacements(s);
        else
            EXPECT_EQ(AllDisplacements(s), partOne) << "part " << p << " is part 1";
    }
    // Bit 0 (parts 0 and 32) belongs to no node: nothing collides.
    FoldedGel g(0.15f);
    driveThrough(g);
    const std::vector<float> before = AllDisplacements(*g.solver);
    // 32 and 0 both map to bit 0, which no node's mask has.
    EXPECT_EQ(g.solver->collision(32, 0, 1, 0.0f, 2), 0);
    EXPECT_EQ(AllDisplacements(*g.solver), before);
}

TEST(SelfCollision, GelObjectForwardsToItsSolver) {
    FoldedGel g(0.15f);
    driveThrough(g);
    g.gel->createOTree();
    // The gel's createOTree builds its solver's tree, so cell (0, 0, 0) has a list; after
    // destroyOTree it has none.
    EXPECT_NE(g.solver->otree->query(0, 0, 0), nullptr);
    g.gel->destroyOTree();
    EXPECT_EQ(g.solver->otree->query(0, 0, 0), nullptr);
    g.gel->updateOTree();
    EXPECT_EQ(g.gel->collision(1, 1, 1, 0.0f, 0), 1);
    // A gel that is not physical collides with nothing.
    ZAState* solver = g.gel->solver;
    // With no solver, collision returns 0, and createOTree and destroyOTree must return without
    // touching anything.
    g.gel->solver = nullptr;
    EXPECT_EQ(g.gel->collision(1, 1, 1, 0.0f, 0), 0);
    g.gel->createOTree();
    g.gel->destroyOTree();
    g.gel->solver = solver;
}

TEST(SelfCollision, SubFrameRateBeyondThirtyTwoBitsIsNotWrapped) {
    // The arm's step of 0.2 is a contact at any sub-frame rate, however short
    // the sub-frame: at 32 per second, at 2^32 + 32 and at 2^32 per second
    // (which, wrapped to 32 bits, would be no rate at all and find nothing).
    struct Case {
        int fps, subFrameCount;
    };
    // fps times subFrameCount is 32, 2^32 + 32 and 2^32 per second in turn; the last of these is 0
    // when cut to 32 bits.
    const Case cases[] = {{32, 1}, {(1 << 27) + 1, 32}, {1 << 27, 32}};
    for (const Case& k : cases) {
        FoldedGel g(0.15f);
        driveThrough(g);
        g.gel->clock.fps = k.fps;
        g.gel->clock.subFrameCount = k.subFrameCount;
        const std::vector<float> before = AllDisplacements(*g.solver);
        EXPECT_EQ(g.solver->collision(1, 1, 1, 0.0f, 0), 1) << k.fps << " x " << k.subFrameCount;
        // Requires that a contact was not only reported but also moved the displacements.
        EXPECT_NE(AllDisplacements(*g.solver), before) << k.fps << " x " << k.subFrameCount;
    }
}

TEST(SelfCollision, NoSubFrameRateFindsNothing) {
    FoldedGel g(0.15f);
    driveThrough(g);
    // Zero fps gives no time step. The call must report no contact and change nothing, with
    // symmetry 0 here and 2 in the part 33 call below.
    g.gel->clock.fps = 0;
    const std::vector<float> before = AllDisplacements(*g.solver);
    EXPECT_EQ(g.solver->collision(1, 1, 1, 0.0f, 0), 0);
    EXPECT_EQ(AllDisplacements(*g.solver), before);
    EXPECT_EQ(g.solver->collision(33, 33, 1, 0.0f, 2), 0) << "part 33 is part 1: no time step, no contact";
}

}  // namespace
