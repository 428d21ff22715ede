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

#include "base/frame_clock.h"
#include "gel/zobject.h"
#include "zelloid.h"

/// Sub-frame callback of a group: asked once per frame with a null handle for
/// the sub-frames it wants, then called once per sub-frame.
typedef int (*ZLGroupSubFrameCallback)(CZLGelGroup* owner, int sel, unsigned long userData);
/// Frame callback of a group's evaluate.
typedef void (*ZLGroupFrameCallback)(CZLGelGroup* owner, int sel, unsigned long userData);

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
    void playR3Frame(int sel, int f);
    void recordR3Frame(int sel, int f);

    // --- Fields, in record order ---
    ZObject* head = nullptr;          ///< first gel of the list
    ZFrameClock clock;                ///< the selection's clock: 30 fps, frames 0..100
    CZLGelGroup* owner = nullptr;     ///< the handle that owns the group
    unsigned long userData = 0;       ///< handed to the group's callbacks

private:
    /// Watcher of a listed gel: takes it off the list when it is destroyed.
    static void listedGelDestroyed(void* group, ZObject* gel);
    /// Unlinks gel from the list by pointer; false when it is not listed.
    bool unlink(ZObject* gel);
    /// The shared walk of destroy and destroyGels.
    void destroyMatching(int sel, bool withHandles);
    /// Deletes an unlinked gel, with its handle when withHandles and the
    /// handle still refers to this gel.
    static void deleteGel(ZObject* gel, bool withHandles);
    /// Step 2 of checkSync alone: the smallest recording end, written back.
    void syncR3Frame(int sel);
    /// Step 4 of checkSync alone: the smallest touched frame, written back.
    void syncTouchedFrame(int sel);
    /// One sub-frame of the frame step over the selected gels.
    void runSubFrame(int sel, ZLGroupSubFrameCallback cb);
};

#endif  // ZELLOID_ZGROUP_H
