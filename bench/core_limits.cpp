// core_limits.cpp - the limits of the core this runs on, for the gel-drop
// benchmark's note: memory bandwidth (streaming read and copy of arrays far
// larger than the caches) and the single-precision flop peak of separate
// multiplies and adds (no fused multiply-add: the solver uses none) with
// scalar, 4-lane SSE and, where the processor has it, 8-lane AVX registers.
// Run it pinned to the core the benchmark uses. Prints one line of fields.
//
// Usage: core_limits [--mb M]   (array size in MiB, default 256)
#include <immintrin.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

template <class F>
double best(int reps, F f) {
    double b = 1e30;
    for (int r = 0; r < reps; ++r) {
        const auto t0 = Clock::now();
        f();
        const double s = secondsSince(t0);
        b = s < b ? s : b;
    }
    return b;
}

volatile float g_sink;

// Each flop kernel runs `iters` rounds over independent chains, each round a
// multiply and an add per chain and lane: 2 flops x lanes x chains per round.
constexpr int kChains = 12;

__attribute__((noinline)) void scalarFlops(long iters) {
    // Scalar SSE arithmetic (one lane), the chains held in registers.
    __m128 a[kChains];
    const __m128 m = _mm_set_ss(0.9999999f), c = _mm_set_ss(1e-7f);
    for (int i = 0; i < kChains; ++i) a[i] = _mm_set_ss(1.0f + static_cast<float>(i));
    for (long it = 0; it < iters; ++it) {
        for (int i = 0; i < kChains; ++i) a[i] = _mm_add_ss(_mm_mul_ss(a[i], m), c);
        __asm__ volatile("" : "+x"(a[0]), "+x"(a[1]));
    }
    __m128 s = a[0];
    for (int i = 1; i < kChains; ++i) s = _mm_add_ss(s, a[i]);
    g_sink = _mm_cvtss_f32(s);
}

__attribute__((noinline)) void sseFlops(long iters) {
    __m128 a[kChains];
    const __m128 m = _mm_set1_ps(0.9999999f), c = _mm_set1_ps(1e-7f);
    for (int i = 0; i < kChains; ++i) a[i] = _mm_set1_ps(1.0f + static_cast<float>(i));
    for (long it = 0; it < iters; ++it) {
        for (int i = 0; i < kChains; ++i) a[i] = _mm_add_ps(_mm_mul_ps(a[i], m), c);
        __asm__ volatile("" : "+x"(a[0]), "+x"(a[1]));
    }
    __m128 s = a[0];
    for (int i = 1; i < kChains; ++i) s = _mm_add_ps(s, a[i]);
    g_sink = _mm_cvtss_f32(s);
}

__attribute__((noinline, target("avx"))) void avxFlops(long iters) {
    __m256 a[kChains];
    const __m256 m = _mm256_set1_ps(0.9999999f), c = _mm256_set1_ps(1e-7f);
    for (int i = 0; i < kChains; ++i) a[i] = _mm256_set1_ps(1.0f + static_cast<float>(i));
    for (long it = 0; it < iters; ++it) {
        for (int i = 0; i < kChains; ++i) a[i] = _mm256_add_ps(_mm256_mul_ps(a[i], m), c);
        __asm__ volatile("" : "+x"(a[0]), "+x"(a[1]));
    }
    __m256 s = a[0];
    for (int i = 1; i < kChains; ++i) s = _mm256_add_ps(s, a[i]);
    g_sink = _mm_cvtss_f32(_mm256_castps256_ps128(s));
}

}  // namespace

int main(int argc, char** argv) {
    long mb = 256;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mb") == 0 && i + 1 < argc) {
            mb = std::atol(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: core_limits [--mb M]\n");
            return 2;
        }
    }
    if (mb < 16 || mb > 4096) {
        std::fprintf(stderr, "core_limits: size %ld MiB outside 16..4096\n", mb);
        return 2;
    }
    const size_t count = static_cast<size_t>(mb) * 1024 * 1024 / sizeof(float);
    std::vector<float> src(count, 1.0f), dst(count, 0.0f);

    // Streaming read: four independent vector sums so that the adds do not limit it.
    const double readS = best(5, [&] {
        __m128 s0 = _mm_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
        const float* p = src.data();
        for (size_t i = 0; i + 15 < count; i += 16) {
            s0 = _mm_add_ps(s0, _mm_loadu_ps(p + i));
            s1 = _mm_add_ps(s1, _mm_loadu_ps(p + i + 4));
            s2 = _mm_add_ps(s2, _mm_loadu_ps(p + i + 8));
            s3 = _mm_add_ps(s3, _mm_loadu_ps(p + i + 12));
        }
        g_sink = _mm_cvtss_f32(_mm_add_ps(_mm_add_ps(s0, s1), _mm_add_ps(s2, s3)));
    });
    const double copyS = best(5, [&] {
        std::memcpy(dst.data(), src.data(), count * sizeof(float));
        g_sink = dst[count / 2];
    });
    const double bytes = static_cast<double>(count) * sizeof(float);

    const long iters = 20000000;
    const double scalarS = best(3, [&] { scalarFlops(iters); });
    const double sseS = best(3, [&] { sseFlops(iters); });
    double avxS = 0.0;
    const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx) avxS = best(3, [&] { avxFlops(iters); });
    const double rounds = static_cast<double>(iters) * kChains * 2;

    std::printf("limits read_gb_per_s=%.2f copy_gb_per_s=%.2f scalar_gflops=%.2f sse_gflops=%.2f "
                "avx_gflops=%.2f\n",
                bytes / readS * 1e-9, 2.0 * bytes / copyS * 1e-9, rounds / scalarS * 1e-9, 4.0 * rounds / sseS * 1e-9,
                hasAvx ? 8.0 * rounds / avxS * 1e-9 : 0.0);
    return 0;
}
