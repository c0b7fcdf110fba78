#!/bin/sh
# The tracing exists only in the trace build: the shipped DLL holds none of its texts and
# imports none of the file and mapping calls it writes with; the trace build holds both.
set -u
shipped="$1"; traced="$2"
for text in '.jsonl' '"event":"entry"'; do
  grep -qF "$text" "$shipped" && { echo "FAIL: the shipped DLL holds $text"; exit 1; }
  grep -qF "$text" "$traced" || { echo "FAIL: the trace build lacks $text"; exit 1; }
done
imports() { i686-w64-mingw32-objdump -p "$1" | awk '$1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ && NF == 3 { print $3 }'; }
for fn in CreateFileW CreateFileMappingW MapViewOfFile; do
  imports "$shipped" | grep -qx "$fn" && { echo "FAIL: the shipped DLL imports $fn"; exit 1; }
  imports "$traced" | grep -qx "$fn" || { echo "FAIL: the trace build does not import $fn"; exit 1; }
done
echo "tracing only in the trace build: ok"
