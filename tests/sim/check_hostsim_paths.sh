#!/bin/sh
# tools/hostsim with --out and --data named with Polish letters and spaces: the names are kept,
# the transcript, steps.json and state.json are where --out says, the export files in --data,
# and no other folder is made. A name the Windows code page cannot hold is refused in one line
# (exit 2), nothing made.
set -u
root="$1"; build="$2"
out="$build/test-out/paths"
export BUILD_DIR="$build" HOSTSIM_NO_BUILD=1
rm -rf "$out"; mkdir -p "$out"
fixture="$root/tests/scenarios/run/full_report_silent.json"

for data in "" "$out/dane żółw ĄĘ"; do
  dir="$out/wyniki ŁÓDŹ 1"
  rm -rf "$dir"
  if [ -n "$data" ]; then
    "$root/tools/hostsim" run "$fixture" --out "$dir" --data "$data" >/dev/null 2>"$out/err"
  else
    "$root/tools/hostsim" run "$fixture" --out "$dir" >/dev/null 2>"$out/err"
  fi
  status=$?
  [ "$status" -eq 0 ] || { echo "FAIL: --out '$dir' --data '$data' exited $status"; cat "$out/err"; exit 1; }
  for f in transcript.jsonl steps.json state.json; do
    [ -s "$dir/$f" ] || { echo "FAIL: no $f in '$dir'"; ls -la "$out"; exit 1; }
  done
  [ -n "$data" ] || data="$dir/data"
  [ -n "$(find "$data/EXPORT" -name '1605.csv' 2>/dev/null)" ] || { echo "FAIL: no export in '$data'"; exit 1; }
done
[ "$(ls "$out" | grep -cv '^err$')" -eq 2 ] || { echo "FAIL: folders made beside the given ones:"; ls "$out"; exit 1; }

"$root/tools/hostsim" run "$fixture" --out "$out/Добро" >/dev/null 2>"$out/err"
status=$?
[ "$status" -eq 2 ] && [ "$(wc -l <"$out/err")" -eq 1 ] && grep -q 'Добро' "$out/err" ||
  { echo "FAIL: a name outside the code page exited $status"; cat "$out/err"; exit 1; }
[ ! -e "$out/Добро" ] || { echo "FAIL: a refused --out was made"; exit 1; }
echo "hostsim paths: ok"
