// zobject_foundation.cpp - the tables derived from the lattice: cell-fill
// flags, neighbours, difference stencils, filled-cell counts and volume
// shares, and the surface faces and collision edges built from them.
//
// Entry 0 of every table is zero and stands for a missing neighbour, so that
// a stencil that meets no node reads an empty cell.
#include <cstring>
#include <initializer_list>

#include "base/diagnostics.h"
#include "base/zl_math.h"
#include "gel/zobject.h"

namespace {

// Allocates n + 1 zeroed entries, so that nodes 1..n index the table directly and entry 0 stays
// the zero slot for a missing neighbour.
template <typename T>
T* NewTable(int n) {
    return new T[n + 1]();
}

// Zeroes entries 0..n. A null table is skipped, so tables that were never allocated may be passed
// in.
template <typename T>
void ClearTable(T* t, int n) {
    if (t != nullptr) std::memset(static_cast<void*>(t), 0, sizeof(T) * (static_cast<size_t>(n) + 1));
}

/// The diagonal neighbour reached along two axes in either order: a missing
/// path gives the other, two paths that disagree give none (and a report).
int DiagonalNeighbour(int n, int a, int b, const char* format) {
    // Example: a = 0 and b = 7 gives 7; a = 7 and b = 7 gives 7; a = 7 and b = 9 reports n, a, n,
    // b through format and gives 0. Two zeros give 0.
    if (a == 0) return b;
    if (b == 0 || a == b) return a;
    ZDiag(format, n, a, n, b);
    return 0;
}

/// 1 when any of the four cells is filled.
int AnyFilled(const int* F, int a, int b, int c, int d) {
    // F[0] is 0, so a missing neighbour never counts as a filled cell.
    return (F[a] == 1 || F[b] == 1 || F[c] == 1 || F[d] == 1) ? 1 : 0;
}

}  // namespace

void ZObject::allocFoundation(int n) {
    // The tables are allocated only once. A later call while cellFill exists keeps the old tables
    // whatever n is, so resizing needs destroyFoundation first.
    if (cellFill != nullptr || n < 0) return;
    cellFill = NewTable<int>(n);
    nbIm = NewTable<int>(n);
    nbJm = NewTable<int>(n);
    nbKm = NewTable<int>(n);
    nbIp = NewTable<int>(n);
    nbJp = NewTable<int>(n);
    nbKp = NewTable<int>(n);
    cdWeightI = NewTable<float>(n);
    cdWeightJ = NewTable<float>(n);
    cdWeightK = NewTable<float>(n);
    selectorI = NewTable<int>(n);
    selectorJ = NewTable<int>(n);
    selectorK = NewTable<int>(n);
    forwardI = NewTable<int>(n);
    forwardJ = NewTable<int>(n);
    forwardK = NewTable<int>(n);
    plusCellsI = NewTable<int>(n);
    plusCellsJ = NewTable<int>(n);
    plusCellsK = NewTable<int>(n);
    volumeShare = NewTable<float>(n);
}

// Clears through npts. This also zeroes vel and dispX/Y/Z, which this file does not allocate; any
// of them that is null is skipped.
void ZObject::clearFoundation() {
    if (cellFill == nullptr) return;
    for (int* t : {cellFill, nbIm, nbJm, nbKm, nbIp, nbJp, nbKp, selectorI, selectorJ, selectorK, forwardI,
                   forwardJ, forwardK, plusCellsI, plusCellsJ, plusCellsK})
        ClearTable(t, npts);
    for (float* t : {cdWeightI, cdWeightJ, cdWeightK, volumeShare, dispX, dispY, dispZ}) ClearTable(t, npts);
    ClearTable(vel, npts);
}

void ZObject::destroyFoundation() {
    // Destroying tables that were never built only reports and returns.
    if (cellFill == nullptr) {
        ZDiag("ZObject::destroyFoundation: doesn't exist!\n");
        return;
    }
    for (int** t : {&cellFill, &nbIm, &nbJm, &nbKm, &nbIp, &nbJp, &nbKp, &selectorI, &selectorJ, &selectorK,
                    &forwardI, &forwardJ, &forwardK, &plusCellsI, &plusCellsJ, &plusCellsK}) {
        delete[] *t;
        *t = nullptr;
    }
    for (float** t : {&cdWeightI, &cdWeightJ, &cdWeightK, &volumeShare}) {
        delete[] *t;
        *t = nullptr;
    }
    // The face and edge lists go with the tables, and their counts drop to 0 so that no reader
    // walks a freed list.
    delete[] faceList;
    faceList = nullptr;
    faces = 0;
    delete[] edgeList;
    edgeList = nullptr;
    edges = 0;
}

// Column c is the derivative of reference position along lattice axis c, divided by metric. With
// selector 0 it is the central difference (plus - minus) * 0.5. With selector 1 it is plus - p,
// and with selector -1 it is (minus - p) * -1. Example: plus x = 2, minus x = 0, p x = 1, metric
// 1, selector 0 gives (2 - 0) * 0.5 = 1.
void ZObject::nodeGradient(int n, ZMATRIX* out) {
    *out = ZMATRIX{};
    ZDYNREC* dyn = dynState(0);
    // No dynamic records, no foundation, n outside 1..npts, or a metric of at most 0.01 leaves the
    // zero matrix.
    if (dyn == nullptr || cellFill == nullptr || n < 1 || n > npts || metric <= 0.01f) return;
    // Node 0 (a missing neighbour) reads as the origin whatever element 0 holds.
    auto P = [dyn](int m) { return m == 0 ? ZVECTOR{0.0f, 0.0f, 0.0f} : dyn[m].refPos; };
    const ZVECTOR p = P(n);
    // The selectors, weights and forward flags of n must already be set, as buildFoundation does
    // before it calls this.
    const int plus[3] = {nbIp[n], nbJp[n], nbKp[n]};
    const int minus[3] = {nbIm[n], nbJm[n], nbKm[n]};
    const float weight[3] = {cdWeightI[n], cdWeightJ[n], cdWeightK[n]};
    const int sel[3] = {selectorI[n], selectorJ[n], selectorK[n]};
    const int fwd[3] = {forwardI[n], forwardJ[n], forwardK[n]};
    for (int c = 0; c < 3; ++c) {
        const ZVECTOR a = P(plus[c]);
        const ZVECTOR b = P(minus[c]);
        const ZVECTOR f = P(fwd[c] != 0 ? plus[c] : minus[c]);
        const float s = static_cast<float>(sel[c]);
        const float col[3] = {(a.x - b.x) * weight[c] + (f.x - p.x) * s, (a.y - b.y) * weight[c] + (f.y - p.y) * s,
                              (a.z - b.z) * weight[c] + (f.z - p.z) * s};
        for (int r = 0; r < 3; ++r) out->m[3 * r + c] = col[r] / metric;
    }
}

void ZObject::buildFoundation() {
    // Builds everything in two loops. The first copies fill flags, clamped neighbours, positions
    // and velocities. The second derives per node the diagonals, difference stencils, gradient
    // metric, cell counts and volume share. Faces and edges are built last from these.
    ZTOPREC* top = topState(0);
    ZDYNREC* dyn = dynState(0);
    if (top == nullptr || dyn == nullptr) return;
    allocFoundation(npts);
    // Clearing is needed because allocFoundation may hand back tables filled by an earlier build.
    clearFoundation();

    // A neighbour outside the gel would index past every table: it counts as none.
    auto node = [this](int32_t m) { return (m >= 0 && m <= npts) ? m : 0; };
    int* F = cellFill;
    // This loop must finish before the next one, because the diagonals read the neighbour entries
    // of other nodes.
    for (int n = 1; n <= npts; ++n) {
        F[n] = top[n].cellFilled != 0 ? 1 : 0;
        nbIm[n] = node(top[n].nb[0]);
        nbIp[n] = node(top[n].nb[1]);
        nbJm[n] = node(top[n].nb[2]);
        nbJp[n] = node(top[n].nb[3]);
        nbKm[n] = node(top[n].nb[4]);
        nbKp[n] = node(top[n].nb[5]);
        pos[n] = dyn[n].pos;
        vel[n] = dyn[n].vel;
    }

    const float metric3 = metric * metric * metric;
    for (int n = 1; n <= npts; ++n) {
        const int im = nbIm[n], jm = nbJm[n], km = nbKm[n];
        const int dij = DiagonalNeighbour(n, nbIm[jm], nbJm[im], "ijm1[%d] = %d, jim1[%d] = %d\n");
        const int dik = DiagonalNeighbour(n, nbIm[km], nbKm[im], "ikm1[%d] = %d, kim1[%d] = %d\n");
        const int djk = DiagonalNeighbour(n, nbJm[km], nbKm[jm], "jkm1[%d] = %d, kjm1[%d] = %d\n");
        // The corner reached by all three minus steps is taken from whichever diagonal gives one
        // first (x, then y, then z). A disagreement is only reported; the first nonzero value is
        // still used.
        const int x = nbIm[djk], y = nbJm[dik], z = nbKm[dij];
        const int dijk = x != 0 ? x : y != 0 ? y : z;
        if ((x != 0 && x != dijk) || (y != 0 && y != dijk) || (z != 0 && z != dijk))
            ZDiag("mmi = %d, mmj = %d, mmk = %d\n", x, y, z);

        // A node with no k neighbour on either side is treated as a sheet, so its k selector and k
        // weight are 0.
        const bool flatNode = nbKm[n] == 0 && nbKp[n] == 0;
        // The first four cells lie on the plus-i side of the node and the last four on the minus
        // side. A result of 1 (only plus filled) picks a forward difference, -1 a backward one,
        // and 0 (both or neither) the central difference with weight 0.5.
        selectorI[n] = AnyFilled(F, n, km, jm, djk) - AnyFilled(F, im, dik, dij, dijk);
        selectorJ[n] = AnyFilled(F, n, km, im, dik) - AnyFilled(F, jm, djk, dij, dijk);
        selectorK[n] = flatNode ? 0 : AnyFilled(F, n, jm, im, dij) - AnyFilled(F, km, djk, dik, dijk);
        cdWeightI[n] = selectorI[n] == 0 ? 0.5f : 0.0f;
        cdWeightJ[n] = selectorJ[n] == 0 ? 0.5f : 0.0f;
        cdWeightK[n] = (selectorK[n] == 0 && !flatNode) ? 0.5f : 0.0f;
        forwardI[n] = selectorI[n] == 1 ? 1 : 0;
        forwardJ[n] = selectorJ[n] == 1 ? 1 : 0;
        forwardK[n] = selectorK[n] == 1 ? 1 : 0;

        ZMATRIX J;
        nodeGradient(n, &J);
        // The metric of the lattice directions (Jt J) does not depend on how
        // the gel is turned in the world, so a tilted sheet keeps its area.
        ZMATRIX Jt, G;
        ZTransposeMatrix(&J, &Jt);
        ZMatrixTimesTransposed(&Jt, &Jt, &G);
        // For a sheet node the third row and column are zeroed and the corner is set to 1, so the
        // determinant is the in-plane area factor rather than 0.
        if (flatNode) {
            G.m[2] = G.m[5] = G.m[6] = G.m[7] = 0.0f;
            G.m[8] = 1.0f;
        }

        // Counts the filled cells among the four on the plus side of each axis, from 0 to 4.
        // buildEdges keeps a link only where exactly one is filled.
        plusCellsI[n] = F[n] + F[jm] + F[djk] + F[km];
        plusCellsJ[n] = F[n] + F[im] + F[dik] + F[km];
        plusCellsK[n] = F[n] + F[im] + F[jm] + F[dij];

        // T is the number of filled cells among the eight around the node, each adding an eighth.
        // Example: metric 1, G the identity and all eight filled gives 8 * 1 * 1 * 0.125 = 1.
        const int T = F[n] + F[im] + F[jm] + F[km] + F[dij] + F[dik] + F[djk] + F[dijk];
        volumeShare[n] = static_cast<float>(T) * metric3 * ZDeterminantMatrix(&G) * 0.125f;
    }
    buildFaces();
    buildEdges();
}

void ZObject::buildFaces() {
    if (cellFill == nullptr) return;
    const int* F = cellFill;
    // Counted first with the same tests, then listed in the same order.
    for (int pass = 0; pass < 2; ++pass) {
        int count = 0;
        auto add = [&](int a, int b, int c, int d) {
            ++count;
            if (pass == 1) faceList[count] = ZFACE4{{a, b, c, d}};
        };
        for (int n = 1; n <= npts; ++n) {
            const int ip = nbIp[n], jp = nbJp[n];
            const int q = jp != 0 ? nbIp[jp] : 0;
            // A quad is emitted where the fill of cell n differs from the cell across -k. The two
            // windings are reverse orders of the same quad, chosen by which side is filled.
            const int below = F[nbKm[n]];
            if (ip != 0 && jp != 0 && q != 0 && below != F[n]) {
                if (below - F[n] == 1)
                    add(n, jp, q, ip);
                else
                    add(n, ip, q, jp);
            }
        }
        for (int n = 1; n <= npts; ++n) {
            const int ip = nbIp[n], kp = nbKp[n];
            const int behind = F[nbJm[n]];
            if (ip != 0 && kp != 0 && nbIp[kp] != 0 && behind != F[n]) {
                const int q = nbKp[ip];
                if (behind - F[n] == 1)
                    add(n, ip, q, kp);
                else
                    add(n, kp, q, ip);
            }
        }
        for (int n = 1; n <= npts; ++n) {
            const int jp = nbJp[n], kp = nbKp[n];
            const int q = kp != 0 ? nbJp[kp] : 0;
            const int left = F[nbIm[n]];
            if (jp != 0 && kp != 0 && q != 0 && left != F[n]) {
                if (left - F[n] == 1)
                    add(n, kp, q, jp);
                else
                    add(n, jp, q, kp);
            }
        }
        if (pass == 0) {
            // The new list holds count + 1 zeroed entries, with faces in 1..count and entry 0
            // unused.
            ZFACE4* made = new ZFACE4[count + 1]();  // before the old list goes
            delete[] faceList;
            faceList = made;
            faces = count;
        }
    }
}

void ZObject::buildEdges() {
    if (cellFill == nullptr) return;
    // Whether the gel is flat is decided from node 1 alone. A flat gel lists every i and j link as
    // an edge, while k links still need exactly one filled plus cell.
    const bool flat = npts >= 1 && nbKm[1] == 0 && nbKp[1] == 0;
    for (int pass = 0; pass < 2; ++pass) {
        int count = 0;
        auto add = [&](int a, int b) {
            ++count;
            if (pass == 1) edgeList[count] = ZLINE2{{a, b}};
        };
        for (int n = 1; n <= npts; ++n)
            if (nbIp[n] != 0 && (plusCellsI[n] == 1 || flat)) add(n, nbIp[n]);
        for (int n = 1; n <= npts; ++n)
            if (nbJp[n] != 0 && (plusCellsJ[n] == 1 || flat)) add(n, nbJp[n]);
        for (int n = 1; n <= npts; ++n)
            if (nbKp[n] != 0 && plusCellsK[n] == 1) add(n, nbKp[n]);
        if (pass == 0) {
            // As with faces, entry 0 stays empty and edges fill 1..count.
            ZLINE2* made = new ZLINE2[count + 1]();  // before the old list goes
            delete[] edgeList;
            edgeList = made;
            edges = count;
        }
    }
}
