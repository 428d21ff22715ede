#!/usr/bin/env bash
# Builds what one mode needs in the Release tree and runs it.
#   scripts/run.sh          the engine's example host, then hello_gel
#   scripts/run.sh --demo   the torlume lighting demonstration, on the sample images
#   scripts/run.sh --about  the about box, through its example host
#   scripts/run.sh --viewer the scene viewer (scripts/run.sh --viewer --scene 4: the pile)
# Only the targets of the mode are built (not the tests and benchmarks), so
# that a first run is quick; scripts/test.sh builds everything.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
install_deps

mode=
case "${1:-}" in --demo|--about|--viewer) mode=$1; shift ;; esac
# The programs of each mode, built and run in this order, by their place in the tree.
tree=build/release
case "$mode" in
    --demo)   programs=(demo/torlume) ;;
    --about)  programs=(examples/about_host) ;;
    --viewer) programs=(examples/viewer/zelloid_viewer) ;;
    *)        programs=(examples/zelloid_host examples/hello_gel) ;;
esac

cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# Ninja's list of the tree's targets: "name: kind" per line.
known=$(cmake --build "$tree" --target help)
targets=()
for p in "${programs[@]}"; do
    name=${p##*/}
    if ! grep -q "^$name: " <<<"$known"; then
        echo "run.sh: this tree has no target $name (mode ${mode:-plain}); is its library installed?" >&2
        exit 1
    fi
    targets+=("$name")
done
cmake --build "$tree" -j "$(nproc)" --target "${targets[@]}"

case "$mode" in
    --demo)
        run_windowed demo/data "$PWD/$tree/demo/torlume" "$@" ;;
    --about)
        run_windowed . "$tree/examples/about_host" "$@" ;;
    --viewer)
        run_windowed . "$tree/examples/viewer/zelloid_viewer" "$@" ;;
    *)
        "$tree/examples/zelloid_host" "$@"
        echo "== hello_gel"
        "$tree/examples/hello_gel" ;;
esac
