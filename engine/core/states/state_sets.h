// state_sets.h - state-array sets: the engine's unit of stored state.
//
// A set holds, for one gel of npts nodes, up to seven kinds of per-node arrays,
// each a numbered list of states 0..count stamped with a frame number. Every
// element array holds npts + 1 elements, element 0 unused. In memory the
// header and the state records hold pointers; in a file they are 60 and 12
// bytes, written field by field.
#ifndef ZELLOID_STATE_SETS_H
#define ZELLOID_STATE_SETS_H

#include <cstdint>
#include <cstdio>

#include "zelloid_types.h"

/// Kind bits of the state-array operations.
enum ZStateKind : int {
    ZST_I = 0x2,      ///< int32
    ZST_F = 0x4,      ///< float
    ZST_V = 0x8,      ///< ZVECTOR
    ZST_M = 0x10,     ///< ZMATRIX
    ZST_TOP = 0x20,   ///< ZTOPREC
    ZST_DYN = 0x40,   ///< ZDYNREC
    ZST_MAT = 0x80,   ///< ZMATTER
};

/// Index of a kind in a set, in the storage order i, f, v, m, top, dyn, mat.
enum ZStateKindIndex : int { ZSK_I, ZSK_F, ZSK_V, ZSK_M, ZSK_TOP, ZSK_DYN, ZSK_MAT };
constexpr int kStateKindCount = 7;

/// Kind bit of a kind index (ZSK_I -> ZST_I ... ZSK_MAT -> ZST_MAT).
constexpr int ZStateKindBit(int kindIndex) { return 2 << kindIndex; }
/// Every kind bit.
constexpr int kStateAllKinds = ZST_I | ZST_F | ZST_V | ZST_M | ZST_TOP | ZST_DYN | ZST_MAT;

/// Topology record of one node.
struct ZTOPREC {
    int32_t reserved0;
    int32_t motionMask;     ///< initial motion-part mask recorded by the form
    int32_t reserved2;
    int32_t collisionMask;  ///< initial collision-part mask recorded by the form
    int32_t cellFilled;     ///< 1 when the cell whose lowest corner is this node is filled
    int32_t i, j, k;        ///< lattice coordinates
    int32_t nb[6];          ///< neighbours i-1, i+1, j-1, j+1, k-1, k+1 (0 = none)
    int32_t fixed;          ///< fixed flag
    int32_t gluePartner;
    int32_t mirror[3];      ///< nodes at the mirrored lattice points along i, j, k
};

/// Dynamics record of one node. Per-link arrays hold the links self, i-1,
/// i+1, j-1, j+1, k-1, k+1.
struct ZDYNREC {
    ZVECTOR refPos;           ///< rest shape (only stored state 0's is used)
    ZVECTOR pos;
    ZVECTOR vel;
    float prevStrain[3][7];   ///< previous link strain, components i, j, k
    float curStrain[3][7];    ///< current link strain, components i, j, k
    float restOffset[3][7];   ///< rest offsets x, y, z to the seven links
};

static_assert(sizeof(ZTOPREC) == 76, "ZTOPREC is 19 words");
static_assert(sizeof(ZDYNREC) == 288, "ZDYNREC is 72 words");

/// One state of one kind.
struct ZSTREC {
    int32_t reserved;  ///< always 0
    int32_t frame;     ///< frame at which the state was stored
    void* elements;    ///< npts + 1 elements, or null
};

/// The states of one kind: present when states is non-null; then count is
/// the highest state number.
struct ZSTKIND {
    int32_t count;
    ZSTREC* states;
};

struct ZSTAS {
    int32_t npts;
    ZSTKIND kind[kStateKindCount];  ///< i, f, v, m, top, dyn, mat
};

/// File sizes of the header and of one state record.
constexpr int kStasHeaderBytes = 60;
constexpr int kStateRecordBytes = 12;

/// A new set for npts nodes with every kind absent; null when npts < 0.
ZSTAS* CreateStas(int npts);
/// Frees every kind of s and then s itself; nothing for a null set.
void DestroyStas(ZSTAS* s);
/// Writes s in the set file format; nothing for a null set.
void ZWriteStas(FILE* f, ZSTAS* s);
/// Reads a set into s, which must have every kind absent. Returns 1 when the
/// whole set was read, 0 on any failure (s is then left with every kind absent).
int ZLoadStas(FILE* f, ZSTAS* s);

/// Gives each selected (absent) kind states 0..n, all empty.
void CreateAst(ZSTAS* s, int kinds, int n);
/// Resizes each selected present kind to count n (n >= 0), freeing dropped states from the top.
void ReallocAst(ZSTAS* s, int kinds, int n);
/// Frees every state of the selected kinds; they become absent with count 0.
void DestroyAst(ZSTAS* s, int kinds);
/// Removes state n - 1 (n >= 2), its elements moving to the last record.
void LShiftAst(ZSTAS* s, int kinds, int n);
/// Opens state n, which takes over the last state's elements.
void RShiftAst(ZSTAS* s, int kinds, int n);
/// Writes states 0..count of each selected present kind.
void ZWriteASt(FILE* f, ZSTAS* s, int kinds);
/// Reads states 0..count of each selected kind, creating absent kinds with
/// the count the set holds. Returns 1 on success, 0 on failure (the states
/// read before the refusal stay). A std::bad_alloc leaves the set as it was.
int ZLoadASt(FILE* f, ZSTAS* s, int kinds);

/// Allocates state n's element array (zero-filled).
void CreateSt(ZSTAS* s, int kinds, int n);
/// Frees state n's elements and clears its record.
void DestroySt(ZSTAS* s, int kinds, int n);
/// Writes state n's record and elements for each selected present kind.
void ZWriteSt(FILE* f, ZSTAS* s, int kinds, int n);
/// Reads state n's record and elements for each selected kind. Returns 1 on
/// success, 0 on failure (the state that failed is left unchanged). A
/// std::bad_alloc leaves the set as it was.
int ZLoadSt(FILE* f, ZSTAS* s, int kinds, int n);

/// Element size in bytes of a kind index (0 = i .. 6 = mat); 0 for any other index.
int ZStateElementSize(int kindIndex);

/// Called with each element array just before a set frees it (lets tests see
/// the order in which states are released).
using ZStateFreeObserver = void (*)(const void* elements);
/// Installs the observer (null removes it); returns the previous one.
ZStateFreeObserver ZSetStateFreeObserver(ZStateFreeObserver observer);

/// Typed access to the element array of state n of a kind; null when absent.
template <typename T>
T* ZStateElements(ZSTAS* s, int kindIndex, int n) {
    if (s == nullptr || s->kind[kindIndex].states == nullptr || n < 0 || n > s->kind[kindIndex].count)
        return nullptr;
    return static_cast<T*>(s->kind[kindIndex].states[n].elements);
}

#endif  // ZELLOID_STATE_SETS_H
