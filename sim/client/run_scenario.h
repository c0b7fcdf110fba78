#pragma once
// One run of a scenario in this process: LODMAR and the plug-in loaded with the system loader
// in the order the scenario asks for (a host that is absent is loaded after the plug-in).
#include <string>

namespace simclient {

struct RunResult {
    int exitStatus = 1;      // 0, 3, 2 or 1, as hostsim exits
    std::string error;       // why the scenario could not be read, or what failed
    std::string transcript;  // JSON lines
};

// interactive: keys from standard input once a step's keys run out, what the host shows drawn.
// dataDir: the host's data directory, shared with other hosts; empty for outDir\data.
RunResult runScenario(const std::string& scenarioText, const std::string& outDir,
                      const std::string& pluginPath, const std::string& lodmarPath, bool interactive = false,
                      const std::string& dataDir = "");

// The directory of the running program, with a trailing backslash.
std::string programDirectory();

}  // namespace simclient
