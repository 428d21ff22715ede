// kernel_path.cpp - the lazy choice of the solver's kernel path.
#include "solver/kernel_path.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "solver/astate_simd.h"

namespace {

// -1 until the first use; constant-initialised, so nothing runs at load.
std::atomic<int> g_path{-1};

// A request above what the build and processor offer drops to the best they offer, and one below
// scalar rises to scalar. For example, AVX2 wanted on a processor with only SSE2 gives SSE2.
ZKernelPath clampToAvailable(ZKernelPath wanted) {
    const ZKernelPath best = ZBestKernelPath();
    return wanted < best ? (wanted < ZKERNELS_SCALAR ? ZKERNELS_SCALAR : wanted) : best;
}

}  // namespace

ZKernelPath ZBestKernelPath() {
#if ZL_SIMD
#if defined(__x86_64__) || defined(__i386__)
    // The processor features must be initialised before they are queried.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return ZKERNELS_AVX2;
#endif
    return ZKERNELS_SSE2;
#else
    return ZKERNELS_SCALAR;
#endif
}

ZKernelPath ZActiveKernelPath() {
    // After the first call, the cached path is returned without reading the environment again.
    int path = g_path.load(std::memory_order_relaxed);
    if (path >= 0) return static_cast<ZKernelPath>(path);
    ZKernelPath wanted = ZKERNELS_AVX2;
    // Any other value, including "avx2", keeps the AVX2 request, which is then clamped.
    if (const char* env = std::getenv("ZELLOID_KERNELS")) {
        if (std::strcmp(env, "sse2") == 0) wanted = ZKERNELS_SSE2;
        if (std::strcmp(env, "scalar") == 0) wanted = ZKERNELS_SCALAR;
    }
    path = clampToAvailable(wanted);
    // Scalar loops are a build choice; a vector build runs at least SSE2.
    if (path == ZKERNELS_SCALAR && ZL_SIMD) path = ZKERNELS_SSE2;
    g_path.store(path, std::memory_order_relaxed);
    return static_cast<ZKernelPath>(path);
}

// This replaces the cached choice even after first use, so later calls to ZActiveKernelPath return
// it.
ZKernelPath ZForceKernelPath(ZKernelPath wanted) {
    int path = clampToAvailable(wanted);
    if (path == ZKERNELS_SCALAR && ZL_SIMD) path = ZKERNELS_SSE2;
    g_path.store(path, std::memory_order_relaxed);
    return static_cast<ZKernelPath>(path);
}

const char* ZKernelPathName(ZKernelPath path) {
    switch (path) {
        case ZKERNELS_SCALAR: return "scalar";
        case ZKERNELS_SSE2: return "sse2";
        case ZKERNELS_AVX2: return "avx2";
    }
    return "unknown";
}
