# Shared set-up of the run and test scripts: installs what is missing on a
# fresh Debian machine and starts a virtual X server when there is no display.
# Run by itself (not sourced) it only answers --help.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    case "${1:-}" in
        --help|-h) echo "usage: source scripts/deps.sh  (from a bash script; run by itself it does nothing)"
                   echo "Defines install_deps, install_windows_deps, start_xvfb, stop_xvfb, run_windowed and display_path."; exit 0 ;;
        "") echo "deps.sh: a file for the scripts to source, not to run (--help)" >&2; exit 2 ;;
        *) echo "deps.sh: unknown option $1 (--help)" >&2; exit 2 ;;
    esac
fi
DEPS_PACKAGES=(
    cmake ninja-build g++ clang libclang-rt-14-dev pkg-config binutils
    libgtest-dev libgmock-dev libbenchmark-dev
    freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri
    libx11-dev xvfb xauth xdotool x11-utils
    # the core fonts of a desktop X server (the about box lays its labels out in helvetica)
    xfonts-base xfonts-75dpi
)

# The Windows cross toolchains and the 64-bit wine loader (not the 32-bit
# wine: i386 code cannot run on every kernel, and its wrapper then picks the
# broken 32-bit loader).
WINDOWS_DEPS_PACKAGES=(
    g++-mingw-w64-x86-64 g++-mingw-w64-i686
    binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
    wine64
)

install_deps() {
    install_packages "${DEPS_PACKAGES[@]}"
}

# Installs the Windows toolchains; fails (without stopping the caller) when
# they cannot be installed.
install_windows_deps() {
    install_packages "${WINDOWS_DEPS_PACKAGES[@]}"
}

install_packages() {  # install_packages <package...>
    local missing=()
    for p in "$@"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo apt-get update -q || return 1
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" || return 1
    fi
}

# Starts Xvfb unless a usable display is set; XVFB_PID is then the server's
# process, stopped by stop_xvfb or, failing that, by the exit trap.
start_xvfb() {
    XVFB_PID=
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
        return
    fi
    local n=99
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    trap stop_xvfb EXIT
    export DISPLAY=":$n"
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return; sleep 0.1; done
    echo "Xvfb did not start" >&2
    return 1
}

stop_xvfb() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
        unset DISPLAY
    fi
}

# A window program runs as a child, so that a virtual display started for it
# is stopped when it ends (or fails to start).
run_windowed() {  # run_windowed <dir> <program> <args...>
    local dir=$1; shift
    if [ -z "${DISPLAY:-}" ]; then
        start_xvfb
        echo "no display set: the window is on the virtual display $DISPLAY" >&2
    fi
    local rc=0
    (cd "$dir" && "$@") || rc=$?
    stop_xvfb
    return $rc
}

# A path as the user who started a script in folder <from> can use it: relative
# to that folder when it lies inside it, else absolute.
display_path() {  # display_path <from> <path>
    local rel
    rel=$(realpath -m --relative-to="$1" "$2")
    case "$rel" in
        ..|../*) realpath -m "$2" ;;
        *) echo "$rel" ;;
    esac
}
