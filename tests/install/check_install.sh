#!/usr/bin/env bash
# Installs the build to a temporary prefix, then builds tiny hosts against the
# installed packages: with find_package and with pkg-config, run once through
# LD_LIBRARY_PATH and once through the rpath the link line gives them.
#   check_install.sh <build dir> <this folder> [twkabout]
# With twkabout, the about-box library is checked too.
set -euo pipefail
build_dir=$1
source_dir=$2
about=0
[ "${3:-}" = "twkabout" ] && about=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build_dir" --prefix "$prefix" --component Unspecified >/dev/null
test -f "$prefix/include/zelloid/zelloid.h"
test -f "$prefix/include/zelloid/zelloid_types.h"
libdir=$(ls -d "$prefix"/lib* | head -n 1)

# The versioned shared object: the soname's link and the development link
# both lead to the file of the full version.
versioned() {  # versioned <name> <soname>
    local soname
    soname=$(readelf -d "$libdir/lib$1.so" | sed -n 's/.*Library soname: \[\(.*\)\].*/\1/p')
    [ "$soname" = "$2" ] || { echo "lib$1.so: soname '$soname', not $2"; exit 1; }
    test -L "$libdir/lib$1.so" && test -L "$libdir/$2"
    [ "$(readlink -f "$libdir/lib$1.so")" = "$(readlink -f "$libdir/$2")" ]
    [ -f "$(readlink -f "$libdir/$2")" ] && [ ! -L "$(readlink -f "$libdir/$2")" ]
}
versioned zelloid libzelloid.so.1
if [ $about -eq 1 ]; then
    test -f "$prefix/include/twkabout/twkabout.h"
    test -f "$prefix/include/twkabout/win32_types.h"
    versioned twkabout libtwkabout.so.1
fi

# find_package: the CMake packages.
cmake -S "$source_dir" -B "$work/host" -DCMAKE_PREFIX_PATH="$prefix" -DWITH_TWKABOUT=$([ $about -eq 1 ] && echo ON || echo OFF) >/dev/null
cmake --build "$work/host" >/dev/null
LD_LIBRARY_PATH="$libdir" "$work/host/tiny_host"
[ $about -eq 0 ] || LD_LIBRARY_PATH="$libdir" "$work/host/tiny_about_host"

# pkg-config: the line the README gives, run with LD_LIBRARY_PATH and then,
# linked with the rpath, with nothing set.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
hosts=(tiny_host:zelloid)
[ $about -eq 0 ] || hosts+=(tiny_about_host:twkabout)
for h in "${hosts[@]}"; do
    host=${h%%:*} package=${h#*:}
    c++ -std=c++17 "$source_dir/$host.cpp" -o "$work/${host}_pc" $(pkg-config --cflags --libs "$package")
    if readelf -d "$work/${host}_pc" | grep -q 'R.*PATH'; then echo "$host: a search path without -rpath"; exit 1; fi
    LD_LIBRARY_PATH="$libdir" "$work/${host}_pc"
    rpath=$(pkg-config --variable=libdir "$package")
    c++ -std=c++17 "$source_dir/$host.cpp" -o "$work/${host}_rpath" $(pkg-config --cflags --libs "$package") \
        -Wl,-rpath,"$rpath"
    readelf -d "$work/${host}_rpath" | grep -qF "[$rpath]" || { echo "$host: no rpath $rpath"; exit 1; }
    env -u LD_LIBRARY_PATH "$work/${host}_rpath"
done
echo "install packages found by CMake and by pkg-config"
