#!/usr/bin/env bash
# Runs every fuzz target of a build for a few seconds from its committed seed
# corpus. A crash, leak or sanitizer report fails the run.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
seconds=${2:-15}
here=$(cd "$(dirname "$0")" && pwd)
status=0
shopt -s nullglob
for exe in "$build_dir"/fuzz/*_fuzzer; do
    name=$(basename "$exe" _fuzzer)
    work=$(mktemp -d)
    if [ -d "$here/corpus/$name" ]; then cp "$here/corpus/$name"/* "$work"/ 2>/dev/null || true; fi
    echo "fuzzing $name for ${seconds}s"
    if ! (cd "$work" && "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=2048 \
            -print_final_stats=0 "$work" >"$work.log" 2>&1); then
        echo "fuzz target $name failed:"; tail -n 40 "$work.log"; status=1
    fi
    rm -rf "$work" "$work.log"
done
exit $status
