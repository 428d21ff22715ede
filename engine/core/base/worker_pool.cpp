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

// The job word: generation (upper 32 bits) and the job's block count.
inline uint64_t jobWord(uint64_t generation, uint64_t blocks) { return (generation << 32) | blocks; }
inline uint32_t wordGeneration(uint64_t w) { return static_cast<uint32_t>(w >> 32); }
inline int wordBlocks(uint64_t w) { return static_cast<int>(w & 0xffffffffu); }

// First block of a job for thread t of n: each thread owns a fixed run of
// consecutive blocks, the same for every job of that size, so that it keeps
// working on the nodes already in its caches from one pass to the next.
inline int firstBlockOf(int t, int n, int blocks) { return static_cast<int>(int64_t{blocks} * t / n); }

struct Pool {
    explicit Pool(int workers) : participants(workers + 1), shares(new Share[static_cast<size_t>(workers) + 1]) {
        threads.reserve(static_cast<size_t>(workers));
        for (int w = 1; w <= workers; ++w) threads.emplace_back(&Pool::work, this, w);
    }

    void work(int index);
    void run(int blocks, BlockFunction function, void* context);
    // Thread t runs the blocks it owns, then takes those that the others
    // have not started (a thread held up elsewhere holds up no job).
    void runShare(int t, uint64_t word);
    // Claims the next block of thread owner's share of job `generation`; -1
    // when none is left.
    int claim(int owner, uint32_t generation, int blocks);
    void stopThreads();

    // A thread's share of the current job: generation (upper 32 bits) and
    // the next block to run, claimed by a compare-and-swap of the whole word,
    // so that no thread can claim a block of one job with the function of
    // another (a job's function is rewritten only after all its blocks ran).
    struct alignas(64) Share {
        std::atomic<uint64_t> next{0};
    };

    const int participants;  // the caller (0) and the workers (1..)
    std::unique_ptr<Share[]> shares;

    // The job word, function and context, read by every thread, on one cache
    // line; the count of blocks run on another.
    alignas(64) std::atomic<uint64_t> job{0};
    std::atomic<BlockFunction> function{nullptr};
    std::atomic<void*> context{nullptr};
    alignas(64) std::atomic<int> done{0};  // blocks of the current job that have run

    alignas(64) std::atomic<bool> stop{false};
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

int Pool::claim(int owner, uint32_t generation, int blocks) {
    const uint64_t end = static_cast<uint64_t>(firstBlockOf(owner + 1, participants, blocks));
    std::atomic<uint64_t>& next = shares[owner].next;
    uint64_t w = next.load(std::memory_order_acquire);
    while (wordGeneration(w) == generation && (w & 0xffffffffu) < end) {
        if (next.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            return static_cast<int>(w & 0xffffffffu);
    }
    return -1;
}

void Pool::runShare(int t, uint64_t word) {
    const uint32_t generation = wordGeneration(word);
    const int blocks = wordBlocks(word);
    // Valid once a claim succeeds: the caller rewrites them only after every
    // block of the job has run.
    const BlockFunction f = function.load(std::memory_order_relaxed);
    void* const c = context.load(std::memory_order_relaxed);
    const bool outer = t_inJob;
    t_inJob = true;
    for (int i = 0; i < participants; ++i) {
        const int owner = (t + i) % participants;
        int ran = 0;
        for (int b = claim(owner, generation, blocks); b >= 0; b = claim(owner, generation, blocks)) {
            f(c, b);
            ++ran;
        }
        if (ran > 0) done.fetch_add(ran, std::memory_order_release);
    }
    t_inJob = outer;
}

void Pool::work(int index) {
    uint32_t seen = 0;
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        uint64_t word = job.load(std::memory_order_acquire);
        for (int spins = 0; wordGeneration(word) == seen; ++spins) {
            if (stop.load(std::memory_order_relaxed)) return;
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
            word = job.load(std::memory_order_acquire);
        }
        if (stop.load(std::memory_order_relaxed)) return;
        seen = wordGeneration(word);
        runShare(index, word);
    }
}

void Pool::run(int count, BlockFunction f, void* c) {
    function.store(f, std::memory_order_relaxed);
    context.store(c, std::memory_order_relaxed);
    done.store(0, std::memory_order_relaxed);
    const uint32_t generation = wordGeneration(job.load(std::memory_order_relaxed)) + 1u;
    for (int t = 0; t < participants; ++t)
        shares[t].next.store(jobWord(generation, static_cast<uint64_t>(firstBlockOf(t, participants, count))),
                             std::memory_order_relaxed);
    const uint64_t word = jobWord(generation, static_cast<uint64_t>(count));
    job.store(word, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(sleepLock);
        if (sleepers > 0) wake.notify_all();
    }
    runShare(0, word);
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
    Pool* pool = !t_inJob ? currentPool() : nullptr;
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
        // The count in force already: the pool stays.
        if (g_threads.load(std::memory_order_relaxed) == threads) return;
        ended = g_pool.exchange(nullptr, std::memory_order_acq_rel);
        g_threads.store(threads, std::memory_order_relaxed);
    }
    endPool(ended);
}

}  // namespace zl
