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
class ZObject;
class ZOTree;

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

    // --- Creating (each frees what an earlier create made) ---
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
    /// Frees the thirteen lists and the octree; counts and gel ties to 0.
    void freeContents();
    /// freeContents, then every field but owner and user data as constructed.
    void makeEmpty();
    void readFailed(const char* what);
};

#endif  // ZELLOID_GOBJECT_H
