#!/bin/sh
# tools/hostsim as other tools use it: a fixture runs (exit 0) and writes its outputs, a
# fixture based on the base world too (composed first); a scenario that cannot be read exits 2
# with the field named on stderr; a script error exits 3.
set -u
root="$1"; build="$2"
out="$build/test-out/cli"
export BUILD_DIR="$build" HOSTSIM_NO_BUILD=1
rm -rf "$out"; mkdir -p "$out"

"$root/tools/hostsim" run "$root/tests/scenarios/load/compatible_host.json" --out "$out/ok" >/dev/null 2>&1
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: fixture exited $status"; exit 1; }
for f in transcript.jsonl state.json data; do
  [ -e "$out/ok/$f" ] || { echo "FAIL: no $f"; exit 1; }
done
grep -q '"event":"register","result":0,"name":"Raport WZ Dorv"' "$out/ok/transcript.jsonl" ||
  { echo "FAIL: no registration in the transcript"; exit 1; }

"$root/tools/hostsim" run "$root/tests/scenarios/run/full_report_silent.json" --out "$out/based" >/dev/null 2>&1
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: fixture based on the world exited $status"; exit 1; }
[ -n "$(find "$out/based/data/EXPORT" -name '1605.csv' 2>/dev/null)" ] ||
  { echo "FAIL: the composed world exported nothing"; exit 1; }

printf '{"host": {"silnet": true}}' > "$out/bad.json"
"$root/tools/hostsim" run "$out/bad.json" --out "$out/bad" 2>"$out/bad.err" >/dev/null
status=$?
[ "$status" -eq 2 ] || { echo "FAIL: bad scenario exited $status"; exit 1; }
grep -q 'scenario.host.silnet' "$out/bad.err" || { echo "FAIL: stderr does not name the field"; cat "$out/bad.err"; exit 1; }

printf '{"steps": [{"do": "register", "keys": ["Esc"]}]}' > "$out/keys.json"
"$root/tools/hostsim" run "$out/keys.json" --out "$out/keys" >/dev/null 2>&1
status=$?
[ "$status" -eq 3 ] || { echo "FAIL: leftover keys exited $status"; exit 1; }
echo "hostsim command line: ok"
