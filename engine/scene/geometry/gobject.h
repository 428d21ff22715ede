// gobject.h - GObject, the geometry object behind CZLGeoObject: a polygon
// mesh of the host (numbered points, triangles, quads and lines), the data
// that ties it to a gel, its face adjacency and visibility for drawing, and
// its octree over the faces for collision.
//
// Every list is numbered from 1 and holds count + 1 entries (entry 0 empty);
// a list whose count is 0 may be absent.
#ifndef ZELLOID_GOBJECT_H
#define ZELLOID_GOBJECT_H

#include <cstdint>
#include <cstdio>

#include "gel/view_record.h"
#include "zelloid.h"
#include "zelloid_types.h"

class ZCamera;
class ZForm;
class ZObject;
class ZOTree;
struct ZGeoModelResource;

/// Callbacks of the drawing: the owner handle first, the user-data word last;
/// the points are the object's own view coordinates, valid during the call.
typedef void (*ZLGeoEdgeCallback)(CZLGeoObject* owner, ZVECTOR2* a, ZVECTOR2* b, unsigned long userData);
typedef void (*ZLGeoFaceCallback)(CZLGeoObject* owner, ZVECTOR* a, ZVECTOR* b, ZVECTOR* c, ZVECTOR* d,
                                  unsigned long userData);

/// One of the five transforms: a point p becomes p m + t.
struct ZGeoTransform {
    ZVECTOR t;
    ZMATRIX m;
};

/// The contact routines that the collision dispatch runs, by mode.
class ZGeoContactRoutines {
public:
    virtual ~ZGeoContactRoutines() = default;
    /// The mesh's points against the gel's faces; 1 when it corrected something.
    virtual int vertices() = 0;
    /// The gel's points against the mesh's faces; 1 when it corrected something.
    virtual int faces() = 0;
};

/// State flag: the point associations are active.
constexpr int kGeoStateAssociated = 2;
/// State flag: every face counts as facing the camera (no back-face culling).
constexpr int kGeoStateNoCulling = 4;
/// State flag: made from a geometry model.
constexpr int kGeoStateFromModel = 8;

class GObject {
public:
    /// Name length kept, without the terminator.
    static constexpr int kNameChars = 19;
    /// Size of the stream's header.
    static constexpr int kHeaderBytes = 300;

    explicit GObject(CZLGeoObject* owner = nullptr);
    ~GObject();
    GObject(const GObject&) = delete;
    GObject& operator=(const GObject&) = delete;

    // --- Creating (each frees what an earlier create made; a refused
    // --- stream leaves the object as it was) ---
    int createFromFile(FILE* stream, unsigned long userData);
    int createFromInfo(zlgeoinfo_tag* info, int geon, unsigned long userData);
    int createFromResource(unsigned int id, int geon, unsigned long userData);
    void write(FILE* stream);

    // --- Elements ---
    ZVECTOR* setEltP3(int i, float x, float y, float z);
    ZVECTOR* getEltP3(int i, float* x, float* y, float* z);
    int setEltL2(int i, int a, int b);
    int setEltF3(int i, int a, int b, int c);
    int setEltF4(int i, int a, int b, int c, int d);
    void closeSetElts();
    void purify(int mode);
    /// Face neighbours across shared edges (triangles with triangles, quads with quads).
    void findNeighbours();

    // --- Identity, selectors, groups, parts ---
    void setName(const char* s);
    void getName(char* buffer) const;
    int isInGeo(int s) const;
    void editGroup(int g, int op);
    void clearGroups() { groupBits = 1; }
    int isInGroup(int g) const;
    void editPart(int part, int point, int op);
    int isInPart(int part, int point) const;
    void getBounds(ZWALLS* box) const;
    void getInfo(zlgeoinfo_tag* info);

    // --- Collision and octree ---
    int collision(int partA, ZObject* gel, int partB, float f, int mode);
    /// Runs the routines of the mode in order; 1 when any returned 1.
    static int dispatchCollision(int mode, ZGeoContactRoutines& routines);
    void createOTree();
    void updateOTree();
    void destroyOTree();

    // --- Drawing through a camera (gobject_screen.cpp) ---
    /// The projection pass: with cull 0 every face is visible and every point
    /// projected; else only the faces turned towards the camera (all with the
    /// no-culling state flag) are visible and only their points projected.
    void projectVisible(const ZCamera* cam, int cull);
    /// First half of the pass: visibility flags, and the points of visible faces marked.
    void markVisibleFaces(const ZCamera* cam, int cull);
    /// Second half: camera point, view point and outcode of the points to project.
    void projectPoints(const ZCamera* cam, int cull);
    /// Moves the outside end of edge x-y (one end in view) to where the edge
    /// leaves the view; false when no crossing is found (the edge is not
    /// drawn). Edges with both ends in or both out are left as they are.
    bool clipScreenEdge(int x, int y);
    /// The visible point whose window pixel is nearest to (x, y); 0 when none.
    int nearestPt2(const ZGWININFO* win, const ZCamera* cam, int x, int y);
    /// Every visible edge once, clipped to the view, with at least one end in view.
    void iterateL2(const ZCamera* cam, int cull, ZLGeoEdgeCallback cb);
    /// Reports no faces.
    void iterateF4(const ZCamera* cam, int cull, ZLGeoFaceCallback cb);

    // --- Binding to a gel (the mesh's points follow the gel's lattice) ---
    /// Builds a gel around the mesh and ties every point to it; the gel, or
    /// null (nothing changed) when the arguments or the mesh make no gel. A
    /// gel number below 1 is refused (null) only after purify(-1) and the
    /// sizing have written the current points, cube and matter field 0. The
    /// gel has room for one more watcher (a host handle). A std::bad_alloc
    /// leaves the mesh, cube and matter as they were.
    ZObject* createGGel(int geln, int fps, int first, int last, int mode, const char* name, int fill,
                        int dim, int axis, int ncells, ZCUBE* cube, ZMATTER* matter,
                        unsigned long userData);
    /// Places the bound gel again from the transforms and initialises it in mode.
    void resetGGel(int mode);
    /// For the bound gel numbered geln (mode 0 or -1): mode 0 takes it out of
    /// its placement first; then places it and initialises it in mode.
    void resetGelNIINs(int geln, int mode);
    /// Ties every point to the gel's cell that holds it.
    void massocGeo(ZObject* gel);
    /// Unties every point and forgets the gel.
    void clearMassocs();
    /// Unties the points tied to gel geln; forgets the gel when no tie remains.
    void clearGelMassocs(int geln);
    /// Switches the ties off (they stay) when the bound gel is in selector sel.
    void suspendGelMassocs(int sel);
    /// Switches the ties off, then unties every point and forgets the gel.
    void suspendMassocs();
    void setMGeln(int n) { MGeln = n; }
    int getMGeln() const { return MGeln; }
    /// Sets the gel followed (number and flags stay).
    void setMGel(ZObject* gel) { bindGel(gel); }
    ZObject* getMGel() const { return MGel; }
    /// Element of point i's association; 0 outside 1..nPts or without associations.
    int getMGelElt(int i) const;
    /// Current point i and, with a velocity list, its velocity; 1..nPts only.
    void updateEltP3Dyn(int i, float x, float y, float z, float vx, float vy, float vz);
    /// mode -1: T3 = T4 = T0; mode 0: T3 = T1, T4 = T2; then the current
    /// points from the gel (ties active) or from the transforms.
    void initialise(int mode);
    /// Current points of the tied points from the bound gel.
    void interpolate();
    /// Point velocities of the tied points from the gel's step displacement.
    void interpolateVel();
    /// Follows the bound gel: its matrices, the points, the velocities.
    void update();
    /// Puts the gel into the placement of the transforms (gels with a solver only).
    void placeGel(ZObject* gel);
    /// Takes the gel back out of its placement into T0 (gels with a solver only).
    void unplaceGel(ZObject* gel);

    // --- Transforms. Slot codes: -1 T0; 0 T1, -5 T2, -2 T3, -4 T4, each
    // --- setting also every later slot of T1..T4 ---
    void clearTransform(int k);
    void setTransform(int k, const ZVECTOR* t, const ZMATRIX* m);
    void getTransform(int k, ZVECTOR* t, ZMATRIX* m) const;

    // --- Header <-> 300 bytes ---
    void toHeader(unsigned char* header) const;
    void fromHeader(const unsigned char* header);

    // --- Fields, in this order ---
    CZLGeoObject* owner = nullptr;
    unsigned long userData = 0;
    char name[20] = {};
    int geon = 0;
    int MGeln = 0;
    ZObject* MGel = nullptr;           ///< not owned
    int stateFlags = 0;
    float meanEdge = 0.0f;
    bool collisionArgumentsReported = false;  ///< collision has said once that its arguments run nothing
    int transformFlags = 0;
    uint32_t groupBits = 0;
    int nPts = 0;
    int nF3 = 0;
    int nF4 = 0;
    int nL2 = 0;
    float timeStep = 0.0f;
    ZGeoTransform T[5];                ///< T0 .. T4
    ZVECTOR* points = nullptr;         ///< current points
    ZVECTOR* basePoints = nullptr;
    ZMVECTOR* assocs = nullptr;
    ZFACE3* triangles = nullptr;
    ZFACE4* quads = nullptr;
    ZLINE2* lines = nullptr;
    ZFACE3* triNeighbours = nullptr;
    int* triVisible = nullptr;
    ZFACE4* quadNeighbours = nullptr;
    int* quadVisible = nullptr;
    ZVECTOR* velocities = nullptr;
    uint32_t* parts = nullptr;
    ZVIEWREC* viewCache = nullptr;
    ZOTree* otree = nullptr;

private:
    /// MGel = gel, moving the gel watcher from the old gel to the new one.
    void bindGel(ZObject* gel);
    /// Watcher of the bound gel: its destruction unbinds the mesh.
    static void boundGelDestroyed(void* watcher, ZObject* gel);
    /// Current point i as purify(-1) makes it.
    ZVECTOR restPoint(int i) const;

    /// Frees the thirteen lists and the octree; counts and gel ties to 0.
    void freeContents();
    /// freeContents, then takes from's mesh: its lists, octree, counts, name,
    /// numbers, flags, mean edge length, time step and transforms (from is
    /// left without lists). from is unbound, and so this object ends.
    void takeContents(GObject& from);
    /// The lists, counts, names and transforms that info describes, made in
    /// this (empty) object for createFromInfo.
    void makeListsFor(const zlgeoinfo_tag& info, int geon);
    /// createFromResource's work on this (empty) object: the model's checks,
    /// its description and lists; 1 when it was built.
    int buildModel(unsigned int id, const ZGeoModelResource& res, int geon, unsigned long userData);
    /// Reads a whole geometry file into this fresh object and finishes the
    /// mesh; false (one diagnostic line) when the file is refused.
    bool readStream(FILE* stream);
    static bool readFailed(const char* what);
};

/// Sizes a lattice box over bounds: the reference extent (axis 1 x, 2 y, 3 z,
/// 4 the largest) spans ncells points. 1 when sized; 0 (counts and metric 0)
/// when ncells or axis make no box or an extent is not finite or the
/// reference extent not positive. A count above 100 is stored as 101.
int fitCubeToBounds(const ZWALLS* bounds, int axis, int ncells, ZCUBE* cube);

/// The sizing of a mesh's gel: the box over bounds for a flat (dim 2) or
/// solid (dim 3) gel, matter field 0 = its metric (with the old factor over
/// the metric folded into stiffness and damping, as absScMatter mode 2 does),
/// centre = the bounds' centre, and a new form over cube, which becomes the form in use (and is
/// returned). Null when no box fits or it is too large (with a line on the
/// standard error stream).
ZForm* ZCreateGGel(int dim, int axis, int ncells, const ZWALLS* bounds, ZVECTOR* centre, ZCUBE* cube,
                   ZMATTER* matter);

/// The form of the createGGel in progress; null outside that call.
ZForm* ZGelFormInUse();

#endif  // ZELLOID_GOBJECT_H
