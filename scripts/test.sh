#!/usr/bin/env bash
# Builds everything twice (Release, and ASan+UBSan), runs every test in both
# under a virtual X server, runs the core tests once more on each of the
# solver's kernel paths (SSE2, AVX2 where the processor has it, and the
# scalar kernels), the thread tests and the group suites under
# ThreadSanitizer, runs the fuzz
# targets briefly, then the Windows builds and their tests under wine
# (scripts/test-windows.sh) when the toolchains can be installed; their
# install runs in the background from the start. WINDOWS_TESTS=core runs only
# the engine's Windows tests, WINDOWS_TESTS=off none. WINDOWS_SIDE=beside
# runs the Windows side beside the Linux phases from the start, on its own
# virtual X server (quicker, but the window tests then run on a busier
# machine: on two cores they failed there).
# Installs what a fresh Debian machine lacks. Each phase prints its time at
# its end, and the run ends with a table of them. Exits non-zero on any failure.
usage() {
    cat <<'EOF_USAGE'
usage: scripts/test.sh [--help]

Builds and tests everything, phase by phase (each prints its time; a table of
them ends the run, also kept in build/phase-times.txt):
  run.sh's build and the install check   (scripts/run.sh --build-only, then
                                          cmake --install and tests/install/check_install.sh)
  Release build, Release tests           (every suite, under a virtual X server)
  SSE2-path core tests, AVX2-path core tests (the AVX2 run where the processor has it)
  scalar-kernel core tests
  ASan+UBSan build, ASan+UBSan tests
  ThreadSanitizer build and thread tests
  fuzz build, fuzzing                    (FUZZ_SECONDS per target, default 15)
  Windows builds and tests               (scripts/test-windows.sh, when its toolchains install)
Settings (environment): WINDOWS_TESTS=core (only the engine's Windows tests) or off;
WINDOWS_SIDE=beside (the Windows side beside the Linux phases); FUZZ_SECONDS.
Installs what a fresh Debian machine lacks. Exits non-zero on any failure.
EOF_USAGE
}
case "${1:-}" in
    "") ;;
    --help|-h) usage; exit 0 ;;
    *) echo "test.sh: unknown option $1 (scripts/test.sh --help)" >&2; exit 2 ;;
esac

set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
source scripts/deps.sh
install_deps

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
mkdir -p build
# Each phase's time, also kept in build/phase-times.txt for the closing table.
PHASE_TIMES=build/phase-times.txt
: >"$PHASE_TIMES"
source scripts/phase_times.sh

# The GL and dialog tests need an X server; one Xvfb serves every Linux test
# (started first, so that the Windows side's server takes another number).
start_xvfb

# The Windows side: installing the cross toolchains and wine (mostly waiting
# on the network) in the background from the start, then, with
# WINDOWS_SIDE=beside, scripts/test-windows.sh at once in its own session;
# its output in build/windows.log, printed when it ends.
windows_log=build/windows.log
windows_times=build/windows-phase-times.txt
windows_pid=
windows_side=${WINDOWS_SIDE:-after}
rm -f "$windows_times"
windows_args=()
[ "${WINDOWS_TESTS:-full}" = core ] && windows_args=(--core-only)
case "${WINDOWS_TESTS:-full}" in
    off) ;;
    *)
        # Beside: its own virtual X server, so that the dialog tests under
        # wine and the Linux window tests do not share a display.
        env -u DISPLAY PHASE_TIMES="$windows_times" WINDOWS_SIDE="$windows_side" setsid bash -c '
            source scripts/deps.sh
            PHASE_LABEL="windows: "
            source scripts/phase_times.sh
            phase "toolchain install (in the background)"
            if install_windows_deps; then
                end_phase
                [ "$WINDOWS_SIDE" = beside ] || exit 0
                exec bash scripts/test-windows.sh "$@"
            fi
            echo "the Windows toolchains cannot be installed here: Windows tests not run"
            exit 3' _ "${windows_args[@]}" >"$windows_log" 2>&1 </dev/null &
        windows_pid=$!
        ;;
esac
stop_windows() {
    if [ -n "$windows_pid" ]; then
        kill -- "-$windows_pid" 2>/dev/null || true
        wait "$windows_pid" 2>/dev/null || true
        windows_pid=
    fi
}
on_exit() {
    local rc=$?
    if [ "$rc" -ne 0 ] && [ -n "${current:-}" ]; then
        echo "== $current failed after $((SECONDS - current_started)) s" >&2
    fi
    stop_windows
    stop_xvfb
}
trap on_exit EXIT

# The engine's test programs run as a few GoogleTest shards each, not one
# process per case (a process costs about 0.4 s under the sanitizers).
shards=$((2 * jobs))

configure() {  # configure <dir> <cmake args...>
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

# The README's first commands as a newcomer runs them: run.sh's build (the
# programs it runs and the two libraries), then the documented install and
# the install check, on that tree before anything else is built in it (on a
# fresh clone: exactly what run.sh leaves). The Release build below reuses it.
phase "run.sh's build and the install check"
bash scripts/run.sh --build-only
prefix=$(mktemp -d)
cmake --install build/release --prefix "$prefix" >/dev/null
test -f "$prefix/include/zelloid/zelloid.h" && test -f "$prefix/include/twkabout/twkabout.h"
rm -rf "$prefix"
bash tests/install/check_install.sh build/release tests/install twkabout

phase "Release build"
# core_tests_scalar: the core tests on the scalar kernels, in this tree.
configure build/release -DCMAKE_BUILD_TYPE=Release -DZELLOID_SCALAR_KERNEL_TESTS=ON \
    -DZELLOID_TEST_SHARDS="$shards"
cmake --build build/release -j "$jobs"
# The virtual X server now and then refuses a connection when the machine is
# busy; the tests that open windows get up to three tries, all others one.
# They run one at a time: they find their windows by title or process through
# xdotool, which fails on a window that another test closes meanwhile.
run_tests() {  # run_tests <build dir> <timeout> [VAR=value of the demo's window tests...]
    local dir=$1 timeout=$2
    shift 2
    ctest --test-dir "$dir" -j "$jobs" --timeout "$timeout" -LE 'demo|aboutbox|scalar'
    ctest --test-dir "$dir" -j 1 --timeout "$timeout" -L aboutbox --repeat until-pass:3
    env "$@" ctest --test-dir "$dir" -j 1 --timeout "$timeout" -L demo --repeat until-pass:3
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
# bits as the vector ones: the core tests, golden hashes among them, once more,
# as core_tests_scalar (built in the Release tree: the kernel files compiled
# with ZELLOID_SCALAR_KERNELS, every other object shared; test label scalar).
phase "scalar-kernel core tests"
ctest --test-dir build/release -j "$jobs" --timeout 600 -L scalar

# -O1 keeps the sanitized tests quick; the checks are the same.
phase "ASan+UBSan build"
configure build/asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" \
    -DZELLOID_SANITIZE=ON -DZELLOID_BENCH=OFF -DZELLOID_TEST_SHARDS="$shards"
cmake --build build/asan -j "$jobs"
phase "ASan+UBSan tests"
# The demo's tests run Mesa's GL with its worker threads: on two processors
# LeakSanitizer's own tracer at times crashes at their exit (signal 11 in the
# tracer, after every case passed), so they run without the leak check; every
# other test keeps it.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_tests build/asan 900 ASAN_OPTIONS=detect_leaks=0:abort_on_error=1

# The worker pool and the threaded phases under ThreadSanitizer (thread_tests:
# the core tests' files that hold them), then the scene's group suites with
# every test on four worker threads (group_thread_tests; ZELLOID_THREADS is
# set anew before each test). The pile's and the stack's long runs stay out
# (minutes here; the soak and the drive suites cover the same calls).
phase "ThreadSanitizer build and thread tests"
configure build/tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" \
    -DZELLOID_SANITIZE_THREAD=ON -DZELLOID_BENCH=OFF -DZELLOID_DEMO=OFF -DZELLOID_ABOUTBOX=OFF
cmake --build build/tsan -j "$jobs" --target thread_tests group_thread_tests
TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/core/thread_tests --gtest_brief=1 \
    --gtest_filter='*WorkerPool*:SolverThreads.*'
ZELLOID_THREADS=4 TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/scene/group_thread_tests --gtest_brief=1 \
    --gtest_filter='-GelStack.*:GelPile.*'

# Coverage-guided fuzzing of the file readers, briefly, from the committed seeds.
phase "fuzz build"
# Line tables are all a crash report needs (file and line of every frame).
configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELLOID_FUZZ=ON -DZELLOID_TESTS=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DZELLOID_BENCH=OFF -DZELLOID_DEMO=OFF -DZELLOID_ABOUTBOX=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build/fuzz -j "$jobs" --target $(cd fuzz && ls *_fuzzer.cpp | sed 's/\.cpp$//')
phase "fuzzing"
bash fuzz/run_fuzzers.sh build/fuzz "${FUZZ_SECONDS:-15}"

end_phase

# The Windows side, started at the beginning (its install, or all of it).
windows_rc=0
if [ -n "$windows_pid" ]; then
    echo "== waiting for the Windows side (at $((SECONDS - phases_started)) s)"
    wait "$windows_pid" || windows_rc=$?
    windows_pid=
    cat "$windows_log"
    if [ "$windows_rc" -eq 3 ] && grep -q "^the Windows toolchains cannot be installed here" "$windows_log"; then
        windows_rc=0  # not run
    elif [ "$windows_rc" -eq 0 ] && [ "$windows_side" != beside ]; then
        # The Windows deliverables, cross-built and tested under wine (in the
        # same virtual X server).
        phase "Windows builds and tests"
        PHASE_TIMES=$windows_times bash scripts/test-windows.sh "${windows_args[@]}"
        end_phase
    fi
else
    echo "== Windows tests not run (WINDOWS_TESTS=off)"
fi

echo "== phase times (wall, ${jobs} jobs; the Windows side ${windows_side} the Linux phases)"
cat "$PHASE_TIMES"
[ -f "$windows_times" ] && cat "$windows_times"
echo "   total: $((SECONDS - phases_started)) s (the table: $(display_path "$caller" "$PHASE_TIMES"))"
if [ "$windows_rc" -ne 0 ]; then
    echo "the Windows builds or tests failed" >&2
    exit "$windows_rc"
fi
echo "all tests passed"
