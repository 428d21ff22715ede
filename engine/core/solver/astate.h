// astate.h - the solver of one physical gel: the working set on which the
// explicit elastic solver steps the lattice in sub-frames.
//
// The solver shares its gel object's base arrays by pointer (the ZBody part:
// state-array sets, part masks, foundation tables, faces, edges, positions,
// velocities, step displacement) and owns the per-node working arrays below.
// Per-node arrays hold npts + 1 entries, entry 0 standing for "no node"; per-
// link arrays hold 7 entries per node (links 0 self, 1 i-1, 2 i+1, 3 j-1,
// 4 j+1, 5 k-1, 6 k+1) in tiles of eight nodes: a tile holds link 0 of its
// eight nodes, then link 1 of them, and so on (entry linkSlot(k, e) for link
// k of node e), so that link k of the eight nodes of a tile fills one aligned
// AVX2 register, and a pass over the nodes walks each array front to back.
// The tiled per-node matrices (frames, strains, stresses) hold element k of
// node e's matrix at matrixSlot(k, e), in tiles of nine rows (node_tiles.h).
// Node 0 is the last node of the first tile; the tiles of the nodes start at
// node 1 + 8t. Entry 0 of every array read through a neighbour or corner
// index is zero, so stencils that meet a missing node add nothing.
// Everything is allocated when the solver is built; the sub-frame phases
// allocate nothing.
#ifndef ZELLOID_ASTATE_H
#define ZELLOID_ASTATE_H

#include <chrono>
#include <cmath>
#include <cstdint>

#include "base/frame_clock.h"
#include "base/thread_choice.h"
#include "body/zbody.h"
#include "solver/node_blocks.h"
#include "solver/node_tiles.h"
#include "solver/solver_arrays.h"
#include "solver/step_context.h"

class ZOTree;

/// What the whole-body rotation pass takes out of every node's step.
struct ZBodyTurn {
    bool any = false;   ///< false: nothing (a gel without mass)
    ZVECTOR o{};        ///< rotation vector of the fitted turn
    ZVECTOR mean{};     ///< mass-weighted mean step
};

/// Most sub-frames that a gel's matter (matter field 2, from the matter
/// edits or from a record) can ask of one frame. Real matter needs a few, at
/// most about a hundred (the clamp of the matter edits); a larger need comes
/// from a bad or hostile record and would stall the host for minutes per
/// frame. The host's own answer to the sub-frame query is not capped.
constexpr int kMaxMatterSubFrames = 1000;

class ZAState : public ZBody,
                public ZLatticeLinkArrays,
                public ZRestGeometryArrays,
                public ZMaterialArrays,
                public ZStrainFrameArrays,
                public ZSolverWorkArrays {
public:
    /// Builds the solver of the gel `shared` (the 37 shared pointers are taken
    /// from it); geln, groups, npts, metric, faces and edges are copied values.
    ZAState(ZFrameClock* clock, int geln, uint32_t groups, int npts, float metric, int faces,
            int edges, const ZBody* shared);
    /// Frees every owned array and the octree, never a shared array.
    ~ZAState() override;
    /// Frees every array the constructor makes (null afterwards).
    void releaseArrays();

    // --- Body operations (the working state: -2 current, -3 predicted, -4 step) ---
    // A part number is used modulo 32; a node outside 1..npts or a null record
    // does nothing. A matter summary starts from the part's first node, the
    // sub-frame field from its floor of 1.
    void initialise(int state) override;
    void setState(int state) override;
    void sumMass(int part, int state, float* mass) override;
    void sumMomentRef(int part, int state, int axes, ZVECTOR* sum) override;
    void sumMomentPos(int part, int state, int axes, ZVECTOR* sum) override;
    void sumMomentum(int part, int state, int axes, ZVECTOR* sum) override;
    void addRefPos(int part, int state, int axes, ZVECTOR* delta) override;
    void addPos(int part, int state, int axes, ZVECTOR* delta) override;
    void addVel(int part, int state, int axes, ZVECTOR* delta) override;
    void setVelAll(int part, int state, int axes, ZVECTOR* vel) override;
    void sumAngular(int part, int state, int axes, ZVECTOR* centre, ZVECTOR* momentum,
                    ZMATRIX* inertia) override;
    void addSpin(int part, int state, int axes, ZVECTOR* centre, ZVECTOR* angVel) override;
    void maxMatter(int part, int state, int mask, ZMATTER* summary) override;
    void setMatterFields(int part, int state, int mask, ZMATTER* matter) override;
    void getPosElt(int node, int state, int axes, ZVECTOR* out) override;
    void setPosElt(int node, int state, int axes, ZVECTOR* pos) override;
    void getPos(int part, int state, int axes, ZVECTOR* out, ZVECTOR* origin, ZMATRIX* frame) override;
    void setPos(int part, int state, int axes, ZVECTOR* pos, ZVECTOR* origin, ZMATRIX* frame) override;
    void setPosO(int part, int state, int axes, ZVECTOR* pos, ZVECTOR* origin, ZMATRIX* frame) override;
    void getVel(int part, int state, int axes, ZVECTOR* out) override;
    void setVel(int part, int state, int axes, ZVECTOR* vel) override;
    void setVelU(int part, int state, int axes, ZVECTOR* vel) override;
    void getAngVel(int part, int state, int axes, ZVECTOR* out) override;
    void getMatterElt(int node, int state, int mask, ZMATTER* out) override;
    void setMatterElt(int node, int state, int mask, ZMATTER* matter) override;
    void getMatter(int part, int state, int mask, ZMATTER* out) override;
    void setMatter(int part, int state, int mask, ZMATTER* matter) override;
    void optimizeFR(int part, int state) override;
    void absScMatter(int part, int state, int mode) override;

    // --- Lattice links ---
    /// Zeroes the corner tables, link rows, rotation vectors and link strains
    /// and deviations; nothing when the gel has no cell-fill table.
    void clearLinks();
    /// Builds cellCorner, links and invCellCount from the foundation tables.
    void buildLinks();
    /// Decodes the neighbour rows of every group of four nodes into
    /// rowPlans (row_plans.h), from the neighbour tables as they are now:
    /// buildLinks and loadTopology call it.
    void buildRowPlans();

    // --- Rest geometry ---
    /// initRestMetrics, then invertRestMetrics.
    void initRestGeometry();
    /// Forward-difference Jacobian of the rest shape at node e.
    void forwardJacobian(int e, ZMATRIX* out);
    /// Rest metric tensors of every cell and lattice edge.
    void initRestMetrics();
    /// Inverses and determinant magnitudes of the rest metrics.
    void invertRestMetrics();

    // --- Material model ---
    /// Masses and elastic and damping coefficients of every node.
    void initMatterCoefs();

    // --- Deformation measures ---
    /// Rest frames of nodes, edges and cells from the current rest offsets.
    void updateDeformation();

    // --- State transfer ---
    /// Copies the working state into stored state n.
    void saveState(int n);
    /// Copies stored state n into the working state.
    void loadState(int n);
    /// Writes the topology records (lattice tables, flags, extra words).
    void saveTopology(ZTOPREC* elements);
    /// Reads topology records into the lattice tables; refuses (returns false,
    /// nothing loaded) a record with a node index outside 0..N or a flag
    /// other than 0/1.
    bool loadTopology(const ZTOPREC* elements);
    /// Writes positions, velocities, link strains and rest offsets.
    void saveDynamics(ZDYNREC* elements);
    /// Reads them back; step displacement = velocity x factor; rest frames
    /// are recomputed.
    void loadDynamics(const ZDYNREC* elements, float factor);
    /// Writes the matter records.
    void saveMatter(ZMATTER* elements);
    /// Reads the matter records.
    void loadMatter(const ZMATTER* elements);

    // --- Initialisation ---
    /// Resets the solver to the rest shape of stored state 0.
    void initNState();
    /// Makes the current positions the rest shape.
    void resetRestShape();
    /// False when the gel has links and every rest offset along them is 0:
    /// no rest shape yet (a form-built gel before initialise(ZSTATE_REST)).
    bool hasRestShape() const;
    bool restShapeChecked = false;  ///< the gel's first stepped frame has asked hasRestShape

    // --- Sub-frame phases ---
    /// Sub-frames per frame that the matter needs: the largest matter field 2
    /// rounded up, from 1 to kMaxMatterSubFrames (a NaN asks for nothing).
    int getCurMatFR();
    /// First phase: frame-start positions (first sub-frame), computeForces,
    /// step displacement from the accelerations, measureBodyTurn and
    /// removeBodyTurn, then gravity and the velocity term. The per-node passes run over the node blocks
    /// of the worker pool (base/worker_pool.h) with the same results for
    /// every thread count; the sums run in node order.
    void stepForces();
    /// Second phase: commitStep; then per block of nodes link deviations,
    /// rotation vectors, turned rest offsets, node frames and new link
    /// strains (turnAndMeasureBlock); then computeEdgeFrames and computeCellFrames.
    void stepIntegrate();

    // The named passes of the phases, in the order they run; a pass with
    // first and last works on nodes first..last.
    /// Copies the positions into frameStartPos.
    void keepFrameStart(int first, int last);
    /// Fills accel from the link strains and the step displacement from it:
    /// computeEdgeStrains (with keepFrameStart at the frame's start), then per
    /// block computeCellStrains and computeStresses, then computeAccelerations
    /// and stepFromAccelerations.
    /// keepStresses: the stresses are kept in cellStress and edgeStress.
    void computeForces(const ZNodeBlocks& blocks, float invDt, bool frameStart, bool keepStresses, float dt2);
    /// Edge strains (current and previous) of nodes first..last from the
    /// link strains, a node per lane: four at a time (one in the scalar
    /// build), eight on the AVX2 kernel path (kernel_path.h), with the same bits.
    void computeEdgeStrains(int first, int last);
    /// Cell strains of nodes first..last from the edge strains.
    void computeCellStrains(int first, int last);
    /// Cell and edge stresses and forces of nodes first..last (1/dt for the
    /// damping term); the stresses are stored only when keep is set.
    void computeStresses(int first, int last, float invDt, bool keep);
    /// Accelerations from the cell forces of the eight cells around each node and its edge forces.
    void computeAccelerations(int first, int last);
    /// Step displacement = acceleration x dt2.
    void stepFromAccelerations(int first, int last, float dt2);
    /// The mean step and the whole-body turn of the internal step (sums in
    /// node order; nothing when the gel has no mass).
    ZBodyTurn measureBodyTurn(const ZNodeBlocks& blocks);
    /// Takes the mean step and the turn out of the step displacements of
    /// nodes first..last.
    void removeBodyTurn(int first, int last, const ZBodyTurn& turn);
    /// Least-squares rotation of part p: mean moment L and matrix K' (the
    /// inverse of K; zero when K is singular against its scale, as for nodes
    /// on one line, so that K' L asks for no turn).
    void fitRotation(int p, const ZVECTOR* A, const ZVECTOR* B, const ZVECTOR* C, ZVECTOR* L,
                     ZMATRIX* Kp);
    /// Step displacement += gravity x dt2 x (second scale factor)^2 + velocity x dt.
    void addGravityAndVelocity(int first, int last, float dt, float dt2);
    /// Velocity = step / dt, position += step, step = 0; the positions'
    /// coordinates into linkPosX, linkPosY, linkPosZ.
    void commitStep(int first, int last, float invDt);
    /// The per-node passes of the second phase over nodes first..last:
    /// deviations, rotation vectors, turned offsets, node frames, strains;
    /// a node per lane, four nodes at a time (one in the scalar build),
    /// eight on the AVX2 kernel path (kernel_path.h), with the same bits.
    /// Reads the position copies that commitStep leaves.
    /// The link deviations are stored only when keepDeviations is set.
    void turnAndMeasureBlock(int first, int last, float invH, bool keepDeviations);
    /// Edge frames of nodes first..last from the node frames.
    void computeEdgeFrames(int first, int last);
    /// Cell frames of nodes first..last from the edge frames of their cells.
    void computeCellFrames(int first, int last);

    /// The sub-frame's time step and 1/h from the clock and the metric.
    ZStepContext stepContext() const { return ZMakeStepContext(clock, metric); }
    /// The split of the nodes for this sub-frame, on the threads that the
    /// gel's thread choice gives it.
    ZNodeBlocks subFrameBlocks();
    /// Adds the time since `start` to the sub-frame's; at its end tells the
    /// thread choice (gels that may use one thread only are not timed).
    void timePhase(const ZNodeBlocks& blocks, std::chrono::steady_clock::time_point start, bool subFrameEnds);
    /// False when the computed frame lies outside first..last.
    bool frameInRange() const;

    // --- Collision masks, octree and contacts ---
    // Collision points: nodes a (b = 0) and edge midpoints (a, b). Parts are
    // collision parts 1..31; a part number is used modulo 32 (33 is part 1,
    // 32 and 0 the unused bit 0), in the masks, the searches and the hit marks.
    /// Prepares bit p of the collision masks for one collision call.
    void setCollideMasks(int p, int mode, int flag, int sub, int count);
    /// Frame-end merge of the hits into the history (last sub-frame only).
    void mergeCollideMasks();
    /// Self contact: overwrites the list's tail when it has the same point, else
    /// appends; returns |hit distance|.
    float ZAddOrMergeContact(struct ZCList* list, int n1, int n2, int face, int reserved,
                             const ZVECTOR* normal, const ZVECTOR* hit, const ZVECTOR* facePoint,
                             const ZVECTOR* offset);
    /// Builds the octree over the surface faces at their predicted centres.
    void createOTree();
    /// The same as createOTree.
    void updateOTree();
    /// Empties the octree, after which every face is a search candidate.
    void destroyOTree();
    /// Current and predicted position of a collision point.
    void getCollPointPos(int a, int b, ZVECTOR* predicted, ZVECTOR* current);
    /// Position + displacement + correction of a collision point.
    void getCollPointCorrPos(int a, int b, ZVECTOR* out);
    /// Thickness direction of a collision point (the k+1 rest offset, or its edge mean).
    void getCollPointThickness(int a, int b, ZVECTOR* out);
    /// Step displacements of the corners interpolated at (s, t).
    void interpFaceDisp(int a, int b, int c, int d, float s, float t, ZVECTOR* out);
    /// Displacement + correction of face f's corners interpolated at (s, t).
    void interpFaceCorrDisp(int f, float s, float t, ZVECTOR* out);
    /// Zeroes the accumulators; flag non-zero: also corrections and moved flags.
    void clearCollAccums(int flag);
    /// Mass centre (current positions) and total mass of the corners.
    void faceMassCentre(int a, int b, int c, int d, ZVECTOR* centre, float* total);
    /// Moment about C of the correction V given to a collision point.
    void collPointMoment(int a, int b, const ZVECTOR* V, const ZVECTOR* C, ZVECTOR* out);
    /// Angular correction W of a face that balances moment H (H is divided by the face mass).
    void faceAngularCorr(int a, int b, int c, int d, const ZVECTOR* C, ZVECTOR* H, ZVECTOR* W);
    /// Accumulates the point's share of V; L = the face's linear reaction.
    void applyPointCorr(int a, int b, const ZVECTOR* V, float M, ZVECTOR* L);
    /// Accumulates L + W x (x_n - C) at each corner n.
    void applyFaceCorr(int a, int b, int c, int d, const ZVECTOR* C, const ZVECTOR* L,
                       const ZVECTOR* W);
    /// Adds the accumulators to the corrections (a fixed node's correction
    /// above hitThreshold marks it moved); returns the largest accumulator component.
    float commitCorrections(float hitThreshold);
    /// Moves the surface nodes' corrections into their step displacements;
    /// marks hits of part p (corrections above hitThreshold, or moved nodes).
    void applyCorrections(int p, float hitThreshold);
    /// Zeroes the corrections of the surface nodes.
    void clearSurfaceCorrections();
    /// Adds the surface nodes' corrections to their step displacements (they stay).
    void addSurfaceCorrections();
    /// Largest |disp_k(n) - v_k| over the corners and components, at least 0.
    float maxFaceDispDiff(int a, int b, int c, int d, float vx, float vy, float vz);
    /// Correction size below which a correction is numerical noise, not a
    /// hit (the step context's hitThreshold).
    float collThreshold() const;
    /// One contact correction step between the contact's point and face bodies;
    /// returns 1 when it applied a correction. Of the depth by which the point
    /// was already behind the face at the sub-frame's start, at most `pushOut`
    /// is removed (the gap's rest, the approach of this sub-frame, whole).
    static int applyContactStep(const struct ZContact* contact, float pushOut = INFINITY);
    /// One self-collision call: points of part a against faces of part b; 1 when corrected.
    int collision(int a, int b, int mode, float thickness, int symmetry);
    /// Appends the contacts of one search pass (points of part pp, faces of
    /// part fp) in the sub-frame of step.
    void findContacts(struct ZCList* list, int pp, int fp, float thickness, const ZStepContext& step);
    /// The same search with this solver's points against faceBody's faces
    /// (faceBody may be this solver): pointThickness for the points,
    /// faceThickness for the faces; the lattice-neighbour exclusion applies
    /// only to a solver's own faces. step is this solver's sub-frame.
    void findPairContacts(struct ZCList* list, ZAState* faceBody, int pp, int fp, float pointThickness,
                          float faceThickness, const ZStepContext& step);
    /// Relaxation iterations and application in the sub-frame of step; 1
    /// when any step applied a correction.
    int resolveContacts(struct ZCList* list, int a, int b, const ZStepContext& step);
    /// 1 when node n must not be tested against the face a, b, c, d.
    int isFaceNeighbour(int n, int a, int b, int c, int d);
    /// Projects P onto face a, b, c, d; returns 0 (nothing written) for a null
    /// output or a corner outside 1..N, else 1.
    int intersectFace(const ZVECTOR* P, const ZVECTOR* K, int count, int flags, float fa, float fb,
                      int a, int b, int c, int d, ZVECTOR* hit, ZVECTOR* facePoint,
                      ZVECTOR* normal, ZVECTOR* offset);

    /// Mesh contact: the collision points of part b against the mesh's
    /// triangles and quads (1-based lists, either may be null), candidates
    /// from the mesh's octree; f thickens a one-layer gel. 1 when corrected.
    int collideGeoFaces(int b, const ZVECTOR* points, const ZVECTOR* velocities,
                        const ZFACE3* triangles, const ZFACE4* quads, ZOTree* meshTree, int nPts,
                        int nF3, int nF4, float g, float f);
    /// Mesh contact: the mesh's points against the surface faces of part b;
    /// 1 when a face was corrected. The mesh itself never moves.
    int collideGeoVertices(int b, const ZVECTOR* points, const ZVECTOR* velocities, int nPts, float f);
    /// The nearest surface face of part b that mesh point P (predicted Pp) has
    /// passed, from the candidate list (null: every face); 0 when none.
    int nearestFaceForVertex(int b, const ZVECTOR* P, const ZVECTOR* Pp, const int* list, int flags,
                             float f, float dt, ZVECTOR* facePoint, ZVECTOR* normal, ZVECTOR* hit);

    // --- Constraints ---
    // Part p names motion part 1..31; any other number selects no node. The
    // sustain operations, walls, plane and cursor rewrite step displacements
    // only, so they belong inside the sub-frame callback.
    /// Records part p's orientation reference: positions times M's inverse
    /// (M null: none), minus the part's predicted mass centre; a singular M
    /// keeps the old reference.
    void setOri(int p, ZMATRIX* M);
    /// Turns part p's predicted shape toward the reference turned by M.
    void sustainOri(int p, ZMATRIX* M);
    /// Records part p's rigidity reference from the current positions.
    void setRig(int p);
    /// Makes part p's predicted shape its rigid reference, carried to the
    /// predicted centre and turned, and moves the reference with it.
    void sustainRig(int p);
    /// Records part p's local-fix reference: (position - v) times M's inverse
    /// (either may be null); a singular M keeps the old reference.
    void setLFix(int p, ZVECTOR* v, ZMATRIX* M);
    /// Sets part p's predicted positions to the reference placed by M, then v.
    void sustainLFix(int p, ZVECTOR* v, ZMATRIX* M);
    /// out[n] = in[n] + v for the nodes of part p (in may be out).
    void addVectorPart(int p, const ZVECTOR* in, const ZVECTOR* v, ZVECTOR* out);
    /// out[n] = in[n] - v for the nodes of part p.
    void subVectorPart(int p, const ZVECTOR* in, const ZVECTOR* v, ZVECTOR* out);
    /// out[n] = in[n] M for the nodes of part p.
    void rotateVectorPart(int p, const ZVECTOR* in, const ZMATRIX* M, ZVECTOR* out);
    /// out[n] = in[n] for the nodes of part p.
    void copyVectorPart(int p, const ZVECTOR* in, ZVECTOR* out);
    /// Keeps part p inside the walls that mask enables (bits 2/4 x, 8/16 y,
    /// 32/64 z, lower/upper), with friction; returns the bits of walls hit.
    int sustainWalls(int p, int mask, ZWALLS* walls);
    /// Keeps part p in front of the plane through P with normal N, with
    /// friction, for the nodes the test accepts; 1 when a node was behind it.
    int sustainPlane(int p, ZVECTOR* P, ZVECTOR* N, int (*test)(int, ZVECTOR*));
    /// Drags the node or part of the host's drag record toward its target.
    void sustainCursor(ZBUTTONINFO* b);
    /// Moves part q's predicted centre to its sub-frame i of n point on the
    /// line from its frame-start centre to T.
    void dragPart(int q, int i, int n, ZVECTOR* T);

    ZFrameClock* clock = nullptr;  ///< the owning gel object's clock; not owned

    /// Nodes per tile of the per-link arrays and per-node matrices (node_tiles.h).
    static constexpr int kLinkTile = zl::kTileNodes;
    /// Entry of link k (0..6) of node e (0..npts) in the per-link arrays:
    /// tile (e + 7) / 8, lane (e + 7) % 8.
    std::ptrdiff_t linkSlot(int k, int e) const { return zl::tileSlot<zl::kLinkRows>(k, e); }
    /// Entry of element k (0..8) of node e's matrix in the tiled per-node
    /// matrices (the node, edge and cell frames, the strains and stresses).
    std::ptrdiff_t matrixSlot(int k, int e) const { return zl::tileSlot<zl::kMatrixRows>(k, e); }
    /// Entries of each per-link array: whole tiles from node 0 to npts (the
    /// entries of no node are zero), followed by a spare tile of zeros, so
    /// that a row of eight nodes from any node up to npts reads inside the array.
    int linkEntries = 0;
    /// Entries of each tiled per-node matrix array: whole tiles from node 0
    /// to npts and one more, so that a row of eight nodes from any node up to
    /// npts reads inside the array (the entries of no node are zero).
    int matrixEntries = 0;

    // --- Owned arrays of collision and constraints ---
    // (the solver's own arrays are the records of solver/solver_arrays.h)
    float* collAccumX = nullptr;        ///< collision accumulators
    float* collAccumY = nullptr;
    float* collAccumZ = nullptr;
    float* collCorrX = nullptr;         ///< collision corrections
    float* collCorrY = nullptr;
    float* collCorrZ = nullptr;
    int* collMoved = nullptr;           ///< moved flags of the collision response
    ZVECTOR* oriRef = nullptr;          ///< reference shapes of setOri, setRig, setLFix
    ZVECTOR* rigRef = nullptr;
    ZVECTOR* lfixRef = nullptr;
    uint32_t* collActive = nullptr;     ///< collision masks: active, hit, history, exclusion
    uint32_t* collHit = nullptr;
    uint32_t* collHistory = nullptr;
    uint32_t* collExclude = nullptr;

    ZOTree* otree = nullptr;            ///< octree over the surface faces (built on request)
    /// The self collision's searches (a ZPairSearchBatch of the collision
    /// folder), made at its first call and kept for the next ones, and the
    /// routine that frees them (the solver does not know their type).
    void* selfSearches = nullptr;
    void (*freeSelfSearches)(void*) = nullptr;

    ZThreadChoice threadChoice;  ///< threads of the sub-frames' passes, from their times
    double phaseSeconds = 0.0;   ///< the current sub-frame's time so far

private:
    bool isFlat(int e) const { return nbKm[e] == 0 && nbKp[e] == 0; }
};

#endif  // ZELLOID_ASTATE_H
