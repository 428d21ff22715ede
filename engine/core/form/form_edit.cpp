// form_edit.cpp - lattice edits between the form and existing gels: marking a
// gel's cells, shifting its lattice coordinates, extruding cell layers and
// re-placing a rebuilt gel.
#include <climits>

#include "form/form.h"
#include "gel/zobject.h"
#include "states/state_sets.h"

namespace {

ZTOPREC* topology(ZObject* gel) {
    return gel != nullptr ? ZStateElements<ZTOPREC>(gel->mainSet, ZSK_TOP, 0) : nullptr;
}

/// Nodes that both the gel's count and its stored records cover (a gel read
/// from a file may claim more nodes than its sets hold).
int recordNodes(ZObject* gel) {
    if (gel == nullptr || gel->mainSet == nullptr) return 0;
    return gel->npts < gel->mainSet->npts ? gel->npts : gel->mainSet->npts;
}

/// The box of a gel: the largest lattice coordinates (0 without nodes), the
/// gel's metric and unit scale factors.
void writeCubeFromGel(ZObject* gel, ZCUBE* cube) {
    if (gel == nullptr || cube == nullptr) return;
    int mi = 0, mj = 0, mk = 0;
    if (ZTOPREC* top = topology(gel)) {
        const int nodes = recordNodes(gel);
        for (int n = 1; n <= nodes; ++n) {
            if (top[n].i > mi) mi = top[n].i;
            if (top[n].j > mj) mj = top[n].j;
            if (top[n].k > mk) mk = top[n].k;
        }
    }
    cube->ni = mi;
    cube->nj = mj;
    cube->nk = mk;
    cube->metric = gel->metric;
    cube->sx = cube->sy = cube->sz = 1.0f;
}

}  // namespace

void ZForm::reCreateObject(ZObject* gel) {
    ZTOPREC* top = topology(gel);
    if (!hasArrays() || top == nullptr) return;
    const int nodes = recordNodes(gel);
    for (int n = 1; n <= nodes; ++n) {
        const ZTOPREC& t = top[n];
        const int p = cellIndex(t.i, t.j, t.k);
        if (p == 0) continue;  // a node outside the form's box marks nothing
        // Any non-zero flag is a filled cell.
        cell[p] = t.cellFilled != 0 ? 1 : 0;
        if (t.cellFilled != 0) markCorners(t.i, t.j, t.k);
    }
}

void ZForm::objectExtent(ZObject* gel) {
    ZTOPREC* top = topology(gel);
    if (top == nullptr) return;
    const int nodes = recordNodes(gel);
    if (nodes >= 1) {
        // Starting from the first node's values keeps any coordinate range right.
        int li = INT_MAX, lj = INT_MAX, lk = INT_MAX;
        for (int n = 1; n <= nodes; ++n) {
            if (top[n].i < li) li = top[n].i;
            if (top[n].j < lj) lj = top[n].j;
            if (top[n].k < lk) lk = top[n].k;
        }
        for (int n = 1; n <= nodes; ++n) {
            top[n].i -= li - 1;
            top[n].j -= lj - 1;
            top[n].k -= lk - 1;
        }
    }
    writeCubeFromGel(gel, cube);
}

void ZForm::cubeFromObject(ZObject* gel, int axis, int d) {
    ZTOPREC* top = topology(gel);
    if (top == nullptr) return;
    const int nodes = recordNodes(gel);
    for (int n = 1; n <= nodes; ++n) {
        if (axis == 0) top[n].i += d;
        else if (axis == 1) top[n].j += d;
        else if (axis == 2) top[n].k += d;
    }
    writeCubeFromGel(gel, cube);
}

// Layers are indexed along one axis (0 i, 1 j, 2 k); every point or cell of
// the box with that coordinate belongs to the layer.
void ZForm::copyLayer(int* marks, int axis, int from, int to) {
    for (int k = 1; k <= nk; ++k)
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i) {
                const int c = axis == 0 ? i : axis == 1 ? j : k;
                if (c != to) continue;
                const int src = cellIndex(axis == 0 ? from : i, axis == 1 ? from : j,
                                          axis == 2 ? from : k);
                marks[cellIndex(i, j, k)] = src != 0 ? marks[src] : 0;
            }
}

void ZForm::copyPointLayer(int axis, int from, int to) { copyLayer(used, axis, from, to); }

void ZForm::copyCellLayer(int axis, int from, int to) { copyLayer(cell, axis, from, to); }

void ZForm::clearCellLayer(int axis, int layer) {
    for (int k = 1; k <= nk; ++k)
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i)
                if ((axis == 0 ? i : axis == 1 ? j : k) == layer) cell[cellIndex(i, j, k)] = 0;
}

void ZForm::extrudeCells(int axis, int n) {
    if (!hasArrays() || n < 1) return;
    const int a = axis > 0 ? axis - 1 : -axis - 1;
    if (a < 0 || a > 2) return;
    const int size = a == 0 ? ni : a == 1 ? nj : nk;
    // A box that was one layer thick before it grew along k: its one cell
    // layer shares the point layer, so that layer is what the new layers repeat.
    const bool wasFlat = a == 2 && size - n == 1;
    if (axis > 0) {
        const int last = size - n;  // outermost point layer before growing
        for (int m = 1; m <= n; ++m) copyPointLayer(a, last, last + m);
        if (wasFlat) {
            for (int m = 2; m <= n; ++m) copyCellLayer(a, 1, m);
        } else {
            for (int m = 1; m <= n; ++m) copyCellLayer(a, last - 1, last - 1 + m);
        }
    } else {
        for (int m = n; m >= 1; --m) {
            copyPointLayer(a, n + 1, m);
            copyCellLayer(a, n + 1, m);
        }
        // The old flat layer now lies on the last point layer, which holds no cells.
        if (wasFlat) clearCellLayer(a, n + 1);
    }
}

bool ZForm::latticeOrigin(ZObject* gel, ZVECTOR* out) {
    ZTOPREC* top = topology(gel);
    ZDYNREC* dyn = gel != nullptr ? ZStateElements<ZDYNREC>(gel->mainSet, ZSK_DYN, 0) : nullptr;
    if (top == nullptr || dyn == nullptr || recordNodes(gel) < 1 || out == nullptr) return false;
    const float m = gel->metric;
    out->x = dyn[1].refPos.x - static_cast<float>(top[1].i - 1) * m;
    out->y = dyn[1].refPos.y - static_cast<float>(top[1].j - 1) * m;
    out->z = dyn[1].refPos.z - static_cast<float>(top[1].k - 1) * m;
    return true;
}

void ZForm::alignObjects(ZObject* gel, ZVECTOR* origin) {
    if (origin == nullptr) return;
    ZVECTOR now;
    if (!latticeOrigin(gel, &now)) return;
    const float dx = origin->x - now.x, dy = origin->y - now.y, dz = origin->z - now.z;
    ZDYNREC* dyn = ZStateElements<ZDYNREC>(gel->mainSet, ZSK_DYN, 0);
    const int nodes = recordNodes(gel);
    for (int n = 1; n <= nodes; ++n) {
        dyn[n].refPos.x += dx;
        dyn[n].refPos.y += dy;
        dyn[n].refPos.z += dz;
    }
}
