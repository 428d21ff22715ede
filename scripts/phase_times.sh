# The phase timer of the test scripts, sourced by them: sourcing it starts the
# clock (phases_started). phase <name> ends the running phase (printing its
# time) and starts <name>; end_phase ends it without starting another.
# PHASE_LABEL (say "windows: ") stands before every phase name; with
# PHASE_TIMES naming a file, each phase's time is added to it as a line.
# Run by itself (not sourced) it only answers --help.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    case "${1:-}" in
        --help|-h) echo "usage: source scripts/phase_times.sh  (from a bash script; run by itself it does nothing)"
                   echo "Defines phase and end_phase, the phase timer of the test scripts."; exit 0 ;;
        "") echo "phase_times.sh: a file for the scripts to source, not to run (--help)" >&2; exit 2 ;;
        *) echo "phase_times.sh: unknown option $1 (--help)" >&2; exit 2 ;;
    esac
fi
phases_started=$SECONDS
current=
current_started=0

end_phase() {
    [ -n "$current" ] || return 0
    local took=$((SECONDS - current_started))
    echo "== ${PHASE_LABEL:-}$current: $took s"
    if [ -n "${PHASE_TIMES:-}" ]; then
        printf '%6d s  %s%s\n' "$took" "${PHASE_LABEL:-}" "$current" >>"$PHASE_TIMES"
    fi
    current=
}

phase() {
    end_phase
    current=$1
    current_started=$SECONDS
    echo "== ${PHASE_LABEL:-}$1 (at $((SECONDS - phases_started)) s)"
}
