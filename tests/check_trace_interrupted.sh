#!/bin/sh
# A traced run killed midway (here while the settings dialog waits for a key) leaves a trace
# whose every complete line is an event: the entries under way have no answer yet, and the
# last line written is whole.
set -u
root="$1"; build="$2"
export BUILD_DIR="$build" HOSTSIM_NO_BUILD=1
fail() { echo "FAIL: $*"; exit 1; }
out="$build/test-out/trace-interrupted"
rm -rf "$out"; mkdir -p "$out/plugin"
cp "$build/bin/ExportWZDorvTrace.dll" "$out/plugin/"

python3 - "$root/samples/hand.json" "$out/scenario.json" <<'PY'
import json, sys
scenario = json.load(open(sys.argv[1], encoding="utf-8"))
scenario["steps"] = [{"do": "register"}, {"do": "initialise", "keys": ["notice:1"]},
                     {"do": "menu", "command": 31036, "keys": ["F11"]}]
json.dump(scenario, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
PY

# Standard input stays open and silent: the run waits for the next key, in the settings dialog.
. "$root/tests/waiting_run.sh"
waiting_run run --scenario "$out/scenario.json" --plugin "$out/plugin/ExportWZDorvTrace.dll" setsid
kill -KILL "-$run" 2>/dev/null
wait "$run" 2>/dev/null
kill "$writer" 2>/dev/null
trace=$(ls "$out/plugin/"*.jsonl 2>/dev/null | head -1)
[ -n "$trace" ] || { cat "$out/run.err"; fail "no trace beside the DLL"; }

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
# The report dialog's handler opened the settings dialog, which waits for the key.
assert "reportDialog" in open_entries, f"the report dialog's handler is not under way: {open_entries}"
assert any(e["event"] == "entry" and e["entry"] == "settingsDialog" for e in events), "the settings dialog never opened"
assert any(e["event"] == "call" for e in events), "no host call recorded"
print(f"trace interrupted: {len(events)} whole lines, {len(torn)} bytes after the last, "
      f"entries under way: {open_entries}")
PY
