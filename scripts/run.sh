#!/usr/bin/env bash
# Builds what one mode needs in the Release tree and runs it.
#   scripts/run.sh          the engine's example host
#   scripts/run.sh --demo   the torlume lighting demonstration, on the sample images
#   scripts/run.sh --about  the about box, through its example host
#   scripts/run.sh --viewer the scene viewer
# Only the targets of the mode are built (not the tests and benchmarks), so
# that a first run is quick; scripts/test.sh builds everything.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
install_deps

mode=
case "${1:-}" in --demo|--about|--viewer) mode=$1; shift ;; esac
# The programs of each mode, built and run in this order. A program marked
# "?" is run only where the tree has its target.
case "$mode" in
    --demo)   programs=(torlume) ;;
    --about)  programs=(about_host) ;;
    --viewer) programs=(zelloid_viewer) ;;
    *)        programs=(zelloid_host "?hello_gel") ;;
esac

tree=build/release
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# Ninja's list of the tree's targets: "name: kind" per line.
known=$(cmake --build "$tree" --target help)
has_target() { grep -q "^$1: " <<<"$known"; }
targets=()
for p in "${programs[@]}"; do
    name=${p#\?}
    if has_target "$name"; then
        targets+=("$name")
    elif [ "$name" = "$p" ]; then
        echo "run.sh: this tree has no target $name (mode ${mode:-plain})" >&2
        exit 1
    fi
done
cmake --build "$tree" -j "$(nproc)" --target "${targets[@]}"

# The path of a built program, from its place in the tree.
program_path() {  # program_path <target>
    find "$tree" -path "$tree/CMakeFiles" -prune -o -type f -name "$1" -perm -u+x -print | head -n 1
}

case "$mode" in
    --demo)
        run_windowed demo/data "$PWD/$tree/demo/torlume" "$@" ;;
    --about)
        run_windowed . "$tree/examples/about_host" "$@" ;;
    --viewer)
        run_windowed . "$(program_path zelloid_viewer)" "$@" ;;
    *)
        "$tree/examples/zelloid_host" "$@"
        for t in "${targets[@]:1}"; do
            echo "== $t"
            "$(program_path "$t")"
        done ;;
esac
