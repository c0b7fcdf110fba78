#!/bin/sh
# The shipped DLL exports exactly ordinals 30001, 30008, 30009 and 30010, with no names,
# and imports only system DLLs.
set -eu
dll="$1"
dump=$(i686-w64-mingw32-objdump -p "$dll")
fail() { echo "FAIL: $*"; echo "$dump" | sed -n '/Export Address/,/^$/p;/DLL Name/p'; exit 1; }

ordinals=$(echo "$dump" | sed -n 's/.*+base\[ *\([0-9]*\)\] [0-9a-f]* Export RVA.*/\1/p' | tr '\n' ' ')
[ "$ordinals" = "30001 30008 30009 30010 " ] || fail "exported ordinals are '$ordinals'"
echo "$dump" | grep -q '\[Name Pointer/Ordinal\] Table.*00000000' || fail "the export table has a name table"
echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -q '\[ *[0-9]*\]' && fail "exports have names"

imports=$(echo "$dump" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
for dll_name in $imports; do
  case "$dll_name" in
    kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|ntdll.dll) ;;
    *) fail "imports $dll_name" ;;
  esac
done
echo "exports: $ordinals; imports: $imports"
