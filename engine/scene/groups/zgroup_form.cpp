// zgroup_form.cpp - the form's edits of a gel that may belong to a gel group.
// Everything that can refuse an edit is checked, and the new gel is built,
// before the old gel is deleted, so a refused edit changes no gel.
#include "groups/zgroup_form.h"

#include <cstdlib>

#include "states/state_sets.h"

namespace {

int* CubeCount(ZCUBE* c, int axis) { return axis == 0 ? &c->ni : axis == 1 ? &c->nj : &c->nk; }

/// Takes gel off the list that holds it and deletes it (its watchers unbind
/// what else refers to it).
void DeleteGel(ZObject* gel) {
    if (ZGroup* holder = ZGroup::groupOf(gel)) holder->removeFromZList(gel);
    delete gel;
}

/// Moves origin by whole cells where the lattice grew or shrank at its lower end.
void ShiftOrigin(ZVECTOR* origin, const ZCUBE& before, const ZCUBE& after, const bool low[3], float metric) {
    const int d[3] = {after.ni - before.ni, after.nj - before.nj, after.nk - before.nk};
    float* o[3] = {&origin->x, &origin->y, &origin->z};
    for (int a = 0; a < 3; ++a)
        if (d[a] != 0 && low[a]) *o[a] -= static_cast<float>(d[a]) * metric;
}

/// True when the gel may be edited with group (none, or the group that lists it).
bool InGroup(ZGroup* group, const ZObject* gel) { return group == nullptr || ZGroup::groupOf(gel) == group; }

}  // namespace

ZObject* ZGroupForm::editTopology(ZForm* form, ZGroup* group, ZObject* gel, ZMATTER* matter, int op, int face) {
    if (form == nullptr || form->getCube() == nullptr || gel == nullptr || face < 1 || face > gel->faces ||
        gel->faceList == nullptr || !InGroup(group, gel))
        return nullptr;
    ZTOPREC* top = gel->mainSet != nullptr && gel->mainSet->npts == gel->npts
                       ? ZStateElements<ZTOPREC>(gel->mainSet, ZSK_TOP, 0)
                       : nullptr;
    if (top == nullptr) return nullptr;
    const ZFACE4& fc = gel->faceList[face];
    const int c0 = fc.node[0];
    const int c2 = fc.node[2];
    if (c0 < 1 || c0 > gel->npts) return nullptr;
    auto nb = [&](int n, int dir) { return (n >= 1 && n <= gel->npts) ? top[n].nb[dir] : 0; };
    int a = 0;
    if (c2 != 0 && nb(nb(c0, 1), 5) == c2)
        a = 1;
    else if (c2 != 0 && nb(nb(c0, 3), 1) == c2)
        a = 2;

    // The caller's record only receives the matter; the edit works on a copy.
    ZMATTER m{};
    gel->getMatterElt(1, 0, -1, &m);
    if (matter != nullptr) *matter = m;

    const float metric = gel->getMetric();
    int c[3] = {top[c0].i, top[c0].j, top[c0].k};
    const int filled = top[c0].cellFilled;
    const bool low[3] = {c[0] == 1, c[1] == 1, c[2] == 1};
    ZCUBE* box = form->getCube();
    const ZCUBE entry = *box;
    ZVECTOR origin{0.0f, 0.0f, 0.0f};
    ZForm::latticeOrigin(gel, &origin);

    bool grown = false;
    if (op == 1) {
        if (c[a] == 1) {
            form->cubeFromObject(gel, a, 1);
            c[a] = 2;
            grown = true;
        }
        if (c[a] == *CubeCount(box, a)) {
            *CubeCount(box, a) += 1;
            grown = true;
        }
    }
    const ZCUBE A = entry;
    if ((op == 1 && filled != 0) || (op == -1 && filled == 0)) c[a] -= 1;
    if (grown || !form->hasArrays()) form->reCreate();
    const ZCUBE C = *box;
    form->reCreateObject(gel);
    if (op == 1) form->fillElement(c[0], c[1], c[2]);
    if (op == -1) form->emptyElement(c[0], c[1], c[2]);

    const int geln = gel->geln;
    ZObject* made = form->createGel(geln, gel->clock.fps, gel->getFirstFrame(), gel->getLastFrame(), &m);
    if (made == nullptr) {
        // Nothing to build (no cell left): the gel stays as it was.
        if (grown) form->cubeFromObject(gel, a, -1);
        *box = entry;
        form->reCreate();
        form->reCreateObject(gel);
        return nullptr;
    }
    DeleteGel(gel);
    form->objectExtent(made);
    const ZCUBE D = *box;
    if (op == -1 && (D.ni != C.ni || D.nj != C.nj || D.nk != C.nk)) form->reCreate();
    ShiftOrigin(&origin, A, D, low, metric);
    form->alignObjects(made, &origin);
    made->makePhysical(0);
    made->initialise(-1);
    made->setState(0);
    if (group != nullptr) group->addToZList(made);
    return made;
}

ZObject* ZGroupForm::extrudeObject(ZForm* form, ZGroup* group, ZObject* gel, ZMATTER* matter, int axis, int n) {
    if (form == nullptr || form->getCube() == nullptr || gel == nullptr || n < 0 || !InGroup(group, gel))
        return nullptr;
    ZCUBE* box = form->getCube();
    const ZCUBE entry = *box;
    const float metric = box->metric;
    // Axes outside 1..3 and -1..-3, and n = 0, add no layer: the gel is
    // rebuilt from the form as it is.
    const bool grows = n > 0 && axis != 0 && std::abs(axis) <= 3;
    const int a = grows ? std::abs(axis) - 1 : 0;
    const bool low[3] = {axis == -1, axis == -2, axis == -3};

    form->objectExtent(gel);
    const ZCUBE A = *box;
    if (grows && (*CubeCount(box, a) < 1 || *CubeCount(box, a) > kMaxExtrudedPoints - n)) {
        *box = entry;
        return nullptr;
    }
    ZVECTOR origin{0.0f, 0.0f, 0.0f};
    ZForm::latticeOrigin(gel, &origin);
    if (grows && axis > 0)
        *CubeCount(box, a) += n;
    else if (grows)
        form->cubeFromObject(gel, a, n);
    form->reCreate();
    form->reCreateObject(gel);
    form->extrudeCells(axis, n);

    ZMATTER m{};
    if (matter != nullptr) m = *matter;
    ZObject* made = form->createGel(gel->geln, gel->clock.fps, gel->getFirstFrame(), gel->getLastFrame(),
                                    matter != nullptr ? &m : nullptr);
    if (grows && axis < 0) form->cubeFromObject(gel, a, -n);
    if (made == nullptr) {
        *box = entry;
        form->reCreate();
        return nullptr;
    }
    DeleteGel(gel);
    form->objectExtent(made);
    const ZCUBE B = *box;
    ShiftOrigin(&origin, A, B, low, metric);
    form->alignObjects(made, &origin);
    return made;
}
