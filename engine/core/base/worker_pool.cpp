// worker_pool.cpp - the solvers' shared pool of worker threads.
//
// Every global here is constant-initialised: nothing runs at load or unload.
//
// Waiting: a thread with nothing to do spins for a short while (the passes of
// a sub-frame follow each other closely), then sleeps until it is woken. The
// caller that waits for the last blocks of its job does the same. A busy
// machine gives a spinning thread's processor to another program, and the
// job then waits for that thread's next turn: the spin is short, and a thread
// that sees it has lost its processor while spinning sleeps at once.
//
// A job engages at most one thread per block, and no more than the thread
// limit (base/thread_limit.h) allows; the others are neither woken nor asked.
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

#include "base/thread_limit.h"

namespace zl {
namespace {

constexpr int kMaxThreads = 64;
// How long a thread with nothing to do spins before it sleeps.
constexpr std::chrono::microseconds kSpin{200};
// A gap this long between two looks at the clock while spinning means the
// thread lost its processor: the machine is busy, and spinning on only
// takes the processor from the threads that have work.
constexpr std::chrono::microseconds kPreempted{40};
// A job stalled when it took more than kStallRatio times what its threads
// would take running side by side at the pace of the caller's own blocks,
// plus kStallSlack, more than waking a sleeping thread takes: threads lost
// their processors.
constexpr int kStallRatio = 3;
constexpr std::chrono::microseconds kStallSlack{200};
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

// The job word: generation (upper 32 bits) and the job's block count.
inline uint64_t jobWord(uint64_t generation, uint64_t blocks) { return (generation << 32) | blocks; }
inline uint32_t wordGeneration(uint64_t w) { return static_cast<uint32_t>(w >> 32); }
inline int wordBlocks(uint64_t w) { return static_cast<int>(w & 0xffffffffu); }

// First block of a job for thread t of n: each thread owns a fixed run of
// consecutive blocks, the same for every job of that size, so that it keeps
// working on the nodes already in its caches from one pass to the next.
inline int firstBlockOf(int t, int n, int blocks) { return static_cast<int>(int64_t{blocks} * t / n); }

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
        : participants(workers + 1), shares(new Share[static_cast<size_t>(workers) + 1]),
          slots(new SleepSlot[static_cast<size_t>(workers) + 1]), limit(workers + 1) {
        threads.reserve(static_cast<size_t>(workers));
        for (int w = 1; w <= workers; ++w) threads.emplace_back(&Pool::work, this, w);
    }

    void work(int index);
    void run(int threads, int blocks, BlockFunction function, void* context);
    // Thread t runs the blocks it owns, then takes those that the others
    // have not started (a thread held up elsewhere holds up no job).
    // Returns the blocks that thread t ran.
    int runShare(int t, uint64_t word, int engaged);
    // Claims the next block of thread owner's share of job `generation`; -1
    // when none is left.
    int claim(int owner, int engaged, uint32_t generation, int blocks);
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
    // Slot 0 is the caller's, waiting for the last block; slot w is worker
    // w's, waiting for a job.
    std::unique_ptr<SleepSlot[]> slots;

    // The job word, the threads it engages (0..engaged-1), its function and
    // context, read by every thread, on one cache line; the count of blocks
    // run on another.
    alignas(64) std::atomic<uint64_t> job{0};
    std::atomic<int> engaged{0};
    std::atomic<BlockFunction> function{nullptr};
    std::atomic<void*> context{nullptr};
    alignas(64) std::atomic<int> done{0};  // blocks of the current job that have run

    alignas(64) std::atomic<bool> stop{false};
    std::atomic<bool> stallNoted{false};  // a block of the current job waited long

    std::mutex runLock;  // one job at a time
    ZThreadLimit limit;  // held with runLock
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

int Pool::claim(int owner, int engagedThreads, uint32_t generation, int blocks) {
    const uint64_t end = static_cast<uint64_t>(firstBlockOf(owner + 1, engagedThreads, blocks));
    std::atomic<uint64_t>& next = shares[owner].next;
    uint64_t w = next.load(std::memory_order_acquire);
    while (wordGeneration(w) == generation && (w & 0xffffffffu) < end) {
        if (next.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            return static_cast<int>(w & 0xffffffffu);
    }
    return -1;
}

int Pool::runShare(int t, uint64_t word, int engagedThreads) {
    const uint32_t generation = wordGeneration(word);
    const int blocks = wordBlocks(word);
    // Valid once a claim succeeds: the caller rewrites them only after every
    // block of the job has run.
    const BlockFunction f = function.load(std::memory_order_relaxed);
    void* const c = context.load(std::memory_order_relaxed);
    const bool outer = t_inJob;
    t_inJob = true;
    int total = 0;
    for (int i = 0; i < engagedThreads; ++i) {
        const int owner = (t + i) % engagedThreads;
        int ran = 0;
        for (int b = claim(owner, engagedThreads, generation, blocks); b >= 0;
             b = claim(owner, engagedThreads, generation, blocks)) {
            f(c, b);
            ++ran;
        }
        // The thread that runs the last block wakes the caller if it sleeps.
        if (ran > 0 && done.fetch_add(ran) + ran == blocks) slots[0].wakeUp();
        total += ran;
    }
    t_inJob = outer;
    return total;
}

void Pool::work(int index) {
    uint32_t seen = 0;
    auto ready = [&] {
        return wordGeneration(job.load()) != seen || stop.load(std::memory_order_relaxed);
    };
    for (;;) {
        if (!spinUntil(ready)) slots[index].sleepUntil(ready);
        if (stop.load(std::memory_order_relaxed)) return;
        const uint64_t word = job.load(std::memory_order_acquire);
        seen = wordGeneration(word);
        // A job that does not engage this thread has no block for it.
        const int n = engaged.load(std::memory_order_relaxed);
        if (index < n) runShare(index, word, n);
    }
}

void runInline(int blocks, BlockFunction function, void* context);

void Pool::run(int threads, int count, BlockFunction f, void* c) {
    // One thread per block at most, and no more than asked and the limit.
    int n = count < participants ? count : participants;
    if (n > threads) n = threads;
    if (n > limit.threads()) n = limit.threads();
    if (n <= 1) {
        runInline(count, f, c);
        limit.jobEnded(1, false);
        return;
    }
    function.store(f, std::memory_order_relaxed);
    context.store(c, std::memory_order_relaxed);
    engaged.store(n, std::memory_order_relaxed);
    done.store(0, std::memory_order_relaxed);
    const uint32_t generation = wordGeneration(job.load(std::memory_order_relaxed)) + 1u;
    for (int t = 0; t < n; ++t)
        shares[t].next.store(jobWord(generation, static_cast<uint64_t>(firstBlockOf(t, n, count))),
                             std::memory_order_relaxed);
    const uint64_t word = jobWord(generation, static_cast<uint64_t>(count));
    job.store(word);
    for (int w = 1; w < n; ++w) slots[w].wakeUp();
    const auto start = std::chrono::steady_clock::now();
    const int ran = runShare(0, word, n);
    const auto idle = std::chrono::steady_clock::now();
    auto finished = [&] { return done.load() >= count; };
    if (!spinUntil(finished)) slots[0].sleepUntil(finished);
    bool stalled = stallNoted.exchange(false);
    // A caller that ran no block has no pace to judge by.
    if (ran > 0) {
        const auto paced = (idle - start) / ran * ((count + n - 1) / n);
        stalled = stalled || std::chrono::steady_clock::now() - start > kStallRatio * paced + kStallSlack;
    }
    limit.jobEnded(n, stalled);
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
    pool->run(threads, blocks, function, context);
    pool->runLock.unlock();
}

void noteStall() {
    Pool* pool = g_pool.load(std::memory_order_acquire);
    if (pool != nullptr) pool->stallNoted.store(true, std::memory_order_relaxed);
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
