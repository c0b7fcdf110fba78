#!/usr/bin/env python3
"""Driving the sample scenario by hand on a terminal (tools/hostsim --keys - in a
pseudo-terminal): the keys arrive as a terminal sends them, each after the run asked for one.
Function keys as their escape sequences (ESC O Q, ESC [ 24 ~, ...) and Esc as a lone ESC,
each followed by Enter, as through a pipe; a sequence the console cannot name (rxvt's F3)
refused by name and asked again; ESC and Enter written at once
(the console reads them as Alt+Enter); Backspace taking back a character; the Polish letters
of an order number typed as UTF-8. The run must do what the keys ask and end with exit 0;
afterwards, "quit" on a terminal ends the input (exit 3) and Ctrl-C the run (exit 130).

check_hostsim_on_terminal.py ROOT BUILD-DIR"""
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import time

root, build = sys.argv[1], sys.argv[2]
out = os.path.join(build, "test-out", "on-terminal")
shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)
failures = []


class Terminal:
    """tools/hostsim run samples/hand.json --keys - with a pseudo-terminal for its input and output."""

    def __init__(self, name):
        self.out = os.path.join(out, name)
        self.screen = b""
        env = dict(os.environ, BUILD_DIR=build, HOSTSIM_NO_BUILD="1", TERM="xterm")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(os.path.join(root, "tools", "hostsim"),
                      ["hostsim", "run", os.path.join(root, "samples", "hand.json"), "--out", self.out, "--keys", "-"], env)

    def _read(self, seconds):
        """What the run shows within the time; False once the terminal is closed."""
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return False
        self.screen += data
        return bool(data)

    def prompt(self):
        """Waits until the run asks for another key (a limit only against a hang); False when it ended."""
        asked = self.screen.count(b"key>")
        deadline = time.monotonic() + 120
        while self.screen.count(b"key>") == asked:
            if not self._read(0.5) or time.monotonic() > deadline:
                return False
        return True

    def type(self, data):
        os.write(self.fd, data)

    def status(self):
        """The run's exit status once it ended; a run that has not ended two minutes on is ended."""
        deadline = time.monotonic() + 120
        while self._read(0.5):
            if time.monotonic() > deadline:
                failures.append(f"{self.out}: the run did not end; ended with TERM")
                os.kill(self.pid, signal.SIGTERM)
                deadline = float("inf")
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        with open(self.out + ".screen", "wb") as f:
            f.write(self.screen)
        return os.waitstatus_to_exitcode(status)


# Each entry: the bytes typed at one prompt (what the terminal sends), or a pause and then more.
# The function keys as xterm, tmux and their kin send them.
F2, F3, F4, F11, F12 = b"\x1bOQ", b"\x1bOR", b"\x1bOS", b"\x1b[23~", b"\x1b[24~"
ESC, ENTER = b"\x1b", b"\r"
typing = [
    [b"notice:1" + ENTER],
    [F12 + ENTER],                    # no settings yet: the message, the dialog again
    [F11 + ENTER],
    [F2 + ENTER],
    [b"pick:19\x7f" + ENTER],         # Backspace: pick:1
    [b"\x1b[13~" + ENTER],            # rxvt's F3, which the console cannot name: asked again
    [F3 + ENTER],
    [b"pick:501" + ENTER],
    [F12 + ENTER],                    # the settings saved
    [ESC + ENTER],                    # at once, as Alt+Enter: the report dialog cancelled
    [F4 + ENTER],                     # the next report run
    [b"pick:1" + ENTER],
    [b"type:#1:16.04.10" + ENTER],
    [b"F9", F12 + ENTER],             # a key's name typed, then the key itself in its place
    [ESC, 0.5, ENTER],                # Esc, and Enter a moment later
    ["type:#1:ZAM/ŻÓŁW/7".encode() + ENTER],
    [F12 + ENTER],
]

run = Terminal("keys")
for i, entry in enumerate(typing):
    if not run.prompt():
        failures.append(f"the run asked for no key before typing {entry!r} (entry {i})")
        break
    for part in entry:
        if isinstance(part, float):
            time.sleep(part)
        else:
            run.type(part)
status = run.status()
if status != 0:
    failures.append(f"the run on a terminal exited {status} (its screen: {run.out}.screen)")
else:
    transcript = open(os.path.join(run.out, "transcript.jsonl"), encoding="utf-8").read()
    if b"the console could not tell which key the terminal sent" not in run.screen:
        failures.append("a key the console could not name was not refused by name")
    if '"scriptError"' in transcript:
        failures.append("the run on a terminal has a script error")
    if '"note":"Nr zam.:ZAM/ŻÓŁW/7;' not in transcript:
        failures.append("the order number typed on the terminal is not in the note")
    if not os.path.isfile(os.path.join(run.out, "data", "EXPORT", "MAGAZYN GŁÓWNY", "1604.csv")):
        failures.append("no April file for warehouse 1")
    # The keys the steps took, in order, as tools/show-run.py lists them.
    expected = ["notice:1", "F12", "F11", "F2", "pick:1", "F3", "pick:501", "F12", "Esc",
                "F4", "pick:1", "type:#1:16.04.10", "F12", "Esc", "type:#1:ZAM/ŻÓŁW/7", "F12"]
    listing = subprocess.run([sys.executable, os.path.join(root, "tools", "show-run.py"), run.out],
                             capture_output=True, text=True).stdout
    with open(os.path.join(out, "keys.show-run"), "w", encoding="utf-8") as f:
        f.write(listing)
    listed = []
    for line in listing.splitlines():
        if line.startswith("-- step ") and "; keys: " in line:
            keys = line.split("; keys: ", 1)[1].rsplit(" --", 1)[0]
            if keys != "(none)":
                listed += keys.split(" ")
    # "type:#1:ZAM/ŻÓŁW/7" is one key; show-run lists keys by blanks, which it has none of.
    if listed != expected:
        failures.append(f"the steps took the keys {listed}, expected {expected}")

# "quit" on a terminal ends the input: the open notice has no key left, exit 3.
run = Terminal("quit")
if run.prompt():
    run.type(b"quit" + ENTER)
status = run.status()
if status != 3:
    failures.append(f"\"quit\" on a terminal exited {status}, expected 3")

# Ctrl-C on a terminal while the run waits for a key: exit 130.
run = Terminal("ctrl-c")
if run.prompt():
    run.type(b"\x03")
status = run.status()
if status != 130:
    failures.append(f"Ctrl-C on a terminal exited {status}, expected 130")

for f in failures:
    print("FAIL:", f)
print("hostsim on a terminal:", "failed" if failures else "ok")
sys.exit(1 if failures else 0)
