#!/bin/sh
# A traced run killed midway leaves a trace whose every complete line is an event, and which
# replays with the shipped DLL to exit 0 up to where it ends, saying so: first killed while
# the settings dialog waits for a key (the entries under way have no answer yet), then killed
# at random moments of a long export (a line being written then is cut, left out and said).
set -u
root="$1"; build="$2"
export BUILD_DIR="$build" HOSTSIM_NO_BUILD=1
fail() { echo "FAIL: $*"; exit 1; }
out="$build/test-out/trace-interrupted"
rm -rf "$out"; mkdir -p "$out/plugin"
cp "$build/bin/ExportWZDorvTrace.dll" "$out/plugin/"

# The trace read as the tools read it: every complete line an event, the cut last line told.
check_trace() {  # TRACE WHAT: prints the events' count; the python part fails the check
  PYTHONPATH="$root/tools" python3 - "$1" "$2" <<'PY'
import sys
import trace_format
reading = trace_format.read(sys.argv[1])
events = reading.events
assert events and events[0]["event"] == "trace", "no trace header"
what = sys.argv[2]
if what == "dialog":
    answered = {e["seq"] for e in events if e["event"] == "answer"}
    open_entries = [e["entry"] for e in events if e["event"] == "entry" and e["seq"] not in answered]
    assert "menuCommand" in open_entries, f"the menu command is not under way: {open_entries}"
    # The report dialog's handler opened the settings dialog, which waits for the key.
    assert "reportDialog" in open_entries, f"the report dialog's handler is not under way: {open_entries}"
    assert any(e["event"] == "entry" and e["entry"] == "settingsDialog" for e in events), "the settings dialog never opened"
    assert any(e["event"] == "call" for e in events), "no host call recorded"
print(f"{len(events)} whole lines, {len(reading.torn)} bytes of a cut line after them")
PY
}

# Replays a trace with the shipped DLL: exit 0, and stderr says where the trace ended.
check_replay() {  # TRACE NAME [whole]
  "$root/tools/hostsim" replay "$1" --out "$out/$2" --plugin "$build/bin/ExportWZDorv.dll" \
    >"$out/$2.out" 2>"$out/$2.err"
  status=$?
  [ "$status" -eq 0 ] || { cat "$out/$2.err"; fail "$2: the replay of what was left answered $status"; }
  [ "${3:-}" = whole ] && return 0
  grep -q "cut short\|is cut" "$out/$2.err" || { cat "$out/$2.err"; fail "$2: the replay does not say the trace ends early"; }
}

python3 - "$root/samples/hand.json" "$out/scenario.json" "$out/export.json" <<'PY'
import json, sys
scenario = json.load(open(sys.argv[1], encoding="utf-8"))
scenario["steps"] = [{"do": "register"}, {"do": "initialise", "keys": ["notice:1"]},
                     {"do": "menu", "command": 31036, "keys": ["F11"]}]
json.dump(scenario, open(sys.argv[2], "w", encoding="utf-8"), ensure_ascii=False)
# A long export: 300 WZ documents of 10 lines in May, each linked by an invoice of its own.
docs = []
for n in range(300):
    docs.append({"key": 10000 + n, "key2": 1, "type": "WZ", "number": f"WZ/{n}/05/16", "date": "2016-05-03",
                 "counterparty": 501, "recipient": 502, "note": "Dostawa",
                 "lines": [{"article": 7 + k % 3, "name": f"Towar {k}", "quantity": 1000 * (k + 1), "warehouse": 1,
                            "value176": 1250 * (k + 1), "price192": 1250.0} for k in range(10)]})
    docs.append({"key": 20000 + n, "key2": 1, "type": "FV", "number": f"FV/{n}/05/16",
                 "invoiceNumber": f"FV/{n}/05/16", "date": "2016-05-20", "counterparty": 501,
                 "links": [{"kind": 4, "note": f"Nr zam.:ZAM/{n};", "wzNumber": f"WZ/{n}/05/16",
                            "wzKey": 10000 + n, "wzKey2": 1}]})
scenario["documents"] = docs
scenario["host"] = {"today": "2016-05-31", "time": "16:45:00"}
scenario["steps"] = [{"do": "register"}, {"do": "initialise", "keys": ["notice:1"]},
                     {"do": "menu", "command": 31036,
                      "keys": ["F11", "F2", "pick:1", "F3", "pick:501", "F12", "F4", "pick:1", "F12"]},
                     {"do": "menu", "command": 31036, "keys": ["F12"]},
                     {"do": "menu", "command": 31036, "keys": ["F12"]}, {"do": "unregister"}]
json.dump(scenario, open(sys.argv[3], "w", encoding="utf-8"), ensure_ascii=False)
PY

# Standard input stays open and silent: the run waits for the next key, in the settings dialog.
. "$root/tests/waiting_run.sh"
waiting_run run --scenario "$out/scenario.json" --plugin "$out/plugin/ExportWZDorvTrace.dll" setsid
kill -KILL "-$run" 2>/dev/null
wait "$run" 2>/dev/null
kill "$writer" 2>/dev/null
trace=$(ls "$out/plugin/"*.jsonl 2>/dev/null | head -1)
[ -n "$trace" ] || { cat "$out/run.err"; fail "no trace beside the DLL"; }
summary=$(check_trace "$trace" dialog) || exit 1
echo "killed in the dialog: $summary"
check_replay "$trace" replay-dialog
# The same trace cut inside its last line, as a process killed while writing it leaves it: the
# line is left out and said.
python3 -c "import sys; open(sys.argv[2], 'wb').write(open(sys.argv[1], 'rb').read().rstrip(b'\0')[:-9])" \
  "$trace" "$out/cut.jsonl"
check_replay "$out/cut.jsonl" replay-cut
grep -q "is cut" "$out/replay-cut.err" || { cat "$out/replay-cut.err"; fail "the replay does not say the last line is cut"; }

# The long export killed at random moments of its run: how long a whole one takes first.
mkdir -p "$out/whole"
cp "$build/bin/ExportWZDorvTrace.dll" "$out/whole/"
start=$(date +%s%N)
"$root/tools/hostsim" run "$out/export.json" --out "$out/whole-run" --plugin "$out/whole/ExportWZDorvTrace.dll" \
  </dev/null >"$out/whole.out" 2>&1 || { cat "$out/whole.out"; fail "the long export did not run"; }
took=$(( ($(date +%s%N) - start) / 1000000 ))
echo "the whole traced export takes $took ms"
for case in 1 2 3 4 5; do
  dir="$out/kill$case"
  mkdir -p "$dir"
  cp "$build/bin/ExportWZDorvTrace.dll" "$dir/"
  # A moment from a tenth of the whole run to three fifths of it (the export itself ends before
  # the process does: Wine takes its time to end it).
  at=$(python3 -c "import random; print(random.randint($took // 10, $took * 3 // 5))")
  setsid "$root/tools/hostsim" run "$out/export.json" --out "$dir/run" --plugin "$dir/ExportWZDorvTrace.dll" \
    </dev/null >"$dir.out" 2>&1 &
  pid=$!
  sleep "$(python3 -c "print($at / 1000)")"
  kill -KILL "-$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  trace=$(ls "$dir/"*.jsonl 2>/dev/null | head -1)
  if [ -z "$trace" ]; then echo "killed at $at ms: before the trace was made"; continue; fi
  if ! tr -d '\0' <"$trace" | grep -q .; then echo "killed at $at ms: before the trace's first line"; continue; fi
  summary=$(check_trace "$trace" export) || exit 1
  # A run that had ended cut its file to its length (a killed one leaves zero bytes after).
  if [ "$(tail -c 1 "$trace" | od -An -tx1 | tr -d ' ')" = 0a ]; then
    check_replay "$trace" "replay-kill$case" whole
    echo "killed at $at ms: $summary (the run had ended); it replays whole"
    continue
  fi
  check_replay "$trace" "replay-kill$case"
  echo "killed at $at ms: $summary; the replay: $(grep -o 'line [0-9]* is cut[^)]*)\|cut short' "$out/replay-kill$case.err" | head -2 | tr '\n' ' ')"
done
echo "trace interrupted: ok"
