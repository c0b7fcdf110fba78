"""What the trace tools' checks share: a fixture run by the trace DLL in a folder of its own,
and the simulator's command line."""
import json
import os
import shutil
import subprocess

# A world without steps (a unit tests' fixture) runs the report once, as the trace build test runs it.
REPORT_STEPS = [{"do": "register"}, {"do": "initialise", "keys": ["notice:1"]},
                {"do": "menu", "command": 31036,
                 "keys": ["F11", "F2", "pick:1", "F3", "pick:501", "F12", "F4", "pick:1", "F12"]},
                {"do": "unregister"}]


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def hostsim(build, *args):
    """hostsim.exe of the build with these arguments: its exit status and standard error."""
    result = subprocess.run([os.path.join(build, "wine-run"), os.path.join(build, "bin", "hostsim.exe"), *args],
                            stdin=subprocess.DEVNULL, capture_output=True)
    return result.returncode, result.stderr.decode(errors="replace")


def data_files(run_dir, run_name_as=None):
    """The files of RUN_DIR/data by their paths under it; with RUN_NAME_AS, the run folder's name
    inside them (the paths the messages name) replaced by it, so that two runs compare."""
    found = {}
    data = os.path.join(run_dir, "data")
    for top, _, names in os.walk(data):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                content = f.read()
            if run_name_as is not None:
                content = content.replace(os.path.basename(run_dir).encode(), run_name_as)
            found[os.path.relpath(path, data)] = content
    return found


def traced_run(root, build, fixture, case):
    """The fixture's scenario (as a run takes it) run by a copy of the trace DLL in CASE/plugin,
    its outputs in CASE/traced: the scenario, the exit status, stderr and the traces left."""
    os.makedirs(os.path.join(case, "plugin"))
    scenario = json.loads(subprocess.run([os.path.join(root, "tools", "compose-scenario"),
                                          os.path.join(root, "tests", "scenarios", fixture)],
                                         capture_output=True, check=True).stdout)
    if "steps" not in scenario:
        scenario.setdefault("host", {"today": "2016-05-17", "time": "09:15:00"})
        scenario["steps"] = REPORT_STEPS
    with open(os.path.join(case, "scenario.json"), "w", encoding="utf-8") as f:
        json.dump(scenario, f, ensure_ascii=False)
    dll = os.path.join(case, "plugin", "ExportWZDorvTrace.dll")
    shutil.copy(os.path.join(build, "bin", "ExportWZDorvTrace.dll"), dll)
    status, errors = hostsim(build, "run", winpath(os.path.join(case, "scenario.json")), "--out",
                             winpath(os.path.join(case, "traced")), "--plugin", winpath(dll))
    traces = [os.path.join(case, "plugin", t) for t in os.listdir(os.path.join(case, "plugin")) if t.endswith(".jsonl")]
    return scenario, status, errors, traces


def traced_fixtures(root, build, fixtures, out):
    """Each fixture traced in a folder of its own under OUT (emptied first), in order: yields the
    fixture, its folder, its scenario and its one trace. A run that fails or leaves other than one
    trace is printed as a failure and counted in traced_fixtures.failed."""
    traced_fixtures.failed = 0
    shutil.rmtree(out, ignore_errors=True)
    for fixture in fixtures:
        case = os.path.join(out, fixture.replace("/", "_").replace(".json", ""))
        scenario, status, errors, traces = traced_run(root, build, fixture, case)
        if status != 0 or len(traces) != 1:
            print(f"FAIL {fixture}: the traced run exited {status} with {len(traces)} traces\n{errors}")
            traced_fixtures.failed += 1
            continue
        yield fixture, case, scenario, traces[0]
