#!/bin/sh
# A traced run killed midway (here while the settings dialog waits for a key) leaves a trace
# whose every complete line is an event: the entries under way have no answer yet, and the
# last line written is whole.
set -u
root="$1"; build="$2"
out="$build/test-out/trace-interrupted"
rm -rf "$out"; mkdir -p "$out/plugin"
cp "$build/bin/ExportWZDorvTrace.dll" "$out/plugin/"
winpath() { p=$(realpath -m "$1"); printf 'Z:%s' "$(printf '%s' "$p" | tr '/' '\\')"; }

python3 - "$root/samples/hand.json" "$out/scenario.json" <<'PY'
import json, sys
scenario = json.load(open(sys.argv[1], encoding="utf-8"))
scenario["steps"] = [{"do": "register"}, {"do": "initialise", "keys": ["notice:1"]},
                     {"do": "menu", "command": 31036, "keys": ["F11"]}]
json.dump(scenario, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
PY

# Standard input stays open and silent: the run waits for the next key.
mkfifo "$out/keys"
sleep 120 > "$out/keys" &
holder=$!
"$build/wine-run" "$build/bin/hostsim.exe" run "$(winpath "$out/scenario.json")" --out "$(winpath "$out/run")" \
  --plugin "$(winpath "$out/plugin/ExportWZDorvTrace.dll")" --keys - < "$out/keys" > "$out/stdout" 2>&1 &
run=$!
trace=""
tries=0
while [ "$tries" -lt 300 ]; do
  trace=$(ls "$out/plugin/"*.jsonl 2>/dev/null | head -1)
  [ -n "$trace" ] && grep -q '"entry":"settingsDialog"' "$trace" && grep -q 'key>' "$out/stdout" && break
  sleep 0.1; tries=$((tries + 1))
done
kill -9 "$run" 2>/dev/null
wait "$run" 2>/dev/null
kill "$holder" 2>/dev/null
[ -n "$trace" ] || { echo "FAIL: no trace beside the DLL"; cat "$out/stdout"; exit 1; }

python3 - "$trace" <<'PY' || exit 1
import json, sys
data = open(sys.argv[1], "rb").read()
lines = data.split(b"\n")
complete, torn = lines[:-1], lines[-1]
events = [json.loads(line) for line in complete]
assert events and events[0]["event"] == "trace", "no trace header"
answered = {e["seq"] for e in events if e["event"] == "answer"}
open_entries = [e["entry"] for e in events if e["event"] == "entry" and e["seq"] not in answered]
assert "menuCommand" in open_entries, f"the menu command is not under way: {open_entries}"
assert any(e["event"] == "call" for e in events), "no host call recorded"
print(f"trace interrupted: {len(events)} whole lines, {len(torn)} bytes after the last, "
      f"entries under way: {open_entries}")
PY
