// gobject_binding.cpp - a mesh bound to a gel: building a gel around the
// mesh, tying its points to a gel's cells, placing the gel by the mesh's
// transforms and following the deformed lattice.
//
// The mesh does not own its gel. It watches it instead (the gel object's
// watcher hook): when the gel is destroyed, the mesh is unbound, so it never
// reads a gel that is gone.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/diagnostics.h"
#include "base/matter_fields.h"
#include "base/zl_math.h"
#include "form/form.h"
#include "gel/zobject.h"
#include "geometry/gobject.h"

namespace {

/// The form of the createGGel in progress.
ZForm* g_formInUse = nullptr;

void freeFormInUse() {
    delete g_formInUse;
    g_formInUse = nullptr;
}

ZVECTOR negated(const ZVECTOR& v) { return ZVECTOR{-v.x, -v.y, -v.z}; }

ZVECTOR summed(const ZVECTOR& a, const ZVECTOR& b) { return ZVECTOR{a.x + b.x, a.y + b.y, a.z + b.z}; }

ZMATRIX inverseOf(const ZMATRIX& m) {
    ZMATRIX in = m;
    ZMATRIX out;
    ZInvertMatrix(&in, &out);
    return out;
}

// Moves the gel's current positions by v.
void shift(ZObject* gel, ZVECTOR v) { gel->translate(ZSTATE_CURRENT, &v); }

// Turns the gel's current positions about c by m.
void turn(ZObject* gel, ZVECTOR c, ZMATRIX m) { gel->rotate(ZSTATE_CURRENT, &c, &m); }

}  // namespace

ZForm* ZGelFormInUse() { return g_formInUse; }

int fitCubeToBounds(const ZWALLS* bounds, int axis, int ncells, ZCUBE* cube) {
    if (bounds == nullptr || cube == nullptr) return 0;
    const double ext[3] = {double(bounds->xmax) - double(bounds->xmin),
                           double(bounds->ymax) - double(bounds->ymin),
                           double(bounds->zmax) - double(bounds->zmin)};
    const float fext[3] = {bounds->xmax - bounds->xmin, bounds->ymax - bounds->ymin,
                           bounds->zmax - bounds->zmin};
    auto refuse = [cube]() {
        cube->ni = cube->nj = cube->nk = 0;
        cube->metric = 0.0f;
        return 0;
    };
    if (ncells < 2 || axis < 1 || axis > 4) return refuse();
    // A flat or degenerate extent along the sizing axis gives no cell size,
    // and an infinite one no count.
    for (double e : ext)
        if (!std::isfinite(e) || e < 0.0) return refuse();
    float E = fext[axis == 4 ? 0 : axis - 1];
    if (axis == 4) {
        if (fext[1] > E) E = fext[1];
        if (fext[2] > E) E = fext[2];
    }
    const float cell = E / static_cast<float>(ncells - 1);
    if (!(cell > 0.0f) || !std::isfinite(cell)) return refuse();
    int32_t n[3];
    for (int a = 0; a < 3; ++a) {
        const float q = fext[a] / cell;
        double c = std::floor(double(q));
        if (double(q) - c > 0.2) c += 1.0;
        c += 1.0;
        // Counts are compared in double so that no huge value reaches int.
        n[a] = c > 100.0 ? 101 : static_cast<int32_t>(c);
    }
    cube->ni = n[0] < 2 ? 2 : n[0];
    cube->nj = n[1] < 2 ? 2 : n[1];
    cube->nk = n[2] < 1 ? 1 : n[2];
    cube->metric = cell;
    cube->sx = cube->sy = cube->sz = 1.0f;
    return 1;
}

ZForm* ZCreateGGel(int dim, int axis, int ncells, const ZWALLS* bounds, ZVECTOR* centre, ZCUBE* cube,
                   ZMATTER* matter) {
    if ((dim != 2 && dim != 3) || axis == 0 || ncells < 1) return nullptr;
    if (bounds == nullptr || centre == nullptr || cube == nullptr || matter == nullptr) return nullptr;
    if (fitCubeToBounds(bounds, axis, ncells, cube) == 0) return nullptr;
    if (cube->metric < 0.01f) cube->metric = 0.01f;
    if (dim == 2 && cube->nk > 1) cube->nk = 1;
    if (dim == 3 && cube->nk < 2) cube->nk = 2;
    if (cube->ni > 100 || cube->nj > 100 || cube->nk > 100) {
        ZDiag("ZCreateGGel: Cube dims too large\n");
        return nullptr;
    }
    // Field 0 becomes the metric the way absScMatter mode 2 makes it so: the
    // old factor over the metric is folded into stiffness and damping, so the
    // gel is as stiff as the same matter on a form-built gel of this metric.
    ZAbsScaleMatter(2, cube->metric, matter);
    *centre = ZVECTOR{(bounds->xmin + bounds->xmax) * 0.5f, (bounds->ymin + bounds->ymax) * 0.5f,
                      (bounds->zmin + bounds->zmax) * 0.5f};
    freeFormInUse();
    g_formInUse = new ZForm(cube);
    return g_formInUse;
}

// --- Watching the bound gel ---

void GObject::bindGel(ZObject* gel) {
    if (gel == MGel) return;
    if (MGel != nullptr) MGel->removeWatcher(this, &GObject::boundGelDestroyed);
    MGel = gel;
    if (MGel != nullptr) MGel->addWatcher(this, &GObject::boundGelDestroyed);
}

void GObject::boundGelDestroyed(void* watcher, ZObject* gel) {
    GObject* g = static_cast<GObject*>(watcher);
    if (g == nullptr || g->MGel != gel) return;
    g->MGel = nullptr;  // the gel has already let go of this watcher
    g->MGeln = 0;
    g->stateFlags &= ~kGeoStateAssociated;
}

// --- Building a gel around the mesh ---

ZVECTOR GObject::restPoint(int i) const {
    const ZVECTOR& b = basePoints[i];
    if ((transformFlags & 3) == 0) return b;
    const ZMATRIX& M = T[0].m;
    const ZVECTOR p{b.x * M.m[0] + b.y * M.m[3] + b.z * M.m[6], b.x * M.m[1] + b.y * M.m[4] + b.z * M.m[7],
                    b.x * M.m[2] + b.y * M.m[5] + b.z * M.m[8]};
    return summed(p, T[0].t);
}

ZObject* GObject::createGGel(int geln, int fps, int first, int last, int mode, const char* gelName, int fill,
                             int dim, int axis, int ncells, ZCUBE* cube, ZMATTER* matter,
                             unsigned long gelUserData) {
    freeFormInUse();
    // A mesh, lists or outputs that make no gel are refused before the mesh
    // changes, and so is a box that cannot be sized.
    if (nPts < 1 || points == nullptr || basePoints == nullptr || assocs == nullptr || cube == nullptr ||
        matter == nullptr)
        return nullptr;
    // Everything is built apart (the box and matter in copies, the gel, its
    // ties, its placement) and the mesh, cube and matter change only once the
    // gel is whole, so that a std::bad_alloc leaves them as they were. The
    // form in use goes with the call, whichever way it ends.
    ZCUBE box = *cube;
    ZMATTER gelMatter = *matter;
    struct FormInUse {
        ~FormInUse() { freeFormInUse(); }
    } formInUse;
    std::vector<ZVECTOR> rest(static_cast<size_t>(nPts) + 1, ZVECTOR{0.0f, 0.0f, 0.0f});
    ZWALLS bounds{0, 9e30f, -9e30f, 9e30f, -9e30f, 9e30f, -9e30f};
    for (int i = 1; i <= nPts; ++i) {
        const ZVECTOR p = rest[i] = restPoint(i);
        if (p.x < bounds.xmin) bounds.xmin = p.x;
        if (p.x > bounds.xmax) bounds.xmax = p.x;
        if (p.y < bounds.ymin) bounds.ymin = p.y;
        if (p.y > bounds.ymax) bounds.ymax = p.y;
        if (p.z < bounds.zmin) bounds.zmin = p.z;
        if (p.z > bounds.zmax) bounds.zmax = p.z;
    }
    ZVECTOR centre{0.0f, 0.0f, 0.0f};
    ZForm* form = ZCreateGGel(dim, axis, ncells, &bounds, &centre, &box, &gelMatter);
    // The sizing writes the box and matter field 0 whether or not it makes a form.
    auto writeOutputs = [&] {
        *cube = box;
        *matter = gelMatter;
    };
    if (form == nullptr) {
        writeOutputs();
        return nullptr;
    }
    // A gel number below 1 is refused once the mesh is at rest (purify(-1))
    // and the box sized into cube and matter field 0; the ties stay as they are.
    if (geln < 1) {
        writeOutputs();
        purify(-1);
        return nullptr;
    }

    std::vector<ZMVECTOR> ties(static_cast<size_t>(nPts) + 1, ZMVECTOR{0, 0, 0.0f, 0.0f, 0.0f});
    for (int i = 1; i <= nPts; ++i)
        form->createMAssoc(rest[i].x - centre.x, rest[i].y - centre.y, rest[i].z - centre.z, &ties[i]);
    if (fill == 12) form->autoFill();
    else if (fill == 13) form->fill();
    // Room for the mesh's watch and the watch of a host handle wrapping the gel.
    std::unique_ptr<ZObject> gel(form->createGel(geln, fps, first, last, &gelMatter, 2));
    if (gel != nullptr) gel->createAState(-1);
    if (gel == nullptr || gel->solver == nullptr) {
        writeOutputs();
        return nullptr;
    }
    for (int i = 1; i <= nPts; ++i) form->castMAssoc(geln, &ties[i]);
    // Cells that no mesh point fills (a lattice layer between two rings of
    // points) can cut the gel into pieces that move apart; it is built, and
    // said once.
    const int parts = form->countParts();
    if (parts > 1)
        ZDiag("GObject::createGGel: gel %d falls into %d parts that share no node\n", geln, parts);

    if (gelName != nullptr && gelName[0] != '\0') gel->setName(gelName);
    // Rest shape and stored state 0 where the mesh lies, named or not.
    ZVECTOR c{0.0f, 0.0f, 0.0f};
    gel->getPos(1, ZSTATE_REST, ZAXIS_ALL, &c, nullptr, nullptr);
    c = summed(c, centre);
    gel->setPos(1, ZSTATE_REST, ZAXIS_ALL, &c, nullptr, nullptr);
    gel->setPos(1, 0, ZAXIS_ALL, &c, nullptr, nullptr);
    placeGel(gel.get());
    gel->initialise(mode);
    gel->preInterpolate();
    gel->setUserData(gelUserData);
    // The gel's watch on the mesh, made while the mesh is still bound to its
    // former gel: should the gel go now, its watch finds another gel bound.
    gel->addWatcher(this, &GObject::boundGelDestroyed);

    // The gel is whole: the mesh, cube and matter take their new values
    // (nothing below allocates).
    writeOutputs();
    purify(-1);
    for (int i = 0; i <= nPts; ++i) assocs[i] = ties[i];
    stateFlags |= kGeoStateAssociated;
    MGeln = gel->geln;
    bindGel(gel.get());
    initialise(mode);
    return gel.release();
}

// --- Placement ---

void GObject::placeGel(ZObject* gel) {
    const float rate = timeStep >= 1e-5f ? 1.0f / timeStep : 0.0f;
    if (gel == nullptr || gel->solver == nullptr) return;
    const ZVECTOR origin{0.0f, 0.0f, 0.0f};
    if ((transformFlags & 1) != 0) {
        gel->initialise(ZSTATE_REST);
        shift(gel, negated(T[0].t));
        turn(gel, origin, inverseOf(T[0].m));
        turn(gel, origin, T[1].m);
        shift(gel, T[1].t);
        gel->setState(0);
        if ((transformFlags & 4) != 0) {
            gel->initialise(ZSTATE_REST);
            shift(gel, negated(T[0].t));
            turn(gel, origin, inverseOf(T[0].m));
            turn(gel, origin, T[2].m);
            shift(gel, T[2].t);
        } else if ((transformFlags & 16) != 0) {
            gel->initialise(0);
            turn(gel, T[1].t, T[2].m);
            shift(gel, T[2].t);
        }
        if ((transformFlags & (4 | 16)) != 0) gel->velocitiesFromPositions(0, rate);
        gel->initialise(ZSTATE_REST);
    } else if ((transformFlags & 2) != 0) {
        gel->initialise(ZSTATE_REST);
        turn(gel, T[0].t, T[1].m);
        shift(gel, T[1].t);
        gel->setState(0);
        if ((transformFlags & 8) != 0) {
            gel->initialise(ZSTATE_REST);
            turn(gel, T[0].t, T[2].m);
            shift(gel, T[2].t);
        } else if ((transformFlags & 16) != 0) {
            gel->initialise(0);
            turn(gel, summed(T[0].t, T[1].t), T[2].m);
            shift(gel, T[2].t);
        }
        if ((transformFlags & (8 | 16)) != 0) gel->velocitiesFromPositions(0, rate);
        gel->initialise(ZSTATE_REST);
    }
}

void GObject::unplaceGel(ZObject* gel) {
    if (gel == nullptr || gel->solver == nullptr) return;
    const ZVECTOR origin{0.0f, 0.0f, 0.0f};
    if ((transformFlags & 1) != 0) {
        gel->initialise(0);
        shift(gel, negated(T[1].t));
        turn(gel, origin, inverseOf(T[1].m));
        turn(gel, origin, T[0].m);
        shift(gel, T[0].t);
        gel->setState(ZSTATE_REST);
    } else if ((transformFlags & 2) != 0) {
        gel->initialise(0);
        shift(gel, negated(T[1].t));
        turn(gel, T[0].t, inverseOf(T[1].m));
        gel->setState(ZSTATE_REST);
    }
}

void GObject::resetGGel(int mode) {
    if (MGel == nullptr) return;
    placeGel(MGel);
    MGel->initialise(mode);
}

void GObject::resetGelNIINs(int geln, int mode) {
    if (mode != 0 && mode != -1) return;
    if (MGel == nullptr || geln < 1 || MGel->geln != geln) return;
    if (mode == 0) unplaceGel(MGel);
    placeGel(MGel);
    MGel->initialise(mode);
}

// --- Ties ---

void GObject::massocGeo(ZObject* gel) {
    if (gel == nullptr) return;
    bindGel(gel);
    if (gel->geln == 0 || nPts == 0 || points == nullptr || assocs == nullptr) return;
    // The cell search reads the gel's position matrices; update leaves the
    // step-displacement matrices in their place.
    gel->preInterpolate();
    for (int i = 1; i <= nPts; ++i) {
        assocs[i] = ZMVECTOR{0, 0, 0.0f, 0.0f, 0.0f};
        gel->findCell(&points[i], &assocs[i]);
    }
    stateFlags |= kGeoStateAssociated;
    MGeln = gel->geln;
}

void GObject::clearMassocs() {
    if (nPts == 0 || assocs == nullptr) return;
    MGeln = 0;
    bindGel(nullptr);
    stateFlags &= ~kGeoStateAssociated;
    for (int i = 1; i <= nPts; ++i) assocs[i] = ZMVECTOR{0, 0, 0.0f, 0.0f, 0.0f};
}

void GObject::clearGelMassocs(int geln) {
    if (nPts == 0 || assocs == nullptr) return;
    bool tied = false;
    for (int i = 1; i <= nPts; ++i) {
        if (assocs[i].geln == geln) assocs[i] = ZMVECTOR{0, 0, 0.0f, 0.0f, 0.0f};
        if (assocs[i].geln != 0) tied = true;
    }
    if (tied) return;
    MGeln = 0;
    bindGel(nullptr);
    stateFlags &= ~kGeoStateAssociated;
}

void GObject::suspendGelMassocs(int sel) {
    if (MGel != nullptr && MGel->isInGel(sel) != 0) stateFlags &= ~kGeoStateAssociated;
}

void GObject::suspendMassocs() {
    stateFlags &= ~kGeoStateAssociated;
    clearMassocs();
}

int GObject::getMGelElt(int i) const {
    if (assocs == nullptr || i < 1 || i > nPts) return 0;
    return assocs[i].element;
}

void GObject::updateEltP3Dyn(int i, float x, float y, float z, float vx, float vy, float vz) {
    if (i < 1 || i > nPts || points == nullptr) return;
    points[i] = ZVECTOR{x, y, z};
    if (velocities != nullptr) velocities[i] = ZVECTOR{vx, vy, vz};
}

// --- Following the gel ---

void GObject::initialise(int mode) {
    if (nPts == 0 || points == nullptr || basePoints == nullptr) return;
    if (mode == -1) {
        T[3] = T[0];
        T[4] = T[0];
    } else if (mode == 0) {
        T[3] = T[1];
        T[4] = T[2];
    }
    if (assocs != nullptr && MGeln != 0 && (stateFlags & kGeoStateAssociated) != 0)
        interpolate();
    else
        purify(mode);
}

namespace {

// An association names the gel and one of its nodes (ties read from a file
// or made for another gel must not index its arrays).
bool tiedTo(const ZMVECTOR& mv, const ZObject* gel) {
    return mv.geln != 0 && mv.geln == gel->geln && mv.element >= 1 && mv.element <= gel->npts;
}

}  // namespace

void GObject::interpolate() {
    if (nPts == 0 || points == nullptr || basePoints == nullptr || assocs == nullptr) return;
    if ((stateFlags & kGeoStateAssociated) == 0 || MGel == nullptr) return;
    for (int i = 1; i <= nPts; ++i)
        if (tiedTo(assocs[i], MGel)) MGel->interpolatePoint(&assocs[i], &points[i]);
}

void GObject::interpolateVel() {
    if (nPts == 0 || points == nullptr || basePoints == nullptr || assocs == nullptr || velocities == nullptr)
        return;
    if ((stateFlags & kGeoStateAssociated) == 0 || MGel == nullptr) return;
    for (int i = 1; i <= nPts; ++i)
        if (tiedTo(assocs[i], MGel)) MGel->interpolatePointVel(&assocs[i], &velocities[i]);
}

void GObject::update() {
    if (MGel == nullptr) return;
    MGel->preInterpolate();
    interpolate();
    MGel->preInterpolateVel();
    interpolateVel();
}
