#!/usr/bin/env bash
# Builds what one mode needs in the Release tree (build/release) and runs it.
# Only the mode's programs and the two libraries that `cmake --install`
# installs are built (not the tests and benchmarks), so that a first run is
# quick and the install step works after it; scripts/test.sh builds everything.
usage() {
    cat <<'EOF'
usage: scripts/run.sh [--verbose] [--build-only] [FOLDER]
       scripts/run.sh [--build-only] --demo | --about [TEXT...] | --viewer [VIEWER OPTIONS...]

Builds (Release, in build/release) and runs one of:
  (no mode)   the engine's example host, then hello_gel; the host's pictures go
              into FOLDER (default: out/ in the project), its check lines into
              FOLDER/zelloid_host.log; a summary ends the output
  --demo      the torlume lighting demonstration, on the sample images
  --about     the about box, through its example host (TEXT: its line)
  --viewer    the scene viewer (scripts/run.sh --viewer --help lists its options)
Options:
  --verbose     print every check line of the example host as it runs
  --build-only  build the mode's programs and the libraries, run nothing
  --help        print this and run nothing
Installs what a fresh Debian machine lacks. After it, `cmake --install
build/release --prefix P` installs the engine and the about-box library.
EOF
}

set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
root=$PWD
source scripts/deps.sh

mode=
verbose=0
build_only=0
while [ $# -gt 0 ]; do
    case "$1" in
        --help|-h) usage; exit 0 ;;
        --verbose) verbose=1; shift ;;
        --build-only) build_only=1; shift ;;
        --demo|--about|--viewer) mode=$1; shift; break ;;
        --) shift; break ;;
        -*) echo "run.sh: unknown option $1 (scripts/run.sh --help lists them)" >&2; exit 2 ;;
        *) break ;;
    esac
done
# The plain mode takes one folder at most; the other modes hand their
# arguments to their program (the viewer refuses options it does not know).
folder=$root/out
if [ -z "$mode" ]; then
    if [ $# -gt 1 ]; then echo "run.sh: one folder at most, not $*" >&2; exit 2; fi
    if [ $# -eq 1 ]; then
        case "$1" in -*) echo "run.sh: unknown option $1 (scripts/run.sh --help lists them)" >&2; exit 2 ;; esac
        case "$1" in /*) folder=$1 ;; *) folder=$caller/$1 ;; esac
    fi
fi

install_deps

# The programs of each mode, built and run in this order, by their place in
# the tree; then the libraries that the install step installs.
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
# What `cmake --install` installs: the engine, and the about box where Xlib is found.
for library in zelloid twkabout; do
    grep -q "^$library: " <<<"$known" && targets+=("$library")
done
cmake --build "$tree" -j "$(nproc)" --target "${targets[@]}"
if [ $build_only -eq 1 ]; then
    echo "run.sh: built ${targets[*]} in $(display_path "$caller" "$root/$tree")"
    exit 0
fi

case "$mode" in
    --demo)
        run_windowed demo/data "$root/$tree/demo/torlume" "$@" ;;
    --about)
        run_windowed . "$tree/examples/about_host" "$@" ;;
    --viewer)
        # From the folder it was started in, so that --open takes the user's paths.
        run_windowed "$caller" "$root/$tree/examples/viewer/zelloid_viewer" "$@" ;;
    *)
        mkdir -p "$folder"
        log=$folder/zelloid_host.log
        rc=0
        if [ $verbose -eq 1 ]; then
            "$tree/examples/zelloid_host" "$folder" 2>&1 | tee "$log" || rc=$?
        else
            echo "== zelloid_host (its check lines: $(display_path "$caller" "$log"))"
            "$tree/examples/zelloid_host" "$folder" >"$log" 2>&1 || rc=$?
            # A failed scene: every line, so that the failed checks show.
            [ $rc -eq 0 ] || cat "$log"
        fi
        echo "== hello_gel"
        "$tree/examples/hello_gel" || rc=$?
        # The summary: the host's last lines, the folder named from where run.sh was started.
        where=$(display_path "$caller" "$folder")/
        scenes=$(sed -n 's/^scenes run: //p' "$log")
        failed=$(sed -n 's/^scenes failed: //p' "$log")
        pictures=$(sed -n 's/^pictures written to [^:]*: *//p' "$log")
        echo "== summary"
        echo "scenes run: ${scenes:-none}; failed: ${failed:-unknown}"
        echo "pictures in $where: ${pictures:-none}"
        echo "check lines in $(display_path "$caller" "$log")$([ $verbose -eq 1 ] || echo " (--verbose prints them)")"
        exit $rc ;;
esac
