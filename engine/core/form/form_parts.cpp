// form_parts.cpp - the parts of a form's filled cells that share no node:
// cells that touch at a face, an edge or a corner hold one node in common
// and move together; cells apart by an empty layer do not.
#include <vector>

#include "form/form.h"

int ZForm::countParts() const {
    if (!hasArrays()) return 0;
    const int ci = ni - 1, cj = nj - 1, ck = isFlat() ? 1 : nk - 1;
    if (ci < 1 || cj < 1 || ck < 1) return 0;
    // A cell is seen once: marked when it joins the search, so the list
    // holds each cell at most once.
    std::vector<char> seen(static_cast<size_t>(npoints) + 1, 0);
    std::vector<ZFORMCOORD> todo;
    int parts = 0;
    for (int k = 1; k <= ck; ++k)
        for (int j = 1; j <= cj; ++j)
            for (int i = 1; i <= ci; ++i) {
                const int p = cellIndex(i, j, k);
                if (cellMark(i, j, k) == 0 || seen[p] != 0) continue;
                ++parts;
                seen[p] = 1;
                todo.push_back(ZFORMCOORD{i, j, k});
                while (!todo.empty()) {
                    const ZFORMCOORD c = todo.back();
                    todo.pop_back();
                    for (int dk = -1; dk <= 1; ++dk)
                        for (int dj = -1; dj <= 1; ++dj)
                            for (int di = -1; di <= 1; ++di) {
                                const int a = c.i + di, b = c.j + dj, d = c.k + dk;
                                if (cellMark(a, b, d) == 0) continue;  // no cell, or outside the box
                                const int q = cellIndex(a, b, d);
                                if (seen[q] != 0) continue;
                                seen[q] = 1;
                                todo.push_back(ZFORMCOORD{a, b, d});
                            }
                }
            }
    return parts;
}
