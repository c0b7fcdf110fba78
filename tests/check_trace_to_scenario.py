#!/usr/bin/env python3
"""For each run fixture: the trace DLL runs it, tools/trace-to-scenario turns the trace into a
scenario, and the shipped DLL running that scenario writes the same files and document notes
(exit 0).
Arguments: the source tree and the build tree."""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import traced_fixtures  # noqa: E402

root, build = sys.argv[1], sys.argv[2]
out = os.path.join(build, "test-out", "trace-to-scenario")
FIXTURES = ["export/collection_rules.json", "export/invoice_rules.json", "faults/full_run.json",
            "hooks/order_number_blocked.json", "hooks/order_number_prompt.json",
            "hooks/order_number_unset_pairs.json", "hooks/wz_marking.json",
            "hooks/wz_marking_other_counterparty.json"]


def hostsim(scenario, run_dir, plugin):
    return traced_fixtures.hostsim(build, "run", traced_fixtures.winpath(scenario), "--out",
                                   traced_fixtures.winpath(run_dir), "--plugin", traced_fixtures.winpath(plugin))


failed = 0
for fixture, case, scenario, trace in traced_fixtures.traced_fixtures(root, build, FIXTURES, out):
    made = subprocess.run([os.path.join(root, "tools", "trace-to-scenario"), trace],
                          capture_output=True)
    if made.returncode != 0:
        print(f"FAIL {fixture}: trace-to-scenario exited {made.returncode}\n{made.stderr.decode()}")
        failed += 1
        continue
    with open(os.path.join(case, "from-trace.json"), "wb") as f:
        f.write(made.stdout)
    status, errors = hostsim(os.path.join(case, "from-trace.json"), os.path.join(case, "rerun"),
                             os.path.join(build, "bin", "ExportWZDorv.dll"))
    expected = traced_fixtures.data_files(os.path.join(case, "traced"), b"RUN")
    got = traced_fixtures.data_files(os.path.join(case, "rerun"), b"RUN")
    if status != 0 or expected != got:
        print(f"FAIL {fixture}: the scenario from the trace exited {status}\n{errors}")
        for path in sorted(set(expected) | set(got)):
            if expected.get(path) != got.get(path):
                print(f"  {path}: traced {expected.get(path)!r:.300}\n  {'':{len(path)}}  rerun  {got.get(path)!r:.300}")
        failed += 1
        continue
    # The notes the order-number prompt wrote, for the documents the trace showed.
    def notes(run_dir):
        with open(os.path.join(run_dir, "state.json"), encoding="utf-8") as f:
            return {d["key"]: d["note"] for d in json.load(f)["documents"]}
    before, after = notes(os.path.join(case, "traced")), notes(os.path.join(case, "rerun"))
    if any(before.get(key) != note for key, note in after.items()):
        print(f"FAIL {fixture}: the notes differ: {before} against {after}")
        failed += 1
        continue
    # Each document a record-hook step hooked is among them, so that the check above has its note.
    hooked = {step["document"] for step in scenario["steps"] if step.get("do") == "recordHook"}
    if any(key not in after or key not in before for key in hooked):
        print(f"FAIL {fixture}: the scenario from the trace lacks the hooked documents {sorted(hooked - set(after))}")
        failed += 1
        continue
    print(f"ok {fixture}: {len(got)} files and {len(after)} notes the same")
sys.exit(1 if failed or traced_fixtures.traced_fixtures.failed else 0)
