#!/usr/bin/env bash
# Gel-drop benchmark, engine against Bullet's soft bodies: builds Release,
# runs both programs interleaved (RUNS runs each per size, pinned to one
# core), and prints the medians of node-substeps per second and their ratio.
#
# Environment: RUNS (default 5), SIZES (default "8 16 24 32"), CPU (core to
# pin to, default 0), BUILD_DIR (default build/gel-drop-bench).
# Exits non-zero when a run fails its validity checks or cannot be built.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
SIZES=${SIZES:-"8 16 24 32"}
CPU=${CPU:-0}
BUILD_DIR=${BUILD_DIR:-build/gel-drop-bench}

need=()
for p in libbullet-dev libbenchmark-dev pkg-config cmake ninja-build g++; do
    dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    echo "installing: ${need[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${need[@]}" ||
        { $sudo apt-get update -q &&
          DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${need[@]}"; }
fi

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZELLOID_DEMO=OFF -DZELLOID_ABOUTBOX=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-4}" --target gel_drop peer_bullet
engine="$BUILD_DIR/bench/gel_drop"
peer="$BUILD_DIR/bench/peer_bullet"

field() {  # field <name> <line>
    sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"
}
median() {
    tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'
}

pin=(taskset -c "$CPU")
command -v taskset >/dev/null || pin=()
failed=0
rows=()
for n in $SIZES; do
    e_rates=""
    p_rates=""
    substeps=""
    for r in $(seq "$RUNS"); do
        line=$("${pin[@]}" "$engine" --n "$n" | grep '^engine=') || { echo "$line"; failed=1; }
        echo "$line"
        [ "$(field valid "$line")" = 1 ] || failed=1
        e_rates+=" $(field node_substeps_per_s "$line")"
        substeps=$(field substeps_per_frame "$line")
        # The peer gets the engine's sub-frame count.
        line=$("${pin[@]}" "$peer" --n "$n" --substeps "$substeps" | grep '^engine=') || { echo "$line"; failed=1; }
        echo "$line"
        [ "$(field valid "$line")" = 1 ] || failed=1
        p_rates+=" $(field node_substeps_per_s "$line")"
    done
    e=$(median <<<"$e_rates")
    p=$(median <<<"$p_rates")
    rows+=("$(awk -v n="$n" -v s="$substeps" -v e="$e" -v p="$p" \
        'BEGIN {printf "| %2d | %d | %12.0f | %12.0f | %5.2f |", n, s, e, p, (p > 0 ? e / p : 0)}')")
done

echo
echo "| N | sub-steps/frame | engine node-substeps/s (median) | Bullet (median) | ratio |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
if [ "$failed" -ne 0 ]; then
    echo "a run failed its validity checks" >&2
    exit 1
fi
