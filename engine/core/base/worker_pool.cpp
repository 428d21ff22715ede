// worker_pool.cpp - the solvers' shared pool of worker threads.
//
// Every global here is constant-initialised: nothing runs at load or unload.
//
// A job is published as one word: its generation, the threads it engages,
// its block count and the next block to take. A thread takes a block by one
// compare-and-swap of the word, only while it holds the job the thread
// joined, so the block it took, the job's count and the job it belongs to
// come from one atomic step, never from two jobs. Only then does it read the
// job's function and context: the caller writes them before it publishes the
// word and rewrites them only after every block of the job has run, and the
// block just taken has not. A thread that comes late, after its job ended,
// finds nothing to take.
//
// Waiting: a thread with nothing to do spins for a short while (the passes of
// a sub-frame follow each other closely), then sleeps until it is woken. The
// caller that waits for the last blocks of its job takes every block left
// first, then does the same. A thread that sees it has lost its processor
// while spinning sleeps at once: on a busy machine spinning on only takes the
// processor from the threads that have work.
#include "base/worker_pool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/processors.h"
#include "base/worker_pool_seams.h"

namespace zl {
namespace {

constexpr int kMaxThreads = 64;
// How long a thread with nothing to do spins before it sleeps.
constexpr std::chrono::microseconds kSpin{50};
// A gap this long between two looks at the clock while spinning means the
// thread lost its processor.
constexpr std::chrono::microseconds kPreempted{40};
// Pauses between two looks at the clock.
constexpr int kPausesPerLook = 64;

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins until ready() holds or the spin is over; true when ready() holds.
template <class Ready>
bool spinUntil(Ready ready) {
    auto last = std::chrono::steady_clock::now();
    const auto end = last + kSpin;
    for (;;) {
        for (int i = 0; i < kPausesPerLook; ++i) {
            if (ready()) return true;
            pause();
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end || now - last > kPreempted) return ready();
        last = now;
    }
}

// The job word, from the top: generation (25 bits), threads engaged (7),
// block count (16), next block (16). A block is taken by a compare-and-swap
// of the whole word that adds one to its next block, only while the word
// holds the generation that the thread joined and blocks are left: a thread
// never takes a block of a job that it did not join. (A generation comes
// back after 2^25 jobs: no thread waits that long between its look at the
// word and its swap.)
struct JobWord {
    static constexpr int kNextBits = 16, kCountBits = 16, kEngagedBits = 7, kGenerationBits = 25;
    static constexpr int kCountShift = kNextBits, kEngagedShift = kCountShift + kCountBits,
                         kGenerationShift = kEngagedShift + kEngagedBits;
    static constexpr uint64_t kNextMask = (uint64_t{1} << kNextBits) - 1;
    static constexpr uint64_t kCountMask = (uint64_t{1} << kCountBits) - 1;
    static constexpr uint64_t kEngagedMask = (uint64_t{1} << kEngagedBits) - 1;
    static constexpr uint32_t kGenerationMask = (uint32_t{1} << kGenerationBits) - 1;
    static constexpr int kMaxCount = static_cast<int>(kCountMask);

    static uint64_t make(uint32_t generation, int engaged, int count) {
        return (uint64_t{generation & kGenerationMask} << kGenerationShift) |
               (static_cast<uint64_t>(engaged) << kEngagedShift) | (static_cast<uint64_t>(count) << kCountShift);
    }
    static uint32_t generation(uint64_t w) { return static_cast<uint32_t>(w >> kGenerationShift); }
    static int engaged(uint64_t w) { return static_cast<int>((w >> kEngagedShift) & kEngagedMask); }
    static int count(uint64_t w) { return static_cast<int>((w >> kCountShift) & kCountMask); }
    static int next(uint64_t w) { return static_cast<int>(w & kNextMask); }
};
static_assert(JobWord::kGenerationShift + JobWord::kGenerationBits == 64, "the job word fills 64 bits");
static_assert(kMaxThreads <= static_cast<int>(JobWord::kEngagedMask), "every thread count fits the word");

// A place where one thread sleeps until another wakes it.
struct alignas(64) SleepSlot {
    std::mutex lock;
    std::condition_variable wake;
    std::atomic<bool> asleep{false};  // set and cleared under the lock

    // Sleeps until woken() holds; woken() is read under the lock.
    template <class Woken>
    void sleepUntil(Woken woken) {
        std::unique_lock<std::mutex> hold(lock);
        asleep.store(true);
        wake.wait(hold, woken);
        asleep.store(false);
    }
    // Wakes the sleeper, if any, after the caller made its condition true.
    void wakeUp() {
        if (!asleep.load()) return;
        { std::lock_guard<std::mutex> hold(lock); }
        wake.notify_one();
    }
};

struct Pool {
    explicit Pool(int workers)
        : participants(workers + 1), slots(new SleepSlot[static_cast<size_t>(workers) + 1]) {
        threads.reserve(static_cast<size_t>(workers));
        for (int w = 1; w <= workers; ++w) threads.emplace_back(&Pool::work, this, w);
    }

    void work(int index);
    void run(int threads, int blocks, BlockFunction function, void* context);
    // Takes blocks of job `generation` and runs them until none is left.
    void takeBlocks(uint32_t generation);
    void stopThreads();

    const int participants;  // the caller (0) and the workers (1..)
    // Slot 0 is the caller's, waiting for the last block; slot w is worker
    // w's, waiting for a job.
    std::unique_ptr<SleepSlot[]> slots;

    // The job word and the job's function and context, read by every
    // thread, on one cache line; the count of blocks run on another.
    alignas(64) std::atomic<uint64_t> job{0};
    std::atomic<BlockFunction> function{nullptr};
    std::atomic<void*> context{nullptr};
    alignas(64) std::atomic<int> done{0};  // blocks of the current job that have run

    alignas(64) std::atomic<bool> stop{false};

    std::mutex runLock;  // one job at a time
    std::vector<std::thread> threads;
};

// Guards the pool pointer, its users and its creation and end.
std::mutex g_lock;
std::atomic<Pool*> g_pool{nullptr};
int g_users = 0;
std::atomic<int> g_threads{0};  // 0: the setting is not read yet
thread_local bool t_inJob = false;

#if defined(ZELLOID_POOL_SEAMS)
std::atomic<PoolSeamHook> g_seamHook{nullptr};
#endif

}  // namespace

#if defined(ZELLOID_POOL_SEAMS)
void setPoolSeamHook(PoolSeamHook hook) { g_seamHook.store(hook); }
void poolSeam(PoolSeam seam) {
    const PoolSeamHook hook = g_seamHook.load();
    if (hook != nullptr) hook(seam);
}
#endif

int threadSetting(const char* text) {
    if (text == nullptr) return 1;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < 1 || n > kMaxThreads) return 1;
    return static_cast<int>(n);
}

bool poolRunning() { return g_pool.load(std::memory_order_acquire) != nullptr; }

namespace {

void Pool::takeBlocks(uint32_t generation) {
    const bool outer = t_inJob;
    t_inJob = true;
    uint64_t w = job.load(std::memory_order_acquire);
    for (;;) {
        const int block = JobWord::next(w);
        const int count = JobWord::count(w);
        if (JobWord::generation(w) != generation || block >= count) break;
        if (!job.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
        poolSeam(PoolSeam::kBlockTaken);
        // The job of w: its block is taken and not done, so the caller has
        // not moved on.
        const BlockFunction f = function.load(std::memory_order_relaxed);
        void* const c = context.load(std::memory_order_relaxed);
        f(c, block);
        // The thread that runs the last block wakes the caller if it sleeps.
        if (done.fetch_add(1) + 1 == count) slots[0].wakeUp();
        w = job.load(std::memory_order_acquire);
    }
    t_inJob = outer;
}

void Pool::work(int index) {
    uint32_t seen = 0;
    auto ready = [&] {
        return JobWord::generation(job.load()) != seen || stop.load(std::memory_order_relaxed);
    };
    for (;;) {
        if (!spinUntil(ready)) slots[index].sleepUntil(ready);
        if (stop.load(std::memory_order_relaxed)) return;
        const uint64_t word = job.load(std::memory_order_acquire);
        seen = JobWord::generation(word);
        poolSeam(PoolSeam::kWorkerSawJob);
        // A job that does not engage this thread has no block for it.
        if (index < JobWord::engaged(word)) takeBlocks(seen);
    }
}

void runInline(int blocks, BlockFunction function, void* context);

void Pool::run(int threads, int count, BlockFunction f, void* c) {
    // One thread per block at most, and no more than asked.
    int n = count < participants ? count : participants;
    if (n > threads) n = threads;
    if (n <= 1) {
        runInline(count, f, c);
        return;
    }
    // Every block of the previous job has run: no thread reads these now.
    function.store(f, std::memory_order_relaxed);
    context.store(c, std::memory_order_relaxed);
    done.store(0, std::memory_order_relaxed);
    poolSeam(PoolSeam::kCallerWroteJob);
    const uint32_t generation = (JobWord::generation(job.load(std::memory_order_relaxed)) + 1u) & JobWord::kGenerationMask;
    job.store(JobWord::make(generation, n, count));
    poolSeam(PoolSeam::kCallerPublishedJob);
    for (int w = 1; w < n; ++w) slots[w].wakeUp();
    takeBlocks(generation);
    auto finished = [&] { return done.load() >= count; };
    if (!spinUntil(finished)) slots[0].sleepUntil(finished);
}

void Pool::stopThreads() {
    stop.store(true);
    for (int w = 1; w < participants; ++w) {
        // Under the lock: a thread between its look at stop and its sleep
        // cannot miss the wake.
        { std::lock_guard<std::mutex> hold(slots[w].lock); }
        slots[w].wake.notify_one();
    }
}

// Ends the pool's threads, waiting for them; the caller holds no lock.
void endPool(Pool* pool) {
    if (pool == nullptr) return;
    pool->stopThreads();
    for (std::thread& t : pool->threads) t.join();
    delete pool;
}

Pool* currentPool() {
    Pool* pool = g_pool.load(std::memory_order_acquire);
    if (pool != nullptr) return pool;
    const int threads = workerThreads();
    if (threads <= 1) return nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    pool = g_pool.load(std::memory_order_relaxed);
    if (pool == nullptr && g_users > 0) {
        pool = new Pool(threads - 1);
        g_pool.store(pool, std::memory_order_release);
    }
    return pool;
}

void runInline(int blocks, BlockFunction function, void* context) {
    const bool outer = t_inJob;
    t_inJob = true;
    for (int b = 0; b < blocks; ++b) function(context, b);
    t_inJob = outer;
}

}  // namespace

int workerThreads() {
    int n = g_threads.load(std::memory_order_relaxed);
    if (n == 0) {
        n = threadSetting(std::getenv("ZELLOID_THREADS"));
        // More threads than processors only wait for each other.
        const int processors = processorsAvailable();
        if (n > processors) n = processors;
        int expected = 0;
        if (!g_threads.compare_exchange_strong(expected, n, std::memory_order_relaxed)) n = expected;
    }
    return n;
}

void runBlocks(int blocks, BlockFunction function, void* context) {
    runBlocksOn(kMaxThreads, blocks, function, context);
}

void runBlocksOn(int threads, int blocks, BlockFunction function, void* context) {
    if (blocks <= 0) return;
    // One block is no job: a pass inside it may still use the pool.
    if (blocks == 1) {
        function(context, 0);
        return;
    }
    Pool* pool = !t_inJob ? currentPool() : nullptr;
    if (pool == nullptr || threads <= 1 || !pool->runLock.try_lock()) {
        runInline(blocks, function, context);
        return;
    }
    // A job larger than the word holds runs as several, in order.
    for (int first = 0; first < blocks; first += JobWord::kMaxCount) {
        const int count = blocks - first < JobWord::kMaxCount ? blocks - first : JobWord::kMaxCount;
        if (first == 0 && count == blocks) {
            pool->run(threads, blocks, function, context);
            break;
        }
        struct Slice {
            BlockFunction function;
            void* context;
            int first;
        } slice{function, context, first};
        pool->run(
            threads, count,
            [](void* s, int block) {
                const Slice& part = *static_cast<const Slice*>(s);
                part.function(part.context, part.first + block);
            },
            &slice);
    }
    pool->runLock.unlock();
}

void addPoolUser() {
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_users;
}

void removePoolUser() {
    Pool* ended = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_users > 0) --g_users;
        if (g_users == 0) ended = g_pool.exchange(nullptr, std::memory_order_acq_rel);
    }
    endPool(ended);
}

void releasePoolAtUnload() {
    Pool* pool = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        pool = g_pool.exchange(nullptr, std::memory_order_acq_rel);
        // Solvers destroyed from here on have no pool to end.
        g_users = 0;
    }
    if (pool == nullptr) return;
    pool->stopThreads();
    // The threads end on their own; the pool they read stays allocated.
    for (std::thread& t : pool->threads) t.detach();
}

void setWorkerThreadsForTesting(int threads) {
    if (threads < 1) threads = 1;
    if (threads > kMaxThreads) threads = kMaxThreads;
    Pool* ended = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // The count in force already: the pool stays.
        if (g_threads.load(std::memory_order_relaxed) == threads) return;
        ended = g_pool.exchange(nullptr, std::memory_order_acq_rel);
        g_threads.store(threads, std::memory_order_relaxed);
    }
    endPool(ended);
}

}  // namespace zl
