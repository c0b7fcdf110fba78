#!/usr/bin/env python3
"""Prints a hostsim run for a person: each step with its keys, what the plug-in did, the dialogs
as the host drew them when they opened and when they ended (and how: OK or cancelled), its
messages as they read on the screen, and the files it left in the data directory, decoded from
Windows-1250 for the terminal."""
import json
import pathlib
import sys

out = pathlib.Path(sys.argv[1])
quiet = {"load", "unload", "dialogCommand", "stateWord"}
ending = {20481: "OK (F12)", 20482: "cancelled (Esc)"}
steps_file = out / "steps.json"
steps = json.loads(steps_file.read_text(encoding="utf-8")) if steps_file.exists() else []
step_at = {}  # transcript line -> the steps that started there, in order
for s in steps:
    step_at.setdefault(s["transcriptLine"], []).append(s)


def header(s):
    keys = " ".join(s["keys"]) if s["keys"] else "(none)"
    print(f"\n-- step {s['step']} of {len(steps)}: {s['do']}; keys: {keys} --")


def shown(text):
    # The message box's in-line control bytes mark emphasis; they do not show.
    return text.replace("\x01", "").replace("\x02", "")


for number, line in enumerate((out / "transcript.jsonl").read_text(encoding="utf-8").splitlines()):
    for s in step_at.pop(number, []):
        header(s)
    e = json.loads(line)
    kind = e.pop("event")
    if kind in quiet:
        continue
    if kind == "messageBox":
        print(f"\n  message box \"{e.get('title') or ''}\":")
        for row in shown(e["text"]).split("\n"):
            print("    " + row.replace("\t", "    "))
    elif kind == "dialog":
        print(f"\n  dialog {e['number']}:")
        for row in e["screen"]:
            print("    " + row)
    elif kind == "dialogEnd":
        print(f"\n  dialog {e['number']} ended {ending.get(e['answer'], e['answer'])}:")
        for row in e["screen"]:
            print("    " + row)
    elif kind == "notice":
        print(f"\n  notice {e['number']} (answered {e['answer']}):")
        for row in e["text"].split("\n"):
            print("    " + row)
    elif kind == "recordHook":
        print(f"[record hook] document {e['document']}: note now \"{e['note'].rstrip()}\"")
    elif kind == "eventHookCall":
        print(f"[event hook 537] code {e['code']:#06x} kind {e['kind']}: answered {e['result']}")
    else:
        print(f"[{kind}] " + ", ".join(f"{k}={json.dumps(v, ensure_ascii=False)}" for k, v in e.items()))

for line in sorted(step_at):  # steps that started after the transcript's last line
    for s in step_at[line]:
        header(s)

data = out / "data"
files = sorted(p for p in data.rglob("*") if p.is_file()) if data.exists() else []
print("\nfiles in the host's data directory (" + str(data) + "):" if files else "\nno files in the data directory")
for p in files:
    rel = p.relative_to(data)
    print(f"\n  {rel} ({p.stat().st_size} bytes)")
    if p.suffix.lower() in (".csv", ".log"):
        for row in p.read_bytes().decode("cp1250", errors="replace").splitlines():
            print("    " + shown(row).replace("\t", " | "))
