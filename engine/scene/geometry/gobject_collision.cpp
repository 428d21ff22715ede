// gobject_collision.cpp - a gel against a geometry object: the dispatch of
// the contact routines by mode, and the octree over the mesh's faces that
// the gel's points search. The mesh is never moved by a contact.
#include <cstdio>

#include "base/diagnostics.h"
#include "base/octree.h"
#include "base/part_mask.h"
#include "gel/zobject.h"
#include "geometry/gobject.h"
#include "solver/astate.h"

namespace {

constexpr float kThird = 0.33333334f;  // single-precision 1/3
constexpr float kCellFactor = 0.4f;    // minimum cell size per mean edge length

// Modes that collision accepts: 5 runs the vertex routine, 3 the face routine, and 6 runs both in
// the order vertices, faces, faces, vertices; any other mode runs nothing.
constexpr int kModeVertices = 5;
constexpr int kModeFaces = 3;
constexpr int kModeBoth = 6;

// The contact routines on one gel's solver.
class SolverRoutines : public ZGeoContactRoutines {
public:
    // Holds the mesh and solver by reference, so it must not outlive either; partB and the
    // thickness f go unchanged to every solver call.
    SolverRoutines(GObject& g, ZAState& s, int part, float thickness)
        : geo(g), solver(s), partB(part), f(thickness) {}
    int vertices() override {
        return solver.collideGeoVertices(partB, geo.points, geo.velocities, geo.nPts, f);
    }
    int faces() override {
        return solver.collideGeoFaces(partB, geo.points, geo.velocities, geo.triangles, geo.quads,
                                      geo.otree, geo.nPts, geo.nF3, geo.nF4, geo.meanEdge, f);
    }

private:
    GObject& geo;
    ZAState& solver;
    int partB;
    float f;
};

// Every corner must lie in 0..nPts inclusive, or the face is skipped rather than read out of
// range.
bool cornersValid(const int32_t* corner, int n, int nPts) {
    for (int c = 0; c < n; ++c)
        if (corner[c] < 0 || corner[c] > nPts) return false;
    return true;
}

}  // namespace

// ORs whatever the routines return and folds it to 0 or 1. For example, in mode 6, vertices
// returning 0 and faces returning 2 give a result of 2, so the call returns 1.
int GObject::dispatchCollision(int mode, ZGeoContactRoutines& routines) {
    int result = 0;
    switch (mode) {
        case kModeVertices:
            result |= routines.vertices();
            break;
        case kModeFaces:
            result |= routines.faces();
            break;
        case kModeBoth:
            result |= routines.vertices();
            result |= routines.faces();
            result |= routines.faces();
            result |= routines.vertices();
            break;
        default:
            break;
    }
    return result != 0 ? 1 : 0;
}

int GObject::collision(int partA, ZObject* gel, int partB, float f, int mode) {
    // Arguments that run nothing can only be a mistake (a part 0 turns the
    // collision off): said once per mesh, not in every sub-frame.
    const bool modeRuns = mode == kModeFaces || mode == kModeVertices || mode == kModeBoth;
    // The flag makes the report fire once per mesh. A mode such as 4 with valid parts passes this
    // check silently and still collides nothing.
    if ((!modeRuns || ZPartBitInRange(partA) == 0 || ZPartBitInRange(partB) == 0) && !collisionArgumentsReported) {
        collisionArgumentsReported = true;
        ZDiag("GObject::collision: geon %d, partA %d, partB %d, mode %d: nothing collides (parts are 1 to 31, "
              "the mode 3, 5 or 6)\n",
              geon, partA, partB, mode);
    }
    // Any bad part, a missing gel or a missing solver returns 0 before a routine object is made.
    if (gel == nullptr || mode == 0 || ZPartBitInRange(partA) == 0 || ZPartBitInRange(partB) == 0 ||
        gel->solver == nullptr)
        return 0;
    SolverRoutines routines(*this, *gel->solver, partB, f);
    return dispatchCollision(mode, routines);
}

// Files each face at its centroid plus the mean of its corners' velocities, inside a cube widened
// around the mesh. The tree must already exist; this only builds into it.
void GObject::createOTree() {
    if (otree == nullptr) {
        ZDiag("GObject::createOTree No otree, can't create!!\n");
        return;
    }
    const bool haveTriangles = nF3 != 0 && triangles != nullptr;
    const bool haveQuads = nF4 != 0 && quads != nullptr;
    if (!haveTriangles && !haveQuads) return;
    ZWALLS box = {};
    getBounds(&box);
    float lo[3] = {box.xmin, box.ymin, box.zmin};
    float hi[3] = {box.xmax, box.ymax, box.zmax};
    float E = 0.0f;
    // E is the largest extent of the mesh's bounds.
    for (int a = 0; a < 3; ++a)
        if (hi[a] - lo[a] > E) E = hi[a] - lo[a];
    const float m = meanEdge;
    // A cube of side E + 2m around the mesh.
    for (int a = 0; a < 3; ++a) {
        const float e = hi[a] - lo[a];
        // Each axis is widened by m plus half its shortfall from E. For extents 10, 4 and 2 with m
        // = 1, the widenings are 1, 4 and 5, so every side becomes 12.
        const float widen = e < E ? m + (E - e) / 2.0f : m;
        lo[a] -= widen;
        hi[a] += widen;
    }
    // The cell size follows the mean edge, e.g. 0.4 for a mean edge of 1.
    const float cell = kCellFactor * m;
    if (haveTriangles) {
        otree->build(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], cell, nF3);
        for (int t = 1; t <= nF3; ++t) {
            const int32_t* c = triangles[t].node;
            // Faces are added under their index t, starting at 1, so the tree's entries match the
            // triangle list's numbering.
            if (!cornersValid(c, 3, nPts) || points == nullptr) continue;
            const ZVECTOR& A = points[c[0]];
            const ZVECTOR& B = points[c[1]];
            const ZVECTOR& C = points[c[2]];
            ZVECTOR p{(A.x + B.x + C.x) * kThird, (A.y + B.y + C.y) * kThird,
                      (A.z + B.z + C.z) * kThird};
            if (velocities != nullptr) {
                const ZVECTOR& a = velocities[c[0]];
                const ZVECTOR& b = velocities[c[1]];
                const ZVECTOR& d = velocities[c[2]];
                p.x += (a.x + b.x + d.x) * kThird;
                p.y += (a.y + b.y + d.y) * kThird;
                p.z += (a.z + b.z + d.z) * kThird;
            }
            otree->add(t, p.x, p.y, p.z);
        }
    }
    if (haveQuads) {
        // Built again over the same box: a mesh with quads files only its quads.
        otree->build(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], cell, nF4);
        for (int q = 1; q <= nF4; ++q) {
            const int32_t* c = quads[q].node;
            if (!cornersValid(c, 4, nPts) || points == nullptr) continue;
            ZVECTOR p{0.0f, 0.0f, 0.0f};
            for (int k = 0; k < 4; ++k) {
                p.x += points[c[k]].x;
                p.y += points[c[k]].y;
                p.z += points[c[k]].z;
            }
            // Divides the sum of the four corners by 4 to give the centroid, as kThird does for
            // triangles.
            p = ZVECTOR{p.x * 0.25f, p.y * 0.25f, p.z * 0.25f};
            if (velocities != nullptr) {
                ZVECTOR v{0.0f, 0.0f, 0.0f};
                for (int k = 0; k < 4; ++k) {
                    v.x += velocities[c[k]].x;
                    v.y += velocities[c[k]].y;
                    v.z += velocities[c[k]].z;
                }
                p.x += v.x * 0.25f;
                p.y += v.y * 0.25f;
                p.z += v.z * 0.25f;
            }
            otree->add(q, p.x, p.y, p.z);
        }
    }
}

// Rebuilds the whole tree from the current points and velocities, and prints the geon to standard
// output on every call.
void GObject::updateOTree() {
    createOTree();
    std::printf("GObject::updateOTree geon %d\n", geon);
}

// Empties the tree but keeps the object, so a later createOTree can build into it again instead of
// reporting that there is no tree.
void GObject::destroyOTree() {
    if (otree != nullptr) otree->clear();
}
