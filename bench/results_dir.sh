# results_dir.sh - sourced by the benchmark scripts: where a benchmark keeps
# its figures, bench/results/<machine>/<kernel path>/.
#
#   machine_slug        a short name of the processor model, e.g. amd-epyc-7b13
#   results_dir <path>  bench/results/<machine_slug>/<path> under the repository
#                       (path: the kernel path, scalar, sse2 or avx2), made if missing

machine_slug() {
    local model
    model=$(sed -n 's/^model name[[:space:]]*:[[:space:]]*//p' /proc/cpuinfo 2>/dev/null | head -n 1)
    [ -n "$model" ] || model=$(uname -m)
    # Lower case; the vendors' marks, "CPU", "Processor", "n-Core" and the
    # clock left out; anything else than letters and digits a dash.
    sed -e 's/([RrTtMm]*)//g' -e 's/@.*//' -e 's/[0-9]*-Core//g' -e 's/ CPU\b//g' -e 's/ Processor\b//g' \
        <<<"$model" | tr 'A-Z' 'a-z' | sed -e 's/[^a-z0-9]\{1,\}/-/g' -e 's/^-//' -e 's/-$//'
}

results_dir() {
    local dir
    dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/results/$(machine_slug)/$1"
    mkdir -p "$dir"
    echo "$dir"
}
