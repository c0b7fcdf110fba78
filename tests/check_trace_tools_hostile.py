#!/usr/bin/env python3
"""The trace tools on hostile traces: tools/trace-to-scenario, tools/trace-anonymise and the
replaying host (tools/hostsim replay) each refuse every one with exit status 2 and one line on
stderr naming the line and the field (the rules of the replaying host's reader), never with a
traceback. The table: tests/traces/hostile.json, each row a name, the lines after the header
(texts, a "repeat" of a text, or "hex" bytes) or a whole "file" (a text or "hex" bytes), the
line named and what the message says. Usage: check_trace_tools_hostile.py ROOT [BUILD_DIR]
(without BUILD_DIR, the replay is left out)."""
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

root = sys.argv[1]
build = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
table = json.load(open(os.path.join(root, "tests", "traces", "hostile.json"), encoding="utf-8"))
header = json.dumps(table["header"], separators=(",", ":"))


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def file_of(case):
    if "file" in case:
        whole = case["file"]
        return bytes.fromhex(whole["hex"]) if isinstance(whole, dict) else whole.encode("utf-8")
    lines = [case.get("header", header).encode("utf-8")]
    for line in case["lines"]:
        if isinstance(line, dict) and "hex" in line:
            line = bytes.fromhex(line["hex"])
        elif isinstance(line, dict):  # {"repeat": TEXT, "times": N, "then": TEXT}
            line = line["repeat"] * line["times"] + line.get("then", "") * line["times"]
        lines.append(line if isinstance(line, bytes) else line.encode("utf-8"))
    return b"".join(line + b"\n" for line in lines)


def tools(path, work):
    yield "trace-to-scenario", [sys.executable, os.path.join(root, "tools", "trace-to-scenario"), path]
    yield "trace-anonymise", [sys.executable, os.path.join(root, "tools", "trace-anonymise"), path,
                              os.path.join(work, "anonymised.jsonl")]
    if build:  # hostsim.exe of the build, as the other trace checks run it (the test run holds Wine)
        yield "replay", [os.path.join(build, "wine-run"), os.path.join(build, "bin", "hostsim.exe"), "replay",
                         winpath(path), "--out", winpath(os.path.join(work, "out"))]


def check(n, case, work):
    work = os.path.join(work, str(n))
    os.mkdir(work)
    path = os.path.join(work, "hostile.jsonl")
    with open(path, "wb") as f:
        f.write(file_of(case))
    failed = []
    for tool, command in tools(path, work):
        run = subprocess.run(command, capture_output=True, text=True, errors="replace", stdin=subprocess.DEVNULL)
        said = run.stderr.strip().splitlines()
        expected = f": line {case['at']}: {case['says']}"
        if run.returncode != 2 or len(said) != 1 or expected not in said[0] or "Traceback" in run.stderr:
            failed.append(f"{case['name']} ({tool}): exit {run.returncode}, stderr {run.stderr[-400:]!r}, "
                          f"expected {expected!r}")
    return failed


with tempfile.TemporaryDirectory() as work:
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(lambda c: check(*c, work), enumerate(table["cases"])))
failed = [f for r in results for f in r]
for f in failed:
    print("FAIL:", f)
if failed:
    sys.exit(1)
print(f"the trace tools on hostile traces: {len(table['cases'])} refused in one line each by each tool")
