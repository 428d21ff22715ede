#!/usr/bin/env bash
# Checks the include rules of the engine's folders (engine/README.md):
#   check_include_rules.sh <engine dir>            exit 1 on any crossing
#   check_include_rules.sh --self-test <engine dir> exit 0 when a planted
#                                                   crossing is caught
# Every quoted include is written from a library root and must name a file
# there: a core file may include the root's zelloid_types.h and headers of the
# folders its own folder may use; a scene file may include headers of the core
# and of the scene.
set -euo pipefail

# Folders of the core each folder may include, itself first.
declare -A ALLOWED=(
    [base]="base"
    [states]="states base"
    [body]="body states base"
    [solver]="solver body states base"
    [constraints]="constraints solver body states base"
    [collision]="collision solver body states base"
    [gel]="gel solver body states base"
    [form]="form gel solver body states base"
)

check() {  # check <engine dir>
    local engine=$1 bad=0 file dir name first
    while IFS= read -r file; do
        dir=${file#"$engine"/core/}
        dir=${dir%%/*}
        [ "$dir" = "${file##*/}" ] && dir=""   # a file at the core's root
        while IFS= read -r name; do
            first=${name%%/*}
            if [ "$name" = "zelloid_types.h" ]; then
                continue
            elif [ ! -f "$engine/core/$name" ]; then
                echo "$file: includes \"$name\", which is not a core header" >&2; bad=1
            elif [ -z "$dir" ] || [[ " ${ALLOWED[$dir]:-} " != *" $first "* ]]; then
                echo "$file: ${dir:-the root} may not include \"$name\"" >&2; bad=1
            fi
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done < <(find "$engine/core" -name '*.h' -o -name '*.cpp' | sort)

    while IFS= read -r file; do
        while IFS= read -r name; do
            [ -f "$engine/core/$name" ] || [ -f "$engine/scene/$name" ] || {
                echo "$file: includes \"$name\", which is no engine header" >&2; bad=1; }
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done < <(find "$engine/scene" -name '*.h' -o -name '*.cpp' | sort)
    return $bad
}

if [ "${1:-}" = "--self-test" ]; then
    engine=$2
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    cp -r "$engine/core" "$engine/scene" "$tmp/"
    check "$tmp" || { echo "the tree itself breaks a rule" >&2; exit 1; }
    for plant in 'base/crc.h:zelloid.h' 'solver/astate.h:gel/zobject.h' \
                 'collision/contact_list.h:constraints/../base/crc.h' 'states/state_sets.h:crc.h'; do
        cp -r "$engine/core" "$tmp/"
        echo "#include \"${plant#*:}\"" >> "$tmp/core/${plant%%:*}"
        if check "$tmp" 2>/dev/null; then
            echo "not caught: ${plant%%:*} including ${plant#*:}" >&2; exit 1
        fi
    done
    echo "include rules: every planted crossing caught"
    exit 0
fi
check "$1"
echo "include rules: kept"
