#!/usr/bin/env bash
# Gel-drop benchmark on one pinned core: the engine as it is, the engine with
# a host's damping of the node motion (examples/motion_damping.h, absolute and
# relative to the cube's mean), and Bullet's soft bodies tuned as Bullet's
# users tune them, all judged by the one check of
# examples/scenes/gel_drop_settings.h over the whole 360-frame run (no node
# more than 5 mm below the floor at any frame; in each of the last 60 frames
# the mean node height within 5 % of rest and the mean node speed below
# 0.01 m/s).
#
# Builds Release; measures the core's limits (core_limits); then
#   1. finds each variant's cheapest setting that rests, per size:
#      the engine (zelloid): the fewest sub-frames F of SUBFRAMES at which a
#        stiffness and damping within the engine's stability advice
#        (ZGetStabilityLimits at F) pass: damping at its limit, stiffness
#        half the damping limit, then a quarter of it (when the cube was
#        still moving) or its own limit (when it sagged);
#      the engine with the motion damping (zelloid-absolute,
#        zelloid-relative): the same, trying each rate of RATES in turn at
#        each F (the first that passes is taken);
#      Bullet: the smallest sub-steps x iterations (ties: fewer sub-steps)
#        of SUBSTEPS x ITERATIONS, trying at each its damping kDP of
#        BULLET_DAMPING and link stiffness kLST of LINK_STIFFNESS in turn,
#        with kDF 0.5, a 1 cm margin and signed-distance floor contacts.
#      The search assumes that a setting that rests at a cost rests at a
#      higher one, and that a size needs at least the setting of the size
#      below it: it starts at a guess (the engine's sub-frames of the size
#      below times the square of the sizes' ratio, as the damping the cube
#      needs grows with it; the others at the size below's setting), doubles
#      its step through the list until a setting passes, then halves back
#      towards the size below's setting; each try ends at its first faulty
#      frame. A variant's results do not depend on the core, so the four
#      searches run at once on the cores of SEARCH_CPUS. Above 70 the
#      sub-frame counts step by about 1.4 (a try at N = 32 and 140 sub-frames
#      takes four minutes), so the engine's count there is its cheapest
#      within 40 %; the rates step by 2.
#   2. times the four at their settings on the one core CPU, interleaved
#      (each round starts with the next variant), ROUNDS rounds, and gives
#      per round each variant's ms per frame, node-substeps per second and
#      its speed over the engine as it is and over Bullet (their ms per
#      frame of the same round over its own), then the medians.
# Where a variant has no setting that rests in its lists (the cap: the
# largest of SUBFRAMES, or of SUBSTEPS x ITERATIONS), the nearest try (its
# first fault latest, then by the least excess over its tolerance) is timed
# and marked invalid.
# Writes bench/results/<machine>/<kernel path>/gel_drop.csv (machine: a slug
# of the processor's model name; kernel path: the engine's choice, which
# ZELLOID_KERNELS overrides), see bench/results/README.md; prints the load
# average before and after the timed rounds (the machine may be shared).
#
# Environment: ROUNDS (default 3), SIZES (default "8 16 24 32"), CPU (the
# timing core, default 0), SEARCH_CPUS (default: CPU), BUILD_DIR (default
# build/gel-drop-bench), JOBS (build jobs, default 4), SUBFRAMES (the
# engine's sub-frame counts to search, ascending; the largest is the cap),
# RATES (motion damping rates per second, ascending: the gentlest that
# rests at a count is taken), SUBSTEPS and ITERATIONS, BULLET_DAMPING and
# LINK_STIFFNESS (Bullet's to search), RESULTS (default bench/results).
# Exits non-zero when a variant has no setting that rests at a size or cannot be built.
set -euo pipefail
cd "$(dirname "$0")/.."

ROUNDS=${ROUNDS:-3}
SIZES=${SIZES:-"8 16 24 32"}
CPU=${CPU:-0}
SEARCH_CPUS=${SEARCH_CPUS:-$CPU}
BUILD_DIR=${BUILD_DIR:-build/gel-drop-bench}
SUBFRAMES=${SUBFRAMES:-"4 5 6 7 8 10 12 15 20 25 30 35 40 50 60 70 100 140 200 280 400 560"}
RATES=${RATES:-"2 4 8 16 32"}
SUBSTEPS=${SUBSTEPS:-"1 2 3 4 5 6 8 12 16 24 32"}
ITERATIONS=${ITERATIONS:-"1 2 3 4 6 8"}
BULLET_DAMPING=${BULLET_DAMPING:-"0 0.01 0.05"}
LINK_STIFFNESS=${LINK_STIFFNESS:-"1 0.5"}
RESULTS=${RESULTS:-bench/results}
VARIANTS=(zelloid zelloid-absolute zelloid-relative bullet)

need=()
for p in libbullet-dev libbenchmark-dev pkg-config cmake ninja-build g++; do
    dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
    echo "installing: ${need[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${need[@]}" ||
        { $sudo apt-get update -q &&
          DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${need[@]}"; }
fi

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZELLOID_DEMO=OFF -DZELLOID_ABOUTBOX=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-4}" --target gel_drop peer_bullet core_limits
engine="$BUILD_DIR/bench/gel_drop"
peer="$BUILD_DIR/bench/peer_bullet"
limits="$BUILD_DIR/bench/core_limits"

field() {  # field <name> <line>
    sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"
}
median() {
    tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'
}

have_taskset=1
command -v taskset >/dev/null || have_taskset=0
pinned() {  # pinned <cpu> <command...>
    local c=$1
    shift
    if [ "$have_taskset" -eq 1 ]; then taskset -c "$c" "$@"; else "$@"; fi
}
# The one-core runs use one worker thread whatever the caller's setting.
export ZELLOID_THREADS=1
lim=$(pinned "$CPU" "$limits" | grep '^limits')
echo "$lim"
kernels=$("$engine" --limits --subframes 4 | sed -n 's/^kernels path=//p')
source bench/results_dir.sh
machine=$(machine_slug)
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
echo "machine $machine, kernel path $kernels, commit $commit"

# A try is one run ended at its first fault. Settings are words: the
# engine's "<sub-frames>:<stiffness>:<damping>:<rate>" (rate empty without
# the motion damping), Bullet's "<sub-steps>:<iterations>:<kDP>:<kLST>".
# run <variant> <setting> <cpu> [extra flags]: prints the result line.
run() {
    local variant=$1 setting=$2 cpu=$3 f s d g
    shift 3
    if [ "$variant" = bullet ]; then
        IFS=: read -r f s d g <<<"$setting"
        pinned "$cpu" "$peer" --n "$n" --substeps "$f" --iterations "$s" --damping "$d" --link-stiffness "$g" "$@" |
            grep '^engine=' || true
        return
    fi
    IFS=: read -r f s d g <<<"$setting"
    local extra=()
    [ -z "$g" ] || extra=(--motion-damping "${variant#zelloid-}" --rate "$g")
    pinned "$cpu" "$engine" --n "$n" --subframes "$f" --stiffness "$s" --damping "$d" "${extra[@]}" "$@" |
        grep '^engine=' || true
}

# note_try <file> <setting> <line>: keeps in <file> the try whose first fault
# came latest, then the least excess (the searches run in subshells).
note_try() {
    local key old
    key=$(awk -v f="$(field fault_frame "$3")" -v e="$(field excess "$3")" 'BEGIN {printf "%06d-%012.4f", f, 1e6 - e}')
    old=$(cut -d' ' -f1 "$1")
    if [ -z "$old" ] || [[ "$key" > "$old" ]]; then
        echo "$key $2 ($(field fault "$3") at frame $(field fault_frame "$3"), $(field excess "$3") x its tolerance)" >"$1"
    fi
}

# probe <variant> <cpu> <nearest file> <candidate>: prints the setting of the
# candidate that rests, or nothing. The engine's candidate is its sub-frames,
# Bullet's "<sub-steps>:<iterations>".
probe() {
    local variant=$1 cpu=$2 nearest=$3 cand=$4 line setting
    if [ "$variant" = bullet ]; then
        for dp in $BULLET_DAMPING; do
            for lst in $LINK_STIFFNESS; do
                setting="$cand:$dp:$lst"
                line=$(run bullet "$setting" "$cpu" --stop-at-fault)
                echo "  try $variant N=$n $setting: $(field fault "$line") frame $(field fault_frame "$line")" >&2
                if [ "$(field valid "$line")" = 1 ]; then echo "$setting"; return; fi
                note_try "$nearest" "$setting" "$line"
            done
        done
        return
    fi
    local f=$cand sm dm fault rates="" frac
    [ "$variant" = zelloid ] || rates=$RATES
    read -r sm dm < <("$engine" --limits --subframes "$f" | sed -n 's/^limits .*stiffness_max=\([^ ]*\) damping_max=\([^ ]*\).*/\1 \2/p')
    # Three decimals, rounded down, so that the matter stays within the advice.
    dm=$(awk -v v="$dm" 'BEGIN {printf "%.3f", int(v * 1000) / 1000}')
    for g in ${rates:--}; do
        [ "$g" != - ] || g=""
        fault=""
        for frac in 0.5 next; do
            if [ "$frac" = next ]; then
                case "$fault" in
                    moving) frac=0.25 ;;
                    off_rest_height) frac=1 ;;
                    *) break ;;
                esac
            fi
            setting="$f:$(awk -v d="$dm" -v s="$sm" -v k="$frac" 'BEGIN {v = k * d; if (v > s) v = s; printf "%.3f", int(v * 1000) / 1000}'):$dm:$g"
            line=$(run "$variant" "$setting" "$cpu" --stop-at-fault)
            echo "  try $variant N=$n $setting: $(field fault "$line") frame $(field fault_frame "$line")" >&2
            if [ "$(field valid "$line")" = 1 ]; then echo "$setting"; return; fi
            fault=$(field fault "$line")
            note_try "$nearest" "$setting" "$line"
        done
    done
}

# search <variant> <cpu> <nearest file> <floor> <start> <candidates...>: the
# cheapest candidate its probe passes (candidates cheapest first) as
# "<index> <setting>", or nothing; starts at index <start> and takes the
# candidates below index <floor> for failing.
search() {
    local variant=$1 cpu=$2 nearest=$3 floor=$4 start=$5
    shift 5
    local cand=("$@") lo hi=-1 i step=1 mid r
    declare -A pass=()
    lo=$((floor - 1))
    i=$start
    while [ "$i" -lt ${#cand[@]} ]; do
        r=$(probe "$variant" "$cpu" "$nearest" "${cand[$i]}")
        if [ -n "$r" ]; then hi=$i pass[$i]=$r; break; fi
        lo=$i
        [ "$i" -lt $((${#cand[@]} - 1)) ] || break
        # The step doubles, but the last candidate is always tried.
        i=$((i + step)) step=$((step * 2))
        [ "$i" -lt ${#cand[@]} ] || i=$((${#cand[@]} - 1))
    done
    [ "$hi" -ge 0 ] || return 0
    while [ $((hi - lo)) -gt 1 ]; do
        mid=$(((hi + lo) / 2))
        r=$(probe "$variant" "$cpu" "$nearest" "${cand[$mid]}")
        if [ -n "$r" ]; then hi=$mid pass[$mid]=$r; else lo=$mid; fi
    done
    echo "$hi ${pass[$hi]}"
}

read -r -a frames_list <<<"$SUBFRAMES"
peer_list=()
while read -r _ s i; do peer_list+=("$s:$i"); done < <(
    for s in $SUBSTEPS; do for i in $ITERATIONS; do echo "$((s * i)) $s $i"; done; done | sort -n -k1,1 -k2,2)

# chain <variant> <cpu> <out file>: the variant's search over the sizes; one
# line per size "<n> <setting> <note>" (the note empty when it rests).
chain() {
    local variant=$1 cpu=$2 out=$3 floor=0 start=0 prev_n=0 r setting note nearest
    nearest=$(mktemp)
    : >"$out"
    local cands=("${frames_list[@]}")
    [ "$variant" != bullet ] || cands=("${peer_list[@]}")
    for n in $SIZES; do
        : >"$nearest"
        if [ "$variant" = zelloid ] && [ "$prev_n" -gt 0 ]; then
            # The guess: the size below's sub-frames times the square of the ratio.
            local want i
            want=$(awk -v f="${cands[$floor]}" -v a="$n" -v b="$prev_n" 'BEGIN {print f * a * a / (b * b)}')
            start=$floor
            for i in "${!cands[@]}"; do
                if awk -v c="${cands[$i]}" -v w="$want" 'BEGIN {exit !(c >= w)}'; then start=$i; break; fi
                start=$i
            done
            [ "$start" -ge "$floor" ] || start=$floor
        else
            start=$floor
        fi
        r=$(search "$variant" "$cpu" "$nearest" "$floor" "$start" "${cands[@]}")
        if [ -n "$r" ]; then
            read -r floor setting <<<"$r"
            note=""
        else
            setting=$(cut -d' ' -f2 "$nearest")
            note="no setting in the lists rests; nearest $(cut -d' ' -f3- "$nearest")"
        fi
        echo "$n $setting $note" >>"$out"
        echo "N=$n $variant: $setting $note" >&2
        prev_n=$n
    done
    rm -f "$nearest"
}

found_dir=$(mktemp -d)
trap 'rm -rf "$found_dir"' EXIT
read -r -a search_cpus <<<"$SEARCH_CPUS"
pids=()
for v in "${!VARIANTS[@]}"; do
    chain "${VARIANTS[$v]}" "${search_cpus[$((v % ${#search_cpus[@]}))]}" "$found_dir/${VARIANTS[$v]}" &
    pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

setting_of() {  # setting_of <variant> <n>
    awk -v n="$2" '$1 == n {print $2}' "$found_dir/$1"
}
note_of() {
    awk -v n="$2" '$1 == n {sub(/^[^ ]+ +[^ ]+ */, ""); print}' "$found_dir/$1"
}

out="$RESULTS/$machine/$kernels"
mkdir -p "$out"
csv="$out/gel_drop.csv"
echo "commit,kernels,n,engine,valid,substeps,stiffness,damping,rate,iterations,bullet_damping,link_stiffness,round,ms_per_frame,node_substeps_per_s,speed_over_zelloid,speed_over_bullet,fault,sag,rest_speed" >"$csv"

load_before=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo "?")
failed=0
rows=()
declare -A ms rate line
for n in $SIZES; do
    for v in "${VARIANTS[@]}"; do
        [ -z "$(note_of "$v" "$n")" ] || failed=1
    done
    for r in $(seq "$ROUNDS"); do
        # Each round starts with the next variant.
        for k in "${!VARIANTS[@]}"; do
            v=${VARIANTS[$(((k + r - 1) % ${#VARIANTS[@]}))]}
            l=$(run "$v" "$(setting_of "$v" "$n")" "$CPU")
            echo "round $r $l"
            line[$v,$r]=$l
            ms[$v,$r]=$(field ms_per_frame "$l")
            rate[$v,$r]=$(field node_substeps_per_s "$l")
        done
    done
    for v in "${VARIANTS[@]}"; do
        IFS=: read -r a b c d <<<"$(setting_of "$v" "$n")"
        if [ "$v" = bullet ]; then
            cols="$a,,,,$b,$c,$d"
        else
            cols="$a,$b,$c,$d,,,"
        fi
        over_z="" over_b="" all_ms="" all_rate=""
        for r in $(seq "$ROUNDS"); do
            l=${line[$v,$r]}
            oz=$(awk -v a="${ms[zelloid,$r]}" -v b="${ms[$v,$r]}" 'BEGIN {printf "%.3f", a / b}')
            ob=$(awk -v a="${ms[bullet,$r]}" -v b="${ms[$v,$r]}" 'BEGIN {printf "%.3f", a / b}')
            over_z+=" $oz" over_b+=" $ob" all_ms+=" ${ms[$v,$r]}" all_rate+=" ${rate[$v,$r]}"
            echo "$commit,$kernels,$n,$v,$(field valid "$l"),$cols,$r,${ms[$v,$r]},${rate[$v,$r]},$oz,$ob,$(field fault "$l"),$(field sag "$l"),$(field rest_speed "$l")" >>"$csv"
        done
        mm=$(median <<<"$all_ms" | awk '{printf "%.4f", $1}') mr=$(median <<<"$all_rate" | awk '{printf "%.0f", $1}')
        moz=$(median <<<"$over_z" | awk '{printf "%.3f", $1}') mob=$(median <<<"$over_b" | awk '{printf "%.3f", $1}')
        echo "$commit,$kernels,$n,$v,$(field valid "$l"),$cols,median,$mm,$mr,$moz,$mob,$(field fault "$l"),$(field sag "$l"),$(field rest_speed "$l")" >>"$csv"
        if [ "$v" = bullet ]; then
            desc="$a x $b, kDP $c, kLST $d"
        else
            desc="$a, $b, $c${d:+, rate $d}"
        fi
        [ "$(field valid "$l")" = 1 ] || desc+=" (does not rest: $(field fault "$l"))"
        rows+=("$(printf '| %2d | %s | %s | %.3f | %.3g | %s (%s) | %s (%s) |' "$n" "$v" "$desc" "$mm" "$mr" \
            "$moz" "$(echo $over_z | tr ' ' '/')" "$mob" "$(echo $over_b | tr ' ' '/')")")
        note=$(note_of "$v" "$n")
        [ -z "$note" ] || rows+=("|    | $v: $note |")
    done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo "?")

echo
echo "$lim"
echo "machine $machine, kernel path $kernels, commit $commit, CPU $CPU, $ROUNDS interleaved rounds; load average $load_before before, $load_after after; $csv"
echo
echo "| N | variant | sub-frames, stiffness, damping (, rate) / Bullet sub-steps x iterations, kDP, kLST | ms/frame | node-substeps/s | speed over the engine as it is (rounds) | speed over Bullet (rounds) |"
echo "|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
if [ "$failed" -ne 0 ]; then
    echo "a variant has no setting that rests at a size" >&2
    exit 1
fi
