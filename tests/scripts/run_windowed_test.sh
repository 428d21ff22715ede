#!/usr/bin/env bash
# A window program started without a display runs on a virtual display that
# is stopped when the program ends, whether it succeeds, fails or cannot start.
set -uo pipefail
source "$1/scripts/deps.sh"
unset DISPLAY
fail() { echo "FAIL: $*" >&2; exit 1; }

check() {  # check <expected rc> <program...>
    local want=$1; shift
    local err rc server
    err=$(mktemp)
    # The server's process number is printed from inside the program's run.
    run_windowed . bash -c 'echo "$DISPLAY" >&3; "$@"' _ "$@" 3>"$err.display" 2>"$err"
    rc=$?
    [ "$rc" -eq "$want" ] || fail "$* gave $rc, expected $want"
    grep -q "virtual display" "$err" || fail "no note on stderr for $*"
    server=$(cat "$err.display")
    [ -n "$server" ] || fail "no display inside the run of $*"
    pgrep -f "Xvfb $server " >/dev/null && fail "Xvfb $server still running after $*"
    rm -f "$err" "$err.display"
}

check 0 true
check 3 bash -c 'exit 3'
check 127 /nonexistent/program
echo "run_windowed: ok"
