#!/usr/bin/env bash
# Thread-scaling benchmark: the gel drop (one cube of N^3 nodes) on 1, 2, 4
# and 8 worker threads, on a quiet machine and with BUSY other programs that
# spin on the same processors. Builds Release (target gel_threads); per load,
# RUNS rounds, each running every size and thread count once (interleaved);
# prints the medians of ms per frame and the speed over one thread, and
# writes them as CSV to bench/results/<machine>/<kernel path>/threads.csv.
# Fails when a thread count ends in other bits than one thread.
#
# Environment: SIZES (default "8 16 24 32"), THREADS (default "1 2 4 8"),
# RUNS (default 5), CPUS (processors the runs and the busy programs are pinned
# to, default all), BUSY (busy programs of the loaded runs, default 8),
# BUILD_DIR (default build/threads-bench), ZELLOID_KERNELS (the kernel path;
# default the best the processor has). About 4 minutes on 8 processors.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/results_dir.sh

SIZES=${SIZES:-"8 16 24 32"}
THREADS=${THREADS:-"1 2 4 8"}
RUNS=${RUNS:-5}
CPUS=${CPUS:-0-$(($(nproc) - 1))}
BUSY=${BUSY:-8}
BUILD_DIR=${BUILD_DIR:-build/threads-bench}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZELLOID_DEMO=OFF -DZELLOID_ABOUTBOX=OFF >/dev/null
taskset -c "$CPUS" cmake --build "$BUILD_DIR" -j "${JOBS:-4}" --target gel_threads >/dev/null
bench="$BUILD_DIR/bench/gel_threads"

# Frames per size: about the same time per run.
frames_for() {
    case $1 in
        8) echo 120 ;; 16) echo 60 ;; 24) echo 24 ;; *) echo 12 ;;
    esac
}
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
    for i in $(seq "$BUSY"); do
        taskset -c "$CPUS" yes >/dev/null &
        busy_pids+=($!)
    done
}

declare -A times crcs
kernels=""
failed=0
for load in quiet busy; do
    [ "$load" = busy ] && start_busy
    for r in $(seq "$RUNS"); do
        for n in $SIZES; do
            # The first run of a size pays for a cold start (N = 8, one block
            # whatever the threads, ran 1.2x slower first): each round starts
            # at another thread count.
            for t in $(rotated "$r" $THREADS); do
                line=$(ZELLOID_THREADS=$t taskset -c "$CPUS" "$bench" --n "$n" --frames "$(frames_for "$n")")
                echo "$load $line"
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

csv="$(results_dir "$kernels")/threads.csv"
echo "n,threads,load,busy_programs,processors,runs,ms_per_frame,speed_over_one_thread" >"$csv"
echo
echo "Gel drop, ms per frame and speed over one thread (medians of $RUNS runs, processors $CPUS, kernels $kernels):"
for load in quiet busy; do
    echo
    [ "$load" = quiet ] && echo "Quiet:" || echo "With $BUSY busy programs on the same processors:"
    header="| N |" rule="|---|"
    for t in $THREADS; do header+=" $t thread(s) ms | speed |"; rule+="---|---|"; done
    echo "$header"
    echo "$rule"
    for n in $SIZES; do
        one=$(median <<<"${times[$load,$n,1]:-}")
        row="| $n |"
        for t in $THREADS; do
            ms=$(median <<<"${times[$load,$n,$t]}")
            speed=$(awk -v a="$one" -v b="$ms" 'BEGIN {printf "%.2f", (a != "" && b > 0) ? a / b : 0}')
            row+=" $ms | $speed |"
            busy=0
            [ "$load" = busy ] && busy=$BUSY
            echo "$n,$t,$load,$busy,\"$CPUS\",$RUNS,$ms,$speed" >>"$csv"
        done
        echo "$row"
    done
done
echo
echo "written: $csv"
exit "$failed"
