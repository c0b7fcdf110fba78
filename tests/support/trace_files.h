#pragma once
// The trace build in tests: a private copy of the trace DLL per test, so that each run's trace
// lands in its own folder, and the trace read back line by line.
#include <map>
#include <string>
#include <vector>

#include "scenario_run.h"

namespace testing_support {

// Copies the built ExportWZDorvTrace.dll into a fresh folder test-out/<test>-<what>-plugin
// (emptied first) and answers the copy's path.
std::string privateTraceDll(const std::string& what);

// The trace files beside a DLL: the *.jsonl files in its folder, by name.
std::vector<std::string> tracesBeside(const std::string& dllPath);

// A trace's events, one a line; a last line without its line end (a process that died while
// writing it) is left out and counted in `torn`.
struct Trace {
    std::vector<Json> events;
    int torn = 0;
};
Trace readTrace(const std::string& path);

// Every file under a run's data directory, by its path below it ("/" between the parts), as bytes.
std::map<std::string, std::string> dataFiles(const Run& run);

// Runs hostsim.exe of this build with the arguments given (a command line's tail, quoted as
// needed), its standard input NUL, and waits for it: its exit status, and what it wrote to
// standard error in `errors`. A run still going after two minutes is ended and fails the test.
int runHostsim(const std::string& arguments, std::string& errors);

// A trace written back as JSON lines.
void writeTrace(const std::string& path, const std::vector<Json>& events);

}  // namespace testing_support
