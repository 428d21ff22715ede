// zelloid_types.h - the engine's shared plain records and its exported free
// functions on them.
//
// Every record is a plain sequence of 4-byte fields (32-bit ints and IEEE
// single-precision floats, little-endian), laid out exactly as the engine's
// files store it. Vectors are rows: v turned by M is v M.
#ifndef ZELLOID_TYPES_H
#define ZELLOID_TYPES_H

#include <cstdint>

#if defined(_WIN32)
#  if defined(ZELLOID_BUILDING)
#    define ZL_EXPORT __declspec(dllexport)
#  else
#    define ZL_EXPORT __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define ZL_EXPORT __attribute__((visibility("default")))
#else
#  define ZL_EXPORT
#endif

/// Position, velocity, displacement, axis or rotation vector.
struct ZVECTOR {
    float x, y, z;
};

/// A point in view coordinates (-1 and 1 at the edges of the view, y up).
struct ZVECTOR2 {
    float x, y;
};

/// 3 x 3 matrix, row-major: element (row r, column c) at index 3r + c.
struct ZMATRIX {
    float m[9];
};

/// Ties an outside point to a lattice cell.
struct ZMVECTOR {
    int32_t geln;     ///< gel number, 0 = not tied
    int32_t element;  ///< node at the cell's lowest corner
    float u, v, w;    ///< local coordinates in the cell
};

/// Lattice box.
struct ZCUBE {
    int32_t ni, nj, nk;  ///< lattice points per axis (nk = 1: flat lattice)
    float metric;        ///< spacing of the lattice points
    float sx, sy, sz;    ///< scale factors of a form-built gel's positions
};

/// A box: bounds of a part, or the walls of a wall constraint.
struct ZWALLS {
    int32_t flag;
    float xmin, xmax, ymin, ymax, zmin, zmax;
};

/// Material of one node: 0, 1 scale factors; 2 sub-frames per frame;
/// 3 stiffness; 4 incompressibility; 5 damping; 6 density; 7 friction;
/// 8-10 gravity; 11 weight of the third lattice direction (named by
/// ZMatterIndex below: m[ZMATTER_STIFFNESS]).
struct ZMATTER {
    float m[12];
};

/// The four 1-based node numbers of a surface face.
struct ZFACE4 {
    int32_t node[4];
};

/// The three 1-based point numbers of a mesh triangle.
struct ZFACE3 {
    int32_t node[3];
};

/// The two 1-based node numbers of an edge.
struct ZLINE2 {
    int32_t node[2];
};

/// The host's drag record: word 0 a drag is in progress, 1 the node dragged
/// (0 none), 2 a part dragged as a whole, 3 the gel concerned, 17-19 the
/// target position.
struct ZBUTTONINFO {
    int32_t word[20];
};

/// The host's window description: word 2 width, 3 height, 4 and 5 the pixel
/// coordinates of the view's centre (y growing downwards).
struct ZGWININFO {
    int32_t word[8];
};

// ---- Named argument values ----
// The calls take these as plain ints, as the records store them: a host may
// write the name or the number.

/// State argument values (n >= 0 names stored state n; 1 and up are the snapshots).
enum ZBodyState : int {
    ZSTATE_FIRST = 0,       ///< stored state 0: the state the gel starts from at its first frame
    ZSTATE_REST = -1,       ///< reference shape and matter of stored state 0
    ZSTATE_CURRENT = -2,    ///< the current positions and velocities
    ZSTATE_PREDICTED = -3,  ///< positions predicted by the sub-frame in progress (solver)
    ZSTATE_STEP = -4,       ///< displacement of that sub-frame (solver)
};

/// Axis mask bits: the components an operation reads or writes (also the
/// camera's focus mask).
enum ZAxis : int {
    ZAXIS_X = 2,     ///< the x component
    ZAXIS_Y = 4,     ///< the y component
    ZAXIS_Z = 8,     ///< the z component
    ZAXIS_ALL = 14,  ///< all three components
};

/// The motion parts (kind ZKIND_MOTION) that the engine fills when a form
/// builds a gel; editPart refuses them. Parts 4 to 31 are the host's. A
/// one-layer gel has every node on its surface. Collision part 1 (kind
/// ZKIND_COLLISION) starts as the surface nodes.
enum ZEnginePart : int {
    ZPART_ALL = 1,      ///< every node
    ZPART_SURFACE = 2,  ///< the nodes on the gel's surface
    ZPART_INNER = 3,    ///< the nodes inside it
};

/// Part kinds: the per-node part masks a part number names.
enum ZPartKind : int {
    ZKIND_MOTION = 2,     ///< the motion part mask
    ZKIND_COLLISION = 8,  ///< the collision part mask
    ZKIND_ACTIVE = 16,    ///< the solver's active collision mask
};

/// Wall mask bits of sustainWalls, and of its result: the walls hit.
enum ZWallMask : int {
    ZWALL_XMIN = 2,    ///< the lower x wall
    ZWALL_XMAX = 4,    ///< the upper x wall
    ZWALL_YMIN = 8,    ///< the lower y wall (a floor)
    ZWALL_YMAX = 16,   ///< the upper y wall
    ZWALL_ZMIN = 32,   ///< the lower z wall
    ZWALL_ZMAX = 64,   ///< the upper z wall
    ZWALL_ALL = 126,   ///< all six walls
};

/// Matter field mask bits: the ZMATTER fields an operation reads or writes
/// (damping and density take their bits out of field order).
enum ZMatterMask : int {
    ZMASK_SCALE0 = 0x2,              ///< field 0, the first scale factor
    ZMASK_SCALE1 = 0x4,              ///< field 1, the second scale factor
    ZMASK_SUBFRAMES = 0x8,           ///< field 2, sub-frames per frame
    ZMASK_STIFFNESS = 0x10,          ///< field 3, stiffness
    ZMASK_INCOMPRESSIBILITY = 0x20,  ///< field 4, incompressibility
    ZMASK_DENSITY = 0x40,            ///< field 6, density
    ZMASK_DAMPING = 0x80,            ///< field 5, damping
    ZMASK_FRICTION = 0x100,          ///< field 7, friction
    ZMASK_GRAVITY_X = 0x200,         ///< field 8, gravity x
    ZMASK_GRAVITY_Y = 0x400,         ///< field 9, gravity y
    ZMASK_GRAVITY_Z = 0x800,         ///< field 10, gravity z
    ZMASK_GRAVITY = 0xE00,           ///< fields 8 to 10, the gravity vector
    ZMASK_THIRD_WEIGHT = 0x1000,     ///< field 11, weight of the third lattice direction
    ZMASK_ALL = -1,                  ///< every field
};

/// Field indices of a ZMATTER record: matter.m[ZMATTER_GRAVITY_Y] = -9.81f
/// gives earth gravity (the mask bit of each field is its ZMASK_* above).
enum ZMatterIndex : int {
    ZMATTER_SCALE0 = 0,             ///< first scale factor (by convention the length the stiffness refers to)
    ZMATTER_SCALE1 = 1,             ///< second scale factor
    ZMATTER_SUBFRAMES = 2,          ///< sub-frames per frame the node needs
    ZMATTER_STIFFNESS = 3,          ///< stiffness
    ZMATTER_INCOMPRESSIBILITY = 4,  ///< incompressibility
    ZMATTER_DAMPING = 5,            ///< damping
    ZMATTER_DENSITY = 6,            ///< density, kg/m^3
    ZMATTER_FRICTION = 7,           ///< friction coefficient
    ZMATTER_GRAVITY_X = 8,          ///< gravity x, m/s^2
    ZMATTER_GRAVITY_Y = 9,          ///< gravity y, m/s^2 (default -1, not earth's -9.81)
    ZMATTER_GRAVITY_Z = 10,         ///< gravity z, m/s^2
    ZMATTER_THIRD_WEIGHT = 11,      ///< weight of the third lattice direction
};

/// Mask modes of the gel collisions (CZLGelObject::collision,
/// CZLGelGroup::collision): which nodes of the collision part are active,
/// chosen at each frame's first sub-frame. A part counts as "hit" from the
/// end of the first frame in which it touched anything until the gel is
/// initialised again.
enum ZCollideMaskMode : int {
    ZCOLLIDE_PART = 1,       ///< every node of the collision part, always (what the examples use)
    ZCOLLIDE_NEAR_HITS = 2,  ///< once hit: only the part's surface nodes hit in the last frame or next to one
    ZCOLLIDE_HITS = 3,       ///< once hit: only the part's nodes hit in the last frame
};

/// Contact modes of CZLGeoObject::collision (the mesh never moves). Any
/// other value runs nothing.
enum ZGeoContactMode : int {
    ZGEO_GEL_POINTS = 3,   ///< the gel's collision points against the mesh's faces (one-sided: see there)
    ZGEO_MESH_POINTS = 5,  ///< the mesh's points against the gel's surface faces
    ZGEO_BOTH_WAYS = 6,    ///< both: mesh points, gel points, gel points, mesh points
};

/// Modes of absScMatter: which scale factor is folded into the other fields.
enum ZScaleFold : int {
    ZFOLD_NONE = 0,    ///< nothing
    ZFOLD_SCALE0 = 2,  ///< field 0 becomes the metric (stiffness and damping times field 0 / metric)
    ZFOLD_SCALE1 = 4,  ///< field 1 becomes 1 (stiffness and damping times field 1, gravity times its square)
    ZFOLD_BOTH = 6,    ///< both
};

/// Modes of editRecMode (gel and group); it returns the record mode, one of
/// ZRECMODE_OFF, ZRECMODE_RECORD and ZRECMODE_PLAY.
enum ZRecordMode : int {
    ZRECMODE_OFF = 0,     ///< frames are computed and not recorded
    ZRECMODE_RECORD = 2,  ///< every computed frame is recorded (and the loop switched on)
    ZRECMODE_PLAY = 4,    ///< recorded frames are replayed up to the recording's end
    ZRECMODE_TOGGLE = 8,  ///< off when on; else record (play when the recording reaches past the current frame)
    ZRECMODE_CUT = 16,    ///< the recording ends at the current frame (freed at the first frame)
};

/// Modes of editLoopMode (gel and group); it returns the loop mode, ZLOOPMODE_OFF
/// or ZLOOPMODE_ON. Every mode but ZLOOPMODE_LENGTH also switches recording off.
enum ZLoopEdit : int {
    ZLOOPMODE_OFF = 0,    ///< no loop
    ZLOOPMODE_ON = 1,     ///< after the loop's length of frames from the initial frame the gel starts there again
    ZLOOPMODE_TOGGLE = 2, ///< on when off, off when on
    ZLOOPMODE_LENGTH = 4, ///< sets the length only; the mode stays
};

static_assert(sizeof(ZVECTOR) == 12, "ZVECTOR is 12 bytes");
static_assert(sizeof(ZVECTOR2) == 8, "ZVECTOR2 is 8 bytes");
static_assert(sizeof(ZMATRIX) == 36, "ZMATRIX is 36 bytes");
static_assert(sizeof(ZMVECTOR) == 20, "ZMVECTOR is 20 bytes");
static_assert(sizeof(ZCUBE) == 28, "ZCUBE is 28 bytes");
static_assert(sizeof(ZWALLS) == 28, "ZWALLS is 28 bytes");
static_assert(sizeof(ZMATTER) == 48, "ZMATTER is 48 bytes");
static_assert(sizeof(ZFACE4) == 16, "ZFACE4 is 16 bytes");
static_assert(sizeof(ZLINE2) == 8, "ZLINE2 is 8 bytes");
static_assert(sizeof(ZBUTTONINFO) == 80, "ZBUTTONINFO is 20 words");

class CZLGelObject;
/// Sub-frame callback: asked once per frame with a null handle for the number
/// of sub-frames wanted, then called in every sub-frame (result ignored).
typedef int (*ZLSubFrameCallback)(CZLGelObject* owner, int geln, unsigned long userData);
/// Frame callback of evaluate, called after every frame computed or reached.
typedef void (*ZLFrameCallback)(CZLGelObject* owner, int geln, unsigned long userData);

// Exported free functions. Each reads all of its inputs before it writes its
// output, so an output may be the same record as an input.
ZL_EXPORT void ZCopyMVector(ZMVECTOR* src, ZMVECTOR* dst);
ZL_EXPORT void ZInitialiseMVector(ZMVECTOR* a);
ZL_EXPORT void ZInitialiseVector(ZVECTOR* v);
ZL_EXPORT void ZCopyVector(ZVECTOR* src, ZVECTOR* dst);
/// out = a + b (the output is the second argument).
ZL_EXPORT void ZTranslateVector(ZVECTOR* a, ZVECTOR* out, ZVECTOR* b);
/// out = v M.
ZL_EXPORT void ZRotateVector(ZVECTOR* v, ZVECTOR* out, ZMATRIX* M);
ZL_EXPORT float ZLengthVector(ZVECTOR* v);
/// out = v / |v|; the zero vector for a zero v.
ZL_EXPORT void ZNormaliseVector(ZVECTOR* v, ZVECTOR* out);
ZL_EXPORT void ZClearMatrix(ZMATRIX* M);
ZL_EXPORT void ZInitialiseMatrix(ZMATRIX* M);
/// out = inverse of M (zero for a singular M); returns |det M|.
ZL_EXPORT float ZInvertMatrix(ZMATRIX* M, ZMATRIX* out);
/// |det M|.
ZL_EXPORT float ZDeterminantMatrix(ZMATRIX* M);
/// out = M scaled to an absolute determinant of 1 (zero for a singular M).
ZL_EXPORT void ZNormaliseMatrix(ZMATRIX* M, ZMATRIX* out);
ZL_EXPORT void ZTransposeMatrix(ZMATRIX* M, ZMATRIX* out);
/// out = s M.
ZL_EXPORT void ZScaleMatrix(float s, ZMATRIX* M, ZMATRIX* out);
/// out = A B (A applied first to a row vector).
ZL_EXPORT void ZRotateMatrix(ZMATRIX* A, ZMATRIX* B, ZMATRIX* out);
/// out = inverse(A) B.
ZL_EXPORT void ZGetRotMtx2(ZMATRIX* A, ZMATRIX* B, ZMATRIX* out);
/// M = rotation about v by |v| radians (right-handed, for row vectors).
ZL_EXPORT void ZGetRotMat(ZVECTOR* v, ZMATRIX* M);
/// 5 x 5 x 5 lattice points, metric 1, scale factors 1: a 4 m cube.
ZL_EXPORT void ZSetDefaultCube(ZCUBE* c);
/// Fields 1, 1, 1, 1, 0.35, 1, 1, 1, 0, -1, 0, 1: one sub-frame, stiffness 1,
/// gravity (0, -1, 0) m/s^2 (not earth's 9.81; see the top of zelloid.h).
ZL_EXPORT void ZSetDefaultMatter(ZMATTER* m);
/// Cube of half-size s around the origin, flag 1.
ZL_EXPORT void ZSetWalls(ZWALLS* w, float s);
/// Sub-frames per frame advised for a material at fps and lattice spacing
/// metric (a float: round it up); -1 for fps 0 or a metric outside 0.01..100.
/// The formula and how a frame's count is chosen: the top of zelloid.h.
ZL_EXPORT float ZGetOptimumFr(int fps, float metric, ZMATTER* m);
/// Lower and upper limits of every material field around cur. The stiffness
/// and damping limits are those of stability at fps, FR sub-frames and the
/// metric, about one sub-frame conservative: a frame is told (one line, see
/// CZLGelObject::animate) only for matter above the limits of FR + 1.
ZL_EXPORT void ZGetMatRange(int fps, int FR, float metric, ZMATTER* lo, ZMATTER* cur, ZMATTER* hi);

#endif  // ZELLOID_TYPES_H
