// form_assoc.cpp - tying outside points to the form's cells in two steps:
// createMAssoc before the gel exists, castMAssoc after createGel.
#include <cmath>

#include "form/form.h"

bool ZForm::assocCell(float U, float V, float W, int* ci, int* cj, int* ck) const {
    // Anything beyond half a cell outside the box is outside; testing the
    // range first keeps NaN, infinities and huge values away from floor's
    // conversion to int.
    const bool flat = isFlat();
    if (!(U > -1.0f && U < static_cast<float>(ni) + 1.0f)) return false;
    if (!(V > -1.0f && V < static_cast<float>(nj) + 1.0f)) return false;
    if (flat ? !std::isfinite(W) : !(W > -1.0f && W < static_cast<float>(nk) + 1.0f)) return false;
    int i = static_cast<int>(std::floor(U));
    int j = static_cast<int>(std::floor(V));
    int k = flat ? 1 : static_cast<int>(std::floor(W));
    if (i == 0 && U > 0.5f) i = 1;
    if (j == 0 && V > 0.5f) j = 1;
    if (i == ni && U < static_cast<float>(ni) + 0.5f) i = ni - 1;
    if (j == nj && V < static_cast<float>(nj) + 0.5f) j = nj - 1;
    if (!flat) {
        if (k == 0 && W > 0.5f) k = 1;
        if (k == nk && W < static_cast<float>(nk) + 0.5f) k = nk - 1;
    }
    *ci = i;
    *cj = j;
    *ck = k;
    return true;
}

void ZForm::createMAssoc(float x, float y, float z, ZMVECTOR* mv) {
    if (!hasArrays() || mv == nullptr) return;
    const float metric = boxMetric();
    float U = 0.0f, V = 0.0f, W = 0.0f;
    int i = 0, j = 0, k = 0;
    bool inside = metric > 0.0f;
    if (inside) {
        const float r = 1.0f / metric;
        U = x * r + static_cast<float>(ni - 1) / 2.0f + 1.0f;
        V = y * r + static_cast<float>(nj - 1) / 2.0f + 1.0f;
        W = isFlat() ? z * r : z * r + static_cast<float>(nk - 1) / 2.0f + 1.0f;
        inside = assocCell(U, V, W, &i, &j, &k);
    }
    if (inside) inside = i >= 1 && i <= ni - 1 && j >= 1 && j <= nj - 1 && k >= 1 &&
                         (k <= nk - 1 || isFlat());
    if (!inside) {
        mv->element = 0;
        mv->u = mv->v = mv->w = 0.0f;
        return;
    }
    mv->u = U;
    mv->v = V;
    mv->w = W;
    markCell(i, j, k);
}

int ZForm::castMAssoc(int geln, ZMVECTOR* mv) {
    if (!hasArrays() || mv == nullptr) return 0;
    int i = 0, j = 0, k = 0;
    // A value no cell can hold leaves the association untied to any node.
    const bool found = assocCell(mv->u, mv->v, mv->w, &i, &j, &k);
    mv->geln = geln;
    if (!found) {
        mv->element = 0;
        return 0;
    }
    mv->u -= static_cast<float>(i);
    mv->v -= static_cast<float>(j);
    if (!isFlat()) mv->w -= static_cast<float>(k);
    const int p = cellIndex(i, j, k);
    mv->element = node[p];
    return p;
}
