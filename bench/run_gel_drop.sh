#!/usr/bin/env bash
# Gel-drop benchmark, engine against Bullet's soft bodies, on one pinned core,
# at equal validity: both engines are judged by the one check of
# examples/scenes/gel_drop_settings.h over the whole 360-frame run (no node
# more than 1 cm below the floor at any frame; over each of the last 60
# frames the mean node height within 5 % of rest and the mean node speed
# below 0.01 m/s).
#
# Builds Release; measures the core's limits (core_limits); then per size:
#   1. finds each engine's cheapest valid setting. The engine: the fewest
#      sub-frames F of SUBFRAMES at which a stiffness and damping within the
#      engine's stability advice (ZGetStabilityLimits at F) pass: damping at
#      its limit, stiffness half the damping limit, then a quarter of it (when
#      the cube was still moving) or its own limit (when it sagged). Bullet:
#      the smallest sub-steps x iterations (ties: fewer sub-steps) of
#      SUBSTEPS x ITERATIONS, with the full link set and Bullet's defaults.
#      The search assumes that a setting valid at a cost stays valid at a
#      higher one: it starts at the previous size's setting, doubles its step
#      through the list until a setting passes, then halves back to the
#      cheapest; each try ends at its first faulty frame.
#   2. runs the two at their settings, interleaved, RUNS times each, and
#      takes the medians: ms per simulated frame, node-substeps per second,
#      and each engine's speed over the other (the other's ms per frame over
#      its own).
# Where an engine has no valid setting the nearest (the try whose first fault
# came latest, then by the least excess over its tolerance) is timed and
# marked invalid.
# Writes bench/results/<machine>/<kernel path>/gel_drop.csv (machine: a slug
# of the processor's model name; kernel path: the engine's choice, which
# ZELLOID_KERNELS overrides), see bench/results/README.md.
#
# Environment: RUNS (default 3), SIZES (default "8 16 24 32"), CPU (core to
# pin to, default 0), BUILD_DIR (default build/gel-drop-bench), JOBS (build
# jobs, default 4), SUBFRAMES (engine sub-frame counts to search, ascending),
# SUBSTEPS and ITERATIONS (Bullet's to search), RESULTS (the results folder,
# default bench/results).
# Exits non-zero when a size has no valid setting for an engine or cannot be built.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-3}
SIZES=${SIZES:-"8 16 24 32"}
CPU=${CPU:-0}
BUILD_DIR=${BUILD_DIR:-build/gel-drop-bench}
SUBFRAMES=${SUBFRAMES:-"4 5 6 7 8 10 12 15 20 25 30 35 40 50 60 70 80 100 120"}
SUBSTEPS=${SUBSTEPS:-"1 2 3 4 6 8 12 16 24 32"}
ITERATIONS=${ITERATIONS:-"1 2 3 4 6 8"}
RESULTS=${RESULTS:-bench/results}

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
kernels=$("$engine" --limits --subframes 4 | sed -n 's/^kernels path=//p')
source bench/results_dir.sh
machine=$(machine_slug)
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
echo "machine $machine, kernel path $kernels, commit $commit"

# A try is one run ended at its first fault. Settings are words: the engine's
# "<sub-frames>:<stiffness>:<damping>", Bullet's "<sub-steps>:<iterations>".
engine_run() {  # engine_run <setting> [extra flags]: prints the result line
    local f s d
    IFS=: read -r f s d <<<"$1"
    shift
    "${pin[@]}" "$engine" --n "$n" --subframes "$f" --stiffness "$s" --damping "$d" "$@" | grep '^engine=' || true
}
peer_run() {
    local s i
    IFS=: read -r s i <<<"$1"
    shift
    "${pin[@]}" "$peer" --n "$n" --substeps "$s" --iterations "$i" "$@" | grep '^engine=' || true
}

# The nearest invalid try of a search, in a file: the searches run in subshells.
nearest_file=$(mktemp)
trap 'rm -f "$nearest_file"' EXIT
note_try() {  # note_try <setting> <line>: keeps the try whose first fault came latest, then the least excess
    local key old
    key=$(awk -v f="$(field fault_frame "$2")" -v e="$(field excess "$2")" 'BEGIN {printf "%06d-%012.4f", f, 1e6 - e}')
    old=$(cut -d' ' -f1 "$nearest_file")
    if [ -z "$old" ] || [[ "$key" > "$old" ]]; then
        echo "$key $1 ($(field fault "$2") at frame $(field fault_frame "$2"), $(field excess "$2") x its tolerance)" >"$nearest_file"
    fi
}

# engine_probe <sub-frames>: prints the valid setting at that count, or nothing.
engine_probe() {
    local f=$1 sm dm line fault setting
    read -r sm dm < <("$engine" --limits --subframes "$f" | sed -n 's/^limits .*stiffness_max=\([^ ]*\) damping_max=\([^ ]*\).*/\1 \2/p')
    # Three decimals, rounded down, so that the matter stays within the advice.
    dm=$(awk -v v="$dm" 'BEGIN {printf "%.3f", int(v * 1000) / 1000}')
    for frac in 0.5 next; do
        if [ "$frac" = next ]; then
            case "$fault" in
                moving) frac=0.25 ;;
                off_rest_height) frac=1 ;;
                *) return ;;
            esac
        fi
        setting="$f:$(awk -v d="$dm" -v s="$sm" -v k="$frac" 'BEGIN {v = k * d; if (v > s) v = s; printf "%.3f", int(v * 1000) / 1000}'):$dm"
        line=$(engine_run "$setting" --stop-at-fault)
        echo "  try zelloid $setting: $(field fault "$line") frame $(field fault_frame "$line")" >&2
        if [ "$(field valid "$line")" = 1 ]; then echo "$setting"; return; fi
        fault=$(field fault "$line")
        note_try "$setting" "$line"
    done
}
peer_probe() {  # peer_probe <sub-steps:iterations>
    local line
    line=$(peer_run "$1" --stop-at-fault)
    echo "  try bullet $1: $(field fault "$line") frame $(field fault_frame "$line")" >&2
    if [ "$(field valid "$line")" = 1 ]; then echo "$1"; return; fi
    note_try "$1" "$line"
}

# search <probe> <start> <candidates...>: the cheapest candidate its probe
# passes (candidates cheapest first), or nothing; starts at index <start>.
search() {
    local probe=$1 start=$2
    shift 2
    local cand=("$@") lo=-1 hi=-1 i step=1 found="" mid r
    declare -A pass=()
    i=$start
    while [ "$i" -lt ${#cand[@]} ]; do
        r=$($probe "${cand[$i]}")
        if [ -n "$r" ]; then hi=$i pass[$i]=$r; break; fi
        lo=$i
        [ "$i" -lt $((${#cand[@]} - 1)) ] || break
        # The step doubles, but the last candidate is always tried.
        i=$((i + step)) step=$((step * 2))
        [ "$i" -lt ${#cand[@]} ] || i=$((${#cand[@]} - 1))
    done
    [ "$hi" -ge 0 ] || return 0
    while [ $((hi - lo)) -gt 1 ]; do
        mid=$(((hi + lo) / 2))
        r=$($probe "${cand[$mid]}")
        if [ -n "$r" ]; then hi=$mid pass[$mid]=$r; else lo=$mid; fi
    done
    found=${pass[$hi]}
    echo "$hi $found"
}

read -r -a frames_list <<<"$SUBFRAMES"
peer_list=()
while read -r _ s i; do peer_list+=("$s:$i"); done < <(
    for s in $SUBSTEPS; do for i in $ITERATIONS; do echo "$((s * i)) $s $i"; done; done | sort -n -k1,1 -k2,2)

out="$RESULTS/$machine/$kernels"
mkdir -p "$out"
csv="$out/gel_drop.csv"
echo "commit,kernels,n,engine,valid,substeps,stiffness,damping,iterations,runs,ms_per_frame,node_substeps_per_s,speed_over_other,fault,sag,rest_speed" >"$csv"

failed=0
rows=()
e_start=0 p_start=0
for n in $SIZES; do
    echo "N=$n"
    : >"$nearest_file"
    r=$(search engine_probe "$e_start" "${frames_list[@]}")
    e_note=""
    if [ -n "$r" ]; then
        read -r e_start es <<<"$r"
    else
        nearest=$(cut -d' ' -f2- "$nearest_file")
        es=${nearest%% *}
        e_note="no valid setting; nearest $nearest"
        failed=1
    fi
    : >"$nearest_file"
    r=$(search peer_probe "$p_start" "${peer_list[@]}")
    p_note=""
    if [ -n "$r" ]; then
        read -r p_start ps <<<"$r"
    else
        nearest=$(cut -d' ' -f2- "$nearest_file")
        ps=${nearest%% *}
        p_note="no valid setting; nearest $nearest"
        failed=1
    fi
    echo "N=$n zelloid ${es} ${e_note}; bullet ${ps} ${p_note}"

    e_ms="" e_rate="" p_ms="" p_rate=""
    for _ in $(seq "$RUNS"); do
        eline=$(engine_run "$es")
        echo "$eline"
        e_ms+=" $(field ms_per_frame "$eline")"; e_rate+=" $(field node_substeps_per_s "$eline")"
        pline=$(peer_run "$ps")
        echo "$pline"
        p_ms+=" $(field ms_per_frame "$pline")"; p_rate+=" $(field node_substeps_per_s "$pline")"
    done
    em=$(median <<<"$e_ms"); er=$(median <<<"$e_rate")
    pm=$(median <<<"$p_ms"); pr=$(median <<<"$p_rate")
    IFS=: read -r ef estiff edamp <<<"$es"
    IFS=: read -r psub pit <<<"$ps"
    ev=$(field valid "$eline") pv=$(field valid "$pline")
    awk -v c="$commit" -v k="$kernels" -v n="$n" -v v="$ev" -v f="$ef" -v s="$estiff" -v d="$edamp" \
        -v r="$RUNS" -v ms="$em" -v rate="$er" -v o="$pm" -v fault="$(field fault "$eline")" \
        -v sag="$(field sag "$eline")" -v sp="$(field rest_speed "$eline")" \
        'BEGIN {printf "%s,%s,%d,zelloid,%d,%d,%s,%s,,%d,%.4f,%.0f,%.3f,%s,%s,%s\n", c, k, n, v, f, s, d, r, ms, rate, o / ms, fault, sag, sp}' >>"$csv"
    awk -v c="$commit" -v k="$kernels" -v n="$n" -v v="$pv" -v f="$psub" -v it="$pit" \
        -v r="$RUNS" -v ms="$pm" -v rate="$pr" -v o="$em" -v fault="$(field fault "$pline")" \
        -v sag="$(field sag "$pline")" -v sp="$(field rest_speed "$pline")" \
        'BEGIN {printf "%s,%s,%d,bullet,%d,%d,,,%d,%d,%.4f,%.0f,%.3f,%s,%s,%s\n", c, k, n, v, f, it, r, ms, rate, o / ms, fault, sag, sp}' >>"$csv"
    rows+=("$(awk -v n="$n" -v f="$ef" -v s="$estiff" -v d="$edamp" -v ev="$ev" -v em="$em" -v er="$er" \
        -v ps="$psub" -v pi="$pit" -v pv="$pv" -v pm="$pm" -v pr="$pr" \
        'BEGIN {printf "| %2d | %d, %s, %s%s | %8.3f | %10.3g | %d x %d%s | %8.3f | %10.3g | %5.2f | %5.2f |", \
                n, f, s, d, (ev == 1 ? "" : " (invalid)"), em, er, ps, pi, (pv == 1 ? "" : " (invalid)"), pm, pr, \
                pm / em, em / pm}')")
    [ -z "$e_note" ] || rows+=("|    | zelloid: $e_note |")
    [ -z "$p_note" ] || rows+=("|    | Bullet: $p_note |")
done

echo
echo "$lim"
echo "machine $machine, kernel path $kernels, commit $commit, CPU $CPU, medians of $RUNS interleaved runs; $csv"
echo
echo "| N | engine sub-frames, stiffness, damping | engine ms/frame | engine node-substeps/s | Bullet sub-steps x iterations | Bullet ms/frame | Bullet node-substeps/s | engine speed over Bullet | Bullet speed over engine |"
echo "|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
if [ "$failed" -ne 0 ]; then
    echo "a size has no valid setting for an engine" >&2
    exit 1
fi
