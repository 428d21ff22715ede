// worker_pool.h - the solvers' shared pool of worker threads.
//
// A job is a number of blocks, each run exactly once by one thread: the
// caller's or one of the pool's. A block must write only what no other block
// of the job reads or writes; then the results do not depend on which thread
// ran which block, nor on the number of threads. The threads of a job take
// its blocks in order, one at a time, from one counter: a thread that loses
// its processor in the middle of a block holds back that block alone.
//
// The pool's size is the setting ZELLOID_THREADS (a whole number 1..64, read
// once, at the first job; anything else counts as 1), never more than the
// processors the process may run on. With one thread no
// thread is ever made and every job runs on the caller's thread, block by
// block in order. Nothing runs at load: the pool is made at the first job of
// a larger size and its threads end when the last solver that uses it is
// destroyed.
//
// Jobs never nest: a job started from inside a block runs inline, block by
// block. Two host threads may run jobs at once; the second runs its job
// inline while the pool is busy, with the same results.
#ifndef ZELLOID_WORKER_POOL_H
#define ZELLOID_WORKER_POOL_H

#include <type_traits>

namespace zl {

/// One block of a job: run block `block` of the job with `context`.
using BlockFunction = void (*)(void* context, int block);

/// Runs blocks 0..blocks-1 of a job on the pool, or inline; returns when all
/// have run.
void runBlocks(int blocks, BlockFunction function, void* context);

/// As runBlocks, on at most `threads` threads (the caller's among them).
void runBlocksOn(int threads, int blocks, BlockFunction function, void* context);

/// Runs f(block) for blocks 0..blocks-1, as runBlocks.
template <class F>
void runBlocks(int blocks, F&& f) {
    using Fn = typename std::remove_reference<F>::type;
    runBlocks(
        blocks, [](void* context, int block) { (*static_cast<Fn*>(context))(block); },
        static_cast<void*>(&f));
}

/// Runs f(block) for blocks 0..blocks-1 on at most `threads` threads.
template <class F>
void runBlocksOn(int threads, int blocks, F&& f) {
    using Fn = typename std::remove_reference<F>::type;
    runBlocksOn(
        threads, blocks, [](void* context, int block) { (*static_cast<Fn*>(context))(block); },
        static_cast<void*>(&f));
}

/// Threads that a job may use: the setting (read on the first call), at most
/// the processors of the process's affinity mask.
int workerThreads();

/// A user of the pool (each solver) registers when made and leaves when
/// destroyed; the last to leave ends the pool's threads.
void addPoolUser();
void removePoolUser();

/// At library unload: the pool's threads are told to end and let go, never
/// waited for (the platform's loader lock may be held).
void releasePoolAtUnload();

/// The thread count that the setting's text asks for: a whole number 1..64,
/// else (null, empty, other text, out of range) 1.
int threadSetting(const char* text);

/// True while the pool's threads exist (for tests).
bool poolRunning();

/// For tests: the number of threads from now on (1..64), as if the setting
/// said so, whatever the processors. A new count only between jobs; the count
/// in force changes nothing.
void setWorkerThreadsForTesting(int threads);

}  // namespace zl

#endif  // ZELLOID_WORKER_POOL_H
