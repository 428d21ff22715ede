// processors.cpp - how many processors the process may run on.
#include "base/processors.h"

#include <thread>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace zl {

int processorsAvailable() {
    int n = 0;
#if defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    // The loop below clears the lowest set bit on each pass, so n ends as the number of bits set
    // in the mask: 0b1011 gives 3.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0)
        for (DWORD_PTR m = process; m != 0; m &= m - 1) ++n;
#elif defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
#endif
    // With no answer from the affinity mask, the machine's count is used instead; that count may
    // itself be 0, hence the floor of 1.
    if (n < 1) n = static_cast<int>(std::thread::hardware_concurrency());
    return n < 1 ? 1 : n;
}

}  // namespace zl
