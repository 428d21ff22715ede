// state_sets_kinds.h - the per-kind table shared by the state-array set
// operations and their file reader and writer (internal to the engine).
#ifndef ZELLOID_STATE_SETS_KINDS_H
#define ZELLOID_STATE_SETS_KINDS_H

#include <cstdint>

#include "states/state_sets.h"

namespace zl {
namespace stas {

/// What the operations need to know about one kind.
struct KindInfo {
    int elementSize;         ///< bytes per element, a multiple of 4
    const char* word;        ///< the kind's word in the messages
    const char* createWord;  ///< its word in CreateAst's message
    void* (*allocate)(int64_t count, bool zeroFill);
    void (*release)(void* elements);
};

/// The entry of kind index k (0 = i .. 6 = mat).
const KindInfo& Kind(int k);

/// Kind indices in the order most operations treat them: i f v m top dyn mat.
extern const int kStorageOrder[kStateKindCount];
/// Kind indices in the order of the shift operations: i f v m dyn top mat.
extern const int kShiftOrder[kStateKindCount];

/// True when kinds selects kind index k.
inline bool Selected(int kinds, int k) { return (kinds & ZStateKindBit(k)) != 0; }

/// Elements per array of s (npts + 1; 0 for a set with a negative node count).
inline int64_t ElementCount(const ZSTAS* s) { return s->npts >= 0 ? int64_t{s->npts} + 1 : 0; }

/// Allocates an element array of kind k for s.
void* NewElements(const ZSTAS* s, int k, bool zeroFill);
/// Frees an element array of kind k (null is fine), telling the observer first.
void FreeElements(int k, void* elements);

}  // namespace stas
}  // namespace zl

#endif  // ZELLOID_STATE_SETS_KINDS_H
