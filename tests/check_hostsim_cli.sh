#!/bin/sh
# tools/hostsim as other tools use it: a fixture runs (exit 0) and writes its outputs, a
# fixture based on the base world too (composed first); a scenario that cannot be read exits 2
# with the field named on stderr; a script error exits 3; the example of sim/README.md runs
# and writes the line it promises.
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
# The example of the scenario format's page runs as it says.
sed -n '/^<!-- example -->$/,/^```$/p' "$root/sim/README.md" | sed '1,2d;$d' > "$out/example.json"
"$root/tools/hostsim" run "$out/example.json" --out "$out/example" >/dev/null 2>&1
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: the example of sim/README.md exited $status"; exit 1; }
line=$(sed -n 2p "$out/example/data/EXPORT/MAGAZYN GŁÓWNY/1605.csv" | iconv -f CP1250 -t UTF-8 | tr '\t' '|' | tr -d '\r')
[ "$line" = "FV/3/16|WZ/12/16|Płock, ul. Długa 1|ŚR-M6|Śruba M6|2.5|12.50|Dorv sp. z o.o.|DORV|ZAM/77|31.25" ] ||
  { echo "FAIL: the example's export line is '$line'"; exit 1; }
echo "hostsim command line: ok"
