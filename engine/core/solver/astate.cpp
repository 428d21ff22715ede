// astate.cpp - the solver's construction and destruction and its lattice
// link tables.
#include "solver/astate.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "base/diagnostics.h"
#include "base/octree.h"
#include "base/worker_pool.h"

namespace {

template <typename T>
T* alloc(int count) {
    return new T[count];
}

// The tiles of the per-link arrays and the position copies start on 32-byte
// boundaries, so that link k of a tile fills one aligned AVX2 register.
constexpr std::align_val_t kRowAlign{32};

template <typename T>
T* allocRows(int count) {
    T* p = static_cast<T*>(::operator new[](sizeof(T) * static_cast<size_t>(count), kRowAlign));
    std::memset(p, 0, sizeof(T) * static_cast<size_t>(count));
    return p;
}
template <typename T>
void freeRows(T* p) {
    ::operator delete[](p, kRowAlign);
}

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
    linkEntries = ((nodes - 1 + kLinkTile - 1) / kLinkTile + 1) * 7 * kLinkTile;
    const int perLink = linkEntries;

    for (int t = 0; t < 8; ++t) cellCorner[t] = alloc<int>(nodes);
    links = allocRows<int>(perLink);
    invCellCount = alloc<ZVECTOR>(nodes);
    cellMetric = alloc<ZMATRIX>(nodes);
    edgeMetricI = alloc<ZMATRIX>(nodes);
    edgeMetricJ = alloc<ZMATRIX>(nodes);
    edgeMetricK = alloc<ZMATRIX>(nodes);
    cellMetricInv = alloc<ZMATRIX>(nodes);
    edgeMetricInvI = alloc<ZMATRIX>(nodes);
    edgeMetricInvJ = alloc<ZMATRIX>(nodes);
    edgeMetricInvK = alloc<ZMATRIX>(nodes);
    cellMetricDet = alloc<float>(nodes);
    edgeMetricDetI = alloc<float>(nodes);
    edgeMetricDetJ = alloc<float>(nodes);
    edgeMetricDetK = alloc<float>(nodes);
    latticeI = alloc<int>(nodes);
    latticeJ = alloc<int>(nodes);
    latticeK = alloc<int>(nodes);
    fixed = alloc<int>(nodes);
    gluePartner = alloc<int>(nodes);
    topWord16 = alloc<int>(nodes);
    topWord17 = alloc<int>(nodes);
    topWord18 = alloc<int>(nodes);
    prevLinkStrainI = allocRows<float>(perLink);
    prevLinkStrainJ = allocRows<float>(perLink);
    prevLinkStrainK = allocRows<float>(perLink);
    linkStrainI = allocRows<float>(perLink);
    linkStrainJ = allocRows<float>(perLink);
    linkStrainK = allocRows<float>(perLink);
    restOffsetX = allocRows<float>(perLink);
    restOffsetY = allocRows<float>(perLink);
    restOffsetZ = allocRows<float>(perLink);
    matter = alloc<ZMATTER>(nodes);
    matterCoefs = alloc<float>(10 * nodes);
    mass = alloc<float>(nodes);
    cellLambdaI = alloc<float>(nodes);
    cellLambdaJ = alloc<float>(nodes);
    cellLambdaK = alloc<float>(nodes);
    cellMuI = alloc<float>(nodes);
    cellMuJ = alloc<float>(nodes);
    cellMuK = alloc<float>(nodes);
    edgeAxialI = alloc<float>(nodes);
    edgeAxialJ = alloc<float>(nodes);
    edgeAxialK = alloc<float>(nodes);
    edgeShearI = alloc<float>(nodes);
    edgeShearJ = alloc<float>(nodes);
    edgeShearK = alloc<float>(nodes);
    edgeDampI = alloc<float>(nodes);
    edgeDampJ = alloc<float>(nodes);
    edgeDampK = alloc<float>(nodes);
    areaWeights = alloc<float>(4 * nodes);
    bodyRel = alloc<ZVECTOR>(nodes);
    bodyPred = alloc<ZVECTOR>(nodes);
    bodyDisp = alloc<ZVECTOR>(nodes);
    collAccumX = alloc<float>(nodes);
    collAccumY = alloc<float>(nodes);
    collAccumZ = alloc<float>(nodes);
    collCorrX = alloc<float>(nodes);
    collCorrY = alloc<float>(nodes);
    collCorrZ = alloc<float>(nodes);
    collMoved = alloc<int>(nodes);
    nodeFrame = alloc<ZMATRIX>(nodes);
    nodeFrameInv = alloc<ZMATRIX>(nodes);
    edgeFrameI = alloc<ZMATRIX>(nodes);
    edgeFrameJ = alloc<ZMATRIX>(nodes);
    edgeFrameK = alloc<ZMATRIX>(nodes);
    cellFrame = alloc<ZMATRIX>(nodes);
    oriRef = alloc<ZVECTOR>(nodes);
    rigRef = alloc<ZVECTOR>(nodes);
    lfixRef = alloc<ZVECTOR>(nodes);
    collActive = alloc<uint32_t>(nodes);
    collHit = alloc<uint32_t>(nodes);
    collHistory = alloc<uint32_t>(nodes);
    collExclude = alloc<uint32_t>(nodes);
    otree = new ZOTree();
    prevEdgeStrain = alloc<ZMATRIX>(nodes);
    edgeStrain = alloc<ZMATRIX>(nodes);
    cellStrain = alloc<ZMATRIX>(nodes);
    cellStress = alloc<ZMATRIX>(nodes);
    edgeStress = alloc<ZMATRIX>(nodes);
    cellForce = alloc<ZMATRIX>(nodes);
    edgeForce = alloc<ZMATRIX>(nodes);
    accel = alloc<ZVECTOR>(nodes);
    rotVec = alloc<ZVECTOR>(nodes);
    linkDevX = allocRows<float>(perLink);
    linkDevY = allocRows<float>(perLink);
    linkDevZ = allocRows<float>(perLink);
    frameStartPos = alloc<ZVECTOR>(nodes);
    linkPosX = allocRows<float>(nodes);
    linkPosY = allocRows<float>(nodes);
    linkPosZ = allocRows<float>(nodes);

    // The zero sentinels of node 0.
    if (pos != nullptr) pos[0] = ZVECTOR{0.0f, 0.0f, 0.0f};
    const ZMATRIX zero = {};
    for (ZMATRIX* m : {prevEdgeStrain, edgeStrain, cellStrain, cellForce, edgeForce, nodeFrame,
                       edgeFrameI, edgeFrameJ, edgeFrameK})
        m[0] = zero;
    // The per-link arrays start zeroed (node 0 and the entries of no node).
}

ZAState::~ZAState() {
    zl::removePoolUser();
    for (int t = 0; t < 8; ++t) delete[] cellCorner[t];
    freeRows(links);
    for (float* a : {prevLinkStrainI, prevLinkStrainJ, prevLinkStrainK, linkStrainI, linkStrainJ,
                     linkStrainK, restOffsetX, restOffsetY, restOffsetZ, linkDevX, linkDevY, linkDevZ,
                     linkPosX, linkPosY, linkPosZ})
        freeRows(a);
    for (int* a : {latticeI, latticeJ, latticeK, fixed, gluePartner, topWord16, topWord17,
                   topWord18, collMoved})
        delete[] a;
    for (ZVECTOR* a : {invCellCount, bodyRel, bodyPred, bodyDisp, oriRef, rigRef, lfixRef, accel,
                       rotVec, frameStartPos})
        delete[] a;
    for (ZMATRIX* a : {cellMetric, edgeMetricI, edgeMetricJ, edgeMetricK, cellMetricInv,
                       edgeMetricInvI, edgeMetricInvJ, edgeMetricInvK, nodeFrame, nodeFrameInv,
                       edgeFrameI, edgeFrameJ, edgeFrameK, cellFrame, prevEdgeStrain, edgeStrain,
                       cellStrain, cellStress, edgeStress, cellForce, edgeForce})
        delete[] a;
    for (float* a : {cellMetricDet, edgeMetricDetI, edgeMetricDetJ, edgeMetricDetK, matterCoefs, mass,
                     cellLambdaI, cellLambdaJ, cellLambdaK, cellMuI, cellMuJ, cellMuK, edgeAxialI,
                     edgeAxialJ, edgeAxialK, edgeShearI, edgeShearJ, edgeShearK, edgeDampI,
                     edgeDampJ, edgeDampK, areaWeights, collAccumX, collAccumY, collAccumZ,
                     collCorrX, collCorrY, collCorrZ})
        delete[] a;
    for (uint32_t* a : {collActive, collHit, collHistory, collExclude}) delete[] a;
    delete[] matter;
    delete otree;
}

void ZAState::clearLinks() {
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
    for (int e = 1; e <= npts; ++e) {
        const int ni = plusCellsI[e], nj = plusCellsJ[e], nk = plusCellsK[e];
        invCellCount[e].x = ni != 0 ? 1.0f / static_cast<float>(ni) : 0.0f;
        invCellCount[e].y = nj != 0 ? 1.0f / static_cast<float>(nj) : 0.0f;
        invCellCount[e].z = nk != 0 ? 1.0f / static_cast<float>(nk) : 0.0f;
    }
}
