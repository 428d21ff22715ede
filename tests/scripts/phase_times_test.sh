#!/usr/bin/env bash
# The test scripts' phase timer: what each phase prints and adds to
# PHASE_TIMES, with and without a label, and that a phase ends once. The
# times are whole seconds: every number reads as N here, so the phase names
# hold no digits.
set -uo pipefail
root=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# check <case> <label> <keep times: yes|no> <calls> <output> <times file>
# The calls run in a fresh shell that sources the timer; their output and the
# file they leave must be the two texts given ("" for no file).
check() {
    local name=$1 label=$2 keep=$3 calls=$4 want_out=$5 want_times=$6
    local times="$work/$name.txt" out
    out=$(env -u PHASE_LABEL -u PHASE_TIMES bash -c '
        set -eu
        [ -z "$1" ] || PHASE_LABEL=$1
        [ "$2" = no ] || PHASE_TIMES=$3
        source "$4/scripts/phase_times.sh"
        eval "$5"' _ "$label" "$keep" "$times" "$root" "$calls") || fail "$name: the calls failed"
    out=$(printf '%s\n' "$out" | sed -E 's/[0-9]+/N/g')
    [ "$out" = "$want_out" ] || fail "$name: printed"$'\n'"$out"$'\n'"expected"$'\n'"$want_out"
    if [ -z "$want_times" ]; then
        [ ! -e "$times" ] || fail "$name: wrote $times"
    else
        local got
        got=$(sed -E 's/[0-9]+/N/g' "$times") || fail "$name: no times file"
        [ "$got" = "$want_times" ] || fail "$name: kept"$'\n'"$got"$'\n'"expected"$'\n'"$want_times"
    fi
}

check two_phases "" yes 'phase build; phase tests; end_phase' \
'== build (at N s)
== build: N s
== tests (at N s)
== tests: N s' \
'     N s  build
     N s  tests'

check labelled "windows: " yes 'phase build; end_phase' \
'== windows: build (at N s)
== windows: build: N s' \
'     N s  windows: build'

check not_kept "windows: " no 'phase build; end_phase' \
'== windows: build (at N s)
== windows: build: N s' \
''

check ended_once "" yes 'end_phase; phase build; end_phase; end_phase' \
'== build (at N s)
== build: N s' \
'     N s  build'

check none_running "" yes 'end_phase; [ -z "$current" ]' '' ''

check name_with_spaces "" yes 'phase "wine prefix (made during the build)"; end_phase' \
'== wine prefix (made during the build) (at N s)
== wine prefix (made during the build): N s' \
'     N s  wine prefix (made during the build)'

echo "phase_times: ok"
