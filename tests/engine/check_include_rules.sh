#!/usr/bin/env bash
# Checks the include rules of the engine's folders (engine/README.md):
#   check_include_rules.sh <engine dir>            exit 1 on any crossing
#   check_include_rules.sh --self-test <engine dir> exit 0 when every planted
#                                                   crossing is caught
# Every include is read, quoted or in angle brackets. An engine include is
# written from a library root and must name a file there: a core file may
# include the root's zelloid_types.h and headers of the folders its own
# folder may use; a scene file may include every core header, the scene
# root's headers and headers of the scene folders its own folder may use.
# No engine include climbs with "..", and none is written relative to the
# including file's folder. An angle-bracket include that names no engine file
# is a system header and is not checked further.
set -euo pipefail

# Folders of the core each folder may include, itself first.
declare -A CORE_ALLOWED=(
    [base]="base"
    [states]="states base"
    [body]="body states base"
    [solver]="solver body states base"
    [constraints]="constraints solver body states base"
    [collision]="collision solver body states base"
    [gel]="gel solver body states base"
    [form]="form gel solver body states base"
)

# Folders of the scene each folder may include, itself first: the handles on
# top, then groups, geometry, screen, camera and platform, each above the
# folders after it.
declare -A SCENE_ALLOWED=(
    [handles]="handles groups geometry screen camera platform"
    [groups]="groups geometry screen camera platform"
    [geometry]="geometry screen camera platform"
    [screen]="screen camera platform"
    [camera]="camera platform"
    [platform]="platform"
)

# includes <engine dir> <library>: one line per include of the library's
# files, "file kind name": kind q (quoted) or a (angle brackets).
includes() {
    find "$1/$2" \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
        xargs -0 grep -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' |
        sed -n -e 's/^\([^:]*\):[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1 q \2/p' \
               -e 's/^\([^:]*\):[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1 a \2/p'
}

check() {  # check <engine dir>
    local engine=$1 bad=0 lib file rel dir kind name first shown
    for lib in core scene; do
        while read -r file kind name; do
            rel=${file#"$engine/$lib/"}
            dir=${rel%%/*}
            [ "$dir" = "$rel" ] && dir=""   # a file at the library's root
            if [ "$kind" = q ]; then shown="\"$name\""; else shown="<$name>"; fi
            first=${name%%/*}
            [ "$first" = "$name" ] && first=""  # a root header
            if [[ "/$name/" == */../* ]]; then
                echo "$file: includes $shown, which climbs with \"..\"" >&2; bad=1
            elif [ -f "$engine/core/$name" ]; then
                if [ "$lib" = scene ] || [ "$name" = "zelloid_types.h" ]; then
                    continue
                elif [ -z "$dir" ] || [[ " ${CORE_ALLOWED[$dir]:-} " != *" $first "* ]]; then
                    echo "$file: ${dir:-the root} may not include $shown" >&2; bad=1
                fi
            elif [ -f "$engine/scene/$name" ]; then
                if [ "$lib" = core ]; then
                    echo "$file: includes $shown, a scene header: the core never includes the scene" >&2; bad=1
                elif [ -z "$first" ]; then
                    continue
                elif [ -z "$dir" ] || [[ " ${SCENE_ALLOWED[$dir]:-} " != *" $first "* ]]; then
                    echo "$file: ${dir:-the root} may not include $shown" >&2; bad=1
                fi
            elif [ "$kind" = a ]; then
                continue  # a system header
            elif [ -f "${file%/*}/$name" ]; then
                echo "$file: includes $shown relative to its folder, not from a library root" >&2; bad=1
            else
                echo "$file: includes $shown, which is no engine header" >&2; bad=1
            fi
        done < <(includes "$engine" "$lib")
    done
    return $bad
}

if [ "${1:-}" = "--self-test" ]; then
    engine=$2
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    cp -r "$engine/core" "$engine/scene" "$tmp/"
    check "$tmp" || { echo "the tree itself breaks a rule" >&2; exit 1; }
    # library/file|include line: each a crossing the build alone lets through
    # or a rule of the tables above.
    for plant in 'core/base/crc.h|#include "zelloid.h"' \
                 'core/solver/astate.h|#include "gel/zobject.h"' \
                 'core/collision/contact_list.h|#include "constraints/../base/crc.h"' \
                 'core/states/state_sets.h|#include "crc.h"' \
                 'core/states/state_sets.h|#include "../base/crc.h"' \
                 'core/solver/astate.h|#include "astate_simd.h"' \
                 'core/solver/astate.h|#include <../scene/zelloid.h>' \
                 'core/base/crc.h|#include <zelloid.h>' \
                 'core/solver/astate.h|#include <gel/zobject.h>' \
                 'core/base/crc.h|#include <states/state_sets.h>' \
                 'scene/groups/zgroup.h|#include "handles/camera_access.h"' \
                 'scene/groups/zgroup_list.cpp|#include "handles/camera_access.h"' \
                 'scene/groups/zgroup_list.cpp|#include "handles/gel_object_access.h"' \
                 'scene/groups/zgroup.h|#include <handles/gel_object_access.h>' \
                 'scene/camera/zcamera.h|#include "screen/gel_screen.h"' \
                 'scene/screen/gel_screen.h|#include <groups/zgroup.h>' \
                 'scene/platform/module_resource.h|#include "camera/zcamera.h"' \
                 'scene/geometry/gobject.h|#include "../core/gel/zobject.h"'; do
        target=${plant%%|*}
        [ -f "$tmp/$target" ] || { echo "no file $target to plant in" >&2; exit 1; }
        rm -rf "$tmp/core" "$tmp/scene"
        cp -r "$engine/core" "$engine/scene" "$tmp/"
        echo "${plant#*|}" >> "$tmp/$target"
        if check "$tmp" 2>/dev/null; then
            echo "not caught: $target with ${plant#*|}" >&2; exit 1
        fi
    done
    echo "include rules: every planted crossing caught"
    exit 0
fi
check "$1"
echo "include rules: kept"
