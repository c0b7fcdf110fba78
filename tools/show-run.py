#!/usr/bin/env python3
"""Prints a hostsim run for a person: each transcript event on a line, messages as they
would read on the screen, and the files the plug-in left in the data directory."""
import json
import pathlib
import sys

out = pathlib.Path(sys.argv[1])
for line in (out / "transcript.jsonl").read_text(encoding="utf-8").splitlines():
    e = json.loads(line)
    kind = e.pop("event")
    if kind == "messageBox":
        text = e["text"].replace("\x01", "").replace("\x02", "")
        print(f"[message box, {e.get('title') or 'no title'}]")
        for row in text.split("\n"):
            print("    " + row.replace("\t", "    "))
    else:
        print(f"[{kind}] " + ", ".join(f"{k}={json.dumps(v, ensure_ascii=False)}" for k, v in e.items()))

data = out / "data"
files = sorted(p for p in data.rglob("*") if p.is_file()) if data.exists() else []
print("files in the data directory:" if files else "no files in the data directory")
for p in files:
    print(f"  {p.relative_to(data)} ({p.stat().st_size} bytes)")
