#!/usr/bin/env python3
"""tools/mutants counts honestly: a mutant is caught only by a failed check that fails again when
its test runs alone; a test that then passes, a program ending without a failed check and a run
past its limit twice are counted apart; a build killed for memory is built again; every place of
a repeated line is mutated, headers included; the equivalent list's stale entries are named.
The tool's judging is driven here with scripted builds and test runs."""
import importlib.machinery
import importlib.util
import sys
import tempfile
from pathlib import Path

root = Path(sys.argv[1])
loader = importlib.machinery.SourceFileLoader("mutants", str(root / "tools" / "mutants"))
# The tool is a script without an extension: loaded as a module by its own loader.
mutants = importlib.util.module_from_spec(importlib.util.spec_from_loader("mutants", loader))
loader.exec_module(mutants)
mutants.log = lambda *parts: None
failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: {got!r}, expected {expected!r}")


FAILED = "[ RUN      ] S.T\n[  FAILED  ] S.T (3 ms)\n[  FAILED  ] 1 test, listed below:\n[  FAILED  ] S.T\n"
built = lambda limit: (0, "")


def judged(build, parts=(), alone=None):
    """The result of judging a mutant whose test runs, in order, answer PARTS: (part, (status,
    output)) each, status None past its limit; ALONE maps a part or a test to the answers of its
    runs alone, in turn."""
    m = mutants.Mutant("export/a.cpp", 1, "a", "b")
    alone = {k: list(v) for k, v in (alone or {}).items()}

    def tests(limit, skip=()):
        for part, (status, out) in parts:
            if ("u", part) in skip or status == 0:
                continue
            return status, out, "u", part
        return 0, "", None, None

    mutants.judge(m, build, tests, lambda program, pattern, limit: alone[pattern].pop(0), 10)
    return m.result


TRAP = (3, "trap")
PAST = (None, "")
PASS = (0, "")
FAIL = (1, FAILED)
# (what, build, test runs, runs alone, outcome)
cases = [
    ("a failed check that fails again alone", built, [("S*", FAIL)], {"S.T": [FAIL]}, "caught"),
    ("a failed check, then an exit without one alone", built, [("S*", FAIL)], {"S.T": [TRAP]}, "crashed"),
    ("a failed check that passes alone", built, [("S*", FAIL)], {"S.T": [PASS]}, "flaky"),
    ("an exit without a failed check, again alone", built, [("S*", TRAP)], {"S*": [TRAP]}, "crashed"),
    ("an exit without a failed check, then a failed check alone, twice", built, [("S*", TRAP)],
     {"S*": [FAIL], "S.T": [FAIL]}, "caught"),
    ("an exit without a failed check that passes alone", built, [("S*", (-11, ""))], {"S*": [PASS]}, "flaky"),
    ("a crash, then a later suite's failed check, twice", built, [("S*", TRAP), ("R*", (1, FAILED.replace("S.T", "R.U")))],
     {"S*": [TRAP], "R.U": [FAIL[0:1] + (FAILED.replace("S.T", "R.U"),)]}, "caught"),
    ("a run past its limit, and again alone", built, [("S*", PAST)], {"S*": [PAST]}, "timeout"),
    ("a run past its limit that fails a check alone, twice", built, [("S*", PAST)], {"S*": [FAIL], "S.T": [FAIL]},
     "caught"),
    ("a run past its limit that passes alone, the rest passing", built, [("S*", PAST)], {"S*": [PASS]}, "flaky"),
    ("a timeout and a crash, nothing caught", built, [("S*", PAST), ("R*", TRAP)], {"S*": [PAST], "R*": [TRAP]},
     "timeout"),
    ("every test passing", built, [("S*", PASS)], {}, "missed"),
    ("a build that fails", lambda l: (2, "error: no"), [], {}, "invalid"),
    ("a build past its limit twice", lambda l: (None, ""), [], {}, "timeout"),
]
for what, build, parts, alone, outcome in cases:
    check(what, judged(build, parts, alone), outcome)

# A build killed for memory is built again, not judged invalid.
answers = [(1, "i686-w64-mingw32-g++: fatal error: Killed signal terminated program cc1plus"), (0, "")]
status, _ = mutants.build_retrying(lambda limit: answers.pop(0), 10, pause=0)
check("a build killed for memory, then built", status, 0)
check("a kill for memory told from an error", mutants.killed_for_memory(1, "error: expected ';'"), False)
check("exit status 137 is a kill for memory", mutants.killed_for_memory(137, ""), True)

# Only caught mutants count as caught; the others count against the share.
ms = []
for result in ("caught", "caught", "caught", "flaky", "crashed", "timeout", "missed", "equivalent", "invalid"):
    m = mutants.Mutant("export/a.cpp", len(ms) + 1, "a", "b")
    m.result = result
    ms.append(m)
c = mutants.counts(ms)
check("the share caught: 3 of 7 that change behaviour", round(c["share"], 1), 42.9)
check("the earlier counting took every failing exit and timeout", mutants.earlier_counts(ms)["share"], 100.0 * 6 / 7)

# Every place of a repeated line, in a header too; the first place keeps its earlier id.
with tempfile.TemporaryDirectory() as d:
    src = Path(d)
    (src / "host").mkdir()
    (src / "host" / "x.h").write_text("int f(int a) {\n    return a + 1;\n}\nint g(int a) {\n    return a + 1;\n}\n")
    (src / "host" / "trace.h").write_text("int t(int a) { return a + 1; }\n")
    found = mutants.file_mutants(src, "host/x.h")
    lines = sorted({m.number for m in found})
    check("lines mutated of a repeated line", lines, [2, 5])
    check("ids distinct over both places", len({m.id for m in found}), len(found))
    first = [m for m in found if m.number == 2]
    check("the first place's ids are those of a line met once",
          {m.id for m in first}, {mutants.Mutant("host/x.h", 2, m.original, m.mutated).id for m in first})
    for folder in mutants.FOLDERS:
        (src / folder).mkdir(exist_ok=True)
    check("the default files", mutants.default_files(src), ["host/x.h"])
    (src / "equivalent").write_text(f"{first[0].id} host/x.h  a reason\n0123456789 host/x.h  gone\n")
    stale = mutants.stale_equivalents(src, mutants.read_equivalents(src / "equivalent"))
    check("stale entries", [s[0] for s in stale], ["0123456789"])

if failures:
    print("tools/mutants does not count as it should:")
    print("\n".join("  " + f for f in failures))
    sys.exit(1)
print(f"tools/mutants judged {len(cases)} scripted mutants, its retries, counts and ids as it should")
