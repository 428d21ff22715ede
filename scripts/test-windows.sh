#!/usr/bin/env bash
# The Windows deliverables: cross-builds zelloid.dll, twkabout.dll, the
# example host and the test programs with the mingw-w64 x86-64 toolchain and
# runs the tests under the 64-bit wine loader (the about box's dialog tests
# on the X display, a virtual one when none is set); runs the core tests once
# more on the scalar kernels (core_tests_scalar, in the same tree); builds
# both DLLs with the i686 toolchain (link only: i386 code does not run here)
# and checks the exports of all four DLLs and the entry routines' 32-bit
# calling convention.
# Installs what it needs. Exits non-zero on any failure.
#   scripts/test-windows.sh [--core-only]
# --core-only runs only the core, scene and export tests under wine (no
# dialog tests, no scalar-kernel run).
core_only=0
case "${1:-}" in
    "") ;;
    --core-only) core_only=1 ;;
    --help|-h)
        echo "usage: scripts/test-windows.sh [--core-only]"
        echo "Cross-builds the Windows deliverables (mingw-w64, x86-64 and i686) in build/win64 and"
        echo "build/win32 and runs their tests under wine; --core-only: only the core, scene and"
        echo "export tests. Installs its toolchains and wine64. Exits non-zero on any failure."
        exit 0 ;;
    *) echo "test-windows.sh: unknown option $1 (scripts/test-windows.sh --help)" >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then echo "test-windows.sh: one option at most, not $*" >&2; exit 2; fi
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
install_deps
install_windows_deps

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
# Each phase's time, under "windows: " (added to PHASE_TIMES when set).
PHASE_LABEL="windows: "
source scripts/phase_times.sh

configure() {  # configure <dir> <toolchain> <cmake args...>
    local dir=$1 toolchain=$2; shift 2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-mingw-$toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

# One wine prefix for all runs, inside the build tree, never the user's.
WINE=/usr/lib/wine/wine64
export WINEPREFIX=$PWD/build/wineprefix
export WINEDEBUG=-all
# No Mono or Gecko installer prompts while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
stop_wineserver() { /usr/lib/wine/wineserver64 -k 2>/dev/null || true; }

# The dialogs need an X display. The wine prefix is made while the x86-64
# tree builds.
start_xvfb
trap 'stop_wineserver; stop_xvfb' EXIT
("$WINE" wineboot --init >/dev/null 2>&1 && /usr/lib/wine/wineserver64 -w) &
prefix_pid=$!

phase "x86-64 build"
# core_tests_scalar: the core tests on the scalar kernels, in this tree.
scalar=()
[ $core_only -eq 0 ] && scalar=(-DZELLOID_SCALAR_KERNEL_TESTS=ON)
configure build/win64 x86_64 "${scalar[@]}"
cmake --build build/win64 -j "$jobs"

phase "wine prefix (made during the build)"
wait "$prefix_pid"

# One test program at a time: under wine, the temporary files of programs
# running side by side (std::tmpfile) can get the same name, and a program
# that then crashes waits in wine's debugger instead of ending.
phase "x86-64 tests under wine"
if [ $core_only -eq 1 ]; then
    ctest --test-dir build/win64 -j 1 --timeout 900 -LE 'aboutbox|scalar'
else
    ctest --test-dir build/win64 -j 1 --timeout 900 -LE scalar
fi

if [ $core_only -eq 0 ]; then
    # What a compiler without SSE2 builds: the same bits (golden hashes).
    # core_tests_scalar compiles the kernel files with ZELLOID_SCALAR_KERNELS
    # and shares every other object with core_tests.
    phase "x86-64 scalar-kernel core tests under wine"
    ctest --test-dir build/win64 -j 1 --timeout 900 -L scalar
fi

phase "i686 build"
configure build/win32 i686 -DZELLOID_TESTS=OFF
cmake --build build/win32 -j "$jobs"

phase "i686 exports and entry routines"
check() {  # check <dll> <expected list>
    bash tests/scene/check_dll_exports.sh "$1" i686-w64-mingw32-objdump i686-w64-mingw32-c++filt "$2"
}
check build/win32/bin/zelloid.dll engine/exports.txt
check build/win32/bin/twkabout.dll tests/aboutbox/twkabout_dll_exports.txt
# The loader calls DllMain as __stdcall: an entry routine without WINAPI is
# _DllMain, and the link then takes the runtime's empty _DllMain@12 instead.
for object in build/win32/engine/CMakeFiles/zelloid.dir/scene/handles/library_entry.cpp.obj \
              build/win32/aboutbox/CMakeFiles/twkabout_core.dir/about_box.cpp.obj; do
    if ! i686-w64-mingw32-nm "$object" | grep -q ' T _DllMain@12$'; then
        echo "$object: no __stdcall entry routine _DllMain@12" >&2
        exit 1
    fi
done
echo "entry routines: _DllMain@12"
end_phase
echo "windows: all tests passed"
