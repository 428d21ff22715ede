// form_fill.cpp - filling and emptying the form's cells.
#include <algorithm>
#include <cstring>

#include "form/form.h"

namespace {
constexpr int kCellEmpty = 0;
constexpr int kCellFilled = 1;
constexpr int kCellOutside = 2;  // only while autoFill runs
}  // namespace

void ZForm::fillElement(int i, int j, int k) {
    if (acceptsCell(i, j, k)) markCell(i, j, k);
}

void ZForm::emptyElement(int i, int j, int k) {
    if (!acceptsCell(i, j, k)) return;
    cell[cellIndex(i, j, k)] = kCellEmpty;
    for (int dk = 0; dk <= 1; ++dk)
        for (int dj = 0; dj <= 1; ++dj)
            for (int di = 0; di <= 1; ++di) recomputeUsed(i + di, j + dj, k + dk);
}

void ZForm::fillCube(int i0, int j0, int k0, int di, int dj, int dk) {
    if (!hasArrays()) return;
    // The ranges are worked out in 64 bits and clipped to the box's cells, so
    // extreme arguments neither overflow nor loop over cells that do not exist.
    const int64_t iEnd = std::max<int64_t>(int64_t{i0} + di - 2, 2);
    const int64_t jEnd = std::max<int64_t>(int64_t{j0} + dj - 2, 2);
    const int64_t kEnd = std::max<int64_t>(int64_t{k0} + dk - 2, 2);
    const int64_t iLo = std::max<int64_t>(i0, 1), iHi = std::min<int64_t>(iEnd, ni - 1);
    const int64_t jLo = std::max<int64_t>(j0, 1), jHi = std::min<int64_t>(jEnd, nj - 1);
    // A flat box has the one cell layer k = 1, as fillElement accepts it.
    const int64_t kLo = std::max<int64_t>(k0, 1), kHi = std::min<int64_t>(kEnd, isFlat() ? 1 : nk - 1);
    for (int64_t k = kLo; k <= kHi; ++k)
        for (int64_t j = jLo; j <= jHi; ++j)
            for (int64_t i = iLo; i <= iHi; ++i)
                markCell(static_cast<int>(i), static_cast<int>(j), static_cast<int>(k));
}

void ZForm::fill() {
    if (!hasArrays()) return;
    const size_t bytes = (static_cast<size_t>(npoints) + 1) * sizeof(int);
    std::memset(used, 0, bytes);
    std::memset(cell, 0, bytes);
    for (int* w : work) std::memset(w, 0, bytes);
    std::memset(surface, 0, bytes);
    for (int p = 1; p <= npoints; ++p) used[p] = 1;
    const int kCells = isFlat() ? 1 : nk - 1;
    for (int k = 1; k <= kCells; ++k)
        for (int j = 1; j < nj; ++j)
            for (int i = 1; i < ni; ++i) cell[cellIndex(i, j, k)] = kCellFilled;
}

int ZForm::autoFill() {
    if (!hasArrays() || isFlat() || ni < 2 || nj < 2 || nk < 2) return 0;
    const int ci = ni - 1, cj = nj - 1, ck = nk - 1;  // largest cell index per axis

    // Empty border cells are outside.
    for (int k = 1; k <= ck; ++k)
        for (int j = 1; j <= cj; ++j)
            for (int i = 1; i <= ci; ++i) {
                const bool border = i == 1 || i == ci || j == 1 || j == cj || k == 1 || k == ck;
                int& c = cell[cellIndex(i, j, k)];
                if (border && c == kCellEmpty) c = kCellOutside;
            }

    // Spread inwards; a cell marked in a sweep is seen by the cells after it.
    for (int sweep = 0; sweep < kAutoFillMaxSweeps; ++sweep) {
        bool marked = false;
        for (int i = 2; i <= ci - 1; ++i)
            for (int j = 2; j <= cj - 1; ++j)
                for (int k = 2; k <= ck - 1; ++k) {
                    int& c = cell[cellIndex(i, j, k)];
                    if (c != kCellEmpty) continue;
                    if (cell[cellIndex(i - 1, j, k)] == kCellOutside ||
                        cell[cellIndex(i + 1, j, k)] == kCellOutside ||
                        cell[cellIndex(i, j - 1, k)] == kCellOutside ||
                        cell[cellIndex(i, j + 1, k)] == kCellOutside ||
                        cell[cellIndex(i, j, k - 1)] == kCellOutside ||
                        cell[cellIndex(i, j, k + 1)] == kCellOutside) {
                        c = kCellOutside;
                        marked = true;
                    }
                }
        if (!marked) break;
    }

    int count = 0;
    for (int k = 1; k <= ck; ++k)
        for (int j = 1; j <= cj; ++j)
            for (int i = 1; i <= ci; ++i) {
                int& c = cell[cellIndex(i, j, k)];
                if (c == kCellEmpty) {
                    markCell(i, j, k);
                    ++count;
                } else if (c == kCellOutside) {
                    c = kCellEmpty;
                }
            }
    return count;
}
