// failing_new.h - a replaced global operator new for one test program: it
// counts allocations and, when armed, throws std::bad_alloc at the k-th one,
// so that a test can run a call once for every allocation it makes and see
// what the call leaves when that allocation fails. Link failing_new.cpp into
// a program of its own: the replacement serves every allocation of that
// program (the engine's static libraries included), and only of that one.
#ifndef ZELLOID_TESTS_FAILING_NEW_H
#define ZELLOID_TESTS_FAILING_NEW_H

#include <cstdint>
#include <functional>

namespace zltest {

/// Allocations made since the program started.
int64_t AllocationCount();
/// Blocks allocated and not yet freed.
int64_t LiveAllocations();
/// From now on the k-th allocation (k >= 1) throws std::bad_alloc, once;
/// 0 disarms.
void FailAllocation(int64_t k);

/// Runs call with the k-th of its allocations failing, for k = 1, 2, ...
/// until a run throws nothing. After each run that threw, check(k) is called
/// (the state must then be as before), and the blocks still allocated must
/// be those allocated before the run. Returns the number of runs that threw.
int FailEachAllocation(const std::function<void()>& call, const std::function<void(int64_t)>& check);

}  // namespace zltest

#endif  // ZELLOID_TESTS_FAILING_NEW_H
