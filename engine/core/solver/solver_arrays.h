// solver_arrays.h - the solver's own per-node and per-link arrays, in records
// by what they hold. Each record names its arrays once (solver_arrays.cpp),
// and allocation and release walk that list; every array starts zeroed (the
// per-link tiles and position copies on 32-byte boundaries), so no array is
// read before something wrote it and node 0 and the entries of no node read
// as zero. ZAState is built from these records (solver/astate.h), so the
// kernels reach an array as directly as before. Per-node arrays hold
// npts + 1 entries; per-link arrays linkEntries (ZAState::linkSlot); the
// tiled per-node matrices matrixEntries (ZAState::matrixSlot, node_tiles.h);
// the position copies npts + 1, in aligned rows.
#ifndef ZELLOID_SOLVER_ARRAYS_H
#define ZELLOID_SOLVER_ARRAYS_H

#include "zelloid_types.h"

/// The entries of the arrays of each kind.
struct ZArraySizes {
    int nodes;     ///< per-node arrays: npts + 1
    int perLink;   ///< per-link arrays (tiles of 7 rows, one spare tile)
    int perMatrix; ///< tiled per-node matrices (tiles of 9 rows, one spare tile)
};

/// The solver's arrays of the lattice links and the topology words carried between stored states.
struct ZLatticeLinkArrays {
    int* cellCorner[8]{};                ///< corner t = 4di + 2dj + dk of the cell below the node
    int* links = nullptr;                ///< per link: the link node (self, i-1, i+1, j-1, j+1, k-1, k+1; 0 none)
    int* rowPlans = nullptr;             ///< per group of four nodes: how its six neighbour rows read
                                         ///< (ZAState::buildRowPlans; per-link sized, two ints a row)
    int* neighbourSlots = nullptr;       ///< 6 per node: the tiled-matrix entry of element 0 of the
                                         ///< matrix of each of those rows' node (ZAState::buildRowPlans)
    ZVECTOR* invCellCount = nullptr;     ///< 1 / filled cells on the + side along i, j, k (0: none)
    int* latticeI = nullptr;             ///< lattice coordinates, carried between stored states
    int* latticeJ = nullptr;
    int* latticeK = nullptr;
    int* fixed = nullptr;                ///< 1: contact corrections and glue leave the node alone
    int* gluePartner = nullptr;          ///< glue partner (0 none)
    int* topWord16 = nullptr;            ///< topology words 16..18, carried between stored states
    int* topWord17 = nullptr;
    int* topWord18 = nullptr;
    /// The farthest node (in node numbers) that a sub-frame pass of a node
    /// reads of another pass's results: two link steps or a cell corner
    /// (ZAState::buildLinks); the fused passes wait for the blocks within it.
    int passReach = 0;
    /// rowPlans holds the rows of the neighbour tables as they are now.
    bool rowPlansBuilt = false;

    /// Allocates every array zeroed, of the sizes of its kind.
    void allocate(const ZArraySizes& sizes);
    /// Frees every array (null afterwards).
    void release();
};

/// The solver's arrays of the rest metrics of the cells and lattice edges and their inverses.
struct ZRestGeometryArrays {
    ZMATRIX* cellMetric = nullptr;       ///< rest metric of the cell whose lowest corner is the node
    ZMATRIX* edgeMetricI = nullptr;      ///< rest metrics of the node's i, j, k edges
    ZMATRIX* edgeMetricJ = nullptr;
    ZMATRIX* edgeMetricK = nullptr;
    ZMATRIX* cellMetricInv = nullptr;    ///< inverses of the rest metrics
    ZMATRIX* edgeMetricInvI = nullptr;
    ZMATRIX* edgeMetricInvJ = nullptr;
    ZMATRIX* edgeMetricInvK = nullptr;
    float* cellMetricDet = nullptr;      ///< determinant magnitudes of the rest metrics
    float* edgeMetricDetI = nullptr;
    float* edgeMetricDetJ = nullptr;
    float* edgeMetricDetK = nullptr;

    /// Allocates every array zeroed, of the sizes of its kind.
    void allocate(const ZArraySizes& sizes);
    /// Frees every array (null afterwards).
    void release();
};

/// The solver's arrays of the nodes' material, masses and elastic and damping coefficients.
struct ZMaterialArrays {
    ZMATTER* matter = nullptr;           ///< the node's material
    float* matterCoefs = nullptr;        ///< 10 per node: intermediate coefficients c0..c9
    float* mass = nullptr;               ///< node mass
    float* cellLambdaI = nullptr;        ///< cell lambda coefficients
    float* cellLambdaJ = nullptr;
    float* cellLambdaK = nullptr;
    float* cellMuI = nullptr;            ///< cell shear coefficients
    float* cellMuJ = nullptr;
    float* cellMuK = nullptr;
    float* edgeAxialI = nullptr;         ///< axial coefficients of the i, j, k edges
    float* edgeAxialJ = nullptr;
    float* edgeAxialK = nullptr;
    float* edgeShearI = nullptr;         ///< shear coefficients of the edges
    float* edgeShearJ = nullptr;
    float* edgeShearK = nullptr;
    float* edgeDampI = nullptr;          ///< damping coefficients of the edges
    float* edgeDampJ = nullptr;
    float* edgeDampK = nullptr;
    float* areaWeights = nullptr;        ///< 4 per node: cell, edges i, j, k

    /// Allocates every array zeroed, of the sizes of its kind.
    void allocate(const ZArraySizes& sizes);
    /// Frees every array (null afterwards).
    void release();
};

/// The solver's arrays of the link strains, turning rest offsets, rest frames, strains, stresses and forces of the sub-frames.
/// The node, edge and cell frames, strains and stresses are tiled per-node
/// matrices: element k of node e's matrix is entry ZAState::matrixSlot(k, e).
struct ZStrainFrameArrays {
    float* prevLinkStrainI = nullptr;    ///< per link: link strains of the previous sub-frame
    float* prevLinkStrainJ = nullptr;
    float* prevLinkStrainK = nullptr;
    float* linkStrainI = nullptr;        ///< per link: deviation from the rest offset, node's frame
    float* linkStrainJ = nullptr;
    float* linkStrainK = nullptr;
    float* restOffsetX = nullptr;        ///< per link: rest offset, turned with the node
    float* restOffsetY = nullptr;
    float* restOffsetZ = nullptr;
    float* nodeFrame = nullptr;          ///< tiled: rest frame at the node
    float* nodeFrameInv = nullptr;       ///< tiled: its inverse
    float* edgeFrameI = nullptr;         ///< tiled: rest frames of the node's i, j, k edges
    float* edgeFrameJ = nullptr;
    float* edgeFrameK = nullptr;
    float* cellFrame = nullptr;          ///< tiled: rest frame of the cell whose lowest corner is the node
    float* prevEdgeStrain = nullptr;     ///< tiled: edge strains of the previous link strains
    float* edgeStrain = nullptr;         ///< tiled: edge strains of the current link strains
    float* cellStrain = nullptr;         ///< tiled: cell average of the current edge strains
    float* cellStress = nullptr;         ///< tiled: cell and edge stresses, kept on the last
    float* edgeStress = nullptr;         ///< sub-frame of a frame only (nothing reads the others)
    ZMATRIX* cellForce = nullptr;        ///< the stresses' products with the rest frames
    ZMATRIX* edgeForce = nullptr;
    ZVECTOR* accel = nullptr;            ///< acceleration of the sub-frame
    ZVECTOR* rotVec = nullptr;           ///< rotation vector of the sub-frame
    float* linkDevX = nullptr;           ///< per link: link deviations of the second phase, kept on
                                         ///< the last sub-frame of a frame only
    float* linkDevY = nullptr;
    float* linkDevZ = nullptr;

    /// Allocates every array zeroed, of the sizes of its kind.
    void allocate(const ZArraySizes& sizes);
    /// Frees every array (null afterwards).
    void release();
};

/// The solver's arrays of the work space of the phases.
struct ZSolverWorkArrays {
    ZVECTOR* bodyRel = nullptr;          ///< work vectors of the whole-body turn
    ZVECTOR* bodyPred = nullptr;
    ZVECTOR* bodyDisp = nullptr;
    ZVECTOR* frameStartPos = nullptr;    ///< positions at the start of the frame
    float* linkPosX = nullptr;           ///< x, y, z of the positions, copied by commitStep for the
    float* linkPosY = nullptr;           ///< link rows of the second phase (entry 0 zero)
    float* linkPosZ = nullptr;

    /// Allocates every array zeroed, of the sizes of its kind.
    void allocate(const ZArraySizes& sizes);
    /// Frees every array (null afterwards).
    void release();
};

#endif  // ZELLOID_SOLVER_ARRAYS_H
