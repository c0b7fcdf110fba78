/*
 * Composes scenarios from fixture files and runs them in this process in two ways. runScenarioText
 * hands the scenario and the plug-in's path to simclient::runScenario and collects exit status,
 * error and parsed transcript in a Run. openHostOnly instead loads LODMAR.dll and keeps the module
 * in a file-wide variable; the count, key and transcript functions reach it through control(), so
 * they throw before a host is opened and after closeHostOnly.
 */
#include "scenario_run.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "client/run_scenario.h"
#include "lodmar/control.h"

#include <gtest/gtest.h>

namespace testing_support {

std::string testFolder(const std::string& what) {
    std::string name = "run";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(info->test_suite_name()) + "." + info->name();
    if (!what.empty()) name += "-" + what;
    // Names of parameterised tests contain "/", and so may what: "load/a.json" ends the folder's
    // name as "-load_a.json".
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ' ' || c == ':') c = '_';
    return name;
}

std::string fixtureTestName(const std::string& fixture) {
    std::string name = fixture;
    // isalnum is undefined for negative values, which a plain char outside ASCII can have; hence
    // the cast.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

std::vector<Json> eventsOf(const std::vector<Json>& events, const std::string& kind) {
    std::vector<Json> out;
    for (const Json& e : events)
        if (e.value("event", "") == kind) out.push_back(e);
    return out;
}

std::vector<Json> transcriptEvents(const std::string& jsonLines) {
    std::vector<Json> events;
    std::istringstream lines(jsonLines);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) events.push_back(Json::parse(line));
    return events;
}

Json stateIn(const std::string& outDir) {
    std::ifstream in(outDir + "\\state.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A missing state.json leaves the text empty, and parsing that throws.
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
    // For "hooks/a.json" based on "../world.json" the joined "hooks/../world.json" normalises to
    // "world.json", which is again relative to the scenario folder.
    const std::string path = (slash == std::string::npos ? std::string() : fixturePath.substr(0, slash + 1)) + basedOn;
    return std::filesystem::path(path).lexically_normal().generic_string();
}

}  // namespace

namespace {

// `chain`: the fixtures this one is the base of, which it must not lead back to; at most 16.
Json composed(const std::string& relativePath, std::vector<std::string>& chain) {
    if (std::find(chain.begin(), chain.end(), relativePath) != chain.end())
        throw std::runtime_error("fixture " + relativePath + " is among its own bases (a cycle of basedOn)");
    // The outermost fixture meets a chain of 0 entries and its sixteenth base one of 16; a
    // seventeenth base throws.
    if (chain.size() > 16) throw std::runtime_error("fixture " + relativePath + ": more than 16 bases under one fixture");
    Json patch = Json::parse(fixtureFile(relativePath));
    if (!isPatch(patch)) return patch;
    if (!patch["basedOn"].is_string()) throw std::runtime_error("fixture " + relativePath + ": basedOn must be a path");
    chain.push_back(relativePath);
    // The base is composed in full first, so its own patches are applied before this one. The
    // chain holds this fixture just for the length of that call.
    Json scenario = composed(basePath(relativePath, patch["basedOn"].get<std::string>()), chain);
    chain.pop_back();
    // Removed before merging, or the key would end up in the scenario.
    patch.erase("basedOn");
    scenario.merge_patch(patch);
    return scenario;
}

}  // namespace

Json fixture(const std::string& relativePath) {
    std::vector<std::string> chain;
    return composed(relativePath, chain);
}

std::string readFixture(const std::string& relativePath) {
    std::string text = fixtureFile(relativePath);
    // Dumping could change the layout, so a plain fixture's text goes back byte for byte; it is
    // still parsed, and malformed JSON throws.
    return isPatch(Json::parse(text)) ? fixture(relativePath).dump(1) : text;
}

namespace {

}  // namespace

Run runScenarioText(const std::string& name, const std::string& scenarioText, const std::string& pluginPath) {
    const std::string dir = simclient::programDirectory();
    Run run;
    run.outDir = testFolder(name);
    const auto result = simclient::runScenario(scenarioText, run.outDir,
                                               pluginPath.empty() ? dir + "ExportWZDorv.dll" : pluginPath,
                                               dir + "LODMAR.dll");
    run.exitStatus = result.exitStatus;
    run.error = result.error;
    run.events = transcriptEvents(result.transcript);
    return run;
}

Run runScenarioFile(const std::string& relativePath, const std::string& pluginPath) {
    return runScenarioText(relativePath, readFixture(relativePath), pluginPath);
}

namespace {
HMODULE hostOnly = nullptr;
std::string hostOnlyDir;

// A function of LODMAR's control interface, looked up by its name; Fn is its type as
// lodmar/control.h declares it.
template <class Fn>
Fn* control(const char* name) {
    if (!hostOnly) throw std::runtime_error(std::string("no host open for ") + name);
    auto* address = reinterpret_cast<void*>(GetProcAddress(hostOnly, name));
    if (!address) throw std::runtime_error(std::string("LODMAR exports no ") + name);
    return reinterpret_cast<Fn*>(address);
}
}  // namespace

std::string hostOnlyOutDir() { return hostOnlyDir; }

void* openHostOnly(const std::string& scenarioText) {
    // One host is held at a time: one that is still open is closed before the module is loaded
    // again.
    closeHostOnly();
    hostOnly = LoadLibraryA((simclient::programDirectory() + "LODMAR.dll").c_str());
    if (!hostOnly) throw std::runtime_error("cannot load LODMAR.dll");
    char error[512] = {};
    hostOnlyDir = testFolder("");
    // A refusal throws with the module still loaded and hostOnly set; a later closeHostOnly or
    // openHostOnly releases it.
    if (control<decltype(hostsim_open)>("hostsim_open")(scenarioText.c_str(), hostOnlyDir.c_str(), error, sizeof error) != 0)
        throw std::runtime_error(std::string("scenario refused: ") + error);
    return hostOnly;
}

void closeHostOnly() {
    if (!hostOnly) return;
    // Must come before FreeLibrary, since the function lives in the module being unloaded.
    // hostOnlyDir keeps its value, so the folder can still be asked for after closing.
    control<decltype(hostsim_close)>("hostsim_close")();
    FreeLibrary(hostOnly);
    hostOnly = nullptr;
}

int hostOnlyCount(const char* what) { return control<decltype(hostsim_count)>("hostsim_count")(what); }

long long hostOnlyCallCount(int ordinal) {
    return control<decltype(hostsim_callCount)>("hostsim_callCount")(ordinal);
}

int hostOnlyAddKeys(const std::vector<std::string>& keys) {
    // The keys travel as the text of one JSON array; the temporary string lives until the call has
    // returned.
    return control<decltype(hostsim_addKeys)>("hostsim_addKeys")(Json(keys).dump().c_str());
}

std::vector<Json> hostOnlyTranscript() {
    return transcriptEvents(control<decltype(hostsim_transcript)>("hostsim_transcript")());
}

}  // namespace testing_support
