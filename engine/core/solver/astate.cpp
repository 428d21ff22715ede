// astate.cpp - the solver's construction and destruction and its lattice
// link tables.
#include "solver/astate.h"

#include <cstdlib>
#include <initializer_list>

#include "base/diagnostics.h"
#include "base/octree.h"
#include "base/worker_pool.h"
#include "solver/row_plans.h"

namespace {

// Corner of a face reached along two paths; they must agree.
int pairCorner(int e, int a, int b, const char* format) {
    if (a == 0) return b;
    if (b == 0 || a == b) return a;
    ZDiag(format, e, a, e, b);
    return 0;
}

}  // namespace

ZAState::ZAState(ZFrameClock* clk, int gel, uint32_t grp, int n, float h, int nfaces, int nedges,
                 const ZBody* shared)
    : ZBody(gel, n, h, grp, shared), clock(clk) {
    zl::addPoolUser();
    faces = nfaces;
    edges = nedges;
    const int nodes = (n > 0 ? n : 0) + 1;
    // The tiles up to and with the one of node npts.
    linkEntries = zl::tilesFor(nodes - 1) * zl::kLinkRows * zl::kTileNodes;
    matrixEntries = (zl::tilesFor(nodes - 1) + 1) * zl::kMatrixRows * zl::kTileNodes;
    // The per-link arrays, like the tiled matrices, with a spare tile (node_tiles.h).
    const ZArraySizes sizes{nodes, linkEntries + zl::kLinkRows * zl::kTileNodes, matrixEntries};

    try {
        ZLatticeLinkArrays::allocate(sizes);
        ZRestGeometryArrays::allocate(sizes);
        ZMaterialArrays::allocate(sizes);
        ZStrainFrameArrays::allocate(sizes);
        ZSolverWorkArrays::allocate(sizes);
        // The collision and constraint arrays, zeroed.
        for (float** a : {&collAccumX, &collAccumY, &collAccumZ, &collCorrX, &collCorrY, &collCorrZ})
            *a = new float[nodes]();
        collMoved = new int[nodes]();
        for (ZVECTOR** a : {&oriRef, &rigRef, &lfixRef}) *a = new ZVECTOR[nodes]();
        for (uint32_t** a : {&collActive, &collHit, &collHistory, &collExclude}) *a = new uint32_t[nodes]();
        otree = new ZOTree();
    } catch (...) {
        // A constructor that throws runs no destructor: free what was made.
        releaseArrays();
        zl::removePoolUser();
        throw;
    }

    // The zero sentinel of node 0 of the shared positions; the solver's own
    // arrays start zeroed (node 0 and the entries of no node).
    if (pos != nullptr) pos[0] = ZVECTOR{0.0f, 0.0f, 0.0f};
}

void ZAState::releaseArrays() {
    ZLatticeLinkArrays::release();
    ZRestGeometryArrays::release();
    ZMaterialArrays::release();
    ZStrainFrameArrays::release();
    ZSolverWorkArrays::release();
    for (float** a : {&collAccumX, &collAccumY, &collAccumZ, &collCorrX, &collCorrY, &collCorrZ}) {
        delete[] *a;
        *a = nullptr;
    }
    delete[] collMoved;
    collMoved = nullptr;
    for (ZVECTOR** a : {&oriRef, &rigRef, &lfixRef}) {
        delete[] *a;
        *a = nullptr;
    }
    for (uint32_t** a : {&collActive, &collHit, &collHistory, &collExclude}) {
        delete[] *a;
        *a = nullptr;
    }
    delete otree;
    otree = nullptr;
}

ZAState::~ZAState() {
    zl::removePoolUser();
    releaseArrays();
    if (freeSelfSearches != nullptr) freeSelfSearches(selfSearches);
}

void ZAState::clearLinks() {
    passReach = 0;
    rowPlansBuilt = false;
    if (cellFill == nullptr) return;
    for (int e = 0; e <= npts; ++e) {
        for (int t = 0; t < 8; ++t) cellCorner[t][e] = 0;
        rotVec[e] = ZVECTOR{0.0f, 0.0f, 0.0f};
        for (int l = 0; l < 7; ++l) {
            const int k = linkSlot(l, e);
            links[k] = 0;
            prevLinkStrainI[k] = prevLinkStrainJ[k] = prevLinkStrainK[k] = 0.0f;
            linkStrainI[k] = linkStrainJ[k] = linkStrainK[k] = 0.0f;
            linkDevX[k] = linkDevY[k] = linkDevZ[k] = 0.0f;
        }
    }
}

void ZAState::buildLinks() {
    clearLinks();
    if (cellFill == nullptr || nbIm == nullptr) return;
    const int* im = nbIm;
    const int* jm = nbJm;
    const int* km = nbKm;
    for (int e = 1; e <= npts; ++e) {
        cellCorner[0][e] = e;
        cellCorner[4][e] = im[e];
        cellCorner[2][e] = jm[e];
        cellCorner[1][e] = km[e];
        cellCorner[6][e] = pairCorner(e, im[jm[e]], jm[im[e]], "ijm1[%d] = %d, jim1[%d] = %d\n");
        cellCorner[5][e] = pairCorner(e, im[km[e]], km[im[e]], "ikm1[%d] = %d, kim1[%d] = %d\n");
        cellCorner[3][e] = pairCorner(e, jm[km[e]], km[jm[e]], "jkm1[%d] = %d, kjm1[%d] = %d\n");
        const int x = im[cellCorner[3][e]];
        const int y = jm[cellCorner[5][e]];
        const int z = km[cellCorner[6][e]];
        const int chosen = x != 0 ? x : (y != 0 ? y : z);
        if ((x != 0 && x != chosen) || (y != 0 && y != chosen) || (z != 0 && z != chosen))
            ZDiag("mmi = %d, mmj = %d, mmk = %d\n", x, y, z);
        cellCorner[7][e] = chosen;
    }
    for (int e = 1; e <= npts; ++e) {
        links[linkSlot(0, e)] = e;
        links[linkSlot(1, e)] = im[e];
        links[linkSlot(2, e)] = nbIp[e];
        links[linkSlot(3, e)] = jm[e];
        links[linkSlot(4, e)] = nbJp[e];
        links[linkSlot(5, e)] = km[e];
        links[linkSlot(6, e)] = nbKp[e];
    }
    // Two link steps (a cell's edge across from the node) or a cell corner.
    int linkReach = 0, cornerReach = 0;
    for (int e = 1; e <= npts; ++e) {
        for (int l = 1; l < 7; ++l) {
            const int m = links[linkSlot(l, e)];
            if (m != 0 && std::abs(m - e) > linkReach) linkReach = std::abs(m - e);
        }
        for (int t = 1; t < 8; ++t) {
            const int m = cellCorner[t][e];
            if (m != 0 && std::abs(m - e) > cornerReach) cornerReach = std::abs(m - e);
        }
    }
    // The lane kernels read a run of neighbours as the two whole tiles that
    // hold it, or as the eight nodes from the run's first lane: up to two
    // tiles beyond the stencil's farthest node, on either side.
    passReach = (2 * linkReach > cornerReach ? 2 * linkReach : cornerReach) + 2 * zl::kTileNodes;
    for (int e = 1; e <= npts; ++e) {
        const int ni = plusCellsI[e], nj = plusCellsJ[e], nk = plusCellsK[e];
        invCellCount[e].x = ni != 0 ? 1.0f / static_cast<float>(ni) : 0.0f;
        invCellCount[e].y = nj != 0 ? 1.0f / static_cast<float>(nj) : 0.0f;
        invCellCount[e].z = nk != 0 ? 1.0f / static_cast<float>(nk) : 0.0f;
    }
    buildRowPlans();
}

void ZAState::buildRowPlans() {
    using namespace zl::rowplan;
    rowPlansBuilt = false;
    if (nbIm == nullptr || nbIp == nullptr || nbJp == nullptr || nbKp == nullptr) return;
    const auto nodeOf = [this](int n, int row) {
        switch (row) {
            case kIp: return nbIp[n];
            case kJp: return nbJp[n];
            case kKp: return nbKp[n];
            case kJpOfKp: return nbJp[nbKp[n]];
            case kKpOfIp: return nbKp[nbIp[n]];
            default: return nbIp[nbJp[n]];
        }
    };
    for (int e = 1; e <= npts; ++e)
        for (int r = 0; r < kRows; ++r)
            neighbourSlots[kRows * e + r] = static_cast<int>(zl::tileSlot<zl::kMatrixRows>(0, nodeOf(e, r)));
    // The groups that the four-lane passes run: whole groups of nodes 1..npts.
    for (int e = 1; e + 3 <= npts; e += 4) {
        int* plan = rowPlans + groupAt(e);
        plan[kGroupCode] = 0;
        for (int r = 0; r < kRows; ++r) {
            const int row[4] = {nodeOf(e, r), nodeOf(e + 1, r), nodeOf(e + 2, r), nodeOf(e + 3, r)};
            planRow(row, e, &plan[2 * r], &plan[2 * r + 1]);
            if (plan[2 * r + 1] & kGather) plan[kGroupCode] |= kGroupGathers;
        }
    }
    rowPlansBuilt = true;
}
