#!/usr/bin/env python3
"""For each fixture: the trace DLL runs it, tools/trace-anonymise replaces the business texts
of its trace, and then
- no business text of the world (counterparties' symbols, names and places, article names and
  indexes, warehouse names, notes) is left anywhere in the anonymised trace;
- the anonymised trace replays with the shipped DLL to exit 0, to export files of the same
  names' lengths, lines and columns, the numbers, dates and document numbers the same and
  every other column as long as before;
- tools/trace-to-scenario makes a scenario of it, which the shipped DLL runs to those files.
Then every other fixture (a world without steps runs the report once; a fixture that loads the
module twice, which leaves two traces, aside): its anonymised trace replays with the shipped
DLL to exit 0, three at a time.
Arguments: the source tree and the build tree."""
import concurrent.futures
import glob
import os
import re
import subprocess
import sys

root, build = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(root, "tools"))
import trace_format  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import traced_fixtures  # noqa: E402

out = os.path.join(build, "test-out", "trace-anonymise")
FIXTURES = ["export/collection_rules.json", "export/invoice_rules.json", "faults/full_run.json",
            "hooks/order_number_prompt.json", "hooks/order_number_prompt_note_halves.json",
            "hooks/wz_marking_other_counterparty.json"]
POLISH = {"ą": 0x86, "ć": 0x8D, "Ą": 0x8F, "Ę": 0x90, "ę": 0x91, "ł": 0x92, "Ć": 0x95, "Ś": 0x98, "Ł": 0x9C,
          "ś": 0x9E, "Ź": 0xA0, "Ż": 0xA1, "ó": 0xA2, "Ó": 0xA3, "ń": 0xA4, "Ń": 0xA5, "ź": 0xA6, "ż": 0xA7}
# A column that stays: a number, an amount, a quantity, a document number.
KEPT = re.compile(rb"^(-?[0-9]+(\.[0-9]+)?|[A-Z]{2}/[0-9/]+)$")


winpath = traced_fixtures.winpath


def hostsim(*args):
    return traced_fixtures.hostsim(build, *args)


def mazovia(text):
    return bytes(POLISH[c] if c in POLISH else ord(c) for c in text if c in POLISH or ord(c) < 128)


def business_texts(scenario):
    texts = set()
    for c in scenario.get("counterparties", []):
        texts.update([c.get("symbol", ""), c.get("name", ""), c.get("place", "")])
    for w in scenario.get("warehouses", []):
        texts.add(w.get("name", ""))
    for s in scenario.get("stock", []):
        texts.add(s.get("index", ""))
    for d in scenario.get("documents", []):
        texts.add(d.get("note", "").replace("Nr zam.:", "").split(";")[0])
        texts.update(d.get("note", "")[50:].split(";"))  # the second half a new order number keeps
        for line in d.get("lines", []):
            texts.add(line.get("name", ""))
    return {t.strip() for t in texts if len(t.strip()) >= 4 and any(c.isalpha() for c in t)}


def everything(reading):
    """Every byte the anonymised trace holds in its texts, hex and regions."""
    out = []

    def walk(value):
        if isinstance(value, dict):
            for key, v in value.items():
                if isinstance(v, bytes):
                    out.append(v)
                elif key in ("hex", "hexOut", "record") and isinstance(v, str):
                    out.append(bytes.fromhex(v))
                elif isinstance(v, str):
                    out.append(trace_format.text_bytes(v))
                else:
                    walk(v)
        elif isinstance(value, list):
            for v in value:
                walk(v)
    walk(reading.events)
    return b"\n".join(out)


failed = 0
for fixture, case, scenario, trace in traced_fixtures.traced_fixtures(root, build, FIXTURES, out):
    anonymised = os.path.join(case, "anonymised.jsonl")
    made = subprocess.run([os.path.join(root, "tools", "trace-anonymise"), trace, anonymised], capture_output=True)
    said = made.stdout.decode()
    if made.returncode != 0 or " texts, " not in said:
        print(f"FAIL {fixture}: trace-anonymise exited {made.returncode}\n{said}{made.stderr.decode()}")
        failed += 1
        continue

    left = everything(trace_format.read(anonymised))
    found = [t for t in business_texts(scenario)
             if mazovia(t) in left or t.encode("cp1250", "replace") in left]
    if found:
        print(f"FAIL {fixture}: the anonymised trace still holds {sorted(found)}")
        failed += 1
        continue

    status, errors = hostsim("replay", winpath(anonymised), "--out", winpath(os.path.join(case, "replayed")),
                             "--plugin", winpath(os.path.join(build, "bin", "ExportWZDorv.dll")))
    if status != 0:
        print(f"FAIL {fixture}: the anonymised trace replays to {status}\n{errors}")
        failed += 1
        continue
    before = traced_fixtures.data_files(os.path.join(case, "traced"))
    after = traced_fixtures.data_files(os.path.join(case, "replayed"))
    exported = sorted(p for p in before if p.endswith(".csv"))
    got = sorted(p for p in after if p.endswith(".csv"))
    problems = []
    if [len(p) for p in exported] != [len(p) for p in got]:
        problems.append(f"files {exported} against {got}")
    for old, new in zip(exported, got):
        a, b = before[old].split(b"\r\n"), after[new].split(b"\r\n")
        if len(a) != len(b):
            problems.append(f"{new}: {len(b)} lines, not {len(a)}")
            continue
        for x, y in zip(a, b):
            cx, cy = x.split(b"\t"), y.split(b"\t")
            if len(cx) != len(cy) or any(len(p) != len(q) or (KEPT.match(p) and p != q) for p, q in zip(cx, cy)):
                problems.append(f"{new}: {y!r:.200} against {x!r:.200}")
    if exported and before[exported[-1]] == after[got[-1]]:
        problems.append(f"{got[-1]} is the original file")
    if problems:
        print(f"FAIL {fixture}: the anonymised trace's files:\n  " + "\n  ".join(problems[:10]))
        failed += 1
        continue

    made = subprocess.run([os.path.join(root, "tools", "trace-to-scenario"), anonymised], capture_output=True)
    if made.returncode != 0:
        print(f"FAIL {fixture}: trace-to-scenario on the anonymised trace exited {made.returncode}\n"
              f"{made.stderr.decode()}")
        failed += 1
        continue
    with open(os.path.join(case, "from-trace.json"), "wb") as f:
        f.write(made.stdout)
    status, errors = hostsim("run", winpath(os.path.join(case, "from-trace.json")), "--out",
                             winpath(os.path.join(case, "rerun")), "--plugin",
                             winpath(os.path.join(build, "bin", "ExportWZDorv.dll")))
    rerun = traced_fixtures.data_files(os.path.join(case, "rerun"))
    differ = [p for p in got if rerun.get(p) != after[p]]
    if status != 0 or differ:
        print(f"FAIL {fixture}: the scenario of the anonymised trace exited {status}, files differ: {differ}\n{errors}")
        failed += 1
        continue
    print(f"ok {fixture}: {len(got)} export files alike; replaced: " + "; ".join(said.strip().splitlines()))


def others():
    scenarios = os.path.join(root, "tests", "scenarios")
    for path in sorted(glob.glob(os.path.join(scenarios, "**", "*.json"), recursive=True)):
        name = os.path.relpath(path, scenarios).replace(os.sep, "/")
        if name.startswith("hostile/") or name == "world.json" or name in FIXTURES:
            continue
        with open(path, encoding="utf-8") as f:
            if '"reload"' not in f.read():
                yield name


def replays_anonymised(fixture):
    case = os.path.join(out, "others", fixture.replace("/", "_").replace(".json", ""))
    scenario, status, errors, traces = traced_fixtures.traced_run(root, build, fixture, case)
    if status != 0 or len(traces) != 1:
        return f"FAIL {fixture}: the traced run exited {status} with {len(traces)} traces\n{errors}"
    anonymised = os.path.join(case, "anonymised.jsonl")
    made = subprocess.run([os.path.join(root, "tools", "trace-anonymise"), traces[0], anonymised], capture_output=True)
    if made.returncode != 0:
        return f"FAIL {fixture}: trace-anonymise exited {made.returncode}\n{made.stderr.decode()}"
    status, errors = hostsim("replay", winpath(anonymised), "--out", winpath(os.path.join(case, "replayed")),
                             "--plugin", winpath(os.path.join(build, "bin", "ExportWZDorv.dll")))
    if status != 0:
        return f"FAIL {fixture}: the anonymised trace replays to {status}\n{errors}"
    return ""


with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
    said = list(pool.map(replays_anonymised, list(others())))
for line in said:
    if line:
        print(line)
        failed += 1
print(f"every other fixture: {sum(1 for s in said if not s)} of {len(said)} anonymised traces replay")
sys.exit(1 if failed or traced_fixtures.traced_fixtures.failed else 0)
