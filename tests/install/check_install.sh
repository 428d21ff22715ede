#!/usr/bin/env bash
# Installs the build to a temporary prefix, then builds a tiny host against
# the installed package twice: with find_package(zelloid) and with pkg-config.
set -euo pipefail
build_dir=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" --component Unspecified >/dev/null
test -f "$work/prefix/include/zelloid/zelloid.h"
test -f "$work/prefix/include/zelloid/zelloid_types.h"

cmake -S "$source_dir" -B "$work/host" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/host" >/dev/null
LD_LIBRARY_PATH="$work/prefix/lib" "$work/host/tiny_host"

libdir=$(ls -d "$work/prefix"/lib* | head -n 1)
export PKG_CONFIG_PATH="$libdir/pkgconfig"
c++ -std=c++17 "$source_dir/tiny_host.cpp" -o "$work/tiny_host_pc" $(pkg-config --cflags --libs zelloid)
LD_LIBRARY_PATH="$libdir" "$work/tiny_host_pc"
echo "install package found by CMake and by pkg-config"
