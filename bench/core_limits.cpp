// core_limits.cpp - the limits of the core this runs on, for the gel-drop
// benchmark's note: memory bandwidth (streaming read and copy of arrays far
// larger than the caches) and the single-precision flop peak of separate
// multiplies and adds (no fused multiply-add: the solver uses none) with
// scalar, 4-lane SSE and, where the processor has it, 8-lane AVX2 registers.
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

// The flop kernels: each round does one multiply on each of kChains
// independent multiply chains and one add on each of kChains independent add
// chains, held in named registers (an array of chains is kept in memory by
// the compiler, and the store-to-load latency of each round then bounds the
// loop). Multiplies and adds that do not wait on each other fill both kinds
// of floating-point port, and kChains per kind hides their latency: two ports
// of each kind (or two shared ones) of up to 4 cycles' latency need 8 in
// flight, at most 6 per kind and 2 constants fit in the 16 vector registers.
// A round is 2 x kChains flops per lane.
constexpr int kChains = 6;

#define ZL_FLOP_KERNEL(name, attributes, V, set1, mul, add, first)                                \
    attributes void name(long iters) {                                                            \
        V m = set1(0.9999999f), c = set1(1e-7f);                                                  \
        /* Hidden from the compiler, which would else fold the adds that round to nothing. */   \
        __asm__("" : "+x"(m), "+x"(c));                                                           \
        V a0 = set1(1.0f), a1 = set1(2.0f), a2 = set1(3.0f), a3 = set1(4.0f), a4 = set1(5.0f),    \
          a5 = set1(6.0f);                                                                        \
        V b0 = set1(1.0f), b1 = set1(2.0f), b2 = set1(3.0f), b3 = set1(4.0f), b4 = set1(5.0f),    \
          b5 = set1(6.0f);                                                                        \
        for (long it = 0; it < iters; ++it) {                                                     \
            a0 = mul(a0, m);                                                                      \
            b0 = add(b0, c);                                                                      \
            a1 = mul(a1, m);                                                                      \
            b1 = add(b1, c);                                                                      \
            a2 = mul(a2, m);                                                                      \
            b2 = add(b2, c);                                                                      \
            a3 = mul(a3, m);                                                                      \
            b3 = add(b3, c);                                                                      \
            a4 = mul(a4, m);                                                                      \
            b4 = add(b4, c);                                                                      \
            a5 = mul(a5, m);                                                                      \
            b5 = add(b5, c);                                                                      \
        }                                                                                         \
        const V s = add(add(add(add(a0, a1), add(a2, a3)), add(a4, a5)),                          \
                        add(add(add(b0, b1), add(b2, b3)), add(b4, b5)));                         \
        g_sink = first(s);                                                                        \
    }

float FirstSse(__m128 v) { return _mm_cvtss_f32(v); }
__attribute__((target("avx"))) float FirstAvx(__m256 v) { return _mm_cvtss_f32(_mm256_castps256_ps128(v)); }

// Scalar SSE arithmetic (one lane), 4-lane SSE and 8-lane AVX2.
ZL_FLOP_KERNEL(scalarFlops, __attribute__((noinline)), __m128, _mm_set_ss, _mm_mul_ss, _mm_add_ss, FirstSse)
ZL_FLOP_KERNEL(sseFlops, __attribute__((noinline)), __m128, _mm_set1_ps, _mm_mul_ps, _mm_add_ps, FirstSse)
ZL_FLOP_KERNEL(avxFlops, __attribute__((noinline, target("avx2"))), __m256, _mm256_set1_ps, _mm256_mul_ps, _mm256_add_ps, FirstAvx)
#undef ZL_FLOP_KERNEL

// Streaming reads: eight independent vector sums, so that neither the adds'
// latency nor one chain of loads limits the rate the memory delivers.
__attribute__((noinline)) void readSse(const float* p, size_t count) {
    __m128 s[8];
    for (__m128& v : s) v = _mm_setzero_ps();
    for (size_t i = 0; i + 31 < count; i += 32) {
        s[0] = _mm_add_ps(s[0], _mm_loadu_ps(p + i));
        s[1] = _mm_add_ps(s[1], _mm_loadu_ps(p + i + 4));
        s[2] = _mm_add_ps(s[2], _mm_loadu_ps(p + i + 8));
        s[3] = _mm_add_ps(s[3], _mm_loadu_ps(p + i + 12));
        s[4] = _mm_add_ps(s[4], _mm_loadu_ps(p + i + 16));
        s[5] = _mm_add_ps(s[5], _mm_loadu_ps(p + i + 20));
        s[6] = _mm_add_ps(s[6], _mm_loadu_ps(p + i + 24));
        s[7] = _mm_add_ps(s[7], _mm_loadu_ps(p + i + 28));
    }
    for (int k = 1; k < 8; ++k) s[0] = _mm_add_ps(s[0], s[k]);
    g_sink = _mm_cvtss_f32(s[0]);
}

__attribute__((noinline, target("avx2"))) void readAvx(const float* p, size_t count) {
    __m256 s[8];
    for (__m256& v : s) v = _mm256_setzero_ps();
    for (size_t i = 0; i + 63 < count; i += 64) {
        s[0] = _mm256_add_ps(s[0], _mm256_loadu_ps(p + i));
        s[1] = _mm256_add_ps(s[1], _mm256_loadu_ps(p + i + 8));
        s[2] = _mm256_add_ps(s[2], _mm256_loadu_ps(p + i + 16));
        s[3] = _mm256_add_ps(s[3], _mm256_loadu_ps(p + i + 24));
        s[4] = _mm256_add_ps(s[4], _mm256_loadu_ps(p + i + 32));
        s[5] = _mm256_add_ps(s[5], _mm256_loadu_ps(p + i + 40));
        s[6] = _mm256_add_ps(s[6], _mm256_loadu_ps(p + i + 48));
        s[7] = _mm256_add_ps(s[7], _mm256_loadu_ps(p + i + 56));
    }
    for (int k = 1; k < 8; ++k) s[0] = _mm256_add_ps(s[0], s[k]);
    g_sink = FirstAvx(s[0]);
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

    const bool hasAvx2 = __builtin_cpu_supports("avx2");
    const double readS = best(5, [&] { hasAvx2 ? readAvx(src.data(), count) : readSse(src.data(), count); });
    const double copyS = best(5, [&] {
        std::memcpy(dst.data(), src.data(), count * sizeof(float));
        g_sink = dst[count / 2];
    });
    const double bytes = static_cast<double>(count) * sizeof(float);

    const long iters = 20000000;
    const double scalarS = best(3, [&] { scalarFlops(iters); });
    const double sseS = best(3, [&] { sseFlops(iters); });
    double avxS = 0.0;
    if (hasAvx2) avxS = best(3, [&] { avxFlops(iters); });
    const double rounds = static_cast<double>(iters) * kChains * 2;

    std::printf("limits read_gb_per_s=%.2f copy_gb_per_s=%.2f scalar_gflops=%.2f sse_gflops=%.2f "
                "avx2_gflops=%.2f\n",
                bytes / readS * 1e-9, 2.0 * bytes / copyS * 1e-9, rounds / scalarS * 1e-9, 4.0 * rounds / sseS * 1e-9,
                hasAvx2 ? 8.0 * rounds / avxS * 1e-9 : 0.0);
    return 0;
}
