// zobject.h - the gel object: the deformable body as the host sees it.
//
// A computed frame that leaves a non-finite position or velocity, or a link
// that swung over within a sub-frame (the sign of too few sub-frames for the
// matter), is undone: the gel gets back the state it had at the frame's
// start, says so once on the diagnostics channel with the sub-frame count
// its matter is advised, and is held. Held, a frame runs
// no sub-frame and the gel keeps that state, until the frame's sub-frame
// count (the host's answer or the matter's need), the matter, or the
// positions or velocities differ from those of the frame that failed (a
// state set, a rewind, a move, a new solver); then the gel steps again, and
// a new failure says so again (gel/finite_hold.h).
#ifndef ZELLOID_ZOBJECT_H
#define ZELLOID_ZOBJECT_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/frame_clock.h"
#include "body/zbody.h"
#include "gel/finite_hold.h"
#include "gel/view_record.h"

class ZAState;
class ZObject;

/// A function told when a gel is destroyed, before anything of it is freed;
/// watcher is the pointer it was registered with.
typedef void (*ZGelWatchFn)(void* watcher, ZObject* gel);

/// One registered watcher: an opaque pointer and its function.
struct ZGelWatch {
    void* watcher;
    ZGelWatchFn fn;
};

/// Size of the gel object record header in a file.
constexpr int kGelHeaderBytes = 88;
/// Highest state number of a gel's sets: the most states the constructor
/// builds, and recorded frames 0..1000. A record holds no more.
constexpr int kGelMaxStates = 1000;
/// Most snapshots in use (slots 1..30 of the main, reference-shape and
/// collision-mask sets; further states of those sets are kept, not used).
constexpr int kGelMaxSnapshots = 30;

class ZObject : public ZBody {
public:
    /// A new gel with state sets for states 0..states.
    ZObject(int states, int npts, int geln, int fps, int first, int last);
    /// A gel read from a gel object record. On a bad or short record a
    /// diagnostic line is printed and isValid() is false.
    explicit ZObject(FILE* f);
    ~ZObject() override;

    /// False when the stream constructor refused the record.
    bool isValid() const { return valid; }

    void write(FILE* f);
    void setName(const char* s);
    void getName(char* out);
    void setUserData(unsigned long d) { userData = d; }
    unsigned long getUserData() { return userData; }

    // --- Watchers (set by the layers above the core) ---
    /// Registers fn with watcher; it is called once from the destructor. A
    /// pair that is already registered is not added again.
    void addWatcher(void* watcher, ZGelWatchFn fn);
    /// Unregisters the pair; nothing when it is not registered.
    void removeWatcher(void* watcher, ZGelWatchFn fn);
    /// The watcher pointer of the first pair registered with fn; null when none.
    void* findWatcher(ZGelWatchFn fn) const;
    /// True when a pair with this watcher pointer is registered.
    bool isWatchedBy(const void* watcher) const;
    /// Room for n pairs, so that adding up to n later allocates nothing.
    void reserveWatchers(size_t n) { watchers.reserve(n); }

    // --- Foundation ---
    void buildFoundation();
    void allocFoundation(int n);
    void clearFoundation();
    void destroyFoundation();
    void buildFaces();
    void buildEdges();
    void nodeGradient(int n, ZMATRIX* out);

    // --- Record header ---
    /// Unpacks the 88-byte record header into name, number, groups, reserved word, node count and metric.
    void fromHeader(const unsigned char* header);
    /// Packs the 88-byte record header (word 10 holds 1, word 11 the node count).
    void toHeader(unsigned char* header);

    // --- Body operations the gel object answers itself ---
    // Those that hand a state to the solver check the node number (1..npts)
    // and the host's record pointer first, in every state.
    void initialise(int state) override;
    void setState(int state) override;
    void maxMatter(int part, int state, int mask, ZMATTER* summary) override;
    void getPosElt(int node, int state, int axes, ZVECTOR* out) override;
    void setPosElt(int node, int state, int axes, ZVECTOR* pos) override;
    /// Summary of the part's matter in a stored state or (below -1) the
    /// solver's: started from the part's first node, with the sub-frame field
    /// at least 1 and truncated to an integer.
    void getMatter(int part, int state, int mask, ZMATTER* out) override;
    void setMatter(int part, int state, int mask, ZMATTER* matter) override;
    void optimizeFR(int part, int state) override;
    void absScMatter(int part, int state, int mode) override;

    // --- Lattice size and frame clock ---
    /// The largest lattice coordinates of stored state 0, the metric and unit scale factors.
    void getCubeStruct(ZCUBE* cube);
    /// Copies the clock words selected by mask from source.
    void copyClockFields(const ZFrameClock* source, int mask) { clock.copyFields(source, mask); }
    /// The clock's live test of frame f.
    int isLive(int f) { return clock.isLive(f); }
    /// Sets the first frame and the frame of the main set's dynamics state 0.
    void setFirstFrame(int f);
    /// First frame.
    int getFirstFrame() { return clock.firstFrame; }
    /// Sets the last frame (0 = open).
    void setLastFrame(int f) { clock.lastFrame = f; }
    /// Last frame.
    int getLastFrame() { return clock.lastFrame; }
    /// Sets the initial frame.
    void setInitialFrame(int f) { clock.initialFrame = f; }
    /// Initial frame.
    int getInitialFrame() { return clock.initialFrame; }
    /// Sets the initial status (-1 rest state, 0 first-frame state, n snapshot n).
    void setInitialStatus(int s) { clock.initialStatus = s; }
    /// Initial status.
    int getInitialStatus() { return clock.initialStatus; }
    /// Current time in seconds.
    float getCurrentTime() { return clock.getCurrentTime(); }
    /// Time step of the sub-frame in progress; 0 outside a sub-frame.
    float getCurrentTimeInterval();
    /// Current frame.
    int getCurrentFrame() { return clock.getCurrentFrame(); }
    /// Current frame with the fraction of the sub-frame in progress.
    float getCurrentFrameF() { return clock.getCurrentFrameF(); }
    /// The clock's current-time test.
    int isCurrentTime(float t) { return clock.isCurrentTime(t); }
    /// The clock's current-frame test.
    int isCurrentFrame(float f) { return clock.isCurrentFrame(f); }
    /// Sub-frame in progress and sub-frame count.
    void getCurrentSubFrame(int* sub, int* count) { clock.getCurrentSubFrame(sub, count); }
    /// The clock's time-range test.
    int isInTimeRange(float t0, float t1) { return clock.isInTimeRange(t0, t1); }
    /// The clock's frame-range test.
    int isInFrameRange(float f0, float f1) { return clock.isInFrameRange(f0, f1); }

    // --- Point association and interpolation ---
    /// Fills the per-node interpolation matrices from the current positions.
    void preInterpolate();
    /// Fills the same matrices from the step displacement.
    void preInterpolateVel();
    /// Writes the position of the associated point into out; leaves out
    /// untouched when the association is not tied to a filled cell of this gel.
    void interpolatePoint(const ZMVECTOR* mv, ZVECTOR* out);
    /// The same for the step displacement (after preInterpolateVel).
    void interpolatePointVel(const ZMVECTOR* mv, ZVECTOR* out);
    /// Searches the cell of p, starting from mv's contents, and writes the
    /// association into mv; returns its gel number (0 when none).
    int findCell(const ZVECTOR* p, ZMVECTOR* mv);
    /// The smallest node m > n with a filled cell and visited[m] == 0; 0 when none.
    int nextMarkedNode(int n, const int* visited);

    // --- Collision ---
    /// Self collision of the solver (points of part a against faces of part
    /// b); 0 without a solver.
    int collision(int a, int b, int mode, float thickness, int symmetry);
    /// Builds the solver's octree of predicted face centres; nothing without a solver.
    void createOTree();
    /// The same as createOTree.
    void updateOTree();
    /// Empties the solver's octree; nothing without a solver.
    void destroyOTree();
    /// Number of collision edges.
    int getNumEdges() { return edges; }

    // --- Solver attachment and frame stepping ---
    /// Builds the solver and starts it from stored state s, which becomes stored state 0.
    void createAState(int s);
    /// Deletes the solver; the gel is no longer physical.
    void destroyAState();
    /// Sets the loop length (len >= 1, else 0) and mode (0 off, 1 on, 2 toggle, 4 length only); returns the loop mode.
    int editLoopMode(int len, int mode);
    /// The loop mode.
    int getLoopMode() { return clock.loopMode; }
    /// Marks frames from f on as no longer valid.
    void touch(int f);
    /// Goes back to the latest snapshot at or before f; returns the current frame.
    int rewindTo(int f);
    /// Re-initialises the gel from its state at snapshot frame d (the rest
    /// state for the first frame's when the initial status is the rest
    /// state); the initial frame is kept, the current and computed frames
    /// become d.
    void initialiseAtSnapshot(int d);
    /// Computes one frame in sub-frames around the host's callback.
    void stepFrame(ZLSubFrameCallback cb);
    /// At the start of a computed frame of subFrames sub-frames: true when
    /// the gel is held at its last finite state and the frame is to run no
    /// sub-frame; otherwise the hold, if any, ends and the working state is
    /// copied (see gel/finite_hold.h). The first such frame of a solver
    /// says in one line when the gel has no rest shape.
    bool holdsFiniteState(int subFrames);
    /// At the end of the sub-frames: a held gel, or one whose positions or
    /// velocities are no longer all finite or one of whose links swung over
    /// (gel/finite_hold.h), gets back the frame-start copy;
    /// the first frame that fails holds the gel and writes one diagnostic
    /// line with the advised sub-frame count.
    void checkFiniteState(int subFrames);
    /// At the start of a frame that runs subFrames sub-frames: one
    /// diagnostic line when some node's matter lies beyond the stability
    /// limits of subFrames + 1 sub-frames, unless the last line named the
    /// same node, advice and count (see gel/finite_hold.h).
    void checkMatterLimits(int subFrames);
    /// Ends the hold and forgets the copy's solver (the solver is going).
    void releaseFiniteHold();
    /// The counters of a computed frame: computed frame + 1, touched frame
    /// raised to it, current frame = computed frame.
    void advanceFrameCounters();
    /// Advances by one frame: rewinds, wraps, plays back or computes.
    void animate(ZLSubFrameCallback cb);
    /// Brings the gel to frame f; cb2 follows every frame computed or reached.
    void evaluate(int f, ZLSubFrameCallback cb, ZLFrameCallback cb2);

    // --- Snapshots and recording ---
    /// Stores the solver's state as the snapshot of frame f; its slot, -1 when refused.
    int setDState(int f);
    /// 1 when f is the frame of slot 0 or of a snapshot, or lies outside first..last.
    int isDState(int f);
    /// Number of snapshots in use whose frame is at most f.
    int frameToDStateN(int f);
    /// Frame of slot n; def for slot 0 or without a main set, -1 outside the slots.
    int dStateNToFrame(int n, int def);
    /// Latest snapshot frame at or before f (slot 0 included); 0 when none.
    int prevDStateFrame(int f);
    /// Earliest snapshot frame at or after f (slot 0 included); 0 when none.
    int nextDStateFrame(int f);
    /// dir 1: the next snapshot frame after f; dir -1: the previous one before f (before the end for f 0).
    int stepDSFrame(int f, int dir);
    /// Removes the snapshot of frame f (never slot 0).
    void destroyDState(int f);
    /// Removes every snapshot after frame f.
    void destroyDStates(int f);
    /// Number of snapshot slots (the main set's dynamics count); 0 without a main set.
    int getNumDStates();
    /// Refreshes the snapshot stamped with the computed frame, if any.
    void captureDStatesAtFrame();
    /// Switches recording (0 off, 2 record, 4 play, 8 toggle, 16 cut at the current frame); returns the record mode.
    int editRecMode(int mode);
    /// The record mode.
    int getRecMode() { return clock.recMode; }
    /// Highest state of the recording; 0 without one.
    int getR3Length();
    /// End of the recorded frames.
    int getR3Frame() { return clock.r3Frame; }
    /// Sets the end of the recorded frames.
    void setR3Frame(int f) { clock.r3Frame = f; }
    /// Makes the recording cover frame f (a new one covers at least 0..len).
    void checkR3Rec(int f, int len);
    /// Frees the recording.
    void destroyR3Rec();
    /// Shows frame f from the recording (stored state 0 before the second
    /// frame); false, with nothing changed, when the recording does not hold f.
    bool playR3Frame(int f);
    /// True when playR3Frame(f) would show frame f.
    bool holdsR3Frame(int f);
    /// Records the current positions as frame f.
    void recordR3Frame(int f);
    /// Stamps frame f into slot of every kind of the seven sets.
    void stampDStateSlot(int slot, int f);
    /// Snapshot slots in use (1..n in frame order; free slots follow them).
    int usedDStateSlots();
    /// The slot for a snapshot of frame f (opened when needed); 0 when there is no room.
    int findDStateSlot(int f);
    /// Every kind of the seven sets to count n.
    void resizeStates(int n);
    /// Opens slot n in the seven sets, which takes over the last slot's storage.
    void insertStateSlot(int n);
    /// Removes slot n - 1 from the seven sets.
    void removeStateSlot(int n);

    // --- Metric and rigid edits ---
    /// Changes the lattice spacing, rescaling stored state 0 about its mass centres.
    void setMetric(float m);
    /// Shifts the current positions along y so that the lowest node lies at y0.
    void putOnFloor(float y0);
    /// Moves state s (-1 reference, -2 current, n stored) by v.
    void translate(int s, ZVECTOR* v);
    /// Turns state s (-2 current, n stored) about c by M.
    void rotate(int s, ZVECTOR* c, ZMATRIX* M);
    /// Restores stored state s turned about c by M into the current state.
    void rotateRDS(int s, ZVECTOR* c, ZMATRIX* M);
    /// Velocities of stored state 0 := (current position - stored position) x factor.
    void velocitiesFromPositions(int s, float factor);
    /// Builds the solver from stored state s.
    void makePhysical(int s) { createAState(s); }
    /// Removes the solver.
    void makeNonPhysical() { destroyAState(); }

    // --- Constraints ---
    // Handed to the solver; a gel that is not physical does nothing (and the
    // walls and plane return 0).
    /// Records part p's orientation reference (M null: none).
    void setOri(int p, ZMATRIX* M);
    /// Turns part p's predicted shape toward its orientation reference turned by M.
    void sustainOri(int p, ZMATRIX* M);
    /// Records part p's rigidity reference.
    void setRig(int p);
    /// Moves part p's predicted shape as a rigid body.
    void sustainRig(int p);
    /// Records part p's local-fix reference in the frame v, M (either may be null).
    void setLFix(int p, ZVECTOR* v, ZMATRIX* M);
    /// Pins part p's predicted positions to its local-fix reference placed by v, M.
    void sustainLFix(int p, ZVECTOR* v, ZMATRIX* M);
    /// Keeps part p inside the enabled walls; the bits of the walls hit.
    int sustainWalls(int p, int mask, ZWALLS* walls);
    /// Keeps part p in front of a plane; 1 when a node was behind it.
    int sustainPlane(int p, ZVECTOR* P, ZVECTOR* N, int (*test)(int, ZVECTOR*));
    /// Applies the host's drag record.
    void sustainCursor(ZBUTTONINFO* b);

    // --- Fields after the body part, in record order ---
    char name[20] = {};
    int reserved = 0;                    ///< stored in the record header only
    CZLGelObject* owner = nullptr;       ///< the handle that owns the gel
    unsigned long userData = 0;          ///< handed to every callback
    ZFrameClock clock;
    float* interp[9] = {};               ///< interpolation support arrays
    ZAState* solver = nullptr;           ///< null while the gel is not physical
    ZObject* next = nullptr;             ///< next gel of a group's list
    ZVIEWREC* viewRecords = nullptr;     ///< one per node, for the screen operations
    uint32_t drawMasks[3] = {};          ///< draw masks of part kinds 2, 8 and 16
    int dsUsed = -1;                     ///< snapshot slots in use; -1 until derived from the frames
    ZFiniteHold finiteHold;              ///< frame-start copy and hold of the working state

private:
    /// The solver as a body, null while the gel is not physical.
    ZBody* solverBody();
    /// Destroys the solver, if any.
    void destroySolver();
    /// Gives the gel its main, reference-shape and collision-mask sets for
    /// npts nodes, with states 0..states and their element arrays.
    void allocStateSets(int states);
    /// Allocates both part masks for npts nodes, zeroed.
    void allocPartMasks();
    /// Allocates the per-node arrays of a gel of npts nodes (positions,
    /// velocities, step displacement, view records, interpolation arrays).
    void allocNodeArrays();
    /// Reads the record after the header; false on any bad or short value.
    bool readRecord(FILE* f, const unsigned char* header);

    /// Frees every set, mask, table, array and the solver (null afterwards).
    void releaseArrays();
    /// Tells every watcher, once, that the gel is being destroyed.
    void notifyWatchers();

    bool valid = true;
    std::vector<ZGelWatch> watchers;
};

#endif  // ZELLOID_ZOBJECT_H
