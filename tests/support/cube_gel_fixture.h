// cube_gel_fixture.h - a physical n x n x n gel built through the form, for
// the collision tests.
#ifndef ZELLOID_TESTS_CUBE_GEL_FIXTURE_H
#define ZELLOID_TESTS_CUBE_GEL_FIXTURE_H

#include "form/form.h"
#include "gel/zobject.h"
#include "states/state_sets.h"

/// A physical n x n x n gel of spacing h centred at c (fps 30, open end),
/// or null when the form builds none.
inline ZObject* MakeCubeGel(int geln, int n, float h, ZVECTOR c) {
    ZCUBE cube = {n, n, n, h, 1.0f, 1.0f, 1.0f};
    ZForm form(&cube);
    form.fill();
    ZObject* g = form.createGel(geln, 30, 0, 0, nullptr);
    if (g == nullptr) return nullptr;
    g->translate(0, &c);
    g->translate(ZSTATE_REST, &c);
    g->createAState(0);
    return g;
}

#endif  // ZELLOID_TESTS_CUBE_GEL_FIXTURE_H
