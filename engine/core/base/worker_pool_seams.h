// worker_pool_seams.h - the points of the worker pool's protocol where a
// test build may hold a thread up: between the caller's writes of a job, and
// between a worker's look at a job and its use of it. A thread that loses
// its processor at one of them is what a busy machine does now and then; a
// stress test does it on purpose. In the library they are empty.
#ifndef ZELLOID_WORKER_POOL_SEAMS_H
#define ZELLOID_WORKER_POOL_SEAMS_H

namespace zl {

enum class PoolSeam {
    kCallerWroteJob,      ///< the caller wrote the job's function and context, not yet its word
    kCallerPublishedJob,  ///< the caller published the job's word, not yet woken the workers
    kWorkerSawJob,        ///< a worker read a new job's word, not yet taken a block
    kBlockTaken,          ///< a thread took a block, not yet read the job's function
};

#if defined(ZELLOID_POOL_SEAMS)
/// Called at every seam on the thread passing it (null: nothing).
using PoolSeamHook = void (*)(PoolSeam);
void setPoolSeamHook(PoolSeamHook hook);
void poolSeam(PoolSeam seam);
#else
inline void poolSeam(PoolSeam) {}
#endif

}  // namespace zl

#endif  // ZELLOID_WORKER_POOL_SEAMS_H
