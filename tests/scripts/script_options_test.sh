#!/usr/bin/env bash
# The scripts' command lines: every script in scripts/ answers --help with its
# usage and runs nothing, and refuses an unknown option with one line and exit
# status 2, running nothing; run.sh names the folder it wrote as a path that
# works from the folder it was started in. The tools the scripts would call
# (cmake, apt-get, dpkg, sudo, Xvfb) are stand-ins here that note each call.
set -uo pipefail
root=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Stand-ins on the path: each notes its call in $work/calls; dpkg says every
# package is installed, cmake lists the targets of a tree and builds nothing.
stubs=$work/stubs
mkdir -p "$stubs"
for tool in cmake apt-get dpkg sudo Xvfb ctest; do
    cat >"$stubs/$tool" <<EOF
#!/usr/bin/env bash
echo "$tool \$*" >>"$work/calls"
if [ "$tool" = cmake ] && [ "\${*: -1}" = help ]; then
    printf '%s: phony\n' zelloid_host hello_gel zelloid twkabout about_host zelloid_viewer torlume
fi
exit 0
EOF
    chmod +x "$stubs/$tool"
done
export PATH=$stubs:$PATH

# run_in <folder> <script> <args...>: runs the script from that folder; out,
# err and rc receive what it printed and its status.
run_in() {
    local dir=$1; shift
    rm -f "$work/calls"
    (cd "$dir" && bash "$@" >"$work/out" 2>"$work/err")
    rc=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}
calls() { [ -f "$work/calls" ] && cat "$work/calls"; }

scripts=()
for s in "$root"/scripts/*.sh; do scripts+=("$s"); done
[ ${#scripts[@]} -ge 5 ] || fail "only ${#scripts[@]} scripts found in $root/scripts"

for s in "${scripts[@]}"; do
    name=${s##*/}
    empty=$work/empty-$name
    mkdir -p "$empty"
    for help in --help -h; do
        run_in "$empty" "$s" "$help"
        [ $rc -eq 0 ] || fail "$name $help: exit status $rc ($err)"
        [[ $out == usage:* ]] || fail "$name $help: no usage first:"$'\n'"$out"
        [ -z "$(calls)" ] || fail "$name $help ran:"$'\n'"$(calls)"
        [ -z "$(ls -A "$empty")" ] || fail "$name $help wrote into the folder it started in: $(ls -A "$empty")"
    done
    for bad in --no-such-option -x; do
        run_in "$empty" "$s" "$bad"
        [ $rc -eq 2 ] || fail "$name $bad: exit status $rc, not 2"
        [ -z "$out" ] || fail "$name $bad printed on the standard output: $out"
        [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] && [ -n "$err" ] || fail "$name $bad: not one line:"$'\n'"$err"
        [[ $err == *"$bad"* ]] || fail "$name $bad: the line does not name the option: $err"
        [ -z "$(calls)" ] || fail "$name $bad ran:"$'\n'"$(calls)"
        [ -z "$(ls -A "$empty")" ] || fail "$name $bad wrote into the folder it started in"
    done
done

# run.sh's own refusals, after options it knows.
for args in "--verbose --no-such-option" "--build-only -q" "one two"; do
    # shellcheck disable=SC2086
    run_in "$work" "$root/scripts/run.sh" $args
    [ $rc -eq 2 ] || fail "run.sh $args: exit status $rc, not 2"
    [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "run.sh $args: not one line: $err"
    [ -z "$(calls)" ] || fail "run.sh $args ran:"$'\n'"$(calls)"
done

# display_path: relative inside the starting folder, absolute outside it.
source "$root/scripts/deps.sh"
check_path() {  # check_path <from> <path> <expected>
    local got
    got=$(display_path "$1" "$2")
    [ "$got" = "$3" ] || fail "display_path $1 $2: $got, not $3"
}
check_path /a/b /a/b/out out
check_path /a/b /a/b/c/../out out
check_path /a/b /a/b .
check_path /a/b /a/out /a/out
check_path /a/b /x/y/out /x/y/out
check_path / /x/out x/out

# run.sh end to end on a copy of the scripts with a stand-in tree: the
# example host writes its pictures where it is told, and run.sh's summary
# names that folder so that it is found from where run.sh was started.
fake=$work/project
mkdir -p "$fake/scripts" "$fake/build/release/examples"
cp "$root/scripts/run.sh" "$root/scripts/deps.sh" "$fake/scripts/"
cat >"$fake/build/release/examples/zelloid_host" <<'EOF'
#!/usr/bin/env bash
mkdir -p "$1" && echo '<svg/>' >"$1/a.svg" && echo '<svg/>' >"$1/b.svg"
echo "check: a measured value within its tolerance"
echo "scenes run: first, second"
echo "scenes failed: none"
echo "pictures written to $1/: a.svg b.svg"
EOF
printf '#!/usr/bin/env bash\necho "hello_gel: 125 nodes"\n' >"$fake/build/release/examples/hello_gel"
chmod +x "$fake/build/release/examples/"*
elsewhere=$work/elsewhere
mkdir -p "$elsewhere"

# summary_folder: the folder the summary names.
summary_folder() { sed -n 's/^pictures in \(.*\): .*/\1/p' <<<"$out"; }
for args in "" "pics" "--verbose sub/pics"; do
    rm -rf "$elsewhere"/* "$fake/out"
    # shellcheck disable=SC2086
    run_in "$elsewhere" "$fake/scripts/run.sh" $args
    [ $rc -eq 0 ] || fail "run.sh $args: exit status $rc: $err"
    [[ $(printf '%s\n' "$out" | tail -n 3 | head -n 1) == "scenes run: first, second; failed: none" ]] ||
        fail "run.sh $args: the summary does not end the output:"$'\n'"$out"
    folder=$(summary_folder)
    [ -n "$folder" ] || fail "run.sh $args: no folder named:"$'\n'"$out"
    (cd "$elsewhere" && test -f "$folder/a.svg" && test -f "$folder/b.svg") ||
        fail "run.sh $args: the pictures are not in $folder as seen from $elsewhere"
    (cd "$elsewhere" && grep -q '^check: ' "$folder/zelloid_host.log") || fail "run.sh $args: no log of the check lines"
    case "$args" in
        "") [ "$(cd "$elsewhere" && realpath "$folder")" = "$(realpath "$fake/out")" ] ||
                fail "run.sh: the default folder is $folder, not the project's out/" ;;
        pics) [ "$folder" = "pics/" ] || fail "run.sh pics: named $folder" ;;
    esac
    if [[ $args == --verbose* ]]; then
        grep -q '^check: ' <<<"$out" || fail "run.sh --verbose: the check lines are not printed"
    else
        ! grep -q '^check: ' <<<"$out" || fail "run.sh $args: the check lines are printed without --verbose"
    fi
done
# --build-only builds the libraries that the install step needs, and runs nothing.
run_in "$elsewhere" "$fake/scripts/run.sh" --build-only
[ $rc -eq 0 ] || fail "run.sh --build-only: exit status $rc: $err"
grep -q -- '--target zelloid_host hello_gel zelloid twkabout' "$work/calls" ||
    fail "run.sh --build-only does not build the libraries:"$'\n'"$(calls)"
[ ! -e "$fake/out" ] || fail "run.sh --build-only ran the host"
echo "script options: ok"
