#!/bin/sh
# A traced run killed midway leaves a trace whose every complete line is an event, and which
# replays with the shipped DLL to exit 0 up to where it ends, saying so: first killed while
# the settings dialog waits for a key (the entries under way have no answer yet), then that
# trace cut inside its last line, then an export whose host process ends at chosen host calls
# (faults.killAtCall): a seeded sample of every k from the first call to one past the last
# (TRACE_KILL_SEED, 34 unless given; TRACE_KILL_CASES, 24 unless given, "all" for every k;
# TRACE_KILL_AT=K,K,... runs those alone), run in parallel processes, each trace holding exactly
# the calls made before its k.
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
# An export: 12 WZ documents of 4 lines in May, each linked by an invoice of its own, run twice,
# then both hooks (the order-number prompt typed into, WZ documents marked) and unregistration.
docs = []
for n in range(12):
    docs.append({"key": 10000 + n, "key2": 1, "type": "WZ", "number": f"WZ/{n}/05/16", "date": "2016-05-03",
                 "counterparty": 501, "recipient": 502, "note": "Dostawa",
                 "lines": [{"article": 7 + k % 3, "name": f"Towar {k}", "quantity": 1000 * (k + 1), "warehouse": 1,
                            "value176": 1250 * (k + 1), "price192": 1250.0} for k in range(4)]})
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
                     {"do": "recordHook", "document": 10003, "event": 2001, "sub": 806, "keys": ["type:#1:ZAM/9", "F12"]},
                     {"do": "eventHook", "number": 537, "controls": {"0x4105": "DORV", "0x4001": 0},
                      "calls": [{"code": 0, "kind": -2}, {"code": "Insert", "kind": 1, "row": 0},
                                {"code": "Insert", "kind": 1, "row": 1}]},
                     {"do": "unregister"}]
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

# The export ended at the k-th host call: the whole run's calls first (its trace holds each of
# them, replays whole), then each chosen k in a process of its own.
PYTHONPATH="$root/tools" python3 - "$root" "$build" "$out" <<'PY' || exit 1
import concurrent.futures, json, os, random, shutil, subprocess, sys
import trace_format
root, build, out = sys.argv[1:4]
scenario = json.load(open(f"{out}/export.json", encoding="utf-8"))

def run(name, kill_at):
    folder = f"{out}/{name}"
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(f"{folder}/plugin")
    shutil.copy(f"{build}/bin/ExportWZDorvTrace.dll", f"{folder}/plugin/")
    s = dict(scenario, faults={"killAtCall": kill_at} if kill_at else {})
    json.dump(s, open(f"{folder}/scenario.json", "w", encoding="utf-8"), ensure_ascii=False)
    ran = subprocess.run([f"{root}/tools/hostsim", "run", f"{folder}/scenario.json", "--out", f"{folder}/run",
                          "--plugin", f"{folder}/plugin/ExportWZDorvTrace.dll"],
                         stdin=subprocess.DEVNULL, capture_output=True, text=True)
    traces = [f for f in os.listdir(f"{folder}/plugin") if f.endswith(".jsonl")]
    assert len(traces) == 1, f"{name}: {len(traces)} traces beside the DLL; the run said: {ran.stderr}"
    trace = f"{folder}/plugin/{traces[0]}"
    replayed = subprocess.run([f"{root}/tools/hostsim", "replay", trace, "--out", f"{folder}/replay",
                               "--plugin", f"{build}/bin/ExportWZDorv.dll"],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True)
    return ran, trace, replayed

def host_calls(events):
    return [e for e in events if e["event"] == "call" and e["ordinal"] != 0]

whole, trace, replayed = run("whole", None)
assert whole.returncode == 0, f"the whole export answered {whole.returncode}: {whole.stderr}"
calls = sum(json.load(open(f"{out}/whole/run/state.json"))["hostCalls"].values())
recorded = host_calls(trace_format.read(trace).events)
assert len(recorded) == calls, f"the whole run's trace holds {len(recorded)} host calls, the host counted {calls}"
assert open(trace, "rb").read().endswith(b"\n"), "the whole run's trace is not cut to its length"
assert replayed.returncode == 0 and "cut short" not in replayed.stderr, \
    f"the whole trace replays to {replayed.returncode}: {replayed.stderr}"

seed = int(os.environ.get("TRACE_KILL_SEED", "34"))
wanted = os.environ.get("TRACE_KILL_CASES", "24")
if os.environ.get("TRACE_KILL_AT"):
    chosen = sorted(int(k) for k in os.environ["TRACE_KILL_AT"].split(","))
elif wanted == "all" or int(wanted) >= calls:
    chosen = list(range(1, calls + 2))
else:
    # One k from each of `wanted` equal bands of the calls, the first and the last call, and one
    # past the last (a run that ends whole).
    rng, bands = random.Random(seed), int(wanted)
    chosen = sorted({1, calls, calls + 1} |
                    {rng.randint(calls * b // bands + 1, calls * (b + 1) // bands) for b in range(bands)})
print(f"the export makes {calls} host calls; seed {seed}: k = {chosen}", flush=True)

def check(k):
    ran, trace, replayed = run(f"kill{k}", k)
    said = f"k={k}: the run said {ran.stderr!r}; the replay said {replayed.stderr!r}"
    reading = trace_format.read(trace)
    events = reading.events
    assert events and events[0]["event"] == "trace", f"k={k}: no trace header"
    assert not reading.torn, f"k={k}: the trace's last line is cut: {reading.torn[:80]!r}"
    made = host_calls(events)
    if k > calls:
        assert ran.returncode == 0, said
        assert len(made) == calls and open(trace, "rb").read().endswith(b"\n"), f"k={k}: not the whole trace"
        assert replayed.returncode == 0 and "cut short" not in replayed.stderr, said
        return f"k={k}: the run ended whole, its trace replays whole"
    assert ran.returncode == 137, f"k={k}: the run answered {ran.returncode}, not 137; " + said
    assert "faults.killAtCall ended the host process" in ran.stderr, said
    transcript = [json.loads(l) for l in open(f"{out}/kill{k}/run/transcript.jsonl", encoding="utf-8")]
    ended = [e for e in transcript if e.get("event") == "fault" and e.get("injected")]
    assert [e["when"] for e in ended] == [f"host call {k}"], f"k={k}: the host did not end at call {k}: {ended}"
    assert transcript[-1].get("event") == "interrupted", f"k={k}: the transcript does not say the run was cut short"
    assert not os.path.exists(f"{out}/kill{k}/run/state.json"), f"k={k}: the killed host wrote state.json"
    assert open(trace, "rb").read().endswith(b"\0"), f"k={k}: the killed run's trace was cut to its length"
    # Every call made before the k-th: returned ones have their line, and those under way when
    # the host ended (each with an entry made inside it and not answered) have none.
    answered = {e["seq"] for e in events if e["event"] == "answer"}
    open_within = sorted(e["within"] for e in events
                         if e["event"] == "entry" and e["seq"] not in answered and e.get("within"))
    assert len(made) + len(open_within) == k - 1, \
        f"k={k}: {len(made)} calls recorded and {len(open_within)} under way, not the {k - 1} made before"
    # The calls that returned before the end are the whole run's first ones (a trace writes a
    # call as it returns).
    assert [(e["seq"], e["ordinal"]) for e in made] == [(e["seq"], e["ordinal"]) for e in recorded[:len(made)]], \
        f"k={k}: the calls recorded are not the whole run's first {len(made)}"
    assert replayed.returncode == 0, f"k={k}: the replay answered {replayed.returncode}; " + said
    if open_within:
        # The replay counts every recorded call (the binder's route calls too) and stops at the
        # outermost call under way.
        before = sum(1 for e in events if e["event"] == "call" and e["seq"] < open_within[0])
        assert f"the trace ends inside host call {before + 1} (" in replayed.stderr, \
            f"k={k}: the replay does not end inside host call {before + 1}; " + said
        return f"k={k}: {len(made)} calls recorded, {len(open_within)} under way; the replay ends inside call {before + 1}"
    assert "the trace ends here (its run was cut short)" in replayed.stderr, \
        f"k={k}: the replay does not say the trace ends early; " + said
    return f"k={k}: {len(made)} calls recorded; the replay ends after them, every one matched"

workers = max(1, min(3, os.cpu_count() or 1))
with concurrent.futures.ThreadPoolExecutor(workers) as pool:
    failures = 0
    futures = {pool.submit(check, k): k for k in chosen}
    for future in concurrent.futures.as_completed(futures):
        try:
            print(future.result(), flush=True)
        except AssertionError as e:
            failures += 1
            print(f"FAIL: {e}", flush=True)
sys.exit(1 if failures else 0)
PY
echo "trace interrupted: ok"
