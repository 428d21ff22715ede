// failing_new.cpp - the replaced global operator new and delete of
// failing_new.h (malloc and free underneath; the sanitizers still see every
// block through malloc).
#include "failing_new.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// gCount counts every attempt, the failed one included; gLive counts blocks handed out and not yet
// released; gFailAt is the absolute attempt number that throws, 0 when disarmed.
std::atomic<int64_t> gCount{0};
std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gFailAt{0};

void* allocate(std::size_t size) {
    const int64_t n = ++gCount;
    const int64_t at = gFailAt.load();
    // Disarming before the throw makes each armed failure happen once.
    if (at != 0 && n == at) {
        gFailAt = 0;
        throw std::bad_alloc();
    }
    // A zero-size request asks malloc for 1 byte, so a null result can only mean failure.
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    // Counted only after success, so a failed attempt leaves the live count unchanged.
    ++gLive;
    return p;
}

void release(void* p) {
    // Deleting null touches neither free nor the live count.
    if (p == nullptr) return;
    --gLive;
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The nothrow forms turn the same armed failure into a null result.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace zltest {

int64_t AllocationCount() { return gCount.load(); }
int64_t LiveAllocations() { return gLive.load(); }
void FailAllocation(int64_t k) {
    // k counts from now: after 10 allocations, FailAllocation(3) sets gFailAt to 13.
    gFailAt = k != 0 ? gCount.load() + k : 0;
}

int FailEachAllocation(const std::function<void()>& call, const std::function<void(int64_t)>& check) {
    int threw = 0;
    for (int64_t k = 1;; ++k) {
        const int64_t live = LiveAllocations();
        bool failed = false;
        FailAllocation(k);
        try {
            // Only std::bad_alloc is caught; any other exception leaves this function.
            call();
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        FailAllocation(0);
        // A run that throws nothing never reached its k-th allocation, so every allocation has had
        // its turn.
        if (!failed) return threw;
        ++threw;
        EXPECT_EQ(LiveAllocations(), live) << "blocks left behind when allocation " << k << " failed";
        check(k);
        // Stops at the first failure so later runs do not build on a broken state.
        if (testing::Test::HasFailure()) return threw;
    }
}

}  // namespace zltest
