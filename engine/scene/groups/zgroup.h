// zgroup.h - the gel group: a list of gel objects driven and queried together.
//
// The list runs through each gel's next-gel field in insertion order. A gel
// is in at most one group's list: the group registers itself as a watcher of
// every gel it lists, which is both the gel's back pointer to its group and
// the way the group hears of a gel destroyed elsewhere (it takes the gel off
// its list before the gel is freed).
//
// Selector rule: s >= 1 the gel numbered s, -1 every gel, -31..-2 the gels
// with group bit -s; anything else selects nothing.
#ifndef ZELLOID_ZGROUP_H
#define ZELLOID_ZGROUP_H

#include <unordered_map>
#include <vector>

#include "base/frame_clock.h"
#include "camera/zcamera.h"
#include "collision/contact_relaxation.h"
#include "collision/pair_search_batch.h"
#include "gel/zobject.h"
#include "screen/gel_screen.h"
#include "solver/step_context.h"
#include "zelloid.h"

/// Sub-frame callback of a group: asked once per frame with a null handle for
/// the sub-frames it wants, then called once per sub-frame.
typedef int (*ZLGroupSubFrameCallback)(CZLGelGroup* owner, int sel, unsigned long userData);
/// Frame callback of a group's evaluate.
typedef void (*ZLGroupFrameCallback)(CZLGelGroup* owner, int sel, unsigned long userData);

class ZAState;

class ZGroup {
public:
    ZGroup();
    ~ZGroup();
    ZGroup(const ZGroup&) = delete;
    ZGroup& operator=(const ZGroup&) = delete;

    /// The group whose list holds gel; null when none.
    static ZGroup* groupOf(const ZObject* gel);
    /// True when gel matches selector sel.
    static bool matches(const ZObject* gel, int sel);

    // --- User data and list ---
    void setUserData(int sel, unsigned long d);
    unsigned long getUserData(int sel);
    /// Appends gel; a null gel, a listed gel or a gel of another group is refused.
    void addToZList(ZObject* gel);
    /// Takes gel off the list without deleting it.
    void removeFromZList(ZObject* gel);
    ZObject* getZObject(int geln);
    int getGeln(const char* name);
    int gelsExist() { return head != nullptr ? 1 : 0; }
    int getNumGels();
    int nextFreeGeln();
    void setName(int geln, const char* name);
    /// Empty string first, then at most 19 characters and the terminator.
    void getName(int geln, char* out);
    int isGel(int geln) { return isInGel(geln, -1); }
    int isInGel(int geln, int s);
    /// Deletes the matching gels (group level: the gels only).
    void destroyGels(int sel);
    /// Deletes the matching gels together with the handles that own them.
    void destroy(int sel);

    // --- Group file ---
    /// Writes the gel count (4 bytes), then every gel's record in list order;
    /// nothing for a null stream.
    void write(FILE* f);
    /// Replaces the group's gels by those of a group file, each with its
    /// lattice tables and a solver built from stored state 0, and finds the
    /// glue partners again. A null stream empties the group; a whole file
    /// of count 0 empties it too. Every record is read and checked, and every
    /// new gel's tables, solver and glue tags made, before the group is
    /// touched: a file shorter than its count, a count below 0 or beyond
    /// what the stream can hold, or a refused record leaves the group's gels
    /// as they were (one diagnostic line), and so does a std::bad_alloc. The
    /// old gels are deleted with their handles when withHandles. 1 when the
    /// group holds the file's gels, 0 otherwise.
    int load(FILE* f, bool withHandles);

    // --- Per-gel queries over a selection ---
    int getNPts(int sel);
    int isFlat(int sel);
    float getMetric(int sel);
    void setMetric(int sel, float m);
    void getCubeStruct(int geln, ZCUBE* cube);
    int getNumFaces(int sel);
    int getNumEdges(int sel);
    void getFace(int sel, int f, ZFACE4* out);
    void getEdge(int sel, int e, ZLINE2* out);

    // --- Gel groups ---
    void editGroup(int sel, int grpn, int op);
    void clearGroups(int sel);
    int isInGroup(int sel, int grpn);
    int nextGrpn(int grpn, int wrap);
    int prevGrpn(int grpn, int wrap);

    // --- Gels in list order ---
    int firstGeln(int sel) { return nextGeln(0, sel, 0); }
    int lastGeln(int sel) { return prevGeln(0, sel, 0); }
    int nextGeln(int geln, int sel, int wrap);
    int prevGeln(int geln, int sel, int wrap);
    int nextGelns(int s, int wrap);
    int prevGelns(int s, int wrap);

    // --- Parts ---
    void editPart(int geln, int part, int kind, int node, int op);
    int isInPart(int sel, int part, int kind, int node);
    uint32_t partMaskUnion(int sel, int kind);
    int nextPart(int sel, int part, int kind);
    int prevPart(int sel, int part, int kind);
    void getBoundsPart(int sel, int part, int state, ZWALLS* box);

    // --- Placement of whole gels ---
    void putOnFloor(int sel, float y);
    void translate(int sel, int state, ZVECTOR* v);
    void rotate(int sel, int state, ZVECTOR* centre, ZMATRIX* m);
    void rotateRDS(int sel, int istat, ZVECTOR* centre, ZMATRIX* m);

    /// The group clock takes the masked fields of source, then every selected
    /// gel's clock takes the same fields from source.
    void copyClockFields(int sel, const ZFrameClock* source, int mask);

    // --- Frame drive ---
    int getCurMatFR(int sel);
    void setFirstFrame(int sel, int f);
    int getFirstFrame(int) { return clock.firstFrame; }
    void setLastFrame(int sel, int f);
    int getLastFrame(int) { return clock.lastFrame; }
    int getCurrentFrame(int) { return clock.getCurrentFrame(); }
    float getCurrentFrameF(int) { return clock.getCurrentFrameF(); }
    float getCurrentTime(int) { return clock.getCurrentTime(); }
    float getCurrentTimeInterval(int sel);
    int isCurrentTime(int, float t) { return clock.isCurrentTime(t); }
    int isCurrentFrame(int, float f) { return clock.isCurrentFrame(f); }
    void getCurrentSubFrame(int, int* sub, int* count) { clock.getCurrentSubFrame(sub, count); }
    int isInTimeRange(int, float t0, float t1) { return clock.isInTimeRange(t0, t1); }
    int isInFrameRange(int, float f0, float f1) { return clock.isInFrameRange(f0, f1); }
    int isLive(int, int f) { return clock.isLive(f); }
    void setInitialFrame(int sel, int f);
    int getInitialFrame(int sel);
    void setInitialStatus(int sel, int s);
    int getInitialStatus(int sel);
    void makePhysical(int sel, int state);
    void makeNonPhysical(int sel);
    void initialise(int sel, int state);
    void setState(int sel, int state);
    int editLoopMode(int sel, int length, int mode);
    int getLoopMode(int) { return clock.loopMode; }
    void checkSync(int sel);
    void touch(int sel, int f);
    int rewindTo(int sel, int f);
    void stepFrame(int sel, ZLGroupSubFrameCallback cb);
    void animate(int sel, ZLGroupSubFrameCallback cb);
    void evaluate(int sel, int f, ZLGroupSubFrameCallback cb, ZLGroupFrameCallback cb2);

    // --- Snapshots ---
    int setDState(int sel, int f);
    int isDStateUnion(int sel, int s);
    int isDState(int sel, int f);
    int isDStateIncomplete(int sel, int f);
    int prevDStateFrame(int sel, int f);
    int nextDStateFrame(int sel, int f);
    int stepDSFrame(int sel, int f, int dir);
    void destroyDState(int sel, int f);
    void destroyDStates(int sel, int f);
    int getNumDStates(int sel);
    int frameToDStateN(int sel, int f);
    int dStateNToFrame(int sel, int n, int dflt);
    /// 1 when the snapshots of every gel but x agree (x may be null).
    int checkDStateUnion(ZObject* x);
    /// Gives the gel numbered geln the snapshot frames of the first gel.
    void unifyDStates(int geln);

    // --- Recording ---
    int editRecMode(int sel, int mode);
    int getRecMode(int) { return clock.recMode; }
    int getR3Length(int sel);
    int getR3Frame(int sel);
    void setR3Frame(int sel, int f);
    void checkR3Rec(int sel, int f, int length);
    void destroyR3Rec(int sel);
    /// Shows frame f from every selected gel's recording; false, with
    /// nothing changed, when a selected gel's recording does not hold it.
    bool playR3Frame(int sel, int f);
    void recordR3Frame(int sel, int f);

    // --- Motion and matter over a selection ---
    // A part number is used modulo 32. Each selected gel answers the stored
    // states (and, for some operations, the rest and current states) itself
    // and hands the others to its solver; a gel without a solver takes no
    // part in the solver's states. Sums over a total mass of 0 give 0.
    void getPosElt(int geln, int node, int state, int axes, ZVECTOR* v);
    void setPosElt(int geln, int node, int state, int axes, ZVECTOR* v);
    /// Mass centre of the part over the selection.
    void getPos(int sel, int part, int state, int axes, ZVECTOR* out, ZVECTOR* origin, ZMATRIX* frame);
    /// Moves the part of every selected gel so that the common centre reaches target.
    void setPos(int sel, int part, int state, int axes, ZVECTOR* target, ZVECTOR* origin, ZMATRIX* frame);
    void getVel(int sel, int part, int state, int axes, ZVECTOR* out);
    void setVel(int sel, int part, int state, int axes, ZVECTOR* v);
    void setVelU(int sel, int part, int state, int axes, ZVECTOR* v);
    void getAngVel(int sel, int part, int state, int axes, ZVECTOR* out);
    void setAngVel(int sel, int part, int state, int axes, ZVECTOR* w);
    void getMatterElt(int sel, int node, int state, int mask, ZMATTER* m);
    void setMatterElt(int sel, int node, int state, int mask, ZMATTER* m);
    /// Smallest density and largest other masked fields of the part over the selection.
    void getMatter(int sel, int part, int state, int mask, ZMATTER* out);
    void setMatter(int sel, int part, int state, int mask, ZMATTER* m);
    void optimizeFR(int sel, int part, int state);
    void absScMatter(int sel, int part, int state, int mode);

    // --- Constraints, octrees and interpolation of the selected gels ---
    void setOri(int sel, int part, ZMATRIX* m);
    void sustainOri(int sel, int part, ZMATRIX* m);
    void setRig(int sel, int part);
    void sustainRig(int sel, int part);
    void setLFix(int sel, int part, ZVECTOR* v, ZMATRIX* m);
    void sustainLFix(int sel, int part, ZVECTOR* v, ZMATRIX* m);
    /// The bits of the walls that any selected gel hit.
    int sustainWalls(int sel, int part, int walls, ZWALLS* box);
    /// 1 when a node of any selected gel was behind the plane.
    int sustainPlane(int sel, int part, ZVECTOR* point, ZVECTOR* normal, int (*test)(int, ZVECTOR*));
    /// The drag record's gel (word 3) follows the drag.
    void sustainCursor(ZBUTTONINFO* drag);
    void createOTree(int sel);
    void destroyOTree(int sel);
    void updateOTree(int sel);
    void preInterpolate(int sel);

    // --- Drawing parts, iteration and picking across the selected gels ---
    // Each selected gel runs its own screen operation in list order; the
    // callbacks get that gel's handle and user-data word.
    /// Clears every draw mask of every gel, then gives the kinds' draw masks
    /// of the selected gels the single bit of part (nothing for sel or part 0).
    void setDrawPart(int sel, int part, int kind);
    void editDrawPart(int sel, int part, int kind, int op);
    void editLoopedPart(int sel, int part, int kind, int op, const ZGWININFO* win, const ZCamera* cam, int x0,
                        int y0, int x1, int y1);
    void iterateV2(int sel, int part, int kind, int draw, const ZCamera* cam, ZLNodeView2Callback cb);
    void iterateV3(int sel, int part, int kind, int draw, ZLNodeView3Callback cb);
    void iterateL2(int sel, const ZCamera* cam, ZLLinkView2Callback cb);
    void iterateF4(int sel, ZLFaceView4Callback cb);
    /// The node nearest to the pixel over the selection (the first gel of the
    /// list on a tie); geln and node 0, point untouched when none.
    void nearestR2(int sel, int part, int x, int y, const ZGWININFO* win, const ZCamera* cam, int* geln,
                   int* node, ZVECTOR* point);
    void nearestR3(int sel, int part, int x, int y, int z, int* geln, int* node, ZVECTOR* point);
    /// The face nearest to the pixel over the selection, compared by the
    /// pixel distance of each gel's picked point.
    void nearestF4(int sel, int part, int x, int y, int extra, const ZGWININFO* win, const ZCamera* cam,
                   int* geln, int* face, int* dir, ZVECTOR* point);

    // --- Collision and glue between gels ---
    /// Points of collision part part1 of the gels of sel1 against the faces of
    /// part2 of the gels of sel2 (and back for symmetry 2); 1 when a contact
    /// correction was applied.
    int collision(int sel1, int sel2, int part1, int part2, int maskMode, float thick1, float thick2,
                  int symmetry);
    /// Mode 1 glues the nodes of motion part part1 of sel1 to those of part2
    /// of sel2 that lie within dist; mode 0 unglues them.
    void setGlue(int sel1, int sel2, int part1, int part2, int mode, float dist);
    /// Pulls the glued pairs together in the sub-frame in progress.
    void sustainGlue(int sel1, int sel2, int part1, int part2);
    /// Finds each glue link's partner gel again from the partner words alone
    /// (after the gels were read back): the gel whose node names this node
    /// back, the nearest when several do. Every partner word stays as it is;
    /// a word with no such partner gel is never sustained.
    void relinkGlue();
    /// The gel number of node's glue partner in gel (0: no partner, or no gel
    /// of the list names the node back).
    int gluePartnerGel(ZObject* gel, int node);

    /// Collision search of one pair: the points of part pa of solver a
    /// against the faces of part pb of solver b, in the sub-frame step of a.
    static void collideGelPair(struct ZCList* list, ZAState* a, ZAState* b, int pa, int pb, float ta,
                               float tb, const struct ZStepContext& step);
    /// The contact resolution of a group collision; 1 when a correction was applied.
    int resolveContacts(struct ZCList* list, int sel1, int sel2, int part1, int part2, float dt);

    /// A gel of the collision call in progress: its solver, its number, the
    /// bounds of its current node positions and its sub-frame's step.
    struct CollisionGel {
        ZAState* solver;
        int geln;
        float lo[3];
        float hi[3];
        ZStepContext step;
    };

    // --- Fields, in record order ---
    ZObject* head = nullptr;          ///< first gel of the list
    ZFrameClock clock;                ///< the selection's clock: 30 fps, frames 0..100
    CZLGelGroup* owner = nullptr;     ///< the handle that owns the group
    unsigned long userData = 0;       ///< handed to the group's callbacks

private:
    /// Last gel of the list (null for an empty list): appending takes no walk.
    ZObject* tail = nullptr;
    /// The partner gel of each glued node, kept beside the partner node it
    /// was set for (a partner word changed since then makes the tag stale).
    struct GlueTags {
        std::vector<int> partner;  ///< the partner node the tag was set for
        std::vector<int> gel;      ///< the partner's gel number
    };
    using GlueTagMap = std::unordered_map<const ZObject*, GlueTags>;
    GlueTagMap glueTags;
    /// The pair searches of the collision call in progress, kept with their
    /// storage from call to call.
    ZPairSearchBatch pairSearches;
    /// The gels of the two selections and the solvers that the contacts name,
    /// of the collision call in progress, kept with their storage from call to
    /// call.
    std::vector<CollisionGel> collideFirst;
    std::vector<CollisionGel> collideSecond;
    std::vector<ZRelaxedSolver> relaxedSolvers;
    /// The solvers whose octrees updateOTree builds, kept from call to call.
    std::vector<ZAState*> treeSolvers;
    /// Writes node's partner (node and gel) in gel's solver, its state-0
    /// topology word and the tags.
    void writeGlue(ZObject* gel, int node, int partner, int partnerGel);
    /// The gel of the list that starts at first whose node partner names
    /// node of gel back, the nearest when several do; null when none.
    static ZObject* findMutualPartner(ZObject* first, ZObject* gel, int node, int partner);
    /// gluePartnerGel over the list that starts at first, with the tags in tags.
    static int partnerGelIn(ZObject* first, GlueTagMap* tags, ZObject* gel, int node);
    /// The tags of every glued node of the list that starts at first, found
    /// from the partner words alone (relinkGlue's work, into tags).
    static void findGlueTags(ZObject* first, GlueTagMap* tags);

    /// Watcher of a listed gel: takes it off the list when it is destroyed.
    static void listedGelDestroyed(void* group, ZObject* gel);
    /// Unlinks gel from the list by pointer; false when it is not listed.
    bool unlink(ZObject* gel);
    /// The shared walk of destroy and destroyGels.
    void destroyMatching(int sel, bool withHandles);
    /// Deletes an unlinked gel, with its owner handle when withHandles and
    /// that handle still points at the gel (it watches the gel it points at).
    static void deleteGel(ZObject* gel, bool withHandles);
    /// Step 2 of checkSync alone: the smallest recording end, written back.
    void syncR3Frame(int sel);
    /// Step 4 of checkSync alone: the smallest touched frame, written back.
    void syncTouchedFrame(int sel);
    /// One sub-frame of the frame step over the selected gels.
    void runSubFrame(int sel, ZLGroupSubFrameCallback cb);
    /// The selection as the host of the frame drive (gel/frame_drive.h).
    class DriveHost;
};

#endif  // ZELLOID_ZGROUP_H
