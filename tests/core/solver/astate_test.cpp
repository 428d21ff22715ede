// astate_test.cpp - the solver's corner and link tables, its zero
// sentinels, the pass reach, the rest metrics and the batched inversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "solver/astate.h"
#include "solver_fixture.h"

namespace {

bool isIdentity(const ZMATRIX& m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (m.m[3 * r + c] != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

TEST(AStateLinks, BlockLatticeRowsCornersAndCounts) {
    SolverGel g(3, 3, 3);
    ZAState* s = g.solver;
    ASSERT_EQ(s->npts, 27);
    const int c = latticeNode(3, 3, 2, 2, 2);  // the centre node
    const int expectRow[7] = {c, c - 1, c + 1, c - 3, c + 3, c - 9, c + 9};
    for (int l = 0; l < 7; ++l) EXPECT_EQ(s->links[s->linkSlot(l, c)], expectRow[l]) << l;
    // Corner t = 4 di + 2 dj + dk of the cell below the top node.
    const int top = latticeNode(3, 3, 3, 3, 3);
    for (int t = 0; t < 8; ++t) {
        const int di = (t >> 2) & 1, dj = (t >> 1) & 1, dk = t & 1;
        EXPECT_EQ(s->cellCorner[t][top], latticeNode(3, 3, 3 - di, 3 - dj, 3 - dk)) << t;
    }
    // The lowest node has only itself as a corner.
    for (int t = 1; t < 8; ++t) EXPECT_EQ(s->cellCorner[t][1], 0);
    EXPECT_EQ(s->links[s->linkSlot(1, 1)], 0);
    EXPECT_FLOAT_EQ(s->invCellCount[c].x, 0.25f);
    EXPECT_FLOAT_EQ(s->invCellCount[1].x, 1.0f);
    EXPECT_EQ(s->invCellCount[top].x, 0.0f);  // no + edge
    // Node 0 reads zero everywhere a stencil can meet it.
    for (int l = 0; l < 7; ++l) {
        EXPECT_EQ(s->restOffsetX[s->linkSlot(l, 0)], 0.0f);
        EXPECT_EQ(s->linkStrainI[s->linkSlot(l, 0)], 0.0f);
        EXPECT_EQ(s->linkDevZ[s->linkSlot(l, 0)], 0.0f);
    }
    for (int k = 0; k < 9; ++k) EXPECT_EQ(s->nodeFrame[s->matrixSlot(k, 0)], 0.0f) << k;
    for (float v : s->cellForce[0].m) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(s->pos[0].x, 0.0f);
}

TEST(AStateLinks, FlatLatticeHasNoKCornersOrLinks) {
    SolverGel g(5, 5, 1);
    ZAState* s = g.solver;
    ASSERT_EQ(s->npts, 25);
    for (int e = 1; e <= s->npts; ++e) {
        for (int t : {1, 3, 5, 7}) EXPECT_EQ(s->cellCorner[t][e], 0);
        EXPECT_EQ(s->links[s->linkSlot(5, e)], 0);
        EXPECT_EQ(s->links[s->linkSlot(6, e)], 0);
        // Link 6 carries the thickness offset of a flat node.
        EXPECT_EQ(s->restOffsetZ[s->linkSlot(6, e)], 1.0f);
    }
    const int c = latticeNode(5, 5, 3, 3, 1);
    EXPECT_EQ(s->cellCorner[6][c], c - 6);
    EXPECT_FLOAT_EQ(s->invCellCount[c].z, 0.25f);
}

// Every node that a pass reads of another pass's results, as far as the
// stencils go: the link nodes, the two-step neighbours of the cell strains
// and cell frames, and the cell corners of the accelerations.
int farthestStencilNode(const ZAState& s) {
    int far = 0;
    auto see = [&](int e, int m) {
        if (m != 0 && std::abs(m - e) > far) far = std::abs(m - e);
    };
    const int* plus[3] = {s.nbIp, s.nbJp, s.nbKp};
    for (int e = 1; e <= s.npts; ++e) {
        for (int l = 1; l < 7; ++l) see(e, s.links[s.linkSlot(l, e)]);
        for (int t = 1; t < 8; ++t) see(e, s.cellCorner[t][e]);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                if (plus[a][e] != 0) see(e, plus[b][plus[a][e]]);
    }
    return far;
}

TEST(AStateLinks, PassReachCoversEveryStencilNode) {
    const struct {
        const char* name;
        int ni, nj, nk;
        bool holes;
        int reach;  // two k steps, or the corner (-1, -1, -1) when farther
    } cases[] = {
        // (and, beyond the stencil, the two tiles that the lane kernels'
        // whole-tile reads of a neighbour run can take on either side)
        {"cube", 5, 4, 3, false, 2 * 5 * 4},
        {"sheet", 7, 6, 1, false, 2 * 7},
        {"one row of cells", 9, 2, 2, false, 2 * 9 * 2},
        {"holes", 17, 15, 14, true, 0},
    };
    for (const auto& c : cases) {
        SolverGel g(c.ni, c.nj, c.nk, 1.0f, nullptr, 0, c.holes ? HoledCells() : nullptr);
        ASSERT_NE(g.solver, nullptr) << c.name;
        const ZAState& s = *g.solver;
        EXPECT_GE(s.passReach, farthestStencilNode(s) + 2 * zl::kTileNodes) << c.name;
        if (c.reach > 0) {
            EXPECT_EQ(s.passReach, c.reach + 2 * zl::kTileNodes) << c.name;
        }
    }
}

TEST(AStateLinks, PerLinkTilesGiveEveryLinkItsOwnAlignedSlot) {
    // Node counts that end a tile, end one short of it and fill one node of it.
    const int sizes[][3] = {{2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 4, 3}, {3, 3, 1}, {7, 3, 1}};
    for (const auto& n : sizes) {
        SolverGel g(n[0], n[1], n[2]);
        const ZAState* s = g.solver;
        ASSERT_NE(s, nullptr);
        const int npts = s->npts;
        std::vector<int> owner(static_cast<size_t>(s->linkEntries), -1);
        for (int e = 0; e <= npts; ++e)
            for (int k = 0; k < 7; ++k) {
                const int slot = s->linkSlot(k, e);
                ASSERT_GE(slot, 0) << npts;
                ASSERT_LT(slot, s->linkEntries) << "node " << e << " link " << k << " of " << npts;
                EXPECT_EQ(owner[slot], -1) << "node " << e << " link " << k << " of " << npts;
                owner[slot] = 7 * e + k;
                // Node 0 reads zero in every per-link array.
                if (e == 0) {
                    EXPECT_EQ(s->links[slot], 0);
                    for (const float* a : {s->restOffsetX, s->restOffsetY, s->restOffsetZ, s->linkStrainI,
                                           s->linkStrainJ, s->linkStrainK, s->prevLinkStrainI, s->prevLinkStrainJ,
                                           s->prevLinkStrainK, s->linkDevX, s->linkDevY, s->linkDevZ})
                        EXPECT_EQ(a[slot], 0.0f) << "link " << k;
                }
            }
        // A tile starts at node 1 + 8t: link k of its eight nodes is eight
        // consecutive entries on a 32-byte boundary.
        for (int e = 1; e <= npts; e += ZAState::kLinkTile)
            for (int k = 0; k < 7; ++k) {
                const int slot = s->linkSlot(k, e);
                for (int l = 1; l < ZAState::kLinkTile; ++l) EXPECT_EQ(s->linkSlot(k, e + l), slot + l);
                for (const void* a : {static_cast<const void*>(s->links), static_cast<const void*>(s->restOffsetX),
                                      static_cast<const void*>(s->linkStrainK), static_cast<const void*>(s->linkDevY)})
                    EXPECT_EQ(reinterpret_cast<uintptr_t>(static_cast<const float*>(a) + slot) % 32, 0u)
                        << "node " << e << " link " << k;
            }
        // Link k of node e holds what the tables say.
        for (int e = 1; e <= npts; ++e) {
            EXPECT_EQ(s->links[s->linkSlot(0, e)], e);
            EXPECT_EQ(s->links[s->linkSlot(2, e)], s->nbIp[e]);
            EXPECT_EQ(s->links[s->linkSlot(5, e)], s->nbKm[e]);
        }
    }
}

TEST(AStateLinks, InconsistentDiagonalsAreReported) {
    SolverGel g(3, 3, 3);
    ZAState* s = g.solver;
    const int e = latticeNode(3, 3, 2, 2, 2);
    // Make the i-1 neighbour of the j-1 neighbour disagree with the j-1
    // neighbour of the i-1 neighbour.
    const int jm = s->nbJm[e];
    const int saved = s->nbIm[jm];
    s->nbIm[jm] = 27;
    testing::internal::CaptureStderr();
    s->buildLinks();
    const std::string err = testing::internal::GetCapturedStderr();
    const int b = s->nbJm[s->nbIm[e]];
    EXPECT_NE(err.find("ijm1[" + std::to_string(e) + "] = 27, jim1[" + std::to_string(e) + "] = " +
                       std::to_string(b) + "\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(s->cellCorner[6][e], 0);
    s->nbIm[jm] = saved;
    testing::internal::CaptureStderr();
    s->buildLinks();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(s->cellCorner[6][e], b);
}

TEST(AStateRestGeometry, UndeformedBlockHasIdentityMetrics) {
    SolverGel g(3, 3, 3);
    ZAState* s = g.solver;
    for (int e = 1; e <= s->npts; ++e) {
        if (s->cellFill[e]) {
            EXPECT_TRUE(isIdentity(s->cellMetric[e])) << e;
            EXPECT_TRUE(isIdentity(s->cellMetricInv[e])) << e;
            EXPECT_EQ(s->cellMetricDet[e], 1.0f);
        } else {
            EXPECT_EQ(s->cellMetricDet[e], 0.0f);
            for (float v : s->cellMetricInv[e].m) EXPECT_EQ(v, 0.0f);
        }
        if (s->plusCellsI[e] > 0) {
            EXPECT_TRUE(isIdentity(s->edgeMetricI[e])) << e;
            EXPECT_EQ(s->edgeMetricDetI[e], 1.0f);
        } else {
            EXPECT_EQ(s->edgeMetricDetI[e], 0.0f);  // an edge with no filled cell is singular
        }
    }
    ZMATRIX J;
    s->forwardJacobian(1, &J);
    EXPECT_TRUE(isIdentity(J));
}

TEST(AStateRestGeometry, FlatLatticeAveragesHalfAndKeepsUnitThickness) {
    SolverGel g(3, 3, 1);
    ZAState* s = g.solver;
    const ZMATRIX& G = s->cellMetric[1];
    EXPECT_FLOAT_EQ(G.m[0], 0.25f);  // a quarter of the full-thickness value
    EXPECT_FLOAT_EQ(G.m[4], 0.25f);
    EXPECT_EQ(G.m[8], 1.0f);
    EXPECT_EQ(G.m[2], 0.0f);
    EXPECT_EQ(G.m[6], 0.0f);
}

TEST(AStateRestGeometry, SmallMetricZeroesEverything) {
    SolverGel g(3, 3, 3, 0.01f);
    ZAState* s = g.solver;
    for (int e = 1; e <= s->npts; ++e) {
        EXPECT_EQ(s->cellMetricDet[e], 0.0f);
        EXPECT_EQ(s->edgeMetricDetJ[e], 0.0f);
    }
    // The rest frames still use 1 / 0.01 at that spacing.
    EXPECT_FLOAT_EQ(s->nodeFrame[s->matrixSlot(0, 1)], 1.0f);
}

TEST(AStateRestGeometry, RotatedRestShapeKeepsItsMetrics) {
    SolverGel g(3, 3, 3);
    ZAState* s = g.solver;
    ZMATRIX before[28];
    for (int e = 1; e <= 27; ++e) before[e] = s->edgeMetricJ[e];
    ZDYNREC* dyn = ZStateElements<ZDYNREC>(g.gel->mainSet, ZSK_DYN, 0);
    const float c = std::cos(0.5f), sn = std::sin(0.5f);
    for (int e = 1; e <= 27; ++e) {
        const ZVECTOR p = dyn[e].refPos;
        dyn[e].refPos = ZVECTOR{c * p.x - sn * p.y, sn * p.x + c * p.y, p.z};
    }
    s->initRestGeometry();
    for (int e = 1; e <= 27; ++e)
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(s->edgeMetricJ[e].m[k], before[e].m[k], 1e-6f);
}

// Frees many blocks of the sizes a solver of `nodes` entries allocates, each
// filled with 0x7f bytes (a float of 3.4e38, an int of 2139062143), so that
// the solver's own allocations come back holding those bytes unless it
// writes them.
void dirtyTheHeap(int nodes) {
    std::vector<std::vector<unsigned char>*> blocks;
    for (int round = 0; round < 32; ++round)
        for (size_t per : {4, 12, 16, 36, 40, 48}) {
            auto* b = new std::vector<unsigned char>(per * static_cast<size_t>(nodes), 0x7f);
            blocks.push_back(b);
        }
    for (auto* b : blocks) delete b;
}

TEST(AStateArrays, EveryOwnedArrayStartsZeroed) {
    // A state that loads only in part (a refused topology record, a kind the
    // record lacks) leaves the solver's arrays as the constructor made them;
    // the sub-frame must then step zeros, not whatever the heap held.
    SolverGel g(3, 3, 2);
    ZObject* gel = g.gel;
    const int nodes = gel->npts + 1;
    dirtyTheHeap(nodes);
    ZAState s(&gel->clock, gel->geln, gel->groups, gel->npts, gel->metric, gel->faces, gel->edges, gel);
    struct Array {
        const char* name;
        const void* p;
        size_t bytes;
    };
    const size_t n = static_cast<size_t>(nodes);
    std::vector<Array> arrays = {
        {"invCellCount", s.invCellCount, n * sizeof(ZVECTOR)},
        {"latticeI", s.latticeI, n * 4}, {"latticeJ", s.latticeJ, n * 4}, {"latticeK", s.latticeK, n * 4},
        {"fixed", s.fixed, n * 4}, {"gluePartner", s.gluePartner, n * 4},
        {"topWord16", s.topWord16, n * 4}, {"topWord17", s.topWord17, n * 4}, {"topWord18", s.topWord18, n * 4},
        {"matter", s.matter, n * sizeof(ZMATTER)}, {"matterCoefs", s.matterCoefs, 10 * n * 4},
        {"mass", s.mass, n * 4}, {"areaWeights", s.areaWeights, 4 * n * 4},
        {"collMoved", s.collMoved, n * 4},
        {"collActive", s.collActive, n * 4}, {"collHit", s.collHit, n * 4},
        {"collHistory", s.collHistory, n * 4}, {"collExclude", s.collExclude, n * 4},
    };
    for (int t = 0; t < 8; ++t) arrays.push_back({"cellCorner", s.cellCorner[t], n * 4});
    const std::pair<const char*, const float*> floats[] = {
        {"cellMetricDet", s.cellMetricDet}, {"edgeMetricDetI", s.edgeMetricDetI},
        {"edgeMetricDetJ", s.edgeMetricDetJ}, {"edgeMetricDetK", s.edgeMetricDetK},
        {"cellLambdaI", s.cellLambdaI}, {"cellLambdaJ", s.cellLambdaJ}, {"cellLambdaK", s.cellLambdaK},
        {"cellMuI", s.cellMuI}, {"cellMuJ", s.cellMuJ}, {"cellMuK", s.cellMuK},
        {"edgeAxialI", s.edgeAxialI}, {"edgeAxialJ", s.edgeAxialJ}, {"edgeAxialK", s.edgeAxialK},
        {"edgeShearI", s.edgeShearI}, {"edgeShearJ", s.edgeShearJ}, {"edgeShearK", s.edgeShearK},
        {"edgeDampI", s.edgeDampI}, {"edgeDampJ", s.edgeDampJ}, {"edgeDampK", s.edgeDampK},
        {"collAccumX", s.collAccumX}, {"collAccumY", s.collAccumY}, {"collAccumZ", s.collAccumZ},
        {"collCorrX", s.collCorrX}, {"collCorrY", s.collCorrY}, {"collCorrZ", s.collCorrZ},
        {"linkPosX", s.linkPosX}, {"linkPosY", s.linkPosY}, {"linkPosZ", s.linkPosZ},
    };
    for (const auto& f : floats) arrays.push_back({f.first, f.second, n * 4});
    const std::pair<const char*, const ZVECTOR*> vectors[] = {
        {"bodyRel", s.bodyRel}, {"bodyPred", s.bodyPred}, {"bodyDisp", s.bodyDisp},
        {"oriRef", s.oriRef}, {"rigRef", s.rigRef}, {"lfixRef", s.lfixRef},
        {"accel", s.accel}, {"rotVec", s.rotVec}, {"frameStartPos", s.frameStartPos},
    };
    for (const auto& v : vectors) arrays.push_back({v.first, v.second, n * sizeof(ZVECTOR)});
    const std::pair<const char*, const ZMATRIX*> matrices[] = {
        {"cellMetric", s.cellMetric}, {"edgeMetricI", s.edgeMetricI}, {"edgeMetricJ", s.edgeMetricJ},
        {"edgeMetricK", s.edgeMetricK}, {"cellMetricInv", s.cellMetricInv},
        {"edgeMetricInvI", s.edgeMetricInvI}, {"edgeMetricInvJ", s.edgeMetricInvJ},
        {"edgeMetricInvK", s.edgeMetricInvK}, {"cellForce", s.cellForce}, {"edgeForce", s.edgeForce},
    };
    for (const auto& m : matrices) arrays.push_back({m.first, m.second, n * sizeof(ZMATRIX)});
    const size_t perMatrix = static_cast<size_t>(s.matrixEntries) * 4;
    const std::pair<const char*, const float*> tiledMatrices[] = {
        {"nodeFrame", s.nodeFrame}, {"nodeFrameInv", s.nodeFrameInv},
        {"edgeFrameI", s.edgeFrameI}, {"edgeFrameJ", s.edgeFrameJ}, {"edgeFrameK", s.edgeFrameK},
        {"cellFrame", s.cellFrame}, {"prevEdgeStrain", s.prevEdgeStrain}, {"edgeStrain", s.edgeStrain},
        {"cellStrain", s.cellStrain}, {"cellStress", s.cellStress}, {"edgeStress", s.edgeStress},
    };
    for (const auto& m : tiledMatrices) arrays.push_back({m.first, m.second, perMatrix});
    const size_t perLink = static_cast<size_t>(s.linkEntries) * 4;
    const std::pair<const char*, const float*> linkArrays[] = {
        {"prevLinkStrainI", s.prevLinkStrainI}, {"prevLinkStrainJ", s.prevLinkStrainJ},
        {"prevLinkStrainK", s.prevLinkStrainK}, {"linkStrainI", s.linkStrainI},
        {"linkStrainJ", s.linkStrainJ}, {"linkStrainK", s.linkStrainK}, {"restOffsetX", s.restOffsetX},
        {"restOffsetY", s.restOffsetY}, {"restOffsetZ", s.restOffsetZ}, {"linkDevX", s.linkDevX},
        {"linkDevY", s.linkDevY}, {"linkDevZ", s.linkDevZ},
    };
    for (const auto& l : linkArrays) arrays.push_back({l.first, l.second, perLink});
    arrays.push_back({"links", s.links, perLink});
    for (const Array& a : arrays) {
        ASSERT_NE(a.p, nullptr) << a.name;
        const auto* b = static_cast<const unsigned char*>(a.p);
        size_t nonZero = 0;
        for (size_t k = 0; k < a.bytes; ++k) nonZero += b[k] != 0 ? 1 : 0;
        EXPECT_EQ(nonZero, 0u) << a.name;
    }
}

}  // namespace
