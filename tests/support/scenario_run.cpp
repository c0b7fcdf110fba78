#include "scenario_run.h"

#include <windows.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "client/run_scenario.h"
#include "lodmar/control.h"

#include <gtest/gtest.h>

namespace testing_support {

std::vector<Json> Run::of(const std::string& kind) const {
    std::vector<Json> out;
    for (const Json& e : events)
        if (e.value("event", "") == kind) out.push_back(e);
    return out;
}

Json Run::state() const {
    std::ifstream in(outDir + "\\state.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str());
}

namespace {

std::string fixtureFile(const std::string& relativePath) {
    const std::string path = std::string(SCENARIO_DIR) + "/" + relativePath;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("no fixture " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isPatch(const Json& fixture) { return fixture.is_object() && fixture.contains("basedOn"); }

// A base named "./..." or "../..." lies beside the fixture; any other under tests/scenarios.
std::string basePath(const std::string& fixturePath, const std::string& basedOn) {
    if (basedOn.rfind("./", 0) != 0 && basedOn.rfind("../", 0) != 0) return basedOn;
    const auto slash = fixturePath.find_last_of('/');
    return (slash == std::string::npos ? std::string() : fixturePath.substr(0, slash + 1)) + basedOn;
}

}  // namespace

Json fixture(const std::string& relativePath) {
    Json patch = Json::parse(fixtureFile(relativePath));
    if (!isPatch(patch)) return patch;
    Json scenario = fixture(basePath(relativePath, patch["basedOn"].get<std::string>()));
    patch.erase("basedOn");
    scenario.merge_patch(patch);
    return scenario;
}

std::string readFixture(const std::string& relativePath) {
    std::string text = fixtureFile(relativePath);
    return isPatch(Json::parse(text)) ? fixture(relativePath).dump(1) : text;
}

namespace {

// Outputs of the running test: test-out/<suite>.<test>[-<what>], so that tests run in
// parallel never share a directory.
std::string outDirFor(const std::string& what) {
    std::string name = "run";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(info->test_suite_name()) + "." + info->name();
    if (!what.empty()) name += "-" + what;
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ' ' || c == ':') c = '_';
    return name;
}

}  // namespace

Run runScenarioText(const std::string& name, const std::string& scenarioText, const std::string& pluginPath) {
    const std::string dir = simclient::programDirectory();
    Run run;
    run.outDir = outDirFor(name);
    const auto result = simclient::runScenario(scenarioText, run.outDir,
                                               pluginPath.empty() ? dir + "ExportWZDorv.dll" : pluginPath,
                                               dir + "LODMAR.dll");
    run.exitStatus = result.exitStatus;
    run.error = result.error;
    std::istringstream lines(result.transcript);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) run.events.push_back(Json::parse(line));
    return run;
}

Run runScenarioFile(const std::string& relativePath, const std::string& pluginPath) {
    return runScenarioText(relativePath, readFixture(relativePath), pluginPath);
}

namespace {
HMODULE hostOnly = nullptr;
std::string hostOnlyDir;
}  // namespace

std::string hostOnlyOutDir() { return hostOnlyDir; }

void* openHostOnly(const std::string& scenarioText) {
    closeHostOnly();
    hostOnly = LoadLibraryA((simclient::programDirectory() + "LODMAR.dll").c_str());
    if (!hostOnly) throw std::runtime_error("cannot load LODMAR.dll");
    auto open = reinterpret_cast<decltype(&hostsim_open)>(
        reinterpret_cast<void*>(GetProcAddress(hostOnly, "hostsim_open")));
    char error[512] = {};
    hostOnlyDir = outDirFor("");
    if (open(scenarioText.c_str(), hostOnlyDir.c_str(), error, sizeof error) != 0)
        throw std::runtime_error(std::string("scenario refused: ") + error);
    return hostOnly;
}

void closeHostOnly() {
    if (!hostOnly) return;
    auto close = reinterpret_cast<decltype(&hostsim_close)>(
        reinterpret_cast<void*>(GetProcAddress(hostOnly, "hostsim_close")));
    close();
    FreeLibrary(hostOnly);
    hostOnly = nullptr;
}

}  // namespace testing_support
