#!/usr/bin/env bash
# Compares the names that a Windows DLL exports, demangled, with the list of
# names the engine exports (the one the ELF library's check uses).
#   check_dll_exports.sh DLL OBJDUMP CXXFILT EXPECTED
# The runtime's record names differ by platform and are mapped to the ELF
# ones: FILE is struct _iobuf (msvcrt) where glibc has _IO_FILE, and the
# Win32 POINT is struct tagPOINT. A 32-bit DLL lists the same names: C++
# names carry no calling-convention decoration (demangled without stripping
# a leading underscore: -n), and the linker drops the
# leading underscore of the C-level names.
set -euo pipefail
dll=$1 objdump=$2 cxxfilt=$3 expected=$4
export LC_ALL=C
actual=$("$objdump" -p "$dll" |
    sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' |
    "$cxxfilt" -n |
    sed -e 's/\b_iobuf\b/_IO_FILE/g' -e 's/\btagPOINT\b/POINT/g' |
    sort -u)
wanted=$(sort -u "$expected")
if [ -z "$actual" ]; then
    echo "no export table found in $dll" >&2
    exit 1
fi
if [ "$actual" != "$wanted" ]; then
    echo "exported names of $dll differ (< missing, > unexpected):"
    diff <(echo "$wanted") <(echo "$actual") | grep '^[<>]' | head -40 || true
    exit 1
fi
echo "$(echo "$actual" | wc -l) exported names as listed"
