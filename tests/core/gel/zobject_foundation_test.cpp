// Foundation of form-laid lattices: counts, volume shares, face orientation,
// the lattice diagnostics and the life cycle of the tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gel/zobject.h"
#include "lattice_fixture.h"

using zltest::AllCells;
using zltest::LatticeLayout;
using zltest::LatticeSpec;
using zltest::MakeLatticeGel;

namespace {

float TotalVolume(const ZObject& g) {
    float v = 0.0f;
    for (int n = 1; n <= g.npts; ++n) v += g.volumeShare[n];
    return v;
}

struct FoundationCase {
    const char* name;
    LatticeSpec spec;
    int nodes, faces, edges;
    float volume;
};

LatticeSpec Box(int ni, int nj, int nk) {
    LatticeSpec s;
    s.ni = ni;
    s.nj = nj;
    s.nk = nk;
    s.cells = AllCells(ni, nj, nk);
    return s;
}

LatticeSpec Cells(int ni, int nj, int nk, std::vector<zltest::LatticeCell> cells) {
    LatticeSpec s;
    s.ni = ni;
    s.nj = nj;
    s.nk = nk;
    s.cells = std::move(cells);
    return s;
}

// Volumes: every node of a unit lattice has |det G| = 1, so the total is the
// number of (cell, corner) pairs over 8: one per solid cell, and half a cell
// per flat cell (only its four corners count).
const FoundationCase kFoundationCases[] = {
    {"OneCell2x2x2", Box(2, 2, 2), 8, 6, 12, 1.0f},
    {"Solid3x3x3", Box(3, 3, 3), 27, 24, 24, 8.0f},
    {"Default5x5x5", Box(5, 5, 5), 125, 96, 48, 64.0f},
    {"Flat5x5x1", Box(5, 5, 1), 25, 16, 40, 8.0f},
    {"Flat3x3x1", Box(3, 3, 1), 9, 4, 12, 2.0f},
    {"LOfThreeCells", Cells(3, 3, 2, {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}}), 16, 14, 21, 3.0f},
    {"TwoCellsSharingAnEdge", Cells(3, 3, 2, {{1, 1, 1}, {2, 2, 1}}), 14, 12, 22, 2.0f},
};

class FoundationCounts : public testing::TestWithParam<FoundationCase> {};

TEST_P(FoundationCounts, MatchTheLattice) {
    const FoundationCase& c = GetParam();
    testing::internal::CaptureStderr();
    auto gel = MakeLatticeGel(c.spec);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // a consistent lattice reports nothing
    EXPECT_EQ(gel->npts, c.nodes);
    EXPECT_EQ(gel->faces, c.faces);
    EXPECT_EQ(gel->edges, c.edges);
    EXPECT_NEAR(TotalVolume(*gel), c.volume, 1e-4f);
    EXPECT_EQ(gel->isFlat(), c.spec.nk == 1 ? 1 : 0);
}

TEST_P(FoundationCounts, FaceNormalsPointIntoFilledCells) {
    const FoundationCase& c = GetParam();
    auto gel = MakeLatticeGel(c.spec);
    const LatticeLayout L(c.spec);
    const LatticeSpec& s = c.spec;
    for (int f = 1; f <= gel->faces; ++f) {
        const ZFACE4& face = gel->faceList[f];
        float p[4][3];
        for (int t = 0; t < 4; ++t) {
            const ZVECTOR& v = gel->pos[face.node[t]];
            p[t][0] = v.x, p[t][1] = v.y, p[t][2] = v.z;
        }
        const float a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const float b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const float nrm[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const float len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
        ASSERT_GT(len, 0.0f) << "face " << f;
        // A point a quarter spacing inside along the normal lies in the cell that the face bounds.
        const int sizes[3] = {s.ni, s.nj, s.nk};
        int cell[3];
        for (int t = 0; t < 3; ++t) {
            const float centre = 0.25f * (p[0][t] + p[1][t] + p[2][t] + p[3][t]);
            const float q = centre + 0.25f * s.metric * nrm[t] / len;
            cell[t] = static_cast<int>(std::floor(q / s.metric + 0.5f * static_cast<float>(sizes[t] + 1)));
        }
        if (L.flat()) cell[2] = 1;
        EXPECT_EQ(L.filled(cell[0], cell[1], cell[2]), 1) << "face " << f;
    }
}

TEST_P(FoundationCounts, EdgesTouchOneFilledCellOrLieInALayer) {
    const FoundationCase& c = GetParam();
    auto gel = MakeLatticeGel(c.spec);
    const LatticeLayout L(c.spec);
    for (int e = 1; e <= gel->edges; ++e) {
        const zltest::LatticeCell& a = L.coords(gel->edgeList[e].node[0]);
        const zltest::LatticeCell& b = L.coords(gel->edgeList[e].node[1]);
        const int d[3] = {b.i - a.i, b.j - a.j, b.k - a.k};
        ASSERT_EQ(d[0] + d[1] + d[2], 1) << "edge " << e << " joins lattice neighbours along +i, +j or +k";
        if (L.flat()) continue;
        // The four cells around the edge: offsets 0 and -1 on the two other axes.
        int touching = 0;
        for (int u = -1; u <= 0; ++u)
            for (int v = -1; v <= 0; ++v) {
                const int ci = d[0] ? a.i : a.i + u;
                const int cj = d[1] ? a.j : (d[0] ? a.j + u : a.j + v);
                const int ck = d[2] ? a.k : a.k + v;
                touching += L.filled(ci, cj, ck);
            }
        EXPECT_EQ(touching, 1) << "edge " << e;
    }
}

INSTANTIATE_TEST_SUITE_P(Lattices, FoundationCounts, testing::ValuesIn(kFoundationCases),
                         [](const testing::TestParamInfo<FoundationCase>& i) { return std::string(i.param.name); });

TEST(Foundation, SingleCellSharesAndSelectors) {
    LatticeSpec s = Box(2, 2, 2);
    s.metric = 2.0f;
    auto gel = MakeLatticeGel(s);
    for (int n = 1; n <= 8; ++n) {
        EXPECT_FLOAT_EQ(gel->volumeShare[n], 8.0f / 8.0f) << n;  // metric^3 / 8
        for (int sel : {gel->selectorI[n], gel->selectorJ[n], gel->selectorK[n]}) EXPECT_EQ(std::abs(sel), 1);
        EXPECT_EQ(gel->forwardI[n], gel->selectorI[n] == 1 ? 1 : 0);
        EXPECT_FLOAT_EQ(gel->cdWeightI[n], 0.0f);
    }
    // Node 1 is the lowest corner: every selector points forward.
    EXPECT_EQ(gel->selectorI[1], 1);
    EXPECT_EQ(gel->selectorK[1], 1);
    EXPECT_EQ(gel->selectorI[8], -1);
    ZMATRIX J;
    gel->nodeGradient(8, &J);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int t = 0; t < 9; ++t) EXPECT_FLOAT_EQ(J.m[t], identity[t]) << t;
}

TEST(Foundation, InnerNodeUsesCentralDifferences) {
    auto gel = MakeLatticeGel(Box(3, 3, 3));
    const int centre = 14;  // (2, 2, 2)
    EXPECT_EQ(gel->selectorI[centre], 0);
    EXPECT_FLOAT_EQ(gel->cdWeightK[centre], 0.5f);
    EXPECT_EQ(gel->plusCellsI[centre], 4);
    EXPECT_FLOAT_EQ(gel->volumeShare[centre], 1.0f);
}

TEST(Foundation, FlatNodesHaveNoKStencil) {
    auto gel = MakeLatticeGel(Box(3, 3, 1));
    for (int n = 1; n <= gel->npts; ++n) {
        EXPECT_EQ(gel->selectorK[n], 0);
        EXPECT_FLOAT_EQ(gel->cdWeightK[n], 0.0f);
        EXPECT_EQ(gel->forwardK[n], 0);
    }
    EXPECT_FLOAT_EQ(gel->volumeShare[5], 4.0f / 8.0f);  // the middle node touches all four cells
}

TEST(Foundation, TiltedSheetKeepsItsVolume) {
    LatticeSpec s = Box(3, 3, 1);
    auto level = MakeLatticeGel(s);
    // Turned 60 degrees about x and 30 about z: the sheet no longer lies in the x-y plane.
    ZMATRIX rx, rz, r;
    ZVECTOR ax{1.0471976f, 0.0f, 0.0f}, az{0.0f, 0.0f, 0.5235988f};
    ZGetRotMat(&ax, &rx);
    ZGetRotMat(&az, &rz);
    ZMatrixTimesMatrix(&rx, &rz, &r);
    s.rotation = &r;
    auto tilted = MakeLatticeGel(s);
    for (int n = 1; n <= level->npts; ++n) EXPECT_NEAR(tilted->volumeShare[n], level->volumeShare[n], 1e-5f) << n;
    // Standing upright in the x-z plane.
    ZVECTOR up{1.5707964f, 0.0f, 0.0f};
    ZGetRotMat(&up, &r);
    auto upright = MakeLatticeGel(s);
    EXPECT_NEAR(TotalVolume(*upright), TotalVolume(*level), 1e-4f);
    EXPECT_GT(TotalVolume(*upright), 1.0f);
}

TEST(Foundation, DisagreeingDiagonalPathsAreReported) {
    LatticeSpec s = Box(2, 2, 2);
    s.build = false;
    auto gel = MakeLatticeGel(s);
    // Nodes: 1 (1,1,1) 2 (2,1,1) 3 (1,2,1) 4 (2,2,1), 5..8 the same at k = 2.
    // Node 3's j-1 link now leads to 5 instead of 1, so from node 4 the path
    // i-1 then j-1 ends at 5 while j-1 then i-1 ends at 1.
    auto* top = ZStateElements<ZTOPREC>(gel->mainSet, ZSK_TOP, 0);
    top[3].nb[2] = 5;
    testing::internal::CaptureStderr();
    gel->buildFoundation();
    // Node 4: dij from im(jm(4)) = im(2) = 1 and jm(im(4)) = jm(3) = 5.
    // Node 7 (1,2,2): djk from jm(km(7)) = jm(3) = 5 and km(jm(7)) = km(5) = 1.
    // Node 8 (2,2,2): dij = 5, dik = 3 and djk = 2 (both paths agree), so dijk comes
    // from im(djk) = im(2) = 1, jm(dik) = jm(3) = 5 and km(dij) = km(5) = 1, which disagree.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ijm1[4] = 1, jim1[4] = 5\n"
              "jkm1[7] = 5, kjm1[7] = 1\n"
              "mmi = 1, mmj = 5, mmk = 1\n");
}

TEST(Foundation, TablesLifeCycle) {
    auto gel = MakeLatticeGel(Box(2, 2, 2));
    gel->clearFoundation();
    EXPECT_EQ(gel->cellFill[1], 0);
    EXPECT_FLOAT_EQ(gel->volumeShare[1], 0.0f);
    gel->destroyFoundation();
    EXPECT_EQ(gel->cellFill, nullptr);
    EXPECT_EQ(gel->faceList, nullptr);
    testing::internal::CaptureStderr();
    gel->destroyFoundation();
    gel->clearFoundation();  // nothing to clear
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZObject::destroyFoundation: doesn't exist!\n");
    gel->allocFoundation(gel->npts);
    int* first = gel->cellFill;
    gel->allocFoundation(gel->npts);  // only once
    EXPECT_EQ(gel->cellFill, first);
}

TEST(Foundation, NeedsTopologyOfStateZero) {
    ZObject gel(-1, 8, 1, 30, 0, 100);  // no states at all
    gel.buildFoundation();
    EXPECT_EQ(gel.faces, 0);
    EXPECT_EQ(gel.faceList, nullptr);
}

}  // namespace
