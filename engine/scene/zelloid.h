// zelloid.h - the engine's exported interface: the top object, the handle
// classes through which a host drives the engine, and the global g_pZL.
// examples/hello_gel.cpp is the smallest host written from this text.
//
// ---- Units ----
// Lengths are in metres (the metric of a ZCUBE is the lattice spacing), time
// in seconds (a frame lasts 1/fps s, fps given to createGel), masses in kg (a
// node's mass is its density times its share of the filled cells' volume).
// ZSetDefaultCube gives 5 x 5 x 5 lattice points at metric 1: a 4 m cube.
// A form centres the gel it builds on the origin.
//
// ---- Starting a gel ----
// A form builds a gel's stored state 0 (ZSTATE_FIRST): every node at its
// lattice point (also its reference position, the rest state ZSTATE_REST),
// velocities 0, the given matter, but no rest shape: every rest offset (the
// rest vector from a node to each neighbour) is 0. The sequence that starts
// a gel at rest in its built shape, and what each step does:
//   gel = form.createGel(geln, fps, first, last, &matter);  // last 0: open-ended
//   gel->makePhysical(ZSTATE_FIRST);  // builds the solver and loads stored state 0
//       // into its current state (ZSTATE_CURRENT), rest offsets 0 included, and
//       // saves it back as stored state 0. Alone this gives a gel without
//       // elasticity: it collapses flat at its first contact.
//   gel->initialise(ZSTATE_REST);     // current state = the rest state: every node
//       // at its reference position, velocity 0, rest offsets from that shape.
//   gel->setState(ZSTATE_FIRST);      // stored state 0 = the current state: the
//       // state that initialise(ZSTATE_FIRST), a loop and a rewind to the first
//       // frame start from.
//   gel->translate(ZSTATE_CURRENT, &lift);  // place it (translate, rotate, setPos
//       // on ZSTATE_CURRENT), then store the placed gel as the start again:
//   gel->setState(ZSTATE_FIRST);
// Leaving out initialise(ZSTATE_REST) (or setState(ZSTATE_REST)) leaves the
// gel without rest shape: it flattens to height 0 at its first contact, and
// its first stepped frame writes "ZObject::stepFrame: gel <n> has no rest
// shape ...".
// Do not call initialise(ZSTATE_REST) after placing: the reference positions
// did not move with the placement, so every node goes back to where the form
// built it (around the origin); initialise(ZSTATE_FIRST) restarts from the
// placed state. setState(ZSTATE_REST) makes the current shape and place the
// new rest state. A gel read from its record (CZLGelObject(FILE*), a group
// file) keeps the rest offsets it was written with; createGGel and
// editTopology initialise the gels they build.
//
// ---- Driving it: frames and sub-frames ----
// The host calls animate (or evaluate) once per frame with its sub-frame
// callback cb. The engine first calls cb(null, 0, userData) and takes the
// answer as the sub-frames it wants (1 without a callback); the frame then
// runs max(answer, need) sub-frames, need being the matter's: the largest
// sub-frame field (field 2) over the gel's nodes, rounded up (1 to 1000). In
// every sub-frame cb(gel, geln, userData) applies constraints and
// collisions (its result is ignored). A group does the same over its
// selection, with one callback per sub-frame for all its gels.
// The step is explicit: too few sub-frames for the matter's stiffness and
// damping make it grow without bound; a frame that leaves a non-finite value
// or a link swung over is undone and the gel held, and matter beyond its
// stability limits is said once (see animate). The advised count is
//   ZGetOptimumFr(fps, metric, &matter)
//     = max(1, stiffness x r (x 1.4142137 when incompressibility > 1), damping x r),
//   r = 30 x scale0 x scale1 / (fps x metric),
// a float to round up. Either answer it from the callback's first call, or
// let optimizeFR(part, ZSTATE_CURRENT) write it into field 2 of the nodes'
// matter so that the need is that count (until the gel is initialised again
// from a stored state whose field 2 is lower). The default matter asks 1
// sub-frame, which is the advice only while fps x metric >= 30 (metric 1 at
// 30 fps): the same matter at metric 0.1 and 60 fps needs 5. The advice and
// ZGetMatRange's stiffness and damping limits (the same rule read the other
// way: the matter that n sub-frames step) are about one sub-frame
// conservative: matter stepped at one sub-frame fewer than advised still
// runs sane (the default matter at metric 0.1 and 30 fps, advised 10, steps
// sanely at 9 and blows up within 40 frames at 8 or fewer).
// Damping (ZMATTER_DAMPING) damps the links' strain rates, and the advice caps it at
// a multiple of the sub-frames: a large gel that must come to rest quickly
// after a drop settles at far fewer sub-frames when the host damps the node
// motion itself in its sub-frame callback (each step scaled by
// exp(-rate x dt) through getPosElt and setPosElt on the predicted state).
// examples/motion_damping.h is that recipe, with when to use it, what it
// damps and leaves (free fall, momentum) and what it costs.
//
// ---- Matter: ZMATTER, one record per node ----
// The named constants of this header (ZSTATE_*, ZAXIS_*, ZPART_*, ZKIND_*,
// ZWALL_*, ZMASK_*, ZMATTER_*, ZCOLLIDE_*, ZGEO_*, ZFOLD_*, ZRECMODE_*,
// ZLOOPMODE_*) are in zelloid_types.h, which it includes; every call still
// takes a plain int.
//   field  mask bit (zelloid_types.h)  meaning, unit                       range      default
//   0      ZMASK_SCALE0             first scale factor                       any        1
//   1      ZMASK_SCALE1             second scale factor                      any        1
//   2      ZMASK_SUBFRAMES          sub-frames per frame the node needs      1..100     1
//   3      ZMASK_STIFFNESS          stiffness s: Young's modulus             0..100     1
//                                   150 s^2 x density Pa (sqrt(modulus /
//                                   density) = 12.2 s m/s)
//   4      ZMASK_INCOMPRESSIBILITY  Poisson's ratio 0.38 v up to v = 1,      0..2       0.35
//                                   then rising to 0.45 at v = 2                        (ratio 0.133)
//   5      ZMASK_DAMPING            damping d of the links' strain rates,    0..100     1
//                                   in proportion to 3 d x density
//   6      ZMASK_DENSITY            density, kg/m^3                          0.01..1000 1
//   7      ZMASK_FRICTION           friction coefficient of walls, planes    0..1       1
//                                   and contacts
//   8-10   ZMASK_GRAVITY            gravity vector, m/s^2                    any        (0, -1, 0)
//   11     ZMASK_THIRD_WEIGHT       weight of the stress terms along the     0..1       1
//                                   third lattice direction
// Fields are named by ZMatterIndex (zelloid_types.h): matter.m[ZMATTER_STIFFNESS].
// The default gravity is 1 m/s^2, not earth's 9.81: set
// matter.m[ZMATTER_GRAVITY_Y] = -9.81f for that. setMatter clamps the fields it sets to the ranges above (in the
// caller's record too); createGel and setMatterElt copy values as given.
// Matter set on ZSTATE_CURRENT lasts until the gel is initialised again;
// setState(ZSTATE_FIRST) stores it. The scale factors scale the material:
// the elastic terms by (scale0 x scale1)^2, the damping by scale0 x scale1
// and gravity by scale1^2; the advised sub-frames grow with scale0 x scale1.
// Field 0 by convention holds the length that the stiffness refers to:
// createGGel sets it to the metric, setMetric scales it with the metric.
// absScMatter folds the factors into the other fields without changing the
// motion: ZFOLD_SCALE0 (2) makes field 0 the metric (stiffness and damping
// times field 0 / metric), ZFOLD_SCALE1 (4) makes field 1 1 (stiffness and
// damping times field 1, gravity times its square), ZFOLD_BOTH (6) both;
// ZFOLD_NONE (0) does nothing.
//
// ---- Parts, states, axes, walls ----
// Part p (1 to 31) names bit p of a per-node part mask; every gel has two,
// chosen by the kinds bit set: ZKIND_MOTION (motion, constraints, sums) and
// ZKIND_COLLISION (collision); the screen operations also read
// ZKIND_ACTIVE, the solver's collision marks. Motion parts ZPART_ALL (1,
// every node), ZPART_SURFACE (2) and ZPART_INNER (3) are the engine's and
// cannot be edited; collision part 1 starts as the surface nodes. A part
// number is used modulo 32 by the body operations.
// States: n >= 0 stored state n (ZSTATE_FIRST = 0 the state at the first
// frame, 1 and up the snapshots), ZSTATE_REST (-1) the reference shape and
// matter kept with stored state 0, ZSTATE_CURRENT (-2) the current positions
// and velocities, ZSTATE_PREDICTED (-3) the positions that the sub-frame in
// progress will reach, ZSTATE_STEP (-4) that sub-frame's displacement (-3
// and -4 mean something inside the sub-frame callback only: outside it the
// displacement is 0). Which operation answers which state: see CZLGelObject.
// Axis masks: ZAXIS_X (2), ZAXIS_Y (4), ZAXIS_Z (8), ZAXIS_ALL (14).
// sustainWalls masks and results: ZWALL_XMIN (2) the wall at xmin, ZWALL_XMAX
// (4) at xmax, ZWALL_YMIN (8) at ymin (a floor), ZWALL_YMAX (16), ZWALL_ZMIN
// (32), ZWALL_ZMAX (64). The test of sustainPlane: see there.
//
// ---- Velocities and rest ----
// The current state (ZSTATE_CURRENT) of CZLGelObject::getVel answers 0: the
// solver's velocities are read through a group (CZLGelGroup::getVel on
// ZSTATE_CURRENT), from a stored state (n = setDState(frame) stores them as
// snapshot slot n, then getVel(p, n, ...)), or measured from positions: a
// node's move over one frame (getPosElt on ZSTATE_CURRENT) times fps. The
// examples call a gel at rest when, over its last 30 frames, its mass
// centre (getPos(ZPART_ALL, ZSTATE_CURRENT, ...)) stayed within 1 mm of
// where it was at their start and the mean node speed so measured stayed
// below 0.01 m/s in every one of them.
//
// ---- Collisions ----
// Gel against gel (CZLGelObject::collision, CZLGelGroup::collision) take a
// mask mode: ZCOLLIDE_PART (1) makes every node of the collision part
// active, which is what a host wants first; ZCOLLIDE_NEAR_HITS (2) and
// ZCOLLIDE_HITS (3) narrow it, once the part has been hit, to the nodes hit
// in the last frame (and, for 2, their surface neighbours).
// Gel against mesh (CZLGeoObject::collision(partA, gel, partB, f, mode)):
// mode ZGEO_GEL_POINTS (3), ZGEO_MESH_POINTS (5) or ZGEO_BOTH_WAYS (6);
// partA and partB are 1 to 31 (partA is only checked: pass 1). A part 0 or
// another mode runs no collision at all (the gel falls through the mesh):
// the first such call writes one line. Mesh faces stop gel points on one
// side only, their front: the side that (C - B) x (B - A) points to for a
// triangle A, B, C (a quad A, B, C, D as its triangles A, B, C and A, C, D),
// the side from which the corners run clockwise. A gel point coming from
// behind passes through. To tell, compute that normal for a face; to make a
// face stop gels from both sides, list it twice, once as A, C, B.
//
// ---- Groups: the frame range ----
// A group keeps its own frame clock: a new group runs at 30 fps over frames 0
// to 100, and past its last frame it starts again from its initial frame
// (every gel back at its start state, colliding again from there). checkSync
// (sel) (which CZLGelGroup::initialise calls) takes the first gel's fps and
// widens the range to the gels' (open-ended, last frame 0, when one of them
// is); call it once the gels are in the group, or set setLastFrame(-1, 0) to
// run on without end.
//
// ---- What the engine prints ----
// A problem the engine detects (a refused record or file, a solver built
// over an existing one, a frame that blew up, matter stepped beyond its
// stability limits, a gel built around a mesh in parts, a singular
// matrix given to a constraint, a gel that is in another group, a gel
// stepped without rest shape, a gel built on an empty form, a mesh collision
// whose parts or mode run nothing) is written
// as one line on the standard error stream; the call then does what its
// comment says. The only line on the standard output is the trace
// "GObject::updateOTree geon <n>" of CZLGeoObject::updateOTree.
//
// ---- Files and memory ----
// Every write (CZLGelObject, CZLGelGroup, CZLCamera, CZLGeoObject) writes to
// a stream the host opened and reports nothing: a read-only stream, a full
// disk or a crash half-way shows only in ferror(f) and fclose(f), which the
// host must check. To replace a file safely, write a temporary beside it and
// rename it over the old file only when ferror and fclose report no error
// (examples/save_group.cpp); a file written in place is lost when the save
// fails. Every file the engine writes reads back whole.
// When memory runs out, new raises std::bad_alloc and the engine does not
// catch it. The calls that replace an object's contents build the new parts
// first and swap them in last, so after a std::bad_alloc the object is
// exactly as it was: CZLGeoObject::create (all three), CZLGelObject::
// makePhysical, CZLGelGroup::load, CZLGelForm::reCreate; CZLGelForm::
// createGel and CZLGeoObject::createGGel then make no gel and leave the form,
// or the mesh with its cube and matter, as they were. Any other call that
// allocates (constructors, snapshots, recording, group makePhysical over
// several gels, ...) may throw it too.
//
// ---- Handles and ownership ----
// Every handle holds one pointer to its implementation object inside the
// library and forwards each method to it. A handle without implementation
// does nothing and returns 0 or null.
//
// Ownership: every implementation names the one handle that owns it (the
// handle whose constructor made it, or the handle the library made or
// re-pointed for it). Copying or assigning a handle shares the implementation
// without changing its owner. Only the owner's destructor destroys the
// implementation; destroying a copy or an assigned handle lets go of it and
// frees nothing. A copy used after its owner was destroyed dangles: destroy
// (or stop using) every copy before its owner.
#ifndef ZELLOID_H
#define ZELLOID_H

#include <cstdio>

#include "zelloid_types.h"

#if defined(_WIN32)
#  include <windows.h>
#else
/// A point of two 32-bit ints, as on Windows.
struct POINT {
    int32_t x;
    int32_t y;
};
#endif

/// The top object: one instance per process, held in g_pZL.
class ZL_EXPORT CZelloid {
public:
    CZelloid();
    ~CZelloid();
    CZelloid& operator=(const CZelloid& other);
    /// 1 when the CRC-32 of the n points equals the previous call's, else 0;
    /// the new checksum replaces the kept one (one value per process).
    int IsSteady(POINT* pts, long n);
};

/// Placeholder handle for groups of geometry objects: only assignment exists.
class ZL_EXPORT CZLGeoGroup {
public:
    CZLGeoGroup& operator=(const CZLGeoGroup& other);

private:
    void* m_pImpl = nullptr;
};

class ZObject;
class ZForm;
class ZCamera;
class CZLCamera;
class CZLGelGroup;

// ---- CZLGelObject: handle of a gel object ----

struct ZGelObjectAccess;

/// Handle of a gel object: a deformable lattice body with its stored states.
/// Parts are numbered 1 to 31; states are n >= 0 (stored state n), -1 (rest
/// state), -2 (current), -3 (predicted) and -4 (step displacement); the axis
/// mask selects x (2), y (4) and z (8) (see the top of this header). Every
/// method of a handle without gel does nothing and returns 0 or null.
///
/// What the body operations answer for each state ("solver": handed to the
/// solver when the gel is physical, else nothing; CZLGelGroup hands more of
/// them to the solvers: its getVel, setVel and getAngVel see the current
/// velocities):
///   method                       -1 rest       n >= 0     -2 current    -3 predicted  -4 step
///   getPosElt                    reference     position   position      solver        nothing
///   setPosElt                    nothing       nothing    nothing       solver        nothing
///   getPos                       ref. centre   centre     centre        zero          zero
///   setPos (part 1; -2 any part) moves ref.    moves      moves gel     nothing       nothing
///   setPosO (part 1)             moves ref.    moves      nothing       nothing       nothing
///   getVel                       zero          mean vel.  zero          zero          zero
///   setVel, setVelU, setAngVel   nothing       yes        nothing       nothing       nothing
///   getAngVel                    zero          yes        untouched     untouched     untouched
///   getMatterElt, setMatterElt   nothing       yes        nothing       nothing       nothing
///   getMatter                    state 0       state n    solver        solver        solver
///   setMatter                    nothing       state n    solver        solver        solver
///   optimizeFR, absScMatter      nothing       state n    solver        solver        nothing
///   getBoundsPart                untouched     untouched  current box   predicted box untouched
/// Masses are density x volume share of stored state 0's matter (of state n
/// for n >= 0). A velocity of the current state is measured from positions
/// (a frame's move x fps) or through the group.
class ZL_EXPORT CZLGelObject {
public:
    /// A new gel with stored states 0..states for npts nodes; this handle owns it.
    CZLGelObject(int states, int npts, int geln, int fps, int first, int last);
    /// A gel read from a gel object record; check isValid() for a refused record.
    explicit CZLGelObject(FILE* f);
    /// A handle without gel.
    CZLGelObject();
    /// Shares other's gel, as assignment does; the gel's owner stays its owner.
    /// Destroy the copy before the owner, and before the gel's group or a
    /// form edit (editTopology, extrudeObject) deletes the gel.
    CZLGelObject(const CZLGelObject& other);
    /// Destroys the gel when this handle owns it (the handle that made it,
    /// or that createGel, createGGel, CZLGelGroup::load, editTopology or
    /// extrudeObject made or re-pointed for it); a copy only lets go of it.
    ~CZLGelObject();
    /// Shares other's gel; nothing is created or destroyed and the gel's
    /// owner stays its owner. Destroy this handle before the owner.
    CZLGelObject& operator=(const CZLGelObject& other);

    // --- Record, name and user data ---
    /// 1 when the handle has a gel that was built or read without fault.
    int isValid();
    /// Writes the gel object record; nothing for a null stream. Reports
    /// nothing: check ferror(f) and fclose(f), and replace a file by a
    /// temporary renamed over it on success (see the top).
    void write(FILE* f);
    /// Sets the name (at most 19 characters are kept).
    void setName(char* s);
    /// Copies the name with its terminator (at most 20 bytes) into out.
    void getName(char* out);
    /// Stores the word handed to every callback.
    void setUserData(unsigned long d);
    /// The word handed to every callback.
    unsigned long getUserData();

    // --- Identity, faces and edges ---
    /// Sets the gel number.
    void setGeln(int n);
    /// The gel number.
    int getGeln();
    /// 1 when the gel selector s names this gel.
    int isInGel(int s);
    /// Node count.
    int getNPts();
    /// 1 for a one-layer gel.
    int isFlat();
    /// Lattice spacing.
    float getMetric();
    /// The lattice sizes, the metric and unit scale factors.
    void getCubeStruct(ZCUBE* cube);
    /// Number of surface faces.
    int getNumFaces();
    /// Copies face f (1..getNumFaces()); out of range leaves out untouched.
    void getFace(int f, ZFACE4* out);
    /// Copies collision edge e; out of range leaves out untouched.
    void getEdge(int e, ZLINE2* out);

    // --- Gel groups and parts ---
    /// op 1 joins gel group g (-31..-1), op -1 leaves it.
    void editGroup(int g, int op);
    /// Leaves every gel group.
    void clearGroups();
    /// The group's mask bit when the gel is a member of group g, else 0.
    int isInGroup(int g);
    /// op 1 adds node e to part p of the kinds (2 motion from part 4, 8 collision), op -1 removes it.
    void editPart(int p, int kinds, int e, int op);
    /// 1 when node e is in part p of the kind.
    int isInPart(int p, int kinds, int e);
    /// The next used part after p, wrapping to 1.
    int nextPart(int p, int kinds);
    /// The previous used part before p, wrapping to the highest used one.
    int prevPart(int p, int kinds);

    // --- Frame clock ---
    /// 1 when frame f lies between the first and the last frame.
    int isLive(int f);
    /// Sets the first frame (also the frame of stored state 0).
    void setFirstFrame(int f);
    /// Sets the last frame (0 = open).
    void setLastFrame(int f);
    /// Sets the initial frame.
    void setInitialFrame(int f);
    /// Sets the initial status.
    void setInitialStatus(int s);
    /// First frame.
    int getFirstFrame();
    /// Last frame.
    int getLastFrame();
    /// Initial frame.
    int getInitialFrame();
    /// Initial status.
    int getInitialStatus();
    /// Current frame.
    int getCurrentFrame();
    /// Current frame with the fraction of the sub-frame in progress.
    float getCurrentFrameF();
    /// Current time in seconds.
    float getCurrentTime();
    /// Time step of the sub-frame in progress; 0 outside a sub-frame.
    float getCurrentTimeInterval();
    /// 1 when frame f is the current one.
    int isCurrentFrame(float f);
    /// 1 when time t falls in the current sub-frame.
    int isCurrentTime(float t);
    /// Sub-frame in progress and sub-frame count.
    void getCurrentSubFrame(int* sub, int* count);
    /// Where the time range t0..t1 lies relative to the current sub-frame.
    int isInTimeRange(float t0, float t1);
    /// Where the frame range f0..f1 lies relative to the current sub-frame.
    int isInFrameRange(float f0, float f1);

    // --- Body operations on part p of a state ---
    /// Position of node e.
    void getPosElt(int e, int state, int axes, ZVECTOR* out);
    /// Sets the position of node e (the predicted state only).
    void setPosElt(int e, int state, int axes, ZVECTOR* pos);
    /// Mass centre of part p, relative to origin and in frame when given.
    void getPos(int p, int state, int axes, ZVECTOR* out, ZVECTOR* origin, ZMATRIX* frame);
    /// Moves the whole gel so that part 1's centre lies at pos (in origin and frame).
    void setPos(int p, int state, int axes, ZVECTOR* pos, ZVECTOR* origin, ZMATRIX* frame);
    /// As setPos, the difference not turned by the frame.
    void setPosO(int p, int state, int axes, ZVECTOR* pos, ZVECTOR* origin, ZMATRIX* frame);
    /// Mean velocity of part p in stored state n >= 0; 0 for the current state
    /// (ZSTATE_CURRENT) and the others: see "Velocities and rest" at the top.
    void getVel(int p, int state, int axes, ZVECTOR* out);
    /// Shifts part p's velocities so that its mean velocity becomes vel.
    void setVel(int p, int state, int axes, ZVECTOR* vel);
    /// Sets every velocity of part p to vel.
    void setVelU(int p, int state, int axes, ZVECTOR* vel);
    /// Angular velocity of part p about its centre.
    void getAngVel(int p, int state, int axes, ZVECTOR* out);
    /// Spins part p about its centre to the angular velocity w.
    void setAngVel(int p, int state, int axes, ZVECTOR* w);
    /// The selected matter fields of node e.
    void getMatterElt(int e, int state, int mask, ZMATTER* out);
    /// Sets the selected matter fields of node e (nodes of filled cells only).
    void setMatterElt(int e, int state, int mask, ZMATTER* matter);
    /// Matter summary of part p: largest values, smallest density; the sub-frame field
    /// truncated to a whole number (4.2 reads 4, while a frame runs 5).
    void getMatter(int p, int state, int mask, ZMATTER* out);
    /// Clamps matter (the caller's record) to the fields' ranges and sets its selected
    /// fields on part p; on the solver's states a change of fields 0, 1, 3, 4, 5 or 6
    /// recomputes the material at once.
    void setMatter(int p, int state, int mask, ZMATTER* matter);
    /// Writes the advised sub-frames (ZGetOptimumFr's value at the gel's fps and metric,
    /// not rounded) into field 2 of part p's matter in state s (-2, -3: the solver's;
    /// n >= 0: stored state n); a frame then runs at least that count rounded up.
    void optimizeFR(int p, int state);
    /// Folds the matter's scale factors into stiffness, damping and gravity on every node
    /// (p is not used): ZFOLD_SCALE0 (2) field 0, ZFOLD_SCALE1 (4) field 1, ZFOLD_BOTH (6)
    /// both (see the top).
    void absScMatter(int p, int state, int mode);
    /// Bounds of part p's current (-2) or predicted (-3) positions.
    void getBoundsPart(int p, int state, ZWALLS* box);

    // --- Point interpolation ---
    /// Prepares the interpolation data from the current positions, so that
    /// associated points follow positions set by other means than stepping.
    void preInterpolate();

    // --- Collision ---
    /// Self collision inside the sub-frame callback: the points of collision
    /// part a against the faces of part b (symmetry 2 also b against a);
    /// mode ZCOLLIDE_PART (1), ZCOLLIDE_NEAR_HITS (2) or ZCOLLIDE_HITS (3)
    /// chooses the active nodes (see "Collisions" at the top); thickness thickens a one-layer
    /// gel. 1 when the step displacements were corrected, else 0. A point
    /// that this sub-frame's motion carries behind a face is stopped there; a
    /// point already behind a face when the sub-frame began is pushed out at
    /// most 0.5 m/s (the rest of its depth in the sub-frames after), so that
    /// an overlap never launches a gel.
    int collision(int a, int b, int mode, float thickness, int symmetry);
    /// Builds the octree of the surface faces at their predicted centres.
    void createOTree();
    /// The same as createOTree.
    void updateOTree();
    /// Empties the octree (every face is then a candidate of the searches).
    void destroyOTree();
    /// Number of collision edges.
    int getNumEdges();

    // --- Constraints (inside the sub-frame callback, on step displacements) ---
    /// Records part p's orientation reference (M null: none).
    void setOri(int p, ZMATRIX* M);
    /// Turns part p toward its orientation reference turned by M. The turn of
    /// one sub-frame moves no node of the part by more than 5 m/s^2 x dt^2
    /// (dt the sub-frame's time step): it accelerates no node faster than
    /// half of earth gravity, so that held together with a plane, walls or
    /// a cursor drag of one of its nodes, which undo the turn every
    /// sub-frame, the speeds stay those of the other constraint (a part
    /// hanging from a dragged node swings no faster than without the hold,
    /// a very soft one up to a tenth faster).
    /// A spinning part is stopped within v / 5 s, v the speed of its nodes
    /// about its centre, and a part far from its target turns toward it no
    /// faster than the bound can stop it there, so it does not swing through
    /// the target. Such a part is still over-constrained (as with
    /// rigidity of an overlapping part): a soft part deforms until its shape
    /// no longer resembles the reference.
    void sustainOri(int p, ZMATRIX* M);
    /// Records part p's rigidity reference.
    void setRig(int p);
    /// Moves part p as a rigid body. Together with an orientation constraint
    /// and a cursor drag on the same nodes it over-constrains them (see sustainOri).
    /// Its correction is not bounded: with a plane, walls or a drag the part
    /// moves as a rigid body pushed at those nodes (a node pushed out of a
    /// plane turns the whole part).
    void sustainRig(int p);
    /// Records part p's local-fix reference in the frame v, M (either may be null).
    void setLFix(int p, ZVECTOR* v, ZMATRIX* M);
    /// Pins part p to its local-fix reference placed by v, M.
    void sustainLFix(int p, ZVECTOR* v, ZMATRIX* M);
    /// Keeps part p inside the walls of the mask (ZWALL_XMIN 2 .. ZWALL_ZMAX 64; the
    /// flag of walls is not read); the bits of the walls hit.
    /// Nodes reaching a wall from in front, or lying behind it by at most
    /// 0.02 lattice spacings, stop on it exactly in this sub-frame. A step is
    /// committed as velocity, so the step of a node lying deeper behind the
    /// wall keeps no more push-out than 0.5 m/s over the sub-frame, nor more
    /// than 0.02 spacings (or its own outward step when that is longer): the
    /// gel, whose other nodes the push squeezes and which leaves at up to
    /// about twice that speed, jumps under 4 cm in earth gravity after it
    /// (v^2 / 2g; for a spacing of 0.1 at 60 fps and 7 sub-frames the 0.02
    /// spacings alone allowed 0.84 m/s, and a 5 x 5 x 5 cube started 5 cm
    /// deep jumped 10 cm). Up to 0.07
    /// spacings deep (a wall that moves into a resting gel, such as the
    /// predicted top of a gel below) the rest of the push-out moves the
    /// node's current position, at once: the predicted position is on the
    /// wall, the committed one too, and the frame-start position is left as
    /// it was. Deeper (a gel started inside the wall) the node is pushed out
    /// by its step only, as above, so that the gel is not squashed against
    /// the wall.
    int sustainWalls(int p, int mask, ZWALLS* walls);
    /// Keeps part p in front of the plane through P with normal N for the nodes test
    /// accepts (null: all); 1 when a node was behind it, accepted or not. Only the
    /// direction of N counts (any length but zero; a zero one is no plane): depths, the
    /// foot handed to test and the push-out are measured along the unit normal. test gets
    /// the node number and a copy of the node's foot on the plane, for each node predicted
    /// behind it, and answers 0 to leave it alone. A node
    /// behind the plane by more than 0.02 lattice spacings is put out of it
    /// as for sustainWalls, along the plane's normal: its step keeps at most
    /// 0.5 m/s and 0.02 spacings of push-out, its current position takes the
    /// rest up to a depth of 0.07 spacings.
    int sustainPlane(int p, ZVECTOR* P, ZVECTOR* N, int (*test)(int, ZVECTOR*));
    /// Drags the node or part of the host's drag record toward its target.
    /// Dragging a node of a part whose orientation is sustained over-constrains
    /// that part (see sustainOri; it then swings about as fast as without the
    /// hold, a very soft part up to a tenth faster): release the orientation
    /// while dragging.
    void sustainCursor(ZBUTTONINFO* b);

    // --- Solver, frame stepping and rigid edits ---
    /// Makes the gel physical: builds its solver, loads stored state s into it (rest
    /// offsets as stored: none for a form-built gel) and saves it as stored state 0. A
    /// second call replaces the solver (with two diagnostic lines). See the top: the
    /// start-up sequence. May throw std::bad_alloc, leaving the gel with the solver
    /// (or none) it had.
    void makePhysical(int s);
    /// Removes the solver; the gel keeps its stored states.
    void makeNonPhysical();
    /// Starts the gel from state s: ZSTATE_REST the reference shape of stored state 0 at
    /// rest (rest offsets from that shape), ZSTATE_FIRST stored state 0 as stored (its
    /// collision marks cleared), n >= 1 snapshot n; the current frame becomes that
    /// state's.
    void initialise(int s);
    /// Stores the solver's state as stored state s (ZSTATE_FIRST: the start state, and the
    /// snapshots up to the current frame are dropped); ZSTATE_REST: the current shape and
    /// place become the rest state (its reference positions and rest offsets, unstrained).
    void setState(int s);
    /// Sets the loop length and mode (ZLOOPMODE_OFF 0, ZLOOPMODE_ON 1, ZLOOPMODE_TOGGLE 2,
    /// ZLOOPMODE_LENGTH 4 the length only); returns the loop mode.
    int editLoopMode(int len, int mode);
    /// The loop mode.
    int getLoopMode();
    /// Marks frames from f on as to be computed again.
    void touch(int f);
    /// Advances the gel by one frame; cb answers the sub-frame count (null handle) and runs in every sub-frame.
    /// The frame runs the larger of cb's answer (1 without cb) and the matter's need (see the top).
    ///
    /// Every computed frame is guarded (too few sub-frames for the matter:
    /// see ZGetOptimumFr and optimizeFR). At its start, when some node's
    /// stiffness or damping lies above the limits ZGetMatRange gives for one
    /// sub-frame more than the frame runs (those limits are about one
    /// sub-frame conservative), one diagnostic line names the gel, the count,
    /// that node's matter, the limits at the count and the advised count; it
    /// is said again only when that node's matter or the count changes, or
    /// after frames within the limits. The frame runs all the same.
    /// At its end, the frame is undone when it left a non-finite position or
    /// velocity, or a link that swung over: its deviation from its rest
    /// offset (turned with its node) turned to the other side within the
    /// last sub-frame, by more than the link's rest length, and grew doing
    /// so. That is how a step too long for its matter starts to blow up (its
    /// deviations flip and grow at every sub-frame), within about a frame of
    /// a node leaving the stable motion by a lattice spacing; a run within
    /// the limits turns a deviation back over many sub-frames, and a drag
    /// moves a node along, not to and fro. The gel then keeps the state it
    /// had at the frame's start and one diagnostic line names the gel, the
    /// frame, the node, its sub-frame count and the advised count. Later
    /// frames run no sub-frame (cb is still asked for the count) and keep
    /// that state, until the host changes the frame's sub-frame count (its
    /// answer, or the matter's need), the matter, or the positions or
    /// velocities (a state set, a rewind, a move); then the gel steps again,
    /// and a new failure says so again. A frame that starts from non-finite
    /// values the host set keeps them, held the same way, and its line says
    /// so instead. A frame that is not undone keeps every bit the two phases
    /// gave it: the guard reads the state and changes nothing else.
    void animate(int (*cb)(CZLGelObject*, int, unsigned long));
    /// Brings the gel to frame f; cb2 is called after every frame computed or
    /// reached. Frames that fail are undone and held as for animate.
    void evaluate(int f, int (*cb)(CZLGelObject*, int, unsigned long),
                  void (*cb2)(CZLGelObject*, int, unsigned long));
    /// Changes the lattice spacing, rescaling stored state 0. A metric below
    /// 0.01, NaN or infinite is refused (nothing changes).
    void setMetric(float m);
    /// Shifts the current positions along y so that the lowest node lies at y0.
    void putOnFloor(float y0);
    /// Moves state s (-1 reference, -2 current, n stored) by v.
    void translate(int s, ZVECTOR* v);
    /// Turns state s (-2 current, n stored) about c by M.
    void rotate(int s, ZVECTOR* c, ZMATRIX* M);
    /// Restores stored state s turned about c by M into the current state.
    void rotateRDS(int s, ZVECTOR* c, ZMATRIX* M);

    // --- Snapshots and position recording ---
    /// Stores the solver's state as the snapshot of frame f; its slot, -1 when refused.
    int setDState(int f);
    /// 1 when f is the first frame, a snapshot frame, or outside the frame range.
    int isDState(int f);
    /// Latest snapshot frame at or before f (the first frame included); 0 when none.
    int prevDStateFrame(int f);
    /// Earliest snapshot frame at or after f (the first frame included); 0 when none.
    int nextDStateFrame(int f);
    /// Removes the snapshot of frame f.
    void destroyDState(int f);
    /// Removes every snapshot after frame f.
    void destroyDStates(int f);
    /// Number of snapshot slots.
    int getNumDStates();
    /// dir 1: the next snapshot frame after f; dir -1: the previous one.
    int stepDSFrame(int f, int dir);
    /// Number of snapshots at or before frame f.
    int frameToDStateN(int f);
    /// Frame of snapshot slot n (def for slot 0, -1 outside the slots).
    int dStateNToFrame(int n, int def);
    /// Record mode: ZRECMODE_OFF 0, ZRECMODE_RECORD 2, ZRECMODE_PLAY 4, ZRECMODE_TOGGLE 8,
    /// ZRECMODE_CUT 16 (cut at the current frame); returns the mode.
    int editRecMode(int mode);
    /// The record mode.
    int getRecMode();
    /// Highest state of the recording; 0 without one.
    int getR3Length();
    /// End of the recorded frames.
    int getR3Frame();
    /// Sets the end of the recorded frames.
    void setR3Frame(int f);
    /// Makes the recording cover frame f.
    void checkR3Rec(int f, int len);
    /// Frees the recording.
    void destroyR3Rec();

    // --- Screen: projection, iteration and picking through a camera ---
    // part names bit (part & 31) of a part mask; kind selects the part kinds
    // (2 motion mask, 8 collision mask, 16 the solver's active collision
    // mask); draw, when not 0, selects the draw masks of those kinds instead
    // of part and kind. A null camera handle or window makes a method do
    // nothing (its outputs stay as they were).
    // Callbacks get this handle first and the user-data word last; the points
    // they get are the gel's own and valid during the call only.
    /// op 1 adds (op -1 removes) the nodes whose window pixel lies strictly
    /// inside the rectangle x0, y0, x1, y1 to part part of the kinds, as editPart does.
    void editLoopedPart(int part, int kind, int op, ZGWININFO* win, CZLCamera* cam, int x0, int y0, int x1,
                        int y1);
    /// Draw masks of the kinds: op 3 clears them, op 1 sets bit part, op 0 clears it (part 0..31).
    void editDrawPart(int part, int kind, int op);
    /// The view coordinates of the selected nodes.
    void iterateV2(int part, int kind, int draw, CZLCamera* cam,
                   void (*cb)(CZLGelObject*, ZVECTOR2*, unsigned long));
    /// The current positions of the selected nodes.
    void iterateV3(int part, int kind, int draw, void (*cb)(CZLGelObject*, ZVECTOR*, unsigned long));
    /// The lattice links in view (the camera's gel link mode 2, 4 or 6), the
    /// outside end moved onto the side of the view; links with both ends
    /// outside are not reported.
    void iterateL2(CZLCamera* cam, void (*cb)(CZLGelObject*, ZVECTOR2*, ZVECTOR2*, unsigned long));
    /// The four corner positions of every surface face.
    void iterateF4(void (*cb)(CZLGelObject*, ZVECTOR*, ZVECTOR*, ZVECTOR*, ZVECTOR*, unsigned long));
    /// The node of motion part part nearest to pixel (x, y): its number (0 when
    /// none) and, when out is given, its pixel x, y and depth.
    void nearestR2(int part, int x, int y, ZGWININFO* win, CZLCamera* cam, int* node, ZVECTOR* out);
    /// The node of motion part part nearest to the point (x, y, z) and its position.
    void nearestR3(int part, int x, int y, int z, int* node, ZVECTOR* out);
    /// The face nearest to pixel (x, y): a flat gel's cell (lowest-corner node,
    /// dir 1 or 2) or a solid gel's surface face facing the camera within
    /// about 31.6 pixels whose four nodes are in motion part part (dir 0).
    void nearestF4(int part, int x, int y, int extra, ZGWININFO* win, CZLCamera* cam, int* face, int* dir,
                   ZVECTOR* out);

private:
    friend struct ZGelObjectAccess;
    ZObject* m_pObject;
};

// ---- CZLGelForm: handle of a gel form ----

/// Handle of a gel form: marks cells of a lattice box and builds gel objects
/// from them. The form refers to the caller's ZCUBE without copying it; after
/// changing its sizes the caller calls reCreate. Every method of a handle
/// without form does nothing and returns 0 or null.
class ZL_EXPORT CZLGelForm {
public:
    /// A form over the box cube.
    explicit CZLGelForm(ZCUBE* cube);
    /// A handle without form.
    CZLGelForm();
    /// Shares other's form, as assignment does; the handle that made the form
    /// stays its owner. Destroy the copy before the owner.
    CZLGelForm(const CZLGelForm& other);
    /// Destroys the form when this handle made it; a copy only lets go of it.
    ~CZLGelForm();
    /// Shares other's form; nothing is created or destroyed and the form's
    /// owner stays its owner. Destroy this handle before the owner.
    CZLGelForm& operator=(const CZLGelForm& other);

    /// Re-sizes the form for the box's current sizes and empties it. May
    /// throw std::bad_alloc, leaving the form as it was.
    void reCreate();
    /// Fills every cell that the filled cells enclose; returns how many it filled.
    int autoFill();
    /// Fills every cell of the box.
    void fill();
    /// Empties every cell.
    void empty();
    /// Fills cell (i, j, k); cells outside the box are ignored.
    void fillElement(int i, int j, int k);
    /// Empties cell (i, j, k); cells outside the box are ignored.
    void emptyElement(int i, int j, int k);
    /// Fills cells i0..max(i0 + di - 2, 2), likewise along j and k, within the box.
    void fillCube(int i0, int j0, int k0, int di, int dj, int dk);
    /// Marks the cells that the gel fills; a null handle does nothing.
    void reCreateObject(CZLGelObject* gel);
    /// Ties point (x, y, z) of the form's centred frame to its cell, filling it.
    void createMAssoc(float x, float y, float z, ZMVECTOR* mv);
    /// Completes an association for gel geln after createGel.
    void castMAssoc(int geln, ZMVECTOR* mv);
    /// A new gel from the filled cells, wrapped in a new handle that the caller owns:
    /// gel number geln, fps frames per second, frames first..last (last 0: open-ended),
    /// every node with matter (the default matter when null). It has no solver and no
    /// rest shape yet: see the start-up sequence at the top.
    /// A NaN or infinite box metric is taken as 0 (all nodes at the origin).
    /// A form starts empty: fill (or fillElement, fillCube) first. On an
    /// empty form it still returns a gel, of 0 nodes (isValid says 1), with
    /// one diagnostic line.
    /// May throw std::bad_alloc: then no gel is made and the form is as it was,
    /// its cells and what castMAssoc reads of the last gel built.
    CZLGelObject* createGel(int geln, int fps, int first, int last, ZMATTER* matter);
    /// Fills (op 1) or empties (op -1) the cell beside surface face f of the
    /// handle's gel and rebuilds it (physical, at rest; appended to group when
    /// given); the handle is re-pointed to the new gel and returned. matter,
    /// when not null, receives node 1's matter. Null, with the handle
    /// unchanged, when nothing was done.
    CZLGelObject* editTopology(CZLGelGroup* group, CZLGelObject* gel, ZMATTER* matter, int op, int face);
    /// Grows the handle's gel by n layers at the upper (axis 1, 2, 3) or lower
    /// (-1, -2, -3) end of i, j or k; the new gel has no solver and is in no
    /// group. Null, with the handle unchanged, when refused.
    CZLGelObject* extrudeObject(CZLGelGroup* group, CZLGelObject* gel, ZMATTER* matter, int axis, int n);

private:
    ZForm* m_pForm;
};

// ---- CZLGelGroup: handle of a gel group ----

class ZGroup;

/// Handle of a gel group: gels listed in insertion order and driven, queried
/// and snapshotted together. Selector sel: a gel number (>= 1), -1 every gel,
/// -31..-2 the gels of that gel group; anything else selects nothing. A gel
/// belongs to the group from the moment it is added: destroying the group
/// destroys its gels with their handles. A gel is in at most one group.
/// The group keeps a frame clock of its own: a new group's runs at 30 fps
/// over frames 0 to 100; checkSync takes the first listed gel's fps and
/// widens the range to the selected gels' (0 = open when one of them is).
class ZL_EXPORT CZLGelGroup {
public:
    /// A new empty group; this handle owns it.
    CZLGelGroup();
    /// Shares other's group, as assignment does; the handle that made the
    /// group stays its owner. Destroy the copy before the owner.
    CZLGelGroup(const CZLGelGroup& other);
    /// When this handle made the group: destroys every gel of the group with
    /// its handle, then the group. A copy only lets go of it.
    ~CZLGelGroup();
    /// Shares other's group; nothing is created or destroyed and the group's
    /// owner stays its owner. Destroy this handle before the owner.
    CZLGelGroup& operator=(const CZLGelGroup& other);

    // --- User data and list ---
    /// Sets the group's word (handed to its callbacks), and for sel >= 1 the selected gels' words.
    void setUserData(int sel, unsigned long data);
    /// The word of the first gel selected by sel >= 1; 0 otherwise.
    unsigned long getUserData(int sel);
    /// Appends the handle's gel (which sets the group's word to the gel's);
    /// a gel already listed here or in another group is not added.
    void addToZList(CZLGelObject* gel);
    /// Takes the handle's gel off the list without destroying it.
    void removeFromZList(CZLGelObject* gel);
    /// The handle of the first gel numbered geln; null when none.
    CZLGelObject* getZObject(int geln);
    /// Number of the first gel named name; 0 when none.
    int getGeln(char* name);
    /// 1 when the list is not empty.
    int gelsExist();
    /// Number of gels in the list.
    int getNumGels();
    /// The largest gel number plus 1 (1 for an empty list).
    int nextFreeGeln();
    /// Destroys the selected gels together with their handles.
    void destroy(int sel);
    /// Writes the group file: the gel count, then the gels' records in list
    /// order. Reports nothing: check ferror(f) and fclose(f), and replace a
    /// file by a temporary renamed over it on success (see the top).
    void write(FILE* f);
    /// Replaces the group's gels and their handles by the gels of a group
    /// file, each physical and wrapped in a new handle that the group owns. A
    /// file that cannot be read whole (one shorter than its 4-byte count, a
    /// count below 0, a refused record) leaves the group unchanged with one
    /// diagnostic line; a whole file of count 0 empties it; a null stream
    /// empties it. May throw std::bad_alloc, leaving the group unchanged.
    void load(FILE* f);
    /// Sets the name of the first gel numbered geln.
    void setName(int geln, char* name);
    /// Copies that gel's name into out (at most 20 bytes); an empty string when none.
    void getName(int geln, char* out);
    /// 1 when a gel numbered geln is listed and in gel group -1.
    int isGel(int geln);
    /// 1 when geln equals s, or gel geln is in gel group s (-31..-1).
    int isInGel(int geln, int sel);

    // --- Per-gel queries over a selection ---
    /// Node count of the first selected gel; 0 when none.
    int getNPts(int sel);
    /// 1 when any selected gel is a one-layer gel.
    int isFlat(int sel);
    /// Lattice spacing of the first selected gel; 0 when none.
    float getMetric(int sel);
    /// CZLGelObject::setMetric on every selected gel.
    void setMetric(int sel, float metric);
    /// The lattice sizes and metric of the gel numbered geln (scale factors 1); nothing when none.
    void getCubeStruct(int geln, ZCUBE* cube);
    /// Surface-face count of the first selected gel; 0 when none.
    int getNumFaces(int sel);
    /// Collision-edge count of the first selected gel; 0 when none.
    int getNumEdges(int sel);
    /// Face f of the last selected gel that has one; face untouched when none has.
    void getFace(int sel, int f, ZFACE4* face);
    /// Edge e of the last selected gel that has one; edge untouched when none has.
    void getEdge(int sel, int e, ZLINE2* edge);

    // --- Gel groups and gels in list order ---
    /// op 1 adds the selected gels to gel group grpn, any other op removes them.
    void editGroup(int sel, int grpn, int op);
    /// Takes the selected gels out of every gel group (-1 included).
    void clearGroups(int sel);
    /// 1 when a selected gel is in gel group grpn (-31..-1), else 0.
    int isInGroup(int sel, int grpn);
    /// The next gel group in use after grpn (-1 towards -31; grpn 0 starts, wrap 1 wraps); 0 when none.
    int nextGrpn(int grpn, int wrap);
    /// The gel group in use before grpn (-31 towards -1; grpn 0 starts, wrap 1 wraps); 0 when none.
    int prevGrpn(int grpn, int wrap);
    /// Number of the first selected gel in list order; 0 when none.
    int firstGeln(int sel);
    /// Number of the last selected gel in list order; 0 when none.
    int lastGeln(int sel);
    /// The selected gel after gel geln in list order (geln 0 starts, wrap 1 wraps); 0 when none.
    int nextGeln(int geln, int sel, int wrap);
    /// The selected gel before gel geln in list order (geln 0 starts, wrap 1 wraps); 0 when none.
    int prevGeln(int geln, int sel, int wrap);
    /// Gels, then gel groups in use, as one sequence.
    int nextGelns(int s, int wrap);
    /// The sequence of nextGelns walked backwards.
    int prevGelns(int s, int wrap);

    // --- Parts and placement ---
    /// CZLGelObject::editPart on every gel numbered geln (a selector below 1 does nothing).
    void editPart(int geln, int part, int kind, int node, int op);
    /// 1 when node is in the part of the kind in any selected gel.
    int isInPart(int sel, int part, int kind, int node);
    /// The next used part after part over the selected gels' masks, wrapping to 1.
    int nextPart(int sel, int part, int kind);
    /// The used part before part over the selected gels' masks, wrapping to the highest.
    int prevPart(int sel, int part, int kind);
    /// Bounds of the part's current (-2) or predicted (-3) positions over the selection.
    void getBoundsPart(int sel, int part, int state, ZWALLS* box);
    /// Shifts the selected gels' current positions along y so that their lowest node lies at y.
    void putOnFloor(int sel, float y);
    /// CZLGelObject::translate on every selected gel.
    void translate(int sel, int state, ZVECTOR* v);
    /// CZLGelObject::rotate on every selected gel.
    void rotate(int sel, int state, ZVECTOR* centre, ZMATRIX* m);
    /// CZLGelObject::rotateRDS on every selected gel.
    void rotateRDS(int sel, int istat, ZVECTOR* centre, ZMATRIX* m);

    // --- Frame clock ---
    /// Sets the group's first frame and that of every selected gel.
    void setFirstFrame(int sel, int f);
    /// The group's first frame.
    int getFirstFrame(int sel);
    /// Sets the group's last frame (0 = open) and that of every selected gel.
    void setLastFrame(int sel, int f);
    /// The group's last frame (0 = open; a new group's is 100, and checkSync makes it 0 when a
    /// selected gel is open-ended).
    int getLastFrame(int sel);
    /// The group's current frame.
    int getCurrentFrame(int sel);
    /// The group's current frame with the fraction of the sub-frame in progress.
    float getCurrentFrameF(int sel);
    /// The group's current time in seconds.
    float getCurrentTime(int sel);
    /// Time step of the sub-frame in progress; 0 outside the callback.
    float getCurrentTimeInterval(int sel);
    /// 1 when time t falls in the group's current sub-frame.
    int isCurrentTime(int sel, float t);
    /// 1 when frame f is the group's current one.
    int isCurrentFrame(int sel, float f);
    /// The group's sub-frame in progress and sub-frame count.
    void getCurrentSubFrame(int sel, int* sub, int* count);
    /// Where the time range t0..t1 lies relative to the group's current sub-frame.
    int isInTimeRange(int sel, float t0, float t1);
    /// Where the frame range f0..f1 lies relative to the group's current sub-frame.
    int isInFrameRange(int sel, float f0, float f1);
    /// 1 when frame f lies between the group's first and last frame.
    int isLive(int sel, int f);
    /// Sets the initial frame to the latest common snapshot frame at or before f.
    void setInitialFrame(int sel, int f);
    /// The group's initial frame, after checkSync.
    int getInitialFrame(int sel);
    /// Sets the initial status of the group and of every selected gel.
    void setInitialStatus(int sel, int s);
    /// The group's initial status, after checkSync.
    int getInitialStatus(int sel);

    // --- Solvers and frame drive ---
    /// CZLGelObject::makePhysical on every selected gel (see the start-up sequence at the top).
    void makePhysical(int sel, int state);
    /// Removes the solver of every selected gel.
    void makeNonPhysical(int sel);
    /// CZLGelObject::initialise on every selected gel, then checkSync.
    void initialise(int sel, int state);
    /// CZLGelObject::setState on every selected gel.
    void setState(int sel, int state);
    /// Sets the loop length and mode (ZLOOPMODE_*, as CZLGelObject::editLoopMode); returns the loop mode.
    int editLoopMode(int sel, int length, int mode);
    /// The group's loop mode.
    int getLoopMode(int sel);
    /// Brings the group clock in step with the selected gels' clocks: their fps
    /// and frame range. Without it a group runs frames 0 to 100 and then starts
    /// again from its initial frame (see "Groups: the frame range" at the top).
    void checkSync(int sel);
    /// Sub-frames per frame that the selection needs.
    int getCurMatFR(int sel);
    /// Marks frames from f on as to be computed again.
    void touch(int sel, int f);
    /// Advances the selection by one frame; cb answers the sub-frame count
    /// (null handle) and runs once in every sub-frame with this handle. A
    /// selected gel is guarded as under CZLGelObject::animate (a line for
    /// matter beyond its limits; a frame that leaves a non-finite position
    /// or velocity or a swung link is undone and the gel held); a held gel
    /// is stepped with the others and put back at each frame's end.
    void animate(int sel, int (*cb)(CZLGelGroup*, int, unsigned long));
    /// Brings the selection to frame f; cb2 follows every frame computed or
    /// reached. Frames that fail are undone and held as for animate.
    void evaluate(int sel, int f, int (*cb)(CZLGelGroup*, int, unsigned long),
                  void (*cb2)(CZLGelGroup*, int, unsigned long));

    // --- Snapshots and recording ---
    /// Snapshot at frame f in every selected gel; the last one's slot, -1 when none.
    int setDState(int sel, int f);
    /// 1 when every selected gel has snapshot slot s at the frame of the first listed gel's slot s.
    int isDStateUnion(int sel, int s);
    /// 1 when every selected gel can be restored at frame f.
    int isDState(int sel, int f);
    /// 1 when some, not all, selected gels hold a snapshot at f.
    int isDStateIncomplete(int sel, int f);
    /// Latest common snapshot frame of the selection at or before f; 0 when none.
    int prevDStateFrame(int sel, int f);
    /// Earliest common snapshot frame of the selection at or after f; 0 when none.
    int nextDStateFrame(int sel, int f);
    /// dir 1: the next common snapshot frame after f; dir -1: the previous one (from the last frame for f 0).
    int stepDSFrame(int sel, int f, int dir);
    /// Removes every selected gel's snapshot of frame f.
    void destroyDState(int sel, int f);
    /// Removes every selected gel's snapshots after frame f.
    void destroyDStates(int sel, int f);
    /// The largest snapshot count among the selected gels.
    int getNumDStates(int sel);
    /// CZLGelObject::frameToDStateN of the last selected gel; 0 when none.
    int frameToDStateN(int sel, int f);
    /// CZLGelObject::dStateNToFrame of the last selected gel; 0 when none.
    int dStateNToFrame(int sel, int n, int dflt);
    /// 1 when the snapshots of every gel but the handle's agree.
    int checkDStateUnion(CZLGelObject* gel);
    /// Gives gel geln the snapshot frames of the first gel, with its present state.
    void unifyDStates(int geln);
    /// Record mode (ZRECMODE_*, as CZLGelObject::editRecMode); returns the mode.
    int editRecMode(int sel, int mode);
    /// The group's record mode.
    int getRecMode(int sel);
    /// Recording length of the first selected gel; 0 when none.
    int getR3Length(int sel);
    /// The smallest recording end of the selected gels (also written into them).
    int getR3Frame(int sel);
    /// Sets the recording end of every selected gel and of the group.
    void setR3Frame(int sel, int f);
    /// Makes every selected gel's recording cover frame f.
    void checkR3Rec(int sel, int f, int length);
    /// Frees every selected gel's recording.
    void destroyR3Rec(int sel);

    // --- Motion, matter and constraints over a selection ---
    /// CZLGelObject::getPosElt on the gel numbered geln.
    void getPosElt(int geln, int node, int state, int axes, ZVECTOR* v);
    /// CZLGelObject::setPosElt on the gel numbered geln (the predicted state only).
    void setPosElt(int geln, int node, int state, int axes, ZVECTOR* v);
    /// Mass centre of the part over the selection (all three components without origin and frame).
    void getPos(int sel, int part, int state, int axes, ZVECTOR* v, ZVECTOR* origin, ZMATRIX* frame);
    /// Moves the part of the selection so that its common centre reaches v on the masked axes.
    void setPos(int sel, int part, int state, int axes, ZVECTOR* v, ZVECTOR* origin, ZMATRIX* frame);
    /// The same as setPos.
    void setPosO(int sel, int part, int state, int axes, ZVECTOR* v, ZVECTOR* origin, ZMATRIX* frame);
    /// Mean velocity of the part over the selection; states below -1 from the solvers.
    void getVel(int sel, int part, int state, int axes, ZVECTOR* v);
    /// Shifts the part's velocities so that the selection's mean velocity becomes v.
    void setVel(int sel, int part, int state, int axes, ZVECTOR* v);
    /// Sets every velocity of the part of every selected gel to v (states below -1 on the solvers).
    void setVelU(int sel, int part, int state, int axes, ZVECTOR* v);
    /// Angular velocity of the part over the selection about its common centre.
    void getAngVel(int sel, int part, int state, int axes, ZVECTOR* v);
    /// Spins the part over the selection about its common centre to the angular velocity v.
    void setAngVel(int sel, int part, int state, int axes, ZVECTOR* v);
    /// The selected matter fields of node (the last selected gel's stay in m).
    void getMatterElt(int sel, int node, int state, int mask, ZMATTER* m);
    /// Sets the selected matter fields of node in every selected gel.
    void setMatterElt(int sel, int node, int state, int mask, ZMATTER* m);
    /// Smallest density and largest other masked fields of the part over the selection.
    void getMatter(int sel, int part, int state, int mask, ZMATTER* m);
    /// Clamps matter and sets its selected fields on the part of every selected gel.
    void setMatter(int sel, int part, int state, int mask, ZMATTER* m);
    /// CZLGelObject::optimizeFR on every selected gel.
    void optimizeFR(int sel, int part, int state);
    /// CZLGelObject::absScMatter on every selected gel.
    void absScMatter(int sel, int part, int state, int mode);
    /// CZLGelObject::setOri on every selected gel.
    void setOri(int sel, int part, ZMATRIX* m);
    /// CZLGelObject::sustainOri on every selected gel; call from the sub-frame callback.
    void sustainOri(int sel, int part, ZMATRIX* m);
    /// CZLGelObject::setRig on every selected gel.
    void setRig(int sel, int part);
    /// CZLGelObject::sustainRig on every selected gel; call from the sub-frame callback.
    void sustainRig(int sel, int part);
    /// CZLGelObject::setLFix on every selected gel.
    void setLFix(int sel, int part, ZVECTOR* v, ZMATRIX* m);
    /// CZLGelObject::sustainLFix on every selected gel; call from the sub-frame callback.
    void sustainLFix(int sel, int part, ZVECTOR* v, ZMATRIX* m);
    /// Keeps the part of every selected gel inside the walls; the bits of the walls hit.
    /// A step keeps at most 0.02 lattice spacings of the push-out of a node
    /// already behind a wall or the plane (see CZLGelObject::sustainWalls).
    int sustainWalls(int sel, int part, int walls, ZWALLS* box);
    /// Keeps the part in front of the plane; 1 when a node of a selected gel was behind it.
    int sustainPlane(int sel, int part, ZVECTOR* point, ZVECTOR* normal, int (*test)(int, ZVECTOR*));
    /// The gel named in word 3 of the drag record follows the drag.
    void sustainCursor(ZBUTTONINFO* drag);
    /// Builds the surface-face octree of every selected gel.
    void createOTree(int sel);
    /// Empties the octree of every selected gel.
    void destroyOTree(int sel);
    /// Builds the octree of every selected gel again (prints nothing).
    void updateOTree(int sel);
    /// CZLGelObject::preInterpolate on every selected gel.
    void preInterpolate(int sel);
    /// Drawing parts, iteration and picking across the selected gels, each gel
    /// in list order (a null camera handle or window does nothing, the
    /// outputs stay as they were). The callbacks get
    /// each gel's own handle and user-data word.
    void setDrawPart(int sel, int part, int kind);
    /// CZLGelObject::editDrawPart on every selected gel.
    void editDrawPart(int sel, int part, int kind, int op);
    /// CZLGelObject::editLoopedPart on every selected gel.
    void editLoopedPart(int sel, int part, int kind, int op, ZGWININFO* win, CZLCamera* cam, int x0, int y0,
                        int x1, int y1);
    /// CZLGelObject::iterateV2 on every selected gel.
    void iterateV2(int sel, int part, int kind, int draw, CZLCamera* cam,
                   void (*cb)(CZLGelObject*, ZVECTOR2*, unsigned long));
    /// CZLGelObject::iterateV3 on every selected gel.
    void iterateV3(int sel, int part, int kind, int draw, void (*cb)(CZLGelObject*, ZVECTOR*, unsigned long));
    /// CZLGelObject::iterateL2 on every selected gel.
    void iterateL2(int sel, CZLCamera* cam, void (*cb)(CZLGelObject*, ZVECTOR2*, ZVECTOR2*, unsigned long));
    /// CZLGelObject::iterateF4 on every selected gel.
    void iterateF4(int sel, void (*cb)(CZLGelObject*, ZVECTOR*, ZVECTOR*, ZVECTOR*, ZVECTOR*, unsigned long));
    /// The node of motion part part nearest to pixel (x, y) over the selection:
    /// its gel number and node (0 when none), point its pixel and depth.
    void nearestR2(int sel, int part, int x, int y, ZGWININFO* win, CZLCamera* cam, int* geln, int* node,
                   ZVECTOR* point);
    /// The node of motion part part nearest to the point (x, y, z) over the selection: its gel
    /// number, node (0 when none) and position.
    void nearestR3(int sel, int part, int x, int y, int z, int* geln, int* node, ZVECTOR* point);
    /// The face nearest to pixel (x, y) over the selection (CZLGelObject::nearestF4), with its gel number.
    void nearestF4(int sel, int part, int x, int y, int extra, ZGWININFO* win, CZLCamera* cam, int* geln,
                   int* face, int* dir, ZVECTOR* point);
    /// Points of collision part part1 of sel1 against the faces of part2 of sel2 (and back for
    /// symmetry 2); 1 when a contact correction was applied. Call from the sub-frame callback.
    /// A point already behind a face when the sub-frame began is pushed out at most 0.5 m/s,
    /// as in CZLGelObject::collision.
    int collision(int sel1, int sel2, int part1, int part2, int maskMode, float thick1, float thick2, int symmetry);
    /// Mode 1 glues the nodes of motion part part1 of sel1 to those of part2 of sel2 within dist;
    /// mode 0 unglues them.
    void setGlue(int sel1, int sel2, int part1, int part2, int mode, float dist);
    /// Pulls the glued pairs together; call from the sub-frame callback.
    void sustainGlue(int sel1, int sel2, int part1, int part2);

private:
    friend struct ZGelGroupAccess;
    ZGroup* m_pGroup;
};

// ---- CZLCamera: handle of a camera ----

/// Handle of a perspective camera. Angles are given in degrees. The axis mask
/// selects x (2), y (4) and z (8). The window description's words 2 and 3 are
/// its width and height, 4 and 5 the pixel of the view's centre. The static
/// methods use no camera. Every other method of a handle without camera does
/// nothing and returns 0. A null vector, box or window argument makes a
/// method do nothing (its outputs stay as they were; inOut answers 0).
class ZL_EXPORT CZLCamera {
public:
    /// A new camera without a view (set it with setDefault and setDefaultMode).
    CZLCamera();
    /// A camera read from one 128-byte record; a short or unreadable record
    /// gives a camera as CZLCamera() makes it.
    explicit CZLCamera(FILE* f);
    /// Shares other's camera, as assignment does; the handle that made the
    /// camera stays its owner. Destroy the copy before the owner.
    CZLCamera(const CZLCamera& other);
    /// Destroys the camera when this handle made it; a copy only lets go of it.
    ~CZLCamera();
    /// Shares other's camera; nothing is created or destroyed and the
    /// camera's owner stays its owner. Destroy this handle before the owner.
    CZLCamera& operator=(const CZLCamera& other);

    /// Writes the camera as one 128-byte record. Reports nothing: check
    /// ferror(f) and fclose(f), and replace a file by a temporary renamed
    /// over it on success (see the top).
    void write(FILE* f);
    /// Projection scales for the window, then the view matrix. A window of
    /// width or height 0 (a minimised one) keeps the scales it had.
    void setViewTransform(ZGWININFO* win);
    /// The default view of the box for a window of w x h pixels (1 x 1 when
    /// w or h is 0).
    void setDefault(ZWALLS* walls, int w, int h);
    /// The default modes: orbiting, gel link mode 1 (links recorded, none drawn).
    void setDefaultMode();
    /// Turns the pitch by deg, clamped to +-90 degrees.
    void incViewAngX(float deg);
    /// Sets the pitch (wrapped once into -180..180 degrees).
    void setViewAngX(float deg);
    /// Sets the yaw (wrapped once into -180..180 degrees).
    void setViewAngY(float deg);
    /// Turns the yaw by deg (wrapped once).
    void incViewAngY(float deg);
    /// Sets the field of view (kept between 1e-6 rad and pi - 0.01) for a w x h
    /// window; a width or height of 0 keeps the projection scales.
    void setViewAngV(float deg, int w, int h);
    /// Widens the field of view by deg (kept in the same range) for a w x h window.
    void incViewAngV(float deg, int w, int h);
    /// Moves the position by d towards the focus.
    void incViewDistance(float d);
    /// Places the position at distance |d| from the focus.
    void setViewDistance(float d);
    /// Raises the position (and, when not orbiting, the focus) by d.
    void incViewHeight(float d);
    /// Sets the height of the position (and, when not orbiting, of the focus).
    void setViewHeight(float y);
    /// Distance, pitch and yaw from position and focus, then the view matrix.
    void setViewAngles();
    /// Sets the position components of the axis mask.
    void setPos(int mask, ZVECTOR* v);
    /// Moves sideways by d along the track direction.
    void incViewTrack(float d);
    /// Takes the camera's current right axis as the track direction.
    void setViewTrackDirn();
    /// Sets the focus components of the axis mask.
    void focusOnPoint(int mask, ZVECTOR* v);
    /// Sets the focus components of the axis mask to 0.
    void focusOnOrigin(int mask);
    /// World point to view coordinates (x, y) and depth (z).
    void tf3DTo2D(ZVECTOR* in, ZVECTOR* out);
    /// View coordinates and depth back to the world point.
    void tf2DTo3D(ZVECTOR* in, ZVECTOR* out);
    /// Window pixels to view coordinates; z is copied.
    static void tfWin2DTo2D(ZGWININFO* win, ZVECTOR* in, ZVECTOR* out);
    /// View coordinates to window pixels; z is copied.
    static void tf2DToWin2D(ZGWININFO* win, ZVECTOR* in, ZVECTOR* out);
    /// Outcode of a point of scaled camera space: 2 x > z, 4 x < -z, 8 y > z,
    /// 16 y < -z, 64 z < 0 added up; 0 inside.
    static int inOut(ZVECTOR* p);
    /// The view matrix from pitch and yaw.
    void setViewTF();
    /// Copies source's view, with all not 0 also its lens and modes; a null source does nothing.
    void set(CZLCamera* source, int all);
    /// The first crossing of a-b (scaled camera space) with a side plane of
    /// the view; (0, 0, 0) when there is none.
    static void clipEdge(ZVECTOR* a, ZVECTOR* b, ZVECTOR* out);

private:
    friend struct ZCameraAccess;
    ZCamera* m_pCamera;
};

// ---- CZLGeoObject: handle of a geometry object ----

/// The host's description of a geometry object: what create(info, ...) takes
/// and getInfo fills. The transform pointers name a translation and a matrix
/// for each of T0 to T4; the list pointers are the object's 1-based lists
/// (entry 0 stays empty), through which the host fills or reads them.
struct zlgeoinfo_tag {
    char name[20];
    int gelNumber;
    int stateFlags;
    int transformFlags;
    uint32_t groupBits;
    int nPts;
    int nF3;
    int nF4;
    int nL2;
    float timeStep;
    ZVECTOR* t0;
    ZMATRIX* m0;
    ZVECTOR* t1;
    ZMATRIX* m1;
    ZVECTOR* t2;
    ZMATRIX* m2;
    ZVECTOR* t3;
    ZMATRIX* m3;
    ZVECTOR* t4;
    ZMATRIX* m4;
    ZVECTOR* points;
    ZVECTOR* basePoints;
    ZFACE3* triangles;
    ZFACE4* quads;
    ZLINE2* lines;
};

class GObject;

/// Handle of a geometry object: a polygon mesh of numbered points (1-based),
/// triangles, quads and lines, which gels collide with. Geometry selectors:
/// the geometry number, -1 (every object) or -2 to -31 (geometry groups).
/// Every method of a handle without object does nothing and returns 0 or null.
class ZL_EXPORT CZLGeoObject {
public:
    /// A new, empty geometry object owned by this handle.
    CZLGeoObject();
    /// Shares other's object, as assignment does; the handle that made the
    /// object stays its owner. Destroy the copy before the owner. (The plain
    /// member copy, built where it is used; the library exports none.)
    CZLGeoObject(const CZLGeoObject& other) = default;
    /// Destroys the object with its lists and octree when this handle made
    /// it; a copy only lets go of it.
    ~CZLGeoObject();
    /// Shares other's object; nothing is created or destroyed and the
    /// object's owner stays its owner. Destroy this handle before the owner.
    CZLGeoObject& operator=(const CZLGeoObject& other);

    // --- Creating the mesh ---
    /// Reads a geometry file; 1 on success. A refused stream (null, short or
    /// damaged) gives 0 with one diagnostic line and leaves the object as it
    /// was: its mesh, lists and octree are replaced only by a whole file.
    /// The user-data word becomes 0 either way. May throw std::bad_alloc,
    /// leaving the object (user data too) as it was.
    int create(FILE* f);
    /// Makes lists for the described counts and points info's list pointers
    /// at them; the host fills them and calls closeSetElts. 0 for geon 0.
    /// May throw std::bad_alloc, leaving the object and info as they were.
    int create(zlgeoinfo_tag* info, int geon, unsigned long userData);
    /// Builds the mesh from the library's geometry model id; 0 when there is
    /// none. May throw std::bad_alloc, leaving the object as it was.
    int create(unsigned int id, int geon, unsigned long userData);
    /// Writes the geometry file. Reports nothing: check ferror(f) and
    /// fclose(f), and replace a file by a temporary renamed over it on
    /// success (see the top).
    void write(FILE* f);

    // --- Identity ---
    /// Stores the word handed to the iteration callbacks.
    void setUserData(unsigned long d);
    /// The word handed to the iteration callbacks.
    unsigned long getUserData();
    /// Sets the name (at most 19 characters are kept).
    void setName(char* name);
    /// Copies the name with its terminator into buffer (20 bytes).
    void getName(char* buffer);
    /// Sets the geometry number.
    void setGeon(int geon);
    /// The geometry number.
    int getGeon();

    // --- Elements ---
    /// Sets base point i (1..nPts); returns it, null out of range.
    ZVECTOR* setEltP3(int i, float x, float y, float z);
    /// Reads current point i into the non-null outputs; returns it, null out of range.
    ZVECTOR* getEltP3(int i, float* x, float* y, float* z);
    /// Line i (1..nL2) = (a, b); 1, or 0 out of range.
    int setEltL2(int i, int a, int b);
    /// Triangle i (1..nF3); 1, or 0 out of range.
    int setEltF3(int i, int a, int b, int c);
    /// Quad i (1..nF4); 1, or 0 out of range.
    int setEltF4(int i, int a, int b, int c, int d);
    /// Finishes the mesh: current points, face neighbours, mean edge length.
    void closeSetElts();
    /// Derives the current points from the base points and the transforms
    /// (-1 T0, 0 T1, -2 T3) and zeroes the point velocities.
    void purify(int mode);

    // --- Selectors, bounds, description ---
    /// 1 when the geometry selector sel names this object.
    int isInGeo(int sel);
    /// Bounds of the current points (9e30 / -9e30 without points).
    void getBounds(ZWALLS* box);
    /// Point count.
    int getNPts();
    /// The current point list itself (entry 0 unused).
    ZVECTOR* getVList();
    /// Fills the description record; null does nothing.
    void getInfo(zlgeoinfo_tag* info);
    /// op 1 joins geometry group g (-31..-1), op -1 leaves it.
    void editGroup(int grpn, int op);
    /// Leaves every group but -1.
    void clearGroups();
    /// The group's bit when the object is in group g, else 0.
    int isInGroup(int grpn);
    /// op 1 adds point to part (part mod 32), op -1 removes it.
    void editPart(int part, int point, int op);
    /// 1 when point is in part 1..31.
    int isInPart(int part, int point);

    // --- Collision (inside a gel's sub-frame callback) ---
    /// The gel's collision part partB against this mesh: mode ZGEO_MESH_POINTS
    /// (5) the mesh's points against the gel's faces, ZGEO_GEL_POINTS (3) the
    /// gel's points against the mesh's faces, ZGEO_BOTH_WAYS (6) both twice
    /// (points, faces, faces, points); f thickens a one-layer gel. 1 when
    /// anything was corrected. The mesh never moves. partA and partB must be
    /// 1 to 31: partA 0 (or any other mode) turns the collision off, with one
    /// line at the first such call. Mesh faces collide on their front side
    /// only (see "Collisions" at the top).
    /// A point is tested against the faces whose centre lies within
    /// sqrt(2) mean edge lengths of it (a gel face: within the gel's lattice
    /// spacing), and found once its motion relative to a face carries it
    /// behind the face within twice that motion, however fast (no speed
    /// limit); it is stopped on the face. A gel point whose current position
    /// already lies behind a mesh face, over the face, deeper than that
    /// motion reaches, is found at any depth within the centre test (a gel
    /// placed into a floor mesh, or behind a face, is put out in front of it)
    /// and pushed out at most 0.5 m/s (the rest of its depth in the
    /// sub-frames after), as in CZLGelObject::collision, so that a placement
    /// never launches a gel. A mesh point is found by its motion only; it is
    /// then pushed out through the face it ends least deep behind, of those
    /// it ends projecting into, and left alone when it ends in front of one
    /// of them: outside the gel (a gel sliding over a mesh finer than its
    /// lattice is not held back by the points its edges pass).
    int collision(int partA, CZLGelObject* gel, int partB, float f, int mode);
    /// Builds the octree over the faces (quads when there are any, else triangles).
    void createOTree();
    /// Builds the octree again and prints a trace line on the standard output.
    void updateOTree();
    /// Empties the octree.
    void destroyOTree();

    // --- Drawing through a camera (a null camera handle does nothing) ---
    // With cull not 0 only the faces turned towards the camera are visible
    // (a face's normal is (C - A) x (B - A) for a triangle, (D - A) x (B - A)
    // for a quad; state flag 4 turns the culling off); with cull 0 all are.
    /// The point of a visible face whose window pixel is nearest to (x, y); 0 when none.
    int nearestPt2(ZGWININFO* win, CZLCamera* cam, int x, int y);
    /// Every edge of the visible faces once (a triangle and a quad never
    /// share one), with at least one end in view, the outside end moved onto
    /// the side of the view; the view coordinates are the object's own,
    /// valid during the call. Lines are not drawn.
    void iterateL2(CZLCamera* cam, int cull, void (*cb)(CZLGeoObject*, ZVECTOR2*, ZVECTOR2*, unsigned long));
    /// Reports no faces: the callback is never called.
    void iterateF4(CZLCamera* cam, int cull,
                   void (*cb)(CZLGeoObject*, ZVECTOR*, ZVECTOR*, ZVECTOR*, ZVECTOR*, unsigned long));

    // --- Binding to a gel: the mesh's points follow the gel's lattice ---
    /// Builds a gel numbered geln around the mesh (a flat gel for dim 2, a
    /// solid one for dim 3; ncells lattice points along axis 1 x, 2 y, 3 z or
    /// 4 the longest extent; fill 12 fills enclosed cells, 13 the whole box,
    /// else only the cells holding points), ties every point to it, places it
    /// by the transforms and initialises it in mode. Writes the box into cube
    /// and the metric into matter's field 0, folding the old field 0 over the
    /// metric into stiffness and damping (as absScMatter mode 2 does), so the
    /// gel is as stiff as the same matter on a form-built gel. Returns a new
    /// handle that the caller owns, or null when no gel was made. A bad dim,
    /// axis or ncells leaves the mesh unchanged; a geln below 1 is refused
    /// later, after the current points were reset to the rest points and cube
    /// and matter were written. Filled cells that fall into parts sharing no
    /// node (a lattice layer that holds no mesh point, between two rings of
    /// points, say) give a gel of pieces that move apart: it is built all the
    /// same, and one diagnostic line names the gel and its number of parts.
    /// May throw std::bad_alloc, leaving the mesh (its points, ties and bound
    /// gel), cube and matter as they were.
    CZLGelObject* createGGel(int geln, int fps, int first, int last, int mode, char* name, int fill, int dim,
                             int axis, int ncells, ZCUBE* cube, ZMATTER* matter, unsigned long userData);
    /// Places the bound gel again by the transforms and initialises it in mode.
    void resetGGel(int mode);
    /// For the bound gel numbered geln, mode 0 or -1: mode 0 first takes it
    /// out of its placement; then places it and initialises it in mode.
    void resetGelNIINs(int geln, int mode);
    /// Ties every point to the cell of gel that holds it; a null handle does nothing.
    void massocGeo(CZLGelObject* gel);
    /// Unties every point and forgets the gel.
    void clearMassocs();
    /// Unties the points tied to gel geln; forgets the gel when none stays tied.
    void clearGelMassocs(int geln);
    /// Switches the ties off (they are kept) when the bound gel is in selector sel.
    void suspendGelMassocs(int sel);
    /// Switches the ties off, unties every point and forgets the gel.
    void suspendMassocs();
    /// Sets the number of the gel followed.
    void setMGeln(int n);
    /// The number of the gel followed.
    int getMGeln();
    /// Sets the gel followed (its number and the flags stay); a null handle does nothing.
    void setMGel(CZLGelObject* gel);
    /// The handle of the gel followed; null when there is none. A destroyed
    /// gel is forgotten by every mesh bound to it.
    CZLGelObject* getMGel();
    /// Element (cell node) of point i's tie; 0 outside 1..nPts.
    int getMGelElt(int i);
    /// Transform slot k: -1 T0 (alone); 0 T1, -5 T2, -2 T3, -4 T4, each also
    /// setting every later slot up to T4; other codes do nothing.
    void clearTransform(int k);
    /// Sets transform slot k (the codes of clearTransform) to translation t and matrix m.
    void setTransform(int k, ZVECTOR* t, ZMATRIX* m);
    /// Reads slot k (the slot that setTransform(k) writes first).
    void getTransform(int k, ZVECTOR* t, ZMATRIX* m);
    /// mode -1: T3 = T4 = T0; mode 0: T3 = T1, T4 = T2; then the current
    /// points from the gel when the ties are active, else from the transforms.
    void initialise(int mode);
    /// The current points of the tied points from the gel's positions.
    void interpolate();
    /// Current point i and its velocity (1..nPts).
    void updateEltP3Dyn(int i, float x, float y, float z, float vx, float vy, float vz);
    /// Follows the gel after a frame: current points and point velocities.
    void update();

private:
    friend struct ZGeoObjectAccess;
    GObject* m_pObject;
};

/// The one top object of the process, set while the library is loaded.
ZL_EXPORT extern CZelloid* g_pZL;

#endif  // ZELLOID_H
