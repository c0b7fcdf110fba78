#pragma once
// Runs a scenario through the simulated host in this process and gives its transcript.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace testing_support {

using Json = nlohmann::ordered_json;

// The events of one kind, in order.
std::vector<Json> eventsOf(const std::vector<Json>& events, const std::string& kind);
// A transcript (JSON lines) as its events.
std::vector<Json> transcriptEvents(const std::string& jsonLines);
// The state.json a host wrote into its output folder when it closed.
Json stateIn(const std::string& outDir);

struct Run {
    int exitStatus = 1;
    std::string error;
    std::vector<Json> events;
    std::string outDir;

    // The events of one kind, in order.
    std::vector<Json> of(const std::string& kind) const { return eventsOf(events, kind); }
    // The state.json the run wrote.
    Json state() const { return stateIn(outDir); }
};

// The running test's own folder under test-out: <suite>.<test>, "-<what>" after it when what
// is given ("run" outside a test), "/", "\\", " " and ":" as "_"; tests run in parallel never
// share one.
std::string testFolder(const std::string& what);
// A fixture's path ("hooks/wz_marking.json") as a test parameter's name: every character other
// than a letter or digit as "_". FixtureTestName() names the tests of a suite over fixtures.
std::string fixtureTestName(const std::string& fixture);
struct FixtureTestName {
    template <class Fixture>
    std::string operator()(const ::testing::TestParamInfo<Fixture>& info) const {
        return fixtureTestName(info.param);
    }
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
// That host's control interface (lodmar/control.h): how many of a held resource the plug-in
// holds (named as hostsim_count takes them), how many times it called host function
// `ordinal`, keys put at the end of the input queue (0, or 2 for a key the host does not know)
// and the transcript so far.
int hostOnlyCount(const char* what);
long long hostOnlyCallCount(int ordinal);
int hostOnlyAddKeys(const std::vector<std::string>& keys);
std::vector<Json> hostOnlyTranscript();

}  // namespace testing_support
