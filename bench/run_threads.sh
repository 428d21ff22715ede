#!/usr/bin/env bash
# Thread-scaling benchmark: the gel drop (one cube of N^3 nodes) at its
# resting settings, N = 16 (30 sub-frames, stiffness 3, damping 6), N = 24
# (70, 7, 14) and N = 32 (140, 7, 28), on 1, 2, 4 and 8 worker threads,
# pinned to a set of P processors; quiet, and beside P busy loops pinned to
# the same processors. Beside them, the machine's own limit: P one-thread
# copies at once, each on its own processor of the set, and their slowdown
# over one copy alone (shared cache and memory bandwidth); P over that
# slowdown is the speed that P threads could reach at best.
#
# Builds Release (target gel_threads). Per load, ROUNDS rounds, each running
# every size and thread count once, each round starting at another thread
# count; the tables are the medians: ms per frame (the frame loop's wall
# clock, after one untimed frame) and the speed over one thread. Fails when
# a thread count ends in other bits than one thread.
#
# Usage: bench/run_threads.sh [--cpus LIST] [--short] [--rounds R]
#   --cpus LIST  processors to pin to (taskset's list, e.g. 8-11); default
#                the first 4 that this process may use. With fewer than 4
#                on the machine it says so and uses those there are.
#   --short      a quarter of the frames (a quick look, noisier)
#   --rounds R   rounds per load (default 3)
# Environment: BUILD_DIR (default build/threads-bench), JOBS (build jobs,
# default 4), ZELLOID_KERNELS (the kernel path; default the best the
# processor has).
# Writes bench/results/<machine>/<kernel path>/threads.csv and threads.md
# (the tables as printed), see bench/results/README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/results_dir.sh

CPUS=""
SHORT=0
ROUNDS=3
while [ $# -gt 0 ]; do
    case $1 in
        --cpus) CPUS=$2; shift 2 ;;
        --short) SHORT=1; shift ;;
        --rounds) ROUNDS=$2; shift 2 ;;
        *) echo "usage: bench/run_threads.sh [--cpus LIST] [--short] [--rounds R]" >&2; exit 2 ;;
    esac
done
BUILD_DIR=${BUILD_DIR:-build/threads-bench}
SIZES="16 24 32"
THREADS="1 2 4 8"
WANTED=4

expand_cpus() {  # expand_cpus <list>: one processor number per word
    local part out=""
    for part in ${1//,/ }; do
        if [[ $part == *-* ]]; then out+=" $(seq -s ' ' "${part%-*}" "${part#*-}")"; else out+=" $part"; fi
    done
    echo $out
}
allowed=$(expand_cpus "$(taskset -cp $$ | sed 's/.*: //')")
if [ -z "$CPUS" ]; then
    CPUS=$(echo $allowed | tr ' ' '\n' | head -n "$WANTED" | paste -sd, -)
fi
cpu_list=($(expand_cpus "$CPUS"))
for c in "${cpu_list[@]}"; do
    grep -qw "$c" <<<"$allowed" || { echo "processor $c is not one this process may use ($allowed)" >&2; exit 2; }
done
P=${#cpu_list[@]}
if [ "$P" -lt "$WANTED" ]; then
    echo "note: $P processor(s) ($CPUS), fewer than the $WANTED the bench is meant for: measuring on those"
fi

# Resting settings and the frames timed per size (about the same time per
# one-thread run).
settings_for() {
    case $1 in
        16) echo "--subframes 30 --stiffness 3 --damping 6" ;;
        24) echo "--subframes 70 --stiffness 7 --damping 14" ;;
        32) echo "--subframes 140 --stiffness 7 --damping 28" ;;
    esac
}
frames_for() {
    local f
    case $1 in 16) f=60 ;; 24) f=8 ;; *) f=3 ;; esac
    [ "$SHORT" = 1 ] && f=$(( (f + 3) / 4 ))
    echo "$f"
}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZELLOID_DEMO=OFF -DZELLOID_ABOUTBOX=OFF >/dev/null
taskset -c "$CPUS" cmake --build "$BUILD_DIR" -j "${JOBS:-4}" --target gel_threads >/dev/null
bench="$BUILD_DIR/bench/gel_threads"

field() {  # field <name> <line>
    sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"
}
rotated() {  # rotated <k> <words...>: the words from the k-th on, then the first k-1
    local k=$1; shift
    local n=$#
    local i
    for i in $(seq 0 $((n - 1))); do
        local j=$(( (i + k - 1) % n + 1 ))
        echo -n "${!j} "
    done
}
median() {
    tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (a != "" && b > 0) ? a / b : 0}'; }

busy_pids=()
stop_busy() {
    local p
    for p in "${busy_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${busy_pids[@]}"; do wait "$p" 2>/dev/null || true; done
    busy_pids=()
}
trap stop_busy EXIT
start_busy() {
    local i
    for i in $(seq "$P"); do
        taskset -c "$CPUS" sh -c 'while :; do :; done' &
        busy_pids+=($!)
    done
}

run_one() {  # run_one <threads> <n> <cpus>: the bench's line
    ZELLOID_THREADS=$1 taskset -c "$3" "$bench" --n "$2" --frames "$(frames_for "$2")" $(settings_for "$2")
}

declare -A times crcs
kernels=""
failed=0
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for load in quiet busy; do
    [ "$load" = busy ] && start_busy
    for r in $(seq "$ROUNDS"); do
        for n in $SIZES; do
            for t in $(rotated "$r" $THREADS); do
                line=$(run_one "$t" "$n" "$CPUS")
                echo "$load round $r: $line"
                kernels=$(field kernels "$line")
                times[$load,$n,$t]+=" $(field ms_per_frame "$line")"
                crc=$(field state_crc "$line")
                if [ -z "${crcs[$n]:-}" ]; then
                    crcs[$n]=$crc
                elif [ "${crcs[$n]}" != "$crc" ]; then
                    echo "N=$n, $t threads ($load): state $crc, not ${crcs[$n]} as before" >&2
                    failed=1
                fi
            done
        done
    done
    [ "$load" = busy ] && stop_busy
done

# The machine's own limit: P one-thread copies at once, one per processor,
# against one copy alone on the first processor; per round, the median copy.
declare -A copies alone
for r in $(seq "$ROUNDS"); do
    for n in $SIZES; do
        line=$(run_one 1 "$n" "${cpu_list[0]}")
        alone[$n]+=" $(field ms_per_frame "$line")"
        out=$(mktemp)
        pids=()
        for c in "${cpu_list[@]}"; do
            run_one 1 "$n" "$c" >>"$out" &
            pids+=($!)
        done
        wait "${pids[@]}"
        copies[$n]+=" $(sed -n 's/.*\bms_per_frame=\([^ ]*\).*/\1/p' "$out" | median)"
        rm -f "$out"
        echo "copies round $r: N=$n, one alone ${alone[$n]##* } ms, $P at once ${copies[$n]##* } ms (median)"
    done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

dir=$(results_dir "$kernels")
csv="$dir/threads.csv"
md="$dir/threads.md"
echo "n,subframes,stiffness,damping,frames,threads,load,busy_loops,processors,rounds,ms_per_frame,speed_over_one_thread,copies,copy_slowdown,copies_allow" >"$csv"
{
    echo "Gel drop at its resting settings, ms per frame and speed over one thread: medians of $ROUNDS rounds,"
    echo "$P processors ($CPUS) of a $(nproc)-processor $(machine_slug), kernels $kernels, commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown),"
    echo "load average $load_before before and $load_after after."
    for load in quiet busy; do
        echo
        [ "$load" = quiet ] && echo "Quiet:" || echo "Beside $P busy loops on the same processors:"
        echo
        header="| N (sub-frames, stiffness, damping) |" rule="|---|"
        for t in $THREADS; do header+=" $t thr ms | speed |"; rule+="---|---|"; done
        echo "$header"
        echo "$rule"
        for n in $SIZES; do
            one=$(median <<<"${times[$load,$n,1]:-}")
            set -- $(settings_for "$n")
            row="| $n ($2, $4, $6) |"
            slow=$(median <<<"${copies[$n]}")
            slowdown=$(ratio "$slow" "$(median <<<"${alone[$n]}")")
            allow=$(ratio "$P" "$slowdown")
            busy=0
            [ "$load" = busy ] && busy=$P
            for t in $THREADS; do
                ms=$(median <<<"${times[$load,$n,$t]}")
                speed=$(ratio "$one" "$ms")
                row+=" $ms | ${speed}x |"
                echo "$n,$2,$4,$6,$(frames_for "$n"),$t,$load,$busy,\"$CPUS\",$ROUNDS,$ms,$speed,$P,$slowdown,$allow" >>"$csv"
            done
            echo "$row"
        done
    done
    echo
    echo "The machine's own limit: $P one-thread copies at once, one per processor (median copy, medians of $ROUNDS rounds):"
    echo
    echo "| N | one alone ms | $P at once ms | slowdown | speed $P threads could reach ($P / slowdown) |"
    echo "|---|---|---|---|---|"
    for n in $SIZES; do
        a=$(median <<<"${alone[$n]}")
        c=$(median <<<"${copies[$n]}")
        s=$(ratio "$c" "$a")
        echo "| $n | $a | $c | ${s}x | $(ratio "$P" "$s")x |"
    done
} | tee "$md"
echo
echo "written: $csv and $md"
exit "$failed"
