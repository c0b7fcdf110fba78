#pragma once
// Runs a scenario through the simulated host in this process and gives its transcript.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace testing_support {

using Json = nlohmann::ordered_json;

struct Run {
    int exitStatus = 1;
    std::string error;
    std::vector<Json> events;
    std::string outDir;

    // The events of one kind, in order.
    std::vector<Json> of(const std::string& kind) const;
    // The state.json the run wrote.
    Json state() const;
};

// A scenario given as JSON text; outputs under test-out/<name>. The plug-in is the built
// ExportWZDorv.dll unless pluginPath names another file.
Run runScenarioText(const std::string& name, const std::string& scenarioText, const std::string& pluginPath = "");
// A fixture file of tests/scenarios, e.g. "load/compatible_host.json".
Run runScenarioFile(const std::string& relativePath, const std::string& pluginPath = "");
// The scenario a fixture stands for. A fixture with "basedOn" (a path under tests/scenarios,
// usually "world.json"; "./" or "../" at its start: beside the fixture) is that scenario with the rest of the fixture applied as a JSON merge
// patch: objects merge key by key, null removes a key, anything else (a list too) replaces.
Json fixture(const std::string& relativePath);
// The same as text; a fixture that is no patch is given as it stands.
std::string readFixture(const std::string& relativePath);

// Loads LODMAR and builds its world from the scenario, without a plug-in: for unit tests
// that bind the plug-in's slots to it. Answers LODMAR's module.
void* openHostOnly(const std::string& scenarioText);
void closeHostOnly();
// The output directory of the host opened by openHostOnly().
std::string hostOnlyOutDir();

}  // namespace testing_support
