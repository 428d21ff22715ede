// astate_tiled_kernels.h - the per-node passes over the tiled per-node
// matrices (node_tiles.h), written once over a lane type of
// astate_integrate_kernels.h: the cell strains, stresses and accelerations of
// the first phase and the edge and cell frames of the second. Each lane holds
// one node and runs the operation sequence of that node, in the order of the
// scalar forms (no fused multiply-add), so every lane width gives the same
// bits. A group of W nodes that starts a tile (or an aligned part of one)
// reads and writes its own matrices with plain loads and stores; a
// neighbour's matrix comes from a row of node numbers, read as a run of
// consecutive nodes (node 0's lanes zero) when it is one, else lane by lane.
//
// As in astate_integrate_kernels.h, only templates are defined under
// ZL_LANES_FN, and each translation unit instantiates them with its own lane
// types alone.
#ifndef ZELLOID_ASTATE_TILED_KERNELS_H
#define ZELLOID_ASTATE_TILED_KERNELS_H

#include "base/matter_fields.h"
#include "solver/astate.h"
#include "solver/astate_integrate_kernels.h"
#include "solver/node_tiles.h"

namespace zl {
namespace linkrows {

/// The nodes of one row of node numbers (W ints), and how to read them: each
/// lane type's Row holds idx (the node numbers), run (every lane node 0 or
/// node base + lane), base and none (the lanes of node 0).
template <class L>
using NodeRow = typename L::Row;

template <class L>
ZL_LANES_FN NodeRow<L> nodeRow(const int* idx) {
    return L::nodeRow(idx);
}

/// Element k of the tiled matrices `a` at the nodes of row r (node 0 reads
/// zero). A run may read the tile after its last node: the tiled matrices
/// have a spare tile.
template <class L>
ZL_LANES_FN typename L::V atRow(const float* a, int k, const NodeRow<L>& r) {
    return L::template atRow<kMatrixRows>(a, k, r);
}

/// The W matrices of the group from e in a tiled array.
template <class L>
ZL_LANES_FN void loadTile(const float* a, int e, typename L::V out[9]) {
    for (int j = 0; j < 9; ++j) out[j] = L::load(a + tileSlot<kMatrixRows>(j, e));
}
template <class L>
ZL_LANES_FN void storeTile(float* a, int e, const typename L::V in[9]) {
    for (int j = 0; j < 9; ++j) L::store(a + tileSlot<kMatrixRows>(j, e), in[j]);
}

/// W node numbers n[l][...] chased one step further: out[l] = table[in[l]].
template <class L>
ZL_LANES_FN void chase(const int* table, const int* in, int out[L::W]) {
    for (int l = 0; l < L::W; ++l) out[l] = table[in[l]];
}

/// True at the lanes of the nodes with neither a k-1 nor a k+1 neighbour.
template <class L>
ZL_LANES_FN typename L::M flatLanes(const ZAState& s, int e) {
    return L::both(L::isZero(L::loadi(s.nbKm + e)), L::isZero(L::loadi(s.nbKp + e)));
}

/// Cell strains of the W nodes from e: column a is the mean of column a of
/// the edge strains of the cell's four edges along a.
template <class L>
ZL_LANES_FN void cellStrainGroup(ZAState& s, int e) {
    typedef typename L::V V;
    const float* G = s.edgeStrain;
    int jk[L::W], ki[L::W], ij[L::W];
    chase<L>(s.nbJp, s.nbKp + e, jk);
    chase<L>(s.nbKp, s.nbIp + e, ki);
    chase<L>(s.nbIp, s.nbJp + e, ij);
    const NodeRow<L> rows[3][3] = {{nodeRow<L>(s.nbJp + e), nodeRow<L>(s.nbKp + e), nodeRow<L>(jk)},
                                   {nodeRow<L>(s.nbKp + e), nodeRow<L>(s.nbIp + e), nodeRow<L>(ki)},
                                   {nodeRow<L>(s.nbJp + e), nodeRow<L>(s.nbIp + e), nodeRow<L>(ij)}};
    const V quarter = L::splat(0.25f);
#pragma GCC unroll 3
    for (int a = 0; a < 3; ++a)
#pragma GCC unroll 3
        for (int r = 0; r < 3; ++r) {
            const int k = 3 * r + a;
            const V g0 = L::load(G + s.matrixSlot(k, e));
            const V sum = ((g0 + atRow<L>(G, k, rows[a][0])) + atRow<L>(G, k, rows[a][1])) + atRow<L>(G, k, rows[a][2]);
            L::store(s.cellStrain + s.matrixSlot(k, e), quarter * sum);
        }
}

/// Stresses of the W nodes from e from their cell and edge strains (kept in
/// cellStress and edgeStress when keep is set), and their products with the
/// transposed rest frames (cellForce, edgeForce, plain matrices).
template <class L>
ZL_LANES_FN void stressGroup(ZAState& s, int e, float invDt, bool keep) {
    typedef typename L::V V;
    typedef typename L::M M;
    V A[9], G[9], Gp[9];
    loadTile<L>(s.cellStrain, e, A);
    loadTile<L>(s.edgeStrain, e, G);
    loadTile<L>(s.prevEdgeStrain, e, Gp);
    float w[L::W];
    for (int l = 0; l < L::W; ++l) w[l] = s.matter[e + l].m[kMatterThirdAxisWeight];
    const V wk = L::fromLanes(w);
    const M flat = flatLanes<L>(s, e);
    const V zero = L::splat(0.0f);
    const V mu[3] = {L::load(s.cellMuI + e), L::load(s.cellMuJ + e), L::load(s.cellMuK + e)};
    const V ax[3] = {L::load(s.edgeAxialI + e), L::load(s.edgeAxialJ + e), L::load(s.edgeAxialK + e)};
    const V sh[3] = {L::load(s.edgeShearI + e), L::load(s.edgeShearJ + e), L::load(s.edgeShearK + e)};
    const V dp[3] = {L::load(s.edgeDampI + e), L::load(s.edgeDampJ + e), L::load(s.edgeDampK + e)};

    // 1. Cell stress: normal terms from the other two diagonal strains,
    // shear with the coefficient of the column's axis; row 2 zero at a flat node.
    V S[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) S[3 * r + c] = mu[c] * A[3 * r + c];
    S[0] = L::load(s.cellLambdaI + e) * (A[4] + A[8]);
    S[4] = L::load(s.cellLambdaJ + e) * (A[8] + A[0]);
    S[8] = L::load(s.cellLambdaK + e) * (A[4] + A[0]);
    S[2] = S[2] * wk;
    S[5] = S[5] * wk;
    S[8] = S[8] * wk;
    for (int i = 6; i < 9; ++i) S[i] = L::select(flat, zero, S[i]);

    // 2-3. Edge stress (transposed strain) with its damping term.
    const V id = L::splat(invDt);
    V T[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const V t = r == c ? ax[r] * G[3 * r + r] : sh[r] * G[3 * c + r];
            V damp = dp[r] * (G[3 * c + r] - Gp[3 * c + r]) * id;
            if (c == 2) damp = damp * wk;
            T[3 * r + c] = t + damp;
        }
    for (int i = 6; i < 9; ++i) T[i] = L::select(flat, zero, T[i]);
    if (keep) {
        storeTile<L>(s.cellStress, e, S);
        storeTile<L>(s.edgeStress, e, T);
    }

    // 4-5. Stresses times the transposed rest frames.
    V CF[9], EF[3][9];
    loadTile<L>(s.cellFrame, e, CF);
    loadTile<L>(s.edgeFrameI, e, EF[0]);
    loadTile<L>(s.edgeFrameJ, e, EF[1]);
    loadTile<L>(s.edgeFrameK, e, EF[2]);
    V cf[9], ef[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const V* F = EF[r];
            cf[3 * r + c] = S[3 * r] * CF[3 * c] + S[3 * r + 1] * CF[3 * c + 1] + S[3 * r + 2] * CF[3 * c + 2];
            ef[3 * r + c] = T[3 * r] * F[3 * c] + T[3 * r + 1] * F[3 * c + 1] + T[3 * r + 2] * F[3 * c + 2];
        }
    // The forces stay plain matrices: the accelerations read them at eight
    // corners and three neighbours, a row of three components at a time.
    L::storeMat(s.cellForce + e, cf);
    L::storeMat(s.edgeForce + e, ef);
}

/// Edge frames of the W nodes from e: the means of the two end frames, node 0
/// adding zero; at a flat node the k edge's frame is the node frame.
template <class L>
ZL_LANES_FN void edgeFrameGroup(ZAState& s, int e) {
    typedef typename L::V V;
    V own[9];
    loadTile<L>(s.nodeFrame, e, own);
    const typename L::M flat = flatLanes<L>(s, e);
    const V half = L::splat(0.5f);
    const int* plus[3] = {s.nbIp + e, s.nbJp + e, s.nbKp + e};
    float* out[3] = {s.edgeFrameI, s.edgeFrameJ, s.edgeFrameK};
#pragma GCC unroll 3
    for (int a = 0; a < 3; ++a) {
        const NodeRow<L> far = nodeRow<L>(plus[a]);
#pragma GCC unroll 9
        for (int j = 0; j < 9; ++j) {
            const V mean = half * (atRow<L>(s.nodeFrame, j, far) + own[j]);
            L::store(out[a] + s.matrixSlot(j, e), a == 2 ? L::select(flat, own[j], mean) : mean);
        }
    }
}

/// Cell frames of the W nodes from e (column c the mean of column c of the
/// cell's four edge frames along c; at a flat node the i and j columns the
/// mean of its two edges), from the edge frames of the neighbours.
template <class L>
ZL_LANES_FN void cellFrameGroup(ZAState& s, int e) {
    typedef typename L::V V;
    int jk[L::W], ki[L::W], ij[L::W];
    chase<L>(s.nbJp, s.nbKp + e, jk);
    chase<L>(s.nbKp, s.nbIp + e, ki);
    chase<L>(s.nbIp, s.nbJp + e, ij);
    // Per column: the edge frames and the three neighbours whose edges it adds.
    const float* frames[3] = {s.edgeFrameI, s.edgeFrameJ, s.edgeFrameK};
    const NodeRow<L> rows[3][3] = {{nodeRow<L>(s.nbKp + e), nodeRow<L>(s.nbJp + e), nodeRow<L>(jk)},
                                   {nodeRow<L>(s.nbKp + e), nodeRow<L>(s.nbIp + e), nodeRow<L>(ki)},
                                   {nodeRow<L>(s.nbJp + e), nodeRow<L>(s.nbIp + e), nodeRow<L>(ij)}};
    const typename L::M flat = flatLanes<L>(s, e);
    const V quarter = L::splat(0.25f), half = L::splat(0.5f);
#pragma GCC unroll 3
    for (int r = 0; r < 3; ++r)
#pragma GCC unroll 3
        for (int c = 0; c < 3; ++c) {
            const int k = 3 * r + c;
            const float* F = frames[c];
            const V f0 = L::load(F + s.matrixSlot(k, e));
            const V f2 = atRow<L>(F, k, rows[c][1]);
            const V four = quarter * (((f0 + atRow<L>(F, k, rows[c][0])) + f2) + atRow<L>(F, k, rows[c][2]));
            L::store(s.cellFrame + s.matrixSlot(k, e), c == 2 ? four : L::select(flat, half * (f0 + f2), four));
        }
}

/// The passes over nodes first..last, four nodes at a time (one in the
/// scalar build), off the AVX2 path (astate_phases.cpp); the eight-lane forms
/// (astate_phases_avx2.cpp, only called on a processor with AVX2) hand the
/// nodes outside whole tiles to them.
void cellStrainsNarrow(ZAState& s, int first, int last);
void stressesNarrow(ZAState& s, int first, int last, float invDt, bool keep);
void edgeFramesNarrow(ZAState& s, int first, int last);
void cellFramesNarrow(ZAState& s, int first, int last);
void cellStrainsAvx2(ZAState& s, int first, int last);
void stressesAvx2(ZAState& s, int first, int last, float invDt, bool keep);
void edgeFramesAvx2(ZAState& s, int first, int last);
void cellFramesAvx2(ZAState& s, int first, int last);

}  // namespace linkrows
}  // namespace zl

#endif  // ZELLOID_ASTATE_TILED_KERNELS_H
