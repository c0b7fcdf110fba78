#!/usr/bin/env python3
"""tools/trace-to-scenario on hostile traces: each is refused with exit status 2 and one line
on stderr naming the line and the field (the rules of the replaying host's reader), never with
a traceback. The table: tests/traces/hostile.json, each row a name, the lines after the header
(texts, a "repeat" of a text, or "hex" bytes), the line named and what the message says."""
import json
import os
import subprocess
import sys
import tempfile

root = sys.argv[1]
table = json.load(open(os.path.join(root, "tests", "traces", "hostile.json"), encoding="utf-8"))
header = json.dumps(table["header"], separators=(",", ":"))
failed = []
with tempfile.TemporaryDirectory() as work:
    for case in table["cases"]:
        lines = [case.get("header", header).encode("utf-8")]
        for line in case["lines"]:
            if isinstance(line, dict) and "hex" in line:
                line = bytes.fromhex(line["hex"])
            elif isinstance(line, dict):  # {"repeat": TEXT, "times": N, "then": TEXT}
                line = line["repeat"] * line["times"] + line.get("then", "") * line["times"]
            lines.append(line if isinstance(line, bytes) else line.encode("utf-8"))
        path = os.path.join(work, "hostile.jsonl")
        with open(path, "wb") as f:
            for line in lines:
                f.write(line + b"\n")
        run = subprocess.run([sys.executable, os.path.join(root, "tools", "trace-to-scenario"), path],
                             capture_output=True, text=True, errors="replace")
        said = run.stderr.strip().splitlines()
        expected = f": line {case['at']}: {case['says']}"
        if run.returncode != 2 or len(said) != 1 or expected not in said[0] or "Traceback" in run.stderr:
            failed.append(f"{case['name']}: exit {run.returncode}, stderr {run.stderr[-400:]!r}, expected {expected!r}")
for f in failed:
    print("FAIL:", f)
if failed:
    sys.exit(1)
print(f"trace-to-scenario on hostile traces: {len(table['cases'])} refused in one line each")
