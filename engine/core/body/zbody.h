// zbody.h - the abstract gel body shared by the gel object and its solver.
//
// Both derive from ZBody and share its arrays by pointer: the solver of a
// physical gel works on the very current-position, velocity and
// step-displacement arrays and part masks of its gel object. Nodes are
// numbered 1..npts; every per-node array holds npts + 1 entries and entry 0
// stands for "no node".
#ifndef ZELLOID_ZBODY_H
#define ZELLOID_ZBODY_H

#include <cstdint>

#include "states/state_sets.h"
#include "zelloid_types.h"

// The state argument values (ZSTATE_*) and axis mask bits (ZAXIS_*) are the
// public ones of zelloid_types.h.

class ZBody {
public:
    ZBody();
    ZBody(int npts, int geln);
    /// Copies the four values and the shared pointers of another body (the
    /// solver's construction from its gel object).
    ZBody(int geln, int npts, float metric, uint32_t groups, const ZBody* shared);
    virtual ~ZBody();

    ZBody(const ZBody&) = delete;
    ZBody& operator=(const ZBody&) = delete;

    // The 30 body operations, in interface order. Part p names bit p of the
    // motion part mask, p used modulo 32 (33 is part 1, -1 part 31); axes is
    // the axis mask; mask the matter field mask.
    virtual void initialise(int state) = 0;
    virtual void setState(int state) = 0;
    virtual void sumMass(int part, int state, float* mass);
    virtual void sumMomentRef(int part, int state, int axes, ZVECTOR* sum);
    virtual void sumMomentPos(int part, int state, int axes, ZVECTOR* sum);
    virtual void sumMomentum(int part, int state, int axes, ZVECTOR* sum);
    virtual void addRefPos(int part, int state, int axes, ZVECTOR* delta);
    virtual void addPos(int part, int state, int axes, ZVECTOR* delta);
    virtual void addVel(int part, int state, int axes, ZVECTOR* delta);
    virtual void setVelAll(int part, int state, int axes, ZVECTOR* vel);
    virtual void sumAngular(int part, int state, int axes, ZVECTOR* centre, ZVECTOR* momentum,
                            ZMATRIX* inertia);
    virtual void addSpin(int part, int state, int axes, ZVECTOR* centre, ZVECTOR* angVel);
    virtual void maxMatter(int part, int state, int mask, ZMATTER* summary);
    virtual void setMatterFields(int part, int state, int mask, ZMATTER* matter);
    virtual void getPosElt(int node, int state, int axes, ZVECTOR* out) = 0;
    virtual void setPosElt(int node, int state, int axes, ZVECTOR* pos) = 0;
    virtual void getPos(int part, int state, int axes, ZVECTOR* out, ZVECTOR* origin, ZMATRIX* frame);
    virtual void setPos(int part, int state, int axes, ZVECTOR* pos, ZVECTOR* origin, ZMATRIX* frame);
    virtual void setPosO(int part, int state, int axes, ZVECTOR* pos, ZVECTOR* origin, ZMATRIX* frame);
    virtual void getVel(int part, int state, int axes, ZVECTOR* out);
    virtual void setVel(int part, int state, int axes, ZVECTOR* vel);
    virtual void setVelU(int part, int state, int axes, ZVECTOR* vel);
    virtual void getAngVel(int part, int state, int axes, ZVECTOR* out);
    virtual void setAngVel(int part, int state, int axes, ZVECTOR* angVel);
    virtual void getMatterElt(int node, int state, int mask, ZMATTER* out);
    virtual void setMatterElt(int node, int state, int mask, ZMATTER* matter);
    virtual void getMatter(int part, int state, int mask, ZMATTER* out) = 0;
    virtual void setMatter(int part, int state, int mask, ZMATTER* matter) = 0;
    virtual void optimizeFR(int part, int state) = 0;
    virtual void absScMatter(int part, int state, int mode) = 0;

    // --- Identity, faces and edges ---
    /// The gel number.
    int getGeln() { return geln; }
    /// Sets the gel number.
    void setGeln(int n) { geln = n; }
    /// Node count.
    int getNPts() { return npts; }
    /// Lattice spacing.
    float getMetric() { return metric; }
    /// 1 when node 1 has neither a k-1 nor a k+1 neighbour (0 without nodes).
    int isFlat();
    /// Number of surface faces.
    int getNumFaces() { return faces; }
    /// Copies face f (1..faces); out of range leaves out untouched.
    void getFace(int f, ZFACE4* out);
    /// Copies edge e (1..edges); out of range leaves out untouched.
    void getEdge(int e, ZLINE2* out);

    // --- Gel groups and parts ---
    /// 1 when the selector s names this gel (its number, -1, or a group it is in).
    int isInGel(int s);
    /// op 1 joins gel group g (-31..-1), op -1 leaves it.
    void editGroup(int g, int op);
    /// Leaves every gel group (mask 1).
    void clearGroups();
    /// The group's bit of the groups mask (1 << -g) when a member, else 0.
    int isInGroup(int g);
    /// op 1 adds node e to part p of the selected kinds (2 motion, 8 collision), op -1 removes it.
    void editPart(int p, int kinds, int e, int op);
    /// 1 when node e is in part p of the motion mask (kinds bit 2) or else the collision mask.
    int isInPart(int p, int kinds, int e);
    /// The next used part after p (wrapping to 1).
    int nextPart(int p, int kinds);
    /// The previous used part before p (wrapping to the highest used one).
    int prevPart(int p, int kinds);

    // --- Geometry helpers of the collision code ---
    /// Bounds of part p's current (-2) or predicted (-3) positions; other states leave box untouched.
    void getBoundsPart(int p, int state, ZWALLS* box);
    /// Mean of the current positions of the face's four nodes (inline: the
    /// collision searches take it for every candidate face).
    void faceCentre(const ZFACE4* face, ZVECTOR* out) const {
        if (face == nullptr || out == nullptr || pos == nullptr) return;
        ZVECTOR sum{0.0f, 0.0f, 0.0f};
        for (int t = 0; t < 4; ++t) {
            const int n = face->node[t];
            if (n < 0 || n > npts) return;
            sum = ZVECTOR{sum.x + pos[n].x, sum.y + pos[n].y, sum.z + pos[n].z};
        }
        *out = ZVECTOR{0.25f * sum.x, 0.25f * sum.y, 0.25f * sum.z};
    }

    // --- Header values ---
    int geln = 0;          ///< the number by which selectors name the gel
    uint32_t groups = 0;   ///< bit k: member of gel group -k; 2 for a new gel
    int npts = 0;          ///< node count
    float metric = 1.0f;   ///< lattice spacing
    int faces = 0;         ///< surface face count
    int edges = 0;         ///< collision edge count

    // --- The 37 shared pointers, in this order (owned by the gel object) ---
    ZSTAS* mainSet = nullptr;               ///< kinds top, dyn, mat
    ZSTAS* refSets[3] = {};                 ///< kind v: reference shapes of setOri, setRig, setLFix
    ZSTAS* collSets[3] = {};                ///< kind i: active, hit, history collision masks
    ZSTAS* recSet = nullptr;                ///< kind v: recorded positions; null without a recording
    uint32_t* motionMask = nullptr;         ///< part kind 2
    uint32_t* collisionMask = nullptr;      ///< part kind 8
    // Foundation tables (20).
    int* cellFill = nullptr;                ///< 1: the cell whose lowest corner is the node is filled
    int* nbIm = nullptr;                    ///< neighbour i-1
    int* nbJm = nullptr;                    ///< neighbour j-1
    int* nbKm = nullptr;                    ///< neighbour k-1
    int* nbIp = nullptr;                    ///< neighbour i+1
    int* nbJp = nullptr;                    ///< neighbour j+1
    int* nbKp = nullptr;                    ///< neighbour k+1
    float* cdWeightI = nullptr;             ///< central-difference weight along i (0.5 or 0)
    float* cdWeightJ = nullptr;
    float* cdWeightK = nullptr;
    int* selectorI = nullptr;               ///< one-sided selector along i: -1, 0, +1
    int* selectorJ = nullptr;
    int* selectorK = nullptr;
    int* forwardI = nullptr;                ///< 1 when the selector is +1
    int* forwardJ = nullptr;
    int* forwardK = nullptr;
    int* plusCellsI = nullptr;              ///< filled cells around the + edge along i
    int* plusCellsJ = nullptr;
    int* plusCellsK = nullptr;
    float* volumeShare = nullptr;           ///< the node's share of the filled volume
    ZFACE4* faceList = nullptr;             ///< faces 1..faces
    ZLINE2* edgeList = nullptr;             ///< edges 1..edges
    ZVECTOR* pos = nullptr;                 ///< current positions
    ZVECTOR* vel = nullptr;                 ///< current velocities
    float* dispX = nullptr;                 ///< step displacement of the sub-frame in progress
    float* dispY = nullptr;
    float* dispZ = nullptr;

protected:
    /// Copies the 37 shared pointers from another body.
    void copySharedPointers(const ZBody* other);

    /// Element arrays of stored state k of the main set; null when the set,
    /// the kind or the state's elements are missing, or k is out of range.
    ZTOPREC* topState(int k);
    ZDYNREC* dynState(int k);
    ZMATTER* matState(int k);
    /// 1 when node i is in the part whose mask bit is bit (motion mask).
    bool inMotionPart(uint32_t bit, int i) const { return (motionMask[i] & bit) != 0; }
    /// Mask bit of part p modulo 32 (the body operations' rule) when the
    /// motion mask exists, else 0 (no node visited).
    uint32_t motionBitModulo32(int p) const;
    /// Mask bit of part p for p in 1..31 (the constraints' rule) when the
    /// motion mask exists, else 0 (no node visited).
    uint32_t motionBitInRange(int p) const;
    /// The first node of motion part p (p modulo 32), 0 when the part is empty.
    int firstPartNode(int p) const;
    /// Angular velocity of part p in state s from the body's own sums (mass,
    /// centre, angular momentum and inertia): the one rule of every body.
    void angularVelocity(int p, int s, int axes, ZVECTOR* out);
};

#endif  // ZELLOID_ZBODY_H
