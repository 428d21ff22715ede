#!/bin/sh
# Checks that a shared library defines exactly the dynamic symbols given.
#   check_exports.sh LIBRARY SYMBOL...
set -eu
library=$1
shift
expected=$(printf '%s\n' "$@" | sort)
actual=$(nm -D --defined-only "$library" | awk '{ print $NF }' | sort)
if [ "$actual" != "$expected" ]; then
    echo "defined dynamic symbols of $library:"
    echo "$actual"
    echo "expected:"
    echo "$expected"
    exit 1
fi
echo "exports: $actual"
