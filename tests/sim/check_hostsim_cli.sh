#!/bin/sh
# tools/hostsim as other tools use it: a fixture runs (exit 0) and writes its outputs, a
# fixture based on the base world too (composed first); a scenario that cannot be read exits 2
# with the field named on stderr; a script error exits 3 and says why on stderr, an aborted
# host process exits 134 and says so; the example of sim/README.md runs
# and writes the line it promises. --out never destroys: a folder of someone's files, or a
# file, is refused (exit 2) and left whole; an earlier run's folder is emptied whatever was
# added to it since, a link in it removed as a link and what it points to left. "basedOn" with
# "./" or "../" is relative to the fixture's folder; a base that is not found, a cycle of bases
# and a base nested too deep are one line and exit 2.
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
"$root/tools/hostsim" run "$out/keys.json" --out "$out/keys" >/dev/null 2>"$out/keys.err"
status=$?
[ "$status" -eq 3 ] || { echo "FAIL: leftover keys exited $status"; exit 1; }
grep -q '^hostsim: script error: .*Esc' "$out/keys.err" || { echo "FAIL: the script error's reason is not on stderr"; cat "$out/keys.err"; exit 1; }
# A host process that aborts (the C runtime's abort answers 3 as well) is said to have
# aborted, with its own status, not taken for a script error.
"$root/tools/hostsim" run "$root/tests/scenarios/load/compatible_host.json" --out "$out/aborted" \
  --plugin "$build/test-plugins/aborting_plugin.dll" >/dev/null 2>"$out/aborted.err"
status=$?
[ "$status" -eq 134 ] && grep -q 'aborted' "$out/aborted.err" && ! grep -q 'script error' "$out/aborted.err" ||
  { echo "FAIL: an aborted host process exited $status"; cat "$out/aborted.err"; exit 1; }
# The example of the scenario format's page runs as it says.
sed -n '/^<!-- example -->$/,/^```$/p' "$root/sim/README.md" | sed '1,2d;$d' > "$out/example.json"
"$root/tools/hostsim" run "$out/example.json" --out "$out/example" >/dev/null 2>&1
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: the example of sim/README.md exited $status"; exit 1; }
line=$(sed -n 2p "$out/example/data/EXPORT/MAGAZYN GŁÓWNY/1605.csv" | iconv -f CP1250 -t UTF-8 | tr '\t' '|' | tr -d '\r')
[ "$line" = "FV/3/16|WZ/12/16|Płock, ul. Długa 1|ŚR-M6|Śruba M6|2.5|12.50|Dorv sp. z o.o.|DORV|ZAM/77|31.25" ] ||
  { echo "FAIL: the example's export line is '$line'"; exit 1; }
fixture="$root/tests/scenarios/load/compatible_host.json"
mkdir -p "$out/mine/sub" "$out/elsewhere"
echo notes >"$out/mine/notes.txt"; echo more >"$out/mine/sub/more.txt"; echo kept >"$out/elsewhere/kept.txt"
for given in mine mine/notes.txt; do
  "$root/tools/hostsim" run "$fixture" --out "$out/$given" >/dev/null 2>"$out/refused.err"
  status=$?
  [ "$status" -eq 2 ] || { echo "FAIL: --out $given exited $status"; exit 1; }
  [ "$(wc -l <"$out/refused.err")" -eq 1 ] || { echo "FAIL: --out $given is not refused in one line"; cat "$out/refused.err"; exit 1; }
done
[ "$(cat "$out/mine/notes.txt")" = notes ] && [ "$(cat "$out/mine/sub/more.txt")" = more ] ||
  { echo "FAIL: a refused --out lost its files"; exit 1; }
echo added >"$out/ok/added.txt"
ln -s "$out/elsewhere" "$out/ok/link"
ln -s "$out/elsewhere" "$out/ok/data/link"
"$root/tools/hostsim" run "$fixture" --out "$out/ok" >/dev/null 2>&1
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: a run into an earlier run's folder exited $status"; exit 1; }
[ ! -e "$out/ok/added.txt" ] && [ ! -L "$out/ok/link" ] && [ ! -L "$out/ok/data/link" ] ||
  { echo "FAIL: an earlier run's folder was not emptied"; exit 1; }
[ "$(cat "$out/elsewhere/kept.txt" 2>/dev/null)" = kept ] || { echo "FAIL: emptying followed a link"; exit 1; }

mkdir -p "$out/fixtures/sub"
cp "$fixture" "$out/fixtures/base.json"
printf '{"basedOn": "../base.json", "host": {"stateWord": 5}}' >"$out/fixtures/sub/relative.json"
"$root/tools/hostsim" run "$out/fixtures/sub/relative.json" --out "$out/relative" >/dev/null 2>&1
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: a fixture based on ../base.json exited $status"; exit 1; }
grep -q '"register","result":0' "$out/relative/transcript.jsonl" || { echo "FAIL: the relative base was not composed"; exit 1; }
printf '{"basedOn": "./missing.json"}' >"$out/fixtures/no-base.json"
"$root/tools/hostsim" run "$out/fixtures/no-base.json" --out "$out/no-base" >/dev/null 2>"$out/no-base.err"
status=$?
[ "$status" -eq 2 ] || { echo "FAIL: a missing base exited $status"; exit 1; }
[ "$(wc -l <"$out/no-base.err")" -eq 1 ] && grep -q 'missing.json' "$out/no-base.err" ||
  { echo "FAIL: a missing base is not one line naming it"; cat "$out/no-base.err"; exit 1; }
# Bases that lead back to a fixture of their own chain, and a base nested past what the
# simulator reads: one line each, exit 2, no traceback.
python3 -c 'print("[" * 100000 + "]" * 100000)' >"$out/fixtures/deep.json"
printf '{"basedOn": "./deep.json"}' >"$out/fixtures/on-deep.json"
printf '{"basedOn": "./on-self.json"}' >"$out/fixtures/on-self.json"
printf '{"basedOn": "./cycle-b.json"}' >"$out/fixtures/cycle-a.json"
printf '{"basedOn": "./cycle-a.json"}' >"$out/fixtures/cycle-b.json"
for hostile in on-deep on-self cycle-a; do
  "$root/tools/hostsim" run "$out/fixtures/$hostile.json" --out "$out/$hostile" >/dev/null 2>"$out/$hostile.err"
  status=$?
  [ "$status" -eq 2 ] && [ "$(wc -l <"$out/$hostile.err")" -eq 1 ] && ! grep -q Traceback "$out/$hostile.err" ||
    { echo "FAIL: basedOn $hostile exited $status"; cat "$out/$hostile.err"; exit 1; }
done
grep -q 'a cycle of basedOn' "$out/cycle-a.err" && grep -q 'nested deeper than 64' "$out/on-deep.err" ||
  { echo "FAIL: a cycle or deep base not named as such"; cat "$out/cycle-a.err" "$out/on-deep.err"; exit 1; }
echo "hostsim command line: ok"
