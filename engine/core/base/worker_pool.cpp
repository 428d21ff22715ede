// worker_pool.cpp - the solvers' shared pool of worker threads.
//
// Every global here is constant-initialised: nothing runs at load or unload.
// A worker spins for a short while after a job (the passes of a sub-frame
// follow each other closely), then sleeps until the next one.
#include "base/worker_pool.h"

#include <atomic>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zl {
namespace {

constexpr int kMaxThreads = 64;
// How long an idle worker spins before it sleeps.
constexpr std::chrono::microseconds kSpin{200};

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// The job word: generation (24 bits), next block to claim (20 bits) and the
// job's block count (20 bits). A thread claims a block by advancing `next`
// with a compare-and-swap of the whole word, so it can never claim a block
// of one job with the function of another: a job's function and context are
// rewritten only after all its blocks have been claimed and run.
constexpr int kIndexBits = 20;
constexpr uint64_t kIndexMask = (uint64_t{1} << kIndexBits) - 1;
constexpr int kMaxBlocks = static_cast<int>(kIndexMask);

inline uint64_t jobWord(uint64_t generation, uint64_t next, uint64_t blocks) {
    return (generation << (2 * kIndexBits)) | (next << kIndexBits) | blocks;
}
inline uint64_t wordGeneration(uint64_t w) { return w >> (2 * kIndexBits); }
inline int wordNext(uint64_t w) { return static_cast<int>((w >> kIndexBits) & kIndexMask); }
inline int wordBlocks(uint64_t w) { return static_cast<int>(w & kIndexMask); }

struct Pool {
    explicit Pool(int workers) {
        threads.reserve(workers);
        for (int w = 0; w < workers; ++w) threads.emplace_back(&Pool::work, this);
    }

    void work();
    void run(int blocks, BlockFunction function, void* context);
    // Claims and runs blocks of the current job until none is left; false
    // when there was none to claim.
    bool claimBlocks();
    void stopThreads();

    std::atomic<uint64_t> job{0};
    std::atomic<BlockFunction> function{nullptr};
    std::atomic<void*> context{nullptr};
    std::atomic<int> done{0};  // blocks of the current job that have run

    std::atomic<bool> stop{false};
    std::mutex sleepLock;
    std::condition_variable wake;
    int sleepers = 0;

    std::mutex runLock;  // one job at a time
    std::vector<std::thread> threads;
};

// Guards the pool pointer, its users and its creation and end.
std::mutex g_lock;
std::atomic<Pool*> g_pool{nullptr};
int g_users = 0;
std::atomic<int> g_threads{0};  // 0: the setting is not read yet
thread_local bool t_inJob = false;

}  // namespace

int threadSetting(const char* text) {
    if (text == nullptr) return 1;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < 1 || n > kMaxThreads) return 1;
    return static_cast<int>(n);
}

bool poolRunning() { return g_pool.load(std::memory_order_acquire) != nullptr; }

namespace {

bool Pool::claimBlocks() {
    const bool outer = t_inJob;
    t_inJob = true;
    bool ran = false;
    uint64_t w = job.load(std::memory_order_acquire);
    while (wordNext(w) < wordBlocks(w)) {
        // Read before the claim: valid when the claim succeeds (see jobWord).
        const BlockFunction f = function.load(std::memory_order_relaxed);
        void* const c = context.load(std::memory_order_relaxed);
        const int block = wordNext(w);
        if (!job.compare_exchange_weak(w, w + (uint64_t{1} << kIndexBits), std::memory_order_acq_rel,
                                       std::memory_order_acquire))
            continue;
        f(c, block);
        done.fetch_add(1, std::memory_order_release);
        ran = true;
        w = job.load(std::memory_order_acquire);
    }
    t_inJob = outer;
    return ran;
}

void Pool::work() {
    uint64_t seen = 0;
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        for (int spins = 0;; ++spins) {
            if (stop.load(std::memory_order_relaxed)) return;
            const uint64_t g = wordGeneration(job.load(std::memory_order_acquire));
            if (g != seen) {
                seen = g;
                break;
            }
            pause();
            if ((spins & 255) == 255 && std::chrono::steady_clock::now() - start > kSpin) {
                std::unique_lock<std::mutex> lock(sleepLock);
                ++sleepers;
                wake.wait(lock, [&] {
                    return wordGeneration(job.load(std::memory_order_acquire)) != seen ||
                           stop.load(std::memory_order_relaxed);
                });
                --sleepers;
            }
        }
        claimBlocks();
    }
}

void Pool::run(int count, BlockFunction f, void* c) {
    function.store(f, std::memory_order_relaxed);
    context.store(c, std::memory_order_relaxed);
    done.store(0, std::memory_order_relaxed);
    const uint64_t g = (wordGeneration(job.load(std::memory_order_relaxed)) + 1) & ((uint64_t{1} << 24) - 1);
    job.store(jobWord(g, 0, static_cast<uint64_t>(count)), std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(sleepLock);
        if (sleepers > 0) wake.notify_all();
    }
    claimBlocks();
    while (done.load(std::memory_order_acquire) < count) pause();
}

void Pool::stopThreads() {
    stop.store(true, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(sleepLock);
    wake.notify_all();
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
        int expected = 0;
        if (!g_threads.compare_exchange_strong(expected, n, std::memory_order_relaxed)) n = expected;
    }
    return n;
}

void runBlocks(int blocks, BlockFunction function, void* context) {
    if (blocks <= 0) return;
    // One block is no job: a pass inside it may still use the pool.
    if (blocks == 1) {
        function(context, 0);
        return;
    }
    Pool* pool = blocks <= kMaxBlocks && !t_inJob ? currentPool() : nullptr;
    if (pool == nullptr || !pool->runLock.try_lock()) {
        runInline(blocks, function, context);
        return;
    }
    pool->run(blocks, function, context);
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
        ended = g_pool.exchange(nullptr, std::memory_order_acq_rel);
        g_threads.store(threads, std::memory_order_relaxed);
    }
    endPool(ended);
}

}  // namespace zl
