// solver_arrays.cpp - allocation and release of the solver's array records.
#include "solver/solver_arrays.h"

#include <cstring>
#include <new>

namespace {
constexpr std::align_val_t kRowAlign{32};

void* rowsOf(size_t bytes) {
    void* p = ::operator new[](bytes, kRowAlign);
    std::memset(p, 0, bytes);
    return p;
}
}  // namespace

float* zl::allocRows(int count) { return static_cast<float*>(rowsOf(sizeof(float) * static_cast<size_t>(count))); }
int* zl::allocRowsInt(int count) { return static_cast<int*>(rowsOf(sizeof(int) * static_cast<size_t>(count))); }
void zl::freeRows(void* p) { ::operator delete[](p, kRowAlign); }

void ZLatticeLinkArrays::allocate(int nodes, int perLink) {
    for (int*& a : cellCorner) a = zl::allocZeroed<int>(nodes);
    links = zl::allocRowsInt(perLink);
    invCellCount = zl::allocZeroed<ZVECTOR>(nodes);
    latticeI = zl::allocZeroed<int>(nodes);
    latticeJ = zl::allocZeroed<int>(nodes);
    latticeK = zl::allocZeroed<int>(nodes);
    fixed = zl::allocZeroed<int>(nodes);
    gluePartner = zl::allocZeroed<int>(nodes);
    topWord16 = zl::allocZeroed<int>(nodes);
    topWord17 = zl::allocZeroed<int>(nodes);
    topWord18 = zl::allocZeroed<int>(nodes);
}

void ZLatticeLinkArrays::release() {
    for (int*& a : cellCorner) {
        delete[] a;
        a = nullptr;
    }
    zl::freeRows(links);
    links = nullptr;
    delete[] invCellCount;
    invCellCount = nullptr;
    delete[] latticeI;
    latticeI = nullptr;
    delete[] latticeJ;
    latticeJ = nullptr;
    delete[] latticeK;
    latticeK = nullptr;
    delete[] fixed;
    fixed = nullptr;
    delete[] gluePartner;
    gluePartner = nullptr;
    delete[] topWord16;
    topWord16 = nullptr;
    delete[] topWord17;
    topWord17 = nullptr;
    delete[] topWord18;
    topWord18 = nullptr;
}

void ZRestGeometryArrays::allocate(int nodes, int perLink) {
    (void)perLink;
    cellMetric = zl::allocZeroed<ZMATRIX>(nodes);
    edgeMetricI = zl::allocZeroed<ZMATRIX>(nodes);
    edgeMetricJ = zl::allocZeroed<ZMATRIX>(nodes);
    edgeMetricK = zl::allocZeroed<ZMATRIX>(nodes);
    cellMetricInv = zl::allocZeroed<ZMATRIX>(nodes);
    edgeMetricInvI = zl::allocZeroed<ZMATRIX>(nodes);
    edgeMetricInvJ = zl::allocZeroed<ZMATRIX>(nodes);
    edgeMetricInvK = zl::allocZeroed<ZMATRIX>(nodes);
    cellMetricDet = zl::allocZeroed<float>(nodes);
    edgeMetricDetI = zl::allocZeroed<float>(nodes);
    edgeMetricDetJ = zl::allocZeroed<float>(nodes);
    edgeMetricDetK = zl::allocZeroed<float>(nodes);
}

void ZRestGeometryArrays::release() {
    delete[] cellMetric;
    cellMetric = nullptr;
    delete[] edgeMetricI;
    edgeMetricI = nullptr;
    delete[] edgeMetricJ;
    edgeMetricJ = nullptr;
    delete[] edgeMetricK;
    edgeMetricK = nullptr;
    delete[] cellMetricInv;
    cellMetricInv = nullptr;
    delete[] edgeMetricInvI;
    edgeMetricInvI = nullptr;
    delete[] edgeMetricInvJ;
    edgeMetricInvJ = nullptr;
    delete[] edgeMetricInvK;
    edgeMetricInvK = nullptr;
    delete[] cellMetricDet;
    cellMetricDet = nullptr;
    delete[] edgeMetricDetI;
    edgeMetricDetI = nullptr;
    delete[] edgeMetricDetJ;
    edgeMetricDetJ = nullptr;
    delete[] edgeMetricDetK;
    edgeMetricDetK = nullptr;
}

void ZMaterialArrays::allocate(int nodes, int perLink) {
    (void)perLink;
    matter = zl::allocZeroed<ZMATTER>(nodes);
    matterCoefs = zl::allocZeroed<float>(10 * nodes);
    mass = zl::allocZeroed<float>(nodes);
    cellLambdaI = zl::allocZeroed<float>(nodes);
    cellLambdaJ = zl::allocZeroed<float>(nodes);
    cellLambdaK = zl::allocZeroed<float>(nodes);
    cellMuI = zl::allocZeroed<float>(nodes);
    cellMuJ = zl::allocZeroed<float>(nodes);
    cellMuK = zl::allocZeroed<float>(nodes);
    edgeAxialI = zl::allocZeroed<float>(nodes);
    edgeAxialJ = zl::allocZeroed<float>(nodes);
    edgeAxialK = zl::allocZeroed<float>(nodes);
    edgeShearI = zl::allocZeroed<float>(nodes);
    edgeShearJ = zl::allocZeroed<float>(nodes);
    edgeShearK = zl::allocZeroed<float>(nodes);
    edgeDampI = zl::allocZeroed<float>(nodes);
    edgeDampJ = zl::allocZeroed<float>(nodes);
    edgeDampK = zl::allocZeroed<float>(nodes);
    areaWeights = zl::allocZeroed<float>(4 * nodes);
}

void ZMaterialArrays::release() {
    delete[] matter;
    matter = nullptr;
    delete[] matterCoefs;
    matterCoefs = nullptr;
    delete[] mass;
    mass = nullptr;
    delete[] cellLambdaI;
    cellLambdaI = nullptr;
    delete[] cellLambdaJ;
    cellLambdaJ = nullptr;
    delete[] cellLambdaK;
    cellLambdaK = nullptr;
    delete[] cellMuI;
    cellMuI = nullptr;
    delete[] cellMuJ;
    cellMuJ = nullptr;
    delete[] cellMuK;
    cellMuK = nullptr;
    delete[] edgeAxialI;
    edgeAxialI = nullptr;
    delete[] edgeAxialJ;
    edgeAxialJ = nullptr;
    delete[] edgeAxialK;
    edgeAxialK = nullptr;
    delete[] edgeShearI;
    edgeShearI = nullptr;
    delete[] edgeShearJ;
    edgeShearJ = nullptr;
    delete[] edgeShearK;
    edgeShearK = nullptr;
    delete[] edgeDampI;
    edgeDampI = nullptr;
    delete[] edgeDampJ;
    edgeDampJ = nullptr;
    delete[] edgeDampK;
    edgeDampK = nullptr;
    delete[] areaWeights;
    areaWeights = nullptr;
}

void ZStrainFrameArrays::allocate(int nodes, int perLink) {
    prevLinkStrainI = zl::allocRows(perLink);
    prevLinkStrainJ = zl::allocRows(perLink);
    prevLinkStrainK = zl::allocRows(perLink);
    linkStrainI = zl::allocRows(perLink);
    linkStrainJ = zl::allocRows(perLink);
    linkStrainK = zl::allocRows(perLink);
    restOffsetX = zl::allocRows(perLink);
    restOffsetY = zl::allocRows(perLink);
    restOffsetZ = zl::allocRows(perLink);
    nodeFrame = zl::allocZeroed<ZMATRIX>(nodes);
    nodeFrameInv = zl::allocZeroed<ZMATRIX>(nodes);
    edgeFrameI = zl::allocZeroed<ZMATRIX>(nodes);
    edgeFrameJ = zl::allocZeroed<ZMATRIX>(nodes);
    edgeFrameK = zl::allocZeroed<ZMATRIX>(nodes);
    cellFrame = zl::allocZeroed<ZMATRIX>(nodes);
    prevEdgeStrain = zl::allocZeroed<ZMATRIX>(nodes);
    edgeStrain = zl::allocZeroed<ZMATRIX>(nodes);
    cellStrain = zl::allocZeroed<ZMATRIX>(nodes);
    cellStress = zl::allocZeroed<ZMATRIX>(nodes);
    edgeStress = zl::allocZeroed<ZMATRIX>(nodes);
    cellForce = zl::allocZeroed<ZMATRIX>(nodes);
    edgeForce = zl::allocZeroed<ZMATRIX>(nodes);
    accel = zl::allocZeroed<ZVECTOR>(nodes);
    rotVec = zl::allocZeroed<ZVECTOR>(nodes);
    linkDevX = zl::allocRows(perLink);
    linkDevY = zl::allocRows(perLink);
    linkDevZ = zl::allocRows(perLink);
}

void ZStrainFrameArrays::release() {
    zl::freeRows(prevLinkStrainI);
    prevLinkStrainI = nullptr;
    zl::freeRows(prevLinkStrainJ);
    prevLinkStrainJ = nullptr;
    zl::freeRows(prevLinkStrainK);
    prevLinkStrainK = nullptr;
    zl::freeRows(linkStrainI);
    linkStrainI = nullptr;
    zl::freeRows(linkStrainJ);
    linkStrainJ = nullptr;
    zl::freeRows(linkStrainK);
    linkStrainK = nullptr;
    zl::freeRows(restOffsetX);
    restOffsetX = nullptr;
    zl::freeRows(restOffsetY);
    restOffsetY = nullptr;
    zl::freeRows(restOffsetZ);
    restOffsetZ = nullptr;
    delete[] nodeFrame;
    nodeFrame = nullptr;
    delete[] nodeFrameInv;
    nodeFrameInv = nullptr;
    delete[] edgeFrameI;
    edgeFrameI = nullptr;
    delete[] edgeFrameJ;
    edgeFrameJ = nullptr;
    delete[] edgeFrameK;
    edgeFrameK = nullptr;
    delete[] cellFrame;
    cellFrame = nullptr;
    delete[] prevEdgeStrain;
    prevEdgeStrain = nullptr;
    delete[] edgeStrain;
    edgeStrain = nullptr;
    delete[] cellStrain;
    cellStrain = nullptr;
    delete[] cellStress;
    cellStress = nullptr;
    delete[] edgeStress;
    edgeStress = nullptr;
    delete[] cellForce;
    cellForce = nullptr;
    delete[] edgeForce;
    edgeForce = nullptr;
    delete[] accel;
    accel = nullptr;
    delete[] rotVec;
    rotVec = nullptr;
    zl::freeRows(linkDevX);
    linkDevX = nullptr;
    zl::freeRows(linkDevY);
    linkDevY = nullptr;
    zl::freeRows(linkDevZ);
    linkDevZ = nullptr;
}

void ZSolverWorkArrays::allocate(int nodes, int perLink) {
    (void)perLink;
    bodyRel = zl::allocZeroed<ZVECTOR>(nodes);
    bodyPred = zl::allocZeroed<ZVECTOR>(nodes);
    bodyDisp = zl::allocZeroed<ZVECTOR>(nodes);
    frameStartPos = zl::allocZeroed<ZVECTOR>(nodes);
    linkPosX = zl::allocRows(nodes);
    linkPosY = zl::allocRows(nodes);
    linkPosZ = zl::allocRows(nodes);
}

void ZSolverWorkArrays::release() {
    delete[] bodyRel;
    bodyRel = nullptr;
    delete[] bodyPred;
    bodyPred = nullptr;
    delete[] bodyDisp;
    bodyDisp = nullptr;
    delete[] frameStartPos;
    frameStartPos = nullptr;
    zl::freeRows(linkPosX);
    linkPosX = nullptr;
    zl::freeRows(linkPosY);
    linkPosY = nullptr;
    zl::freeRows(linkPosZ);
    linkPosZ = nullptr;
}
