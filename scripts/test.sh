#!/usr/bin/env bash
# Builds everything twice (Release, and ASan+UBSan), runs every test in both
# under a virtual X server, runs the core tests once more on each of the
# solver's kernel paths (SSE2, AVX2 where the processor has it, and the
# scalar-kernel build), the thread tests under ThreadSanitizer, runs the fuzz
# targets briefly, then the Windows builds
# and their tests under wine (scripts/test-windows.sh) when the toolchains can
# be installed. WINDOWS_TESTS=core runs only the engine's Windows tests,
# WINDOWS_TESTS=off none.
# Installs what a fresh Debian machine lacks. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
install_deps

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
# The GL and dialog tests need an X server; one Xvfb serves every test.
start_xvfb

started=$SECONDS
phase() { echo "== $1 (at $((SECONDS - started)) s)"; }

configure() {  # configure <dir> <cmake args...>
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

phase "Release build"
configure build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
# The virtual X server now and then refuses a connection when the machine is
# busy; the tests that open windows get up to three tries, all others one.
run_tests() {  # run_tests <build dir> <timeout>
    ctest --test-dir "$1" -j "$jobs" --timeout "$2" -LE 'demo|aboutbox'
    ctest --test-dir "$1" -j "$jobs" --timeout "$2" -L 'demo|aboutbox' --repeat until-pass:3
}

phase "Release tests"
run_tests build/release 600

# The solver picks its kernel path at run time (kernel_path.h); the Release
# tests above ran the best one this processor offers. The core tests, golden
# hashes among them, once more on each other vector path.
phase "SSE2-path core tests"
ZELLOID_KERNELS=sse2 ctest --test-dir build/release -j "$jobs" --timeout 600 -L core
if grep -qw avx2 /proc/cpuinfo 2>/dev/null; then
    phase "AVX2-path core tests"
    ZELLOID_KERNELS=avx2 ctest --test-dir build/release -j "$jobs" --timeout 600 -L core
else
    echo "== no AVX2 on this processor: the AVX2 path is not tested here"
fi

# The scalar kernels (what a compiler without SSE2 builds) must give the same
# bits as the vector ones: the core tests, golden hashes among them, once more.
phase "scalar-kernel build and core tests"
configure build/scalar -DCMAKE_BUILD_TYPE=Release -DZELLOID_SCALAR_KERNELS=ON \
    -DZELLOID_BENCH=OFF -DZELLOID_DEMO=OFF -DZELLOID_ABOUTBOX=OFF
cmake --build build/scalar -j "$jobs" --target core_tests
ctest --test-dir build/scalar -j "$jobs" --timeout 600 -L core

# -O1 keeps the sanitized tests quick; the checks are the same.
phase "ASan+UBSan build"
configure build/asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" \
    -DZELLOID_SANITIZE=ON -DZELLOID_BENCH=OFF
cmake --build build/asan -j "$jobs"
phase "ASan+UBSan tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_tests build/asan 900

# The worker pool and the threaded phases under ThreadSanitizer.
phase "ThreadSanitizer build and thread tests"
configure build/tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" \
    -DZELLOID_SANITIZE_THREAD=ON -DZELLOID_BENCH=OFF -DZELLOID_DEMO=OFF -DZELLOID_ABOUTBOX=OFF
cmake --build build/tsan -j "$jobs" --target core_tests
TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/core/core_tests --gtest_brief=1 \
    --gtest_filter='*WorkerPool*:SolverThreads.*'

# Coverage-guided fuzzing of the file readers, briefly, from the committed seeds.
phase "fuzz build"
configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELLOID_FUZZ=ON -DZELLOID_TESTS=OFF \
    -DZELLOID_BENCH=OFF -DZELLOID_DEMO=OFF -DZELLOID_ABOUTBOX=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build/fuzz -j "$jobs" --target $(cd fuzz && ls *_fuzzer.cpp | sed 's/\.cpp$//')
phase "fuzzing"
bash fuzz/run_fuzzers.sh build/fuzz "${FUZZ_SECONDS:-15}"

# The Windows deliverables, cross-built and tested under wine (in the same
# virtual X server).
phase "Windows builds and tests"
case "${WINDOWS_TESTS:-full}" in
    off) echo "Windows tests not run (WINDOWS_TESTS=off)" ;;
    *)
        if install_windows_deps; then
            if [ "${WINDOWS_TESTS:-full}" = core ]; then
                bash scripts/test-windows.sh --core-only
            else
                bash scripts/test-windows.sh
            fi
        else
            echo "the Windows toolchains cannot be installed here: Windows tests not run"
        fi
        ;;
esac
phase "done"
echo "all tests passed"
