// Point association and interpolation on the gel object.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "form/form.h"
#include "gel/zobject.h"
#include "solver_fixture.h"

namespace {

constexpr int kGeln = 3;

struct GelBox {
    ZCUBE cube;
    std::unique_ptr<ZForm> form;
    std::unique_ptr<ZObject> gel;
};

// A gel built by the form over every cell of an ni x nj x nk box.
GelBox makeFilledGel(int ni, int nj, int nk, float metric) {
    GelBox b;
    b.cube = ZCUBE{ni, nj, nk, metric, 1.0f, 1.0f, 1.0f};
    b.form = std::make_unique<ZForm>(&b.cube);
    b.form->fill();
    b.gel.reset(b.form->createGel(kGeln, 25, 0, 100, nullptr));
    return b;
}

ZVECTOR lerp3(const ZVECTOR& a, const ZVECTOR& b, float t) {
    return ZVECTOR{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Corner nodes of the cell of e, in the order (a, b, c) = 000, 100, 010, 110, 001, 011, 101, 111.
std::vector<int> corners(const ZObject& g, int e) {
    const int ip = g.nbIp[e], jp = g.nbJp[e], kp = g.nbKp[e];
    const int ijp = g.nbIp[jp], jkp = g.nbKp[jp];
    return {e, ip, jp, ijp, kp, jkp, g.nbIp[kp], g.nbIp[jkp]};
}

// Trilinear interpolation of the corner positions of e's cell.
ZVECTOR trilinear(const ZObject& g, int e, float u, float v, float w) {
    const std::vector<int> c = corners(g, e);
    const ZVECTOR x00 = lerp3(g.pos[c[0]], g.pos[c[1]], u);
    const ZVECTOR x10 = lerp3(g.pos[c[2]], g.pos[c[3]], u);
    const ZVECTOR x01 = lerp3(g.pos[c[4]], g.pos[c[6]], u);
    const ZVECTOR x11 = lerp3(g.pos[c[5]], g.pos[c[7]], u);
    return lerp3(lerp3(x00, x10, v), lerp3(x01, x11, v), w);
}

// Row vector times matrix plus translation.
ZVECTOR rigid(const ZVECTOR& p, const float R[9], const ZVECTOR& t) {
    return ZVECTOR{p.x * R[0] + p.y * R[3] + p.z * R[6] + t.x, p.x * R[1] + p.y * R[4] + p.z * R[7] + t.y,
                   p.x * R[2] + p.y * R[5] + p.z * R[8] + t.z};
}

// A rotation about a skew axis (Rodrigues), computed in double.
void skewRotation(float R[9]) {
    const double ax = 1.0, ay = -2.0, az = 0.5, angle = 0.7;
    const double n = std::sqrt(ax * ax + ay * ay + az * az);
    const double x = ax / n, y = ay / n, z = az / n, c = std::cos(angle), s = std::sin(angle), C = 1.0 - c;
    const double m[9] = {c + x * x * C,     x * y * C - z * s, x * z * C + y * s,
                         y * x * C + z * s, c + y * y * C,     y * z * C - x * s,
                         z * x * C - y * s, z * y * C + x * s, c + z * z * C};
    for (int i = 0; i < 9; ++i) R[i] = static_cast<float>(m[i]);
}

void expectNear(const ZVECTOR& a, const ZVECTOR& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The node whose filled cell holds p in the undeformed gel (0 when none).
int cellHolding(const ZObject& g, const ZVECTOR& p) {
    for (int e = 1; e <= g.npts; ++e) {
        if (!g.cellFill[e]) continue;
        const float du = (p.x - g.pos[e].x) / g.metric, dv = (p.y - g.pos[e].y) / g.metric,
                    dw = (p.z - g.pos[e].z) / g.metric;
        if (du > 0 && du < 1 && dv > 0 && dv < 1 && dw > 0 && dw < 1) return e;
    }
    return 0;
}

struct LocalCase {
    int cell;  // 1-based index among the nodes with a filled cell
    float u, v, w;
};

// The n-th node with a filled cell.
int nthFilled(const ZObject& g, int n) {
    for (int e = 1; e <= g.npts; ++e)
        if (g.cellFill[e] && --n == 0) return e;
    return 0;
}

const LocalCase kLocalCases[] = {
    {1, 0.0f, 0.0f, 0.0f},    {1, 1.0f, 1.0f, 1.0f},   {5, 0.25f, 0.5f, 0.75f},
    {14, 0.5f, 0.5f, 0.5f},   {27, 0.9f, 0.1f, 0.35f}, {9, 1.2f, -0.1f, 0.5f},  // extrapolates
    {20, 0.0f, 1.0f, 0.0f},
};

class SolidGelTest : public ::testing::TestWithParam<LocalCase> {
protected:
    void SetUp() override {
        box = makeFilledGel(4, 4, 4, 0.5f);
        ASSERT_TRUE(box.gel);
        ASSERT_EQ(box.gel->npts, 64);
        gel = box.gel.get();
        gel->preInterpolate();
    }
    ZMVECTOR association(const LocalCase& c) const {
        return ZMVECTOR{kGeln, nthFilled(*gel, c.cell), c.u, c.v, c.w};
    }
    GelBox box;
    ZObject* gel = nullptr;
};

TEST_F(SolidGelTest, MatricesAtRestAreOneMetricAlongEachAxis) {
    // Interior nodes use central, border nodes one-sided differences; at rest
    // both give the lattice directions exactly.
    for (int n = 1; n <= gel->npts; ++n)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                ASSERT_FLOAT_EQ(gel->interp[3 * r + c][n], r == c ? 0.5f : 0.0f) << "node " << n;
}

TEST_P(SolidGelTest, AtRestIsTrilinearInterpolationOfCorners) {
    ZMVECTOR mv = association(GetParam());
    ZVECTOR out{};
    gel->interpolatePoint(&mv, &out);
    expectNear(out, trilinear(*gel, mv.element, mv.u, mv.v, mv.w), 1e-6f);
}

TEST_P(SolidGelTest, FollowsRigidMotionExactly) {
    ZMVECTOR mv = association(GetParam());
    ZVECTOR before{};
    gel->interpolatePoint(&mv, &before);

    float R[9];
    skewRotation(R);
    const ZVECTOR t{1.5f, -0.25f, 3.0f};
    for (int n = 1; n <= gel->npts; ++n) gel->pos[n] = rigid(gel->pos[n], R, t);
    gel->preInterpolate();

    ZVECTOR after{};
    gel->interpolatePoint(&mv, &after);
    expectNear(after, rigid(before, R, t), 2e-6f * 8.0f);
    // The moved lattice still interpolates trilinearly.
    expectNear(after, trilinear(*gel, mv.element, mv.u, mv.v, mv.w), 2e-5f);
}

TEST_P(SolidGelTest, DisplacementOfLinearFieldIsReproduced) {
    // A step displacement that is an affine function of the position gives the
    // same function at any associated point, border cells included.
    const float A[9] = {0.1f, -0.2f, 0.05f, 0.3f, 0.0f, -0.1f, 0.02f, 0.04f, 0.2f};
    const ZVECTOR b{0.01f, -0.02f, 0.03f};
    for (int n = 1; n <= gel->npts; ++n) {
        const ZVECTOR d = rigid(gel->pos[n], A, b);
        gel->dispX[n] = d.x;
        gel->dispY[n] = d.y;
        gel->dispZ[n] = d.z;
    }
    ZMVECTOR mv = association(GetParam());
    ZVECTOR p{};
    gel->interpolatePoint(&mv, &p);
    gel->preInterpolateVel();
    ZVECTOR d{};
    gel->interpolatePointVel(&mv, &d);
    expectNear(d, rigid(p, A, b), 1e-6f);
}

TEST_P(SolidGelTest, FindCellOfInnerPointInterpolatesBack) {
    ZMVECTOR made = association(GetParam());
    ZVECTOR p{};
    gel->interpolatePoint(&made, &p);
    const int holder = cellHolding(*gel, p);

    ZMVECTOR mv{};
    ASSERT_EQ(gel->findCell(&p, &mv), kGeln);
    EXPECT_EQ(mv.geln, kGeln);
    ASSERT_GE(mv.element, 1);
    ASSERT_LE(mv.element, gel->npts);
    EXPECT_NE(gel->cellFill[mv.element], 0);
    if (holder != 0) {
        // Strictly inside a cell: the search ends in that cell.
        EXPECT_EQ(mv.element, holder);
        for (float t : {mv.u, mv.v, mv.w}) {
            EXPECT_GE(t, 0.0f);
            EXPECT_LE(t, 1.0f);
        }
    }
    ZVECTOR back{};
    gel->interpolatePoint(&mv, &back);
    expectNear(back, p, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cells, SolidGelTest, ::testing::ValuesIn(kLocalCases));

TEST_F(SolidGelTest, CornerCoordinatesGiveCornerPositions) {
    for (int e = 1; e <= gel->npts; ++e) {
        if (!gel->cellFill[e]) continue;
        const std::vector<int> c = corners(*gel, e);
        ZMVECTOR lo{kGeln, e, 0.0f, 0.0f, 0.0f}, hi{kGeln, e, 1.0f, 1.0f, 1.0f};
        ZVECTOR a{}, b{};
        gel->interpolatePoint(&lo, &a);
        gel->interpolatePoint(&hi, &b);
        expectNear(a, gel->pos[e], 1e-6f);
        expectNear(b, gel->pos[c[7]], 1e-6f);
    }
}

TEST_F(SolidGelTest, BentLatticeIsContinuousAcrossCellFaces) {
    // Bend the lattice; a point on the face shared by a cell and its i+1
    // neighbour comes out the same from either side.
    for (int n = 1; n <= gel->npts; ++n) {
        ZVECTOR& p = gel->pos[n];
        p = ZVECTOR{p.x + 0.2f * p.y * p.y, p.y + 0.1f * p.x * p.z, p.z - 0.15f * p.x * p.x};
    }
    gel->preInterpolate();
    int checked = 0;
    for (int e = 1; e <= gel->npts; ++e) {
        const int ip = gel->nbIp[e];
        if (!gel->cellFill[e] || ip == 0 || !gel->cellFill[ip]) continue;
        ZMVECTOR left{kGeln, e, 1.0f, 0.3f, 0.6f}, right{kGeln, ip, 0.0f, 0.3f, 0.6f};
        ZVECTOR a{}, b{};
        gel->interpolatePoint(&left, &a);
        gel->interpolatePoint(&right, &b);
        EXPECT_FLOAT_EQ(a.x, b.x);
        EXPECT_FLOAT_EQ(a.y, b.y);
        EXPECT_FLOAT_EQ(a.z, b.z);
        ++checked;
    }
    EXPECT_EQ(checked, 18);
}

TEST_F(SolidGelTest, BendingUsesEachCornersFirstOrderPrediction) {
    // x' = x + c x^2 on a cell whose two i layers are inner nodes (central
    // differences give the exact slope h (1 + 2 c x) there). The point is
    // (1 - u) (f(xa) + slope(xa) u) + u (f(xb) + slope(xb) (u - 1)), which
    // differs from the linear blend of f(xa) and f(xb) by -2 c h^2 u (1 - u).
    const double c = 0.4, h = 0.5;
    for (int n = 1; n <= gel->npts; ++n) gel->pos[n].x += static_cast<float>(c) * gel->pos[n].x * gel->pos[n].x;
    gel->preInterpolate();
    const int e = nthFilled(*gel, 14);  // the middle cell: x from -0.25 to 0.25
    for (double u : {0.0, 0.25, 0.5, 0.8, 1.0}) {
        ZMVECTOR mv{kGeln, e, static_cast<float>(u), 0.3f, 0.6f};
        ZVECTOR out{};
        gel->interpolatePoint(&mv, &out);
        const double xa = -0.25, xb = 0.25;
        auto f = [&](double x) { return x + c * x * x; };
        auto slope = [&](double x) { return h * (1.0 + 2.0 * c * x); };
        const double expected = (1.0 - u) * (f(xa) + slope(xa) * u) + u * (f(xb) + slope(xb) * (u - 1.0));
        EXPECT_NEAR(out.x, expected, 1e-6) << "u = " << u;
        EXPECT_NEAR(out.y, -0.25 + 0.3 * h, 1e-6);
        EXPECT_NEAR(out.z, -0.25 + 0.6 * h, 1e-6);
    }
}

TEST_F(SolidGelTest, FindCellFollowsTheMovedGel) {
    float R[9];
    skewRotation(R);
    const ZVECTOR t{-2.0f, 0.5f, 1.0f};
    for (int n = 1; n <= gel->npts; ++n) gel->pos[n] = rigid(gel->pos[n], R, t);
    gel->preInterpolate();
    ZMVECTOR mv{};  // reused: each search starts warm from the previous association
    for (const ZVECTOR& q : {ZVECTOR{0.3f, -0.2f, 0.1f}, ZVECTOR{-0.7f, 0.6f, 0.4f}, ZVECTOR{0.74f, 0.74f, -0.74f}}) {
        const ZVECTOR p = rigid(q, R, t);
        ASSERT_EQ(gel->findCell(&p, &mv), kGeln);
        for (float c : {mv.u, mv.v, mv.w}) {
            EXPECT_GE(c, -1e-5f);
            EXPECT_LE(c, 1.0f + 1e-5f);
        }
        ZVECTOR back{};
        gel->interpolatePoint(&mv, &back);
        expectNear(back, p, 2e-5f);
    }
}

TEST_F(SolidGelTest, FindCellOnSharedFaceEndsInEitherCell) {
    // x = 0.25 is the face between the second and third cells along i.
    const ZVECTOR p{0.25f, 0.1f, -0.1f};
    ZMVECTOR mv{};
    ASSERT_EQ(gel->findCell(&p, &mv), kGeln);
    const float dx = (p.x - gel->pos[mv.element].x) / gel->metric;
    EXPECT_TRUE(dx == 0.0f || dx == 1.0f) << dx;
    EXPECT_FLOAT_EQ(mv.u, dx);
    ZVECTOR back{};
    gel->interpolatePoint(&mv, &back);
    expectNear(back, p, 1e-6f);
}

TEST_F(SolidGelTest, FindCellOfOutsidePointExtrapolatesFromAFilledCell) {
    const ZVECTOR p{2.0f, 0.1f, 0.2f};  // the gel spans -0.75..0.75
    ZMVECTOR mv{};
    ASSERT_EQ(gel->findCell(&p, &mv), kGeln);
    ASSERT_GE(mv.element, 1);
    EXPECT_NE(gel->cellFill[mv.element], 0);
    EXPECT_GT(mv.u, 1.0f);
    ZVECTOR back{};
    gel->interpolatePoint(&mv, &back);
    expectNear(back, p, 1e-5f);
}

TEST_F(SolidGelTest, FindCellNeverEntersAnEmptyCell) {
    // Empty the cell of node 1 (as a loaded or edited gel may have it); a
    // search from a zeroed association must start and jump through filled
    // cells only and still find the point.
    gel->cellFill[1] = 0;
    const ZVECTOR p{0.6f, 0.6f, 0.6f};
    ZMVECTOR mv{};
    ASSERT_EQ(gel->findCell(&p, &mv), kGeln);
    EXPECT_NE(mv.element, 1);
    EXPECT_NE(gel->cellFill[mv.element], 0);
    ZVECTOR back{};
    gel->interpolatePoint(&mv, &back);
    expectNear(back, p, 1e-5f);

    // A point in the emptied cell itself ends in a filled neighbour, extrapolated.
    const ZVECTOR q{-0.6f, -0.6f, -0.6f};
    ZMVECTOR mq{kGeln, 1, 0.5f, 0.5f, 0.5f};  // a stale start in the emptied cell
    ASSERT_EQ(gel->findCell(&q, &mq), kGeln);
    EXPECT_NE(gel->cellFill[mq.element], 0);
    gel->interpolatePoint(&mq, &back);
    expectNear(back, q, 1e-5f);
}

// Associations that are not tied to a filled cell of this gel.
struct UntiedCase {
    const char* what;
    int geln;
    int element;  // -1: the last node, whose cell is empty
};

class UntiedAssociationTest : public ::testing::TestWithParam<UntiedCase> {};

TEST_P(UntiedAssociationTest, LeavesOutputUntouched) {
    GelBox box = makeFilledGel(3, 3, 3, 1.0f);
    ASSERT_TRUE(box.gel);
    ZObject& g = *box.gel;
    g.preInterpolate();
    const UntiedCase& c = GetParam();
    ZMVECTOR mv{c.geln, c.element == -1 ? g.npts : c.element, 0.5f, 0.5f, 0.5f};
    ZVECTOR out{7.0f, 8.0f, 9.0f};
    g.interpolatePoint(&mv, &out);
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.y, 8.0f);
    EXPECT_EQ(out.z, 9.0f);
    g.preInterpolateVel();
    g.interpolatePointVel(&mv, &out);
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.y, 8.0f);
    EXPECT_EQ(out.z, 9.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, UntiedAssociationTest,
                         ::testing::Values(UntiedCase{"not tied", 0, 1}, UntiedCase{"no element", kGeln, 0},
                                           UntiedCase{"empty cell", kGeln, -1},
                                           UntiedCase{"element past the nodes", kGeln, 28},
                                           UntiedCase{"negative element", kGeln, -5},
                                           UntiedCase{"another gel", kGeln + 1, 1}),
                         [](const ::testing::TestParamInfo<UntiedCase>& i) {
                             std::string s = i.param.what;
                             for (char& ch : s)
                                 if (ch == ' ') ch = '_';
                             return s;
                         });

TEST(InterpolationEdgeCases, FindCellWithNullArguments) {
    GelBox box = makeFilledGel(3, 3, 3, 1.0f);
    ASSERT_TRUE(box.gel);
    box.gel->preInterpolate();
    ZMVECTOR mv{kGeln, 2, 0.1f, 0.2f, 0.3f};
    EXPECT_EQ(box.gel->findCell(nullptr, &mv), 0);
    EXPECT_EQ(mv.geln, 0);
    EXPECT_EQ(mv.element, 0);
    EXPECT_EQ(mv.u, 0.0f);
    EXPECT_EQ(mv.v, 0.0f);
    EXPECT_EQ(mv.w, 0.0f);
    ZVECTOR p{0.0f, 0.0f, 0.0f};
    EXPECT_EQ(box.gel->findCell(&p, nullptr), 0);
}

TEST(InterpolationEdgeCases, NextMarkedNode) {
    GelBox box = makeFilledGel(3, 3, 3, 1.0f);
    ASSERT_TRUE(box.gel);
    ZObject& g = *box.gel;
    std::vector<int> visited(g.npts + 1, 0);
    EXPECT_EQ(g.nextMarkedNode(g.npts, visited.data()), 0);
    EXPECT_EQ(g.nextMarkedNode(0, visited.data()), 1);
    visited[2] = 1;  // nodes 1, 2, 4, 5 have the filled cells of a 3 x 3 x 3 box
    EXPECT_EQ(g.nextMarkedNode(1, visited.data()), 4);
    EXPECT_EQ(g.nextMarkedNode(2, visited.data()), 4);
    EXPECT_EQ(g.nextMarkedNode(5, visited.data()), 10);
}

// A one-layer gel of 2 x 2 cells with metric 0.5 and its solver.
class FlatGelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(sheet.gel, nullptr);
        ASSERT_EQ(sheet.gel->npts, 9);
        ASSERT_NE(sheet.gel->solver, nullptr);
        gel = sheet.gel;
        geln = gel->geln;
    }
    SolverGel sheet{3, 3, 1, 0.5f};
    ZObject* gel = nullptr;
    int geln = 0;
};

TEST_F(FlatGelTest, PointOneMetricAboveTheSheet) {
    gel->preInterpolate();
    for (int e = 1; e <= gel->npts; ++e) {
        if (!gel->cellFill[e]) continue;
        // The normal column is one metric long along +z.
        EXPECT_FLOAT_EQ(gel->interp[2][e], 0.0f);
        EXPECT_FLOAT_EQ(gel->interp[5][e], 0.0f);
        EXPECT_FLOAT_EQ(gel->interp[8][e], 0.5f);
        ZMVECTOR mv{geln, e, 0.25f, 0.75f, 1.0f};
        ZVECTOR out{};
        gel->interpolatePoint(&mv, &out);
        const ZVECTOR& p = gel->pos[e];
        EXPECT_EQ(p.z, 0.0f);
        expectNear(out, ZVECTOR{p.x + 0.125f, p.y + 0.375f, 0.5f}, 1e-6f);
    }

    // findCell recovers the cell and the height of a point above the sheet.
    const ZVECTOR q{0.1f, -0.2f, 0.35f};
    ZMVECTOR mq{};
    ASSERT_EQ(gel->findCell(&q, &mq), geln);
    EXPECT_NEAR(mq.w, 0.7f, 1e-5f);
    ZVECTOR back{};
    gel->interpolatePoint(&mq, &back);
    expectNear(back, q, 1e-5f);
}

TEST_F(FlatGelTest, SheetWithoutSolverInterpolatesToOrigin) {
    GelBox box = makeFilledGel(3, 3, 1, 0.5f);
    ASSERT_TRUE(box.gel);
    ASSERT_EQ(box.gel->solver, nullptr);
    box.gel->preInterpolate();
    ZMVECTOR mv{kGeln, 1, 0.25f, 0.75f, 1.0f};
    ZVECTOR out{7.0f, 8.0f, 9.0f};
    box.gel->interpolatePoint(&mv, &out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
}

TEST_F(FlatGelTest, NormalFollowsAStandingSheet) {
    // Stand the sheet up: (x, y, 0) -> (x, 0, y); the normal i x j turns to -y.
    for (int n = 1; n <= gel->npts; ++n) gel->pos[n] = ZVECTOR{gel->pos[n].x, 0.0f, gel->pos[n].y};
    gel->preInterpolate();
    ZMVECTOR mv{geln, 1, 0.5f, 0.5f, 2.0f};
    ZVECTOR out{};
    gel->interpolatePoint(&mv, &out);
    expectNear(out, ZVECTOR{gel->pos[1].x + 0.25f, -1.0f, gel->pos[1].z + 0.25f}, 1e-6f);
}

}  // namespace
