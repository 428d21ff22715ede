#!/usr/bin/env bash
# Builds the Release tree and runs the example host.
#   scripts/run.sh          the engine's example host
#   scripts/run.sh --demo   the torlume lighting demonstration, on the sample images
#   scripts/run.sh --about  the about box, through its example host
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
install_deps
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
case "${1:-}" in
    --demo)
        run_windowed demo/data ../../build/release/demo/torlume "${@:2}" ;;
    --about)
        run_windowed . build/release/examples/about_host "${@:2}" ;;
    --viewer) run_windowed . build/release/examples/viewer/zelloid_viewer "${@:2}" ;;
    *)
        exec build/release/examples/zelloid_host "$@" ;;
esac
