// solver_arrays.cpp - allocation and release of the solver's array records.
//
// Each record names its arrays once, in eachArray, with the size of each:
// perNode (k entries per node), perLink (the tiles of the per-link arrays),
// perMatrix (the tiles of the per-node matrices) or nodeRows (one aligned
// entry per node). Allocation and release both walk
// that one list, so an array added to a record is allocated and freed by the
// same line.
#include "solver/solver_arrays.h"

#include <cstring>
#include <new>

#include "solver/row_plans.h"

namespace {

// The tiles and the position copies start on 32-byte boundaries, so that a
// row of a tile fills one aligned AVX2 register.
constexpr std::align_val_t kRowAlign{32};

/// Allocates every array zeroed.
struct Allocate {
    ZArraySizes sizes;
    template <typename T>
    void perNode(T*& p, int k = 1) {
        p = new T[static_cast<size_t>(k) * static_cast<size_t>(sizes.nodes)]();
    }
    template <typename T>
    void perLink(T*& p) {
        p = rows<T>(sizes.perLink);
    }
    template <typename T>
    void perMatrix(T*& p) {
        p = rows<T>(sizes.perMatrix);
    }
    template <typename T>
    void nodeRows(T*& p) {
        p = rows<T>(sizes.nodes);
    }
    template <typename T>
    static T* rows(int count) {
        const size_t bytes = sizeof(T) * static_cast<size_t>(count);
        void* p = ::operator new[](bytes, kRowAlign);
        std::memset(p, 0, bytes);
        return static_cast<T*>(p);
    }
};

/// Frees every array and leaves it null.
struct Release {
    template <typename T>
    void perNode(T*& p, int = 1) {
        delete[] p;
        p = nullptr;
    }
    template <typename T>
    void perLink(T*& p) {
        ::operator delete[](p, kRowAlign);
        p = nullptr;
    }
    template <typename T>
    void perMatrix(T*& p) {
        perLink(p);
    }
    template <typename T>
    void nodeRows(T*& p) {
        perLink(p);
    }
};

template <typename V>
void eachArray(ZLatticeLinkArrays& r, V& v) {
    for (int*& a : r.cellCorner) v.perNode(a);
    v.perLink(r.links);
    v.perLink(r.rowPlans);
    v.perNode(r.neighbourSlots, zl::rowplan::kRows);
    v.perNode(r.invCellCount);
    v.perNode(r.latticeI);
    v.perNode(r.latticeJ);
    v.perNode(r.latticeK);
    v.perNode(r.fixed);
    v.perNode(r.gluePartner);
    v.perNode(r.topWord16);
    v.perNode(r.topWord17);
    v.perNode(r.topWord18);
}

template <typename V>
void eachArray(ZRestGeometryArrays& r, V& v) {
    v.perNode(r.cellMetric);
    v.perNode(r.edgeMetricI);
    v.perNode(r.edgeMetricJ);
    v.perNode(r.edgeMetricK);
    v.perNode(r.cellMetricInv);
    v.perNode(r.edgeMetricInvI);
    v.perNode(r.edgeMetricInvJ);
    v.perNode(r.edgeMetricInvK);
    v.perNode(r.cellMetricDet);
    v.perNode(r.edgeMetricDetI);
    v.perNode(r.edgeMetricDetJ);
    v.perNode(r.edgeMetricDetK);
}

template <typename V>
void eachArray(ZMaterialArrays& r, V& v) {
    v.perNode(r.matter);
    v.perNode(r.matterCoefs, 10);
    v.perNode(r.mass);
    v.perNode(r.cellLambdaI);
    v.perNode(r.cellLambdaJ);
    v.perNode(r.cellLambdaK);
    v.perNode(r.cellMuI);
    v.perNode(r.cellMuJ);
    v.perNode(r.cellMuK);
    v.perNode(r.edgeAxialI);
    v.perNode(r.edgeAxialJ);
    v.perNode(r.edgeAxialK);
    v.perNode(r.edgeShearI);
    v.perNode(r.edgeShearJ);
    v.perNode(r.edgeShearK);
    v.perNode(r.edgeDampI);
    v.perNode(r.edgeDampJ);
    v.perNode(r.edgeDampK);
    v.perNode(r.areaWeights, 4);
}

template <typename V>
void eachArray(ZStrainFrameArrays& r, V& v) {
    v.perLink(r.prevLinkStrainI);
    v.perLink(r.prevLinkStrainJ);
    v.perLink(r.prevLinkStrainK);
    v.perLink(r.linkStrainI);
    v.perLink(r.linkStrainJ);
    v.perLink(r.linkStrainK);
    v.perLink(r.restOffsetX);
    v.perLink(r.restOffsetY);
    v.perLink(r.restOffsetZ);
    v.perMatrix(r.nodeFrame);
    v.perMatrix(r.nodeFrameInv);
    v.perMatrix(r.edgeFrameI);
    v.perMatrix(r.edgeFrameJ);
    v.perMatrix(r.edgeFrameK);
    v.perMatrix(r.cellFrame);
    v.perMatrix(r.prevEdgeStrain);
    v.perMatrix(r.edgeStrain);
    v.perMatrix(r.cellStrain);
    v.perMatrix(r.cellStress);
    v.perMatrix(r.edgeStress);
    v.perNode(r.cellForce);
    v.perNode(r.edgeForce);
    v.perNode(r.accel);
    v.perNode(r.rotVec);
    v.perLink(r.linkDevX);
    v.perLink(r.linkDevY);
    v.perLink(r.linkDevZ);
}

template <typename V>
void eachArray(ZSolverWorkArrays& r, V& v) {
    v.perNode(r.bodyRel);
    v.perNode(r.bodyPred);
    v.perNode(r.bodyDisp);
    v.perNode(r.frameStartPos);
    v.nodeRows(r.linkPosX);
    v.nodeRows(r.linkPosY);
    v.nodeRows(r.linkPosZ);
}

template <typename R>
void allocateRecord(R& r, const ZArraySizes& sizes) {
    Allocate a{sizes};
    eachArray(r, a);
}

template <typename R>
void releaseRecord(R& r) {
    Release f;
    eachArray(r, f);
}

}  // namespace

void ZLatticeLinkArrays::allocate(const ZArraySizes& sizes) { allocateRecord(*this, sizes); }
void ZLatticeLinkArrays::release() { releaseRecord(*this); }
void ZRestGeometryArrays::allocate(const ZArraySizes& sizes) { allocateRecord(*this, sizes); }
void ZRestGeometryArrays::release() { releaseRecord(*this); }
void ZMaterialArrays::allocate(const ZArraySizes& sizes) { allocateRecord(*this, sizes); }
void ZMaterialArrays::release() { releaseRecord(*this); }
void ZStrainFrameArrays::allocate(const ZArraySizes& sizes) { allocateRecord(*this, sizes); }
void ZStrainFrameArrays::release() { releaseRecord(*this); }
void ZSolverWorkArrays::allocate(const ZArraySizes& sizes) { allocateRecord(*this, sizes); }
void ZSolverWorkArrays::release() { releaseRecord(*this); }
