#!/usr/bin/env bash
# Runs every fuzz target of a build for a few seconds from its committed seed
# corpus, as many side by side as there are processors (each target is one
# process on one processor, so each gets its full time). A crash, leak or
# sanitizer report fails the run.
#
# run_fuzzers.sh <build dir> [seconds per target] [targets at a time]
set -euo pipefail
build_dir=$(cd "$1" && pwd)
seconds=${2:-15}
at_once=${3:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob

fuzz_one() {  # fuzz_one <executable>: its report in <work>.log, status 1 on a failure
    local exe=$1 name work
    name=$(basename "$exe" _fuzzer)
    work=$(mktemp -d)
    if [ -d "$here/corpus/$name" ]; then cp "$here/corpus/$name"/* "$work"/ 2>/dev/null || true; fi
    local rc=0
    (cd "$work" && "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=2048 \
        -print_final_stats=0 "$work" >"$work.log" 2>&1) || rc=1
    if [ "$rc" -ne 0 ]; then
        echo "fuzz target $name failed:"
        tail -n 40 "$work.log"
    fi
    rm -rf "$work" "$work.log"
    return "$rc"
}

status=0
pids=()
for exe in "$build_dir"/fuzz/*_fuzzer; do
    # At most at_once targets run; wait for the oldest before starting another.
    if [ "${#pids[@]}" -ge "$at_once" ]; then
        wait "${pids[0]}" || status=1
        pids=("${pids[@]:1}")
    fi
    echo "fuzzing $(basename "$exe" _fuzzer) for ${seconds}s"
    fuzz_one "$exe" &
    pids+=("$!")
done
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
exit $status
