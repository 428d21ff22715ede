// form.cpp - the gel form's arrays, point index and cell marks.
#include "form/form.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "base/diagnostics.h"

// With no cube, or a size allocArrays refuses, allocArrays gives a diagnostic and takes no arrays;
// otherwise empty zeroes the fresh ones.
ZForm::ZForm(ZCUBE* c) : cube(c) {
    allocArrays();
    empty();
}

ZForm::~ZForm() { freeArrays(); }

// Frees every array and zeroes the sizes and counts, so the range checks against npoints in the
// accessors below reject every index.
void ZForm::freeArrays() {
    delete[] used;
    delete[] cell;
    for (int*& w : work) {
        delete[] w;
        w = nullptr;
    }
    delete[] surface;
    delete[] node;
    delete[] px;
    delete[] py;
    delete[] pz;
    delete[] coords;
    used = cell = surface = node = nullptr;
    px = py = pz = nullptr;
    coords = nullptr;
    ni = nj = nk = 0;
    npoints = 0;
    lastNodes = 0;
}

void ZForm::allocArrays() {
    if (cube == nullptr) {
        ZDiag("ZForm::reCreate: no cube\n");
        return;
    }
    const int64_t a = cube->ni, b = cube->nj, c = cube->nk;
    // Each step stays far inside 64 bits: a, b and c are at most INT_MAX.
    if (a < 1 || b < 1 || c < 1 || a * b > kMaxFormPoints || a * b * c > kMaxFormPoints) {
        ZDiag("ZForm::reCreate: bad cube size %d x %d x %d\n", cube->ni, cube->nj, cube->nk);
        freeArrays();
        return;
    }
    // The arrays are indexed from 1, with entry 0 left as the answer for out-of-range cells, so
    // each holds points + 1 entries: a 2 x 3 x 4 cube has 24 points and arrays of 25.
    const int points = static_cast<int>(a * b * c);
    const size_t n = static_cast<size_t>(points) + 1;
    // Every array is made before the form takes any, so that a
    // std::bad_alloc leaves the form as it was.
    std::unique_ptr<int[]> u(new int[n]), ce(new int[n]), wk[6], su(new int[n]), no(new int[n]);
    for (auto& w : wk) w.reset(new int[n]);
    // Only the positions are zeroed here; the int arrays and coords get their values from empty,
    // which the constructor and reCreate call next.
    std::unique_ptr<float[]> x(new float[n]()), y(new float[n]()), z(new float[n]());
    std::unique_ptr<ZFORMCOORD[]> co(new ZFORMCOORD[n]);
    // The old arrays go only after every new one exists; from here on nothing allocates.
    freeArrays();
    ni = cube->ni;
    nj = cube->nj;
    nk = cube->nk;
    npoints = points;
    used = u.release();
    cell = ce.release();
    for (int w = 0; w < 6; ++w) work[w] = wk[w].release();
    surface = su.release();
    node = no.release();
    px = x.release();
    py = y.release();
    pz = z.release();
    coords = co.release();
}

// Without a cube the form drops its arrays, so it keeps none sized for an earlier cube.
void ZForm::reCreate() {
    if (cube == nullptr) {
        freeArrays();
        ZDiag("ZForm::reCreate: no cube\n");
        return;
    }
    allocArrays();
    empty();
}

// Zeroes entry 0 too, so it reads as unused and unmarked; the positions px, py, pz are not
// touched.
void ZForm::empty() {
    if (!hasArrays()) return;
    const size_t bytes = (static_cast<size_t>(npoints) + 1) * sizeof(int);
    std::memset(used, 0, bytes);
    std::memset(cell, 0, bytes);
    for (int* w : work) std::memset(w, 0, bytes);
    std::memset(surface, 0, bytes);
    std::memset(node, 0, bytes);
    std::memset(coords, 0, (static_cast<size_t>(npoints) + 1) * sizeof(ZFORMCOORD));
    lastNodes = 0;
}

// A non-finite metric reads as 0.
float ZForm::boxMetric() const { return std::isfinite(cube->metric) ? cube->metric : 0.0f; }

// Points run i fastest, then j, then k; any index outside the box gives 0. Example: ni 4, nj 3,
// (2, 1, 2) gives ((1 x 3 + 0) x 4) + 2 = 14.
int ZForm::cellIndex(int i, int j, int k) const {
    if (i < 1 || i > ni || j < 1 || j > nj || k < 1 || k > nk) return 0;
    // The sizes multiply to at most kMaxFormPoints, so the index fits an int.
    return ((k - 1) * nj + (j - 1)) * ni + i;
}

// Each accessor gives 0 outside 1..npoints or without arrays, as entry 0 would.
int ZForm::usedAt(int p) const { return (hasArrays() && p >= 1 && p <= npoints) ? used[p] : 0; }
int ZForm::cellAt(int p) const { return (hasArrays() && p >= 1 && p <= npoints) ? cell[p] : 0; }
int ZForm::surfaceAt(int p) const {
    return (hasArrays() && p >= 1 && p <= npoints) ? surface[p] : 0;
}
int ZForm::nodeAt(int p) const { return (hasArrays() && p >= 1 && p <= npoints) ? node[p] : 0; }

ZVECTOR ZForm::positionAt(int p) const {
    if (!hasArrays() || p < 1 || p > npoints) return ZVECTOR{0.0f, 0.0f, 0.0f};
    return ZVECTOR{px[p], py[p], pz[p]};
}

// A cell spans points i..i+1 on each axis, so it must start before the last layer; a box one layer
// thick (nk 1) still has cells at k 1.
bool ZForm::acceptsCell(int i, int j, int k) const {
    if (!hasArrays()) return false;
    if (i < 1 || i >= ni || j < 1 || j >= nj || k < 1) return false;
    return k < nk || (nk == 1 && k == 1);
}

int ZForm::cellMark(int i, int j, int k) const {
    // Marks left on the last point layer of an axis are not cells of the box.
    return acceptsCell(i, j, k) ? cell[cellIndex(i, j, k)] : 0;
}

void ZForm::markUsed(int i, int j, int k) {
    const int p = cellIndex(i, j, k);
    if (p != 0) used[p] = 1;  // entry 0 must keep reading as unused
}

// Corners past the box have index 0 and markUsed skips them, as with k 2 when nk is 1.
void ZForm::markCorners(int i, int j, int k) {
    for (int dk = 0; dk <= 1; ++dk)
        for (int dj = 0; dj <= 1; ++dj)
            for (int di = 0; di <= 1; ++di) markUsed(i + di, j + dj, k + dk);
}

void ZForm::markCell(int i, int j, int k) {
    cell[cellIndex(i, j, k)] = 1;
    markCorners(i, j, k);
}

// A point is a corner of the cells at offsets -1..0 on each axis; cellMark gives 0 for those
// outside the box, so it stays used while any marked cell still touches it.
void ZForm::recomputeUsed(int i, int j, int k) {
    const int p = cellIndex(i, j, k);
    if (p == 0) return;
    int any = 0;
    for (int dk = -1; dk <= 0; ++dk)
        for (int dj = -1; dj <= 0; ++dj)
            for (int di = -1; di <= 0; ++di)
                if (cellMark(i + di, j + dj, k + dk) != 0) any = 1;
    used[p] = any;
}

// Copies only the sizes, the metric and sx, sy, sz.
void ZForm::copyCube(const ZCUBE* src, ZCUBE* dst) {
    if (src == nullptr || dst == nullptr) return;
    dst->ni = src->ni;
    dst->nj = src->nj;
    dst->nk = src->nk;
    dst->metric = src->metric;
    dst->sx = src->sx;
    dst->sy = src->sy;
    dst->sz = src->sz;
}
