#!/usr/bin/env bash
# Gel-drop benchmark, engine against Bullet's soft bodies, on one pinned core.
# Builds Release; measures the core's limits (core_limits); then per size:
#   1. finds each engine's cheapest setting that passes the shared validity
#      check (resting cube's mean height within 5 % of its rest height, no
#      node through the floor): for the engine the fewest sub-frames per frame,
#      with the lowest stiffness (of STIFFNESSES) that holds the cube at that
#      count; for Bullet the smallest sub-steps x iterations (ties: fewer
#      sub-steps) at its default link stiffness;
#   2. runs, interleaved, RUNS times each: the engine at its setting, Bullet
#      at the engine's sub-step count and 4 iterations (the per-node-substep
#      table) and Bullet at its own cheapest setting (the per-frame table).
#   3. runs the engine at its setting on all cores (ZELLOID_THREADS=THREADS,
#      not pinned), interleaved with the runs above.
# Prints the medians: time per simulated frame at each engine's cheapest
# valid setting, node-substeps per second, and the all-core times. Other work on the machine
# disturbs single runs; the medians are what to quote.
#
# Environment: RUNS (default 5), SIZES (default "8 16 24 32"), CPU (core to
# pin to, default 0), BUILD_DIR (default build/gel-drop-bench), STIFFNESSES
# (engine stiffnesses to try, default "1.25 1.5 2 2.5 3 4 5 6 8"), MAX_SUB
# (most sub-steps tried, default 16), THREADS (worker threads of the all-core
# runs, default the number of processors).
# Exits non-zero when a size has no valid setting or cannot be built.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
SIZES=${SIZES:-"8 16 24 32"}
CPU=${CPU:-0}
THREADS=${THREADS:-$(nproc)}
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
cmake --build "$BUILD_DIR" -j "${JOBS:-4}" --target gel_drop peer_bullet core_limits
engine="$BUILD_DIR/bench/gel_drop"
peer="$BUILD_DIR/bench/peer_bullet"
limits="$BUILD_DIR/bench/core_limits"
STIFFNESSES=${STIFFNESSES:-"1.25 1.5 2 2.5 3 4 5 6 8"}
MAX_SUB=${MAX_SUB:-16}

field() {  # field <name> <line>
    sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"
}
median() {
    tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'
}

pin=(taskset -c "$CPU")
command -v taskset >/dev/null || pin=()
# The one-core runs use one worker thread whatever the caller's setting.
export ZELLOID_THREADS=1
lim=$("${pin[@]}" "$limits" | grep '^limits')
echo "$lim"

# engine_setting <n>: prints "<sub-frames> <stiffness>" of the cheapest valid
# engine run, or nothing. A count at which a stiffness diverges (not finite,
# through the floor or flown off) is left: stiffer matter only diverges sooner.
engine_setting() {
    local n=$1 f s line
    for f in $(seq 4 "$MAX_SUB"); do
        for s in $STIFFNESSES; do
            line=$("${pin[@]}" "$engine" --n "$n" --stiffness "$s" --subframes "$f" | grep '^engine=') || true
            [ -n "$line" ] || break
            if [ "$(field valid "$line")" = 1 ]; then echo "$f $s"; return; fi
            [ "$(field finite "$line")" = 1 ] || break
            awk -v l="$(field lowest "$line")" -v m="$(field mean_height "$line")" \
                -v r="$(field rest_height "$line")" 'BEGIN {exit !(l > -0.02 && m < 3 * r)}' || break
        done
    done
}
# peer_setting <n>: prints "<sub-steps> <iterations>" of Bullet's cheapest valid run.
peer_setting() {
    local n=$1 c s i line
    for c in $(seq 1 $((MAX_SUB * 8))); do
        for s in $(seq 1 "$MAX_SUB"); do
            [ $((c % s)) -eq 0 ] || continue
            i=$((c / s))
            [ "$i" -le 8 ] || continue
            line=$("${pin[@]}" "$peer" --n "$n" --substeps "$s" --iterations "$i" | grep '^engine=') || true
            if [ "$(field valid "$line")" = 1 ]; then echo "$s $i"; return; fi
        done
    done
}

failed=0
frame_rows=()
node_rows=()
all_rows=()
for n in $SIZES; do
    es=$(engine_setting "$n")
    ps=$(peer_setting "$n")
    if [ -z "$es" ] || [ -z "$ps" ]; then
        echo "N=$n: no valid setting (engine: '${es}', Bullet: '${ps}')" >&2
        failed=1
        continue
    fi
    read -r ef estiff <<<"$es"
    read -r ps_sub ps_it <<<"$ps"
    echo "N=$n engine: $ef sub-frames, stiffness $estiff; Bullet: $ps_sub sub-steps x $ps_it iterations"
    e_ms="" e_rate="" p_ms="" p4_rate="" e_sag="" p_sag="" p4_sag="" p4_ms="" a_ms=""
    for r in $(seq "$RUNS"); do
        line=$("${pin[@]}" "$engine" --n "$n" --stiffness "$estiff" --subframes "$ef" | grep '^engine=') || true
        echo "$line"
        [ "$(field valid "$line")" = 1 ] || failed=1
        e_ms+=" $(field ms_per_frame "$line")"; e_rate+=" $(field node_substeps_per_s "$line")"
        e_sag=$(field sag "$line")
        line=$("${pin[@]}" "$peer" --n "$n" --substeps "$ef" --iterations 4 | grep '^engine=') || true
        echo "$line"
        p4_rate+=" $(field node_substeps_per_s "$line")"; p4_sag=$(field sag "$line")
        line=$("${pin[@]}" "$peer" --n "$n" --substeps "$ps_sub" --iterations "$ps_it" | grep '^engine=') || true
        echo "$line"
        [ "$(field valid "$line")" = 1 ] || failed=1
        p_ms+=" $(field ms_per_frame "$line")"; p_sag=$(field sag "$line")
        line=$(ZELLOID_THREADS=$THREADS "$engine" --n "$n" --stiffness "$estiff" --subframes "$ef" | grep '^engine=') || true
        echo "threads=$THREADS $line"
        [ "$(field valid "$line")" = 1 ] || failed=1
        a_ms+=" $(field ms_per_frame "$line")"
    done
    em=$(median <<<"$e_ms"); pm=$(median <<<"$p_ms")
    er=$(median <<<"$e_rate"); p4r=$(median <<<"$p4_rate"); am=$(median <<<"$a_ms")
    all_rows+=("$(awk -v n="$n" -v em="$em" -v am="$am" -v pm="$pm" \
        'BEGIN {printf "| %2d | %8.3f | %8.3f | %5.2f | %8.3f | %5.2f |", \
                n, em, am, (am > 0 ? em / am : 0), pm, (am > 0 ? pm / am : 0)}')")
    frame_rows+=("$(awk -v n="$n" -v f="$ef" -v st="$estiff" -v es="$e_sag" -v em="$em" \
        -v ps="$ps_sub" -v pi="$ps_it" -v pg="$p_sag" -v pm="$pm" \
        'BEGIN {printf "| %2d | %d, stiffness %s | %5.2f %% | %8.3f | %d x %d | %5.2f %% | %8.3f | %5.2f |", \
                n, f, st, 100 * es, em, ps, pi, 100 * pg, pm, (em > 0 ? pm / em : 0)}')")
    node_rows+=("$(awk -v n="$n" -v s="$ef" -v e="$er" -v p="$p4r" -v pg="$p4_sag" \
        'BEGIN {printf "| %2d | %d | %12.0f | %12.0f | %5.2f %% | %5.2f |", n, s, e, p, 100 * pg, (p > 0 ? e / p : 0)}')")
done

echo
echo "$lim"
echo
echo "Time per simulated frame, each engine at its cheapest valid setting (medians of $RUNS runs, CPU $CPU):"
echo "| N | engine sub-frames | engine sag | engine ms/frame | Bullet sub-steps x iterations | Bullet sag | Bullet ms/frame | engine speed-up |"
echo "|---|---|---|---|---|---|---|---|"
printf '%s\n' "${frame_rows[@]}"
echo
echo "Node-substeps per second, Bullet at the engine's sub-step count and 4 iterations (medians):"
echo "| N | sub-steps/frame | engine node-substeps/s | Bullet node-substeps/s | Bullet sag | ratio |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${node_rows[@]}"
echo
echo "All cores ($THREADS worker threads), the engine at the same setting (medians):"
echo "| N | engine ms/frame, one core | engine ms/frame, all cores | gain | Bullet ms/frame, one core | engine speed-up over Bullet |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${all_rows[@]}"
if [ "$failed" -ne 0 ]; then
    echo "a run failed its validity checks" >&2
    exit 1
fi
