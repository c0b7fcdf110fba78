// Sweeps over every fault point of a full run (initialisation, the interactive report over two
// paired warehouses, both hooks, unregistration): the k-th memory call failing for every k,
// every file open failing in turn, each table missing in turn. After each point: no crash, the
// documented message where there is one, nothing held after any step, nothing written outside
// EXPORT, the options file whole.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/scenario_run.h"
#include "support/windows_text.h"

namespace {

using testing_support::Json;
using testing_support::Run;

const char* const fixture = "faults/full_run.json";

Json base() { return Json::parse(testing_support::readFixture(fixture)); }

std::vector<std::string> texts(const Run& run) {
    std::vector<std::string> t;
    for (const auto& b : run.of("messageBox")) t.push_back(b["text"]);
    return t;
}

bool shown(const Run& run, const std::string& text) {
    const auto t = texts(run);
    return std::find(t.begin(), t.end(), text) != t.end();
}

std::string exportDirectory() { return testing_support::windows1250("MAGAZYN GŁÓWNY"); }

// By the system's ANSI call: the path holds Windows-1250 letters.
bool exported(const Run& run, const char* name) {
    const std::string path = run.outDir + "\\data\\EXPORT\\" + exportDirectory() + "\\" + name;
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What holds after every fault point.
void expectSound(const Run& run, const std::string& point) {
    SCOPED_TRACE(point);
    EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == 3) << run.exitStatus << " " << run.error;
    ASSERT_FALSE(run.events.empty());
    EXPECT_EQ(run.events.back()["event"], "unload");  // every step ran: the host never crashed
    for (const auto& f : run.of("fault"))
        EXPECT_TRUE(f.value("injected", false)) << f.dump();
    const Json state = run.state();
    for (const auto& step : state["afterSteps"])
        for (const auto& [what, n] : step["held"].items()) EXPECT_EQ(n, 0) << what << " after " << step["step"];
    // Only the options file, the log and EXPORT in the data directory.
    const std::filesystem::path data = run.outDir + "\\data";
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "ExportWZDorv.dat" || name == "ExportWZDorv.log" || name == "EXPORT") << name;
    }
    EXPECT_EQ(std::filesystem::file_size(data / "ExportWZDorv.dat"), 59u);
}

TEST(FaultSweep, EveryMemoryCallFailingInTurn) {
    const auto clean = testing_support::runScenarioText("clean", base().dump());
    ASSERT_EQ(clean.exitStatus, 0);
    const int calls = clean.state()["resizeCalls"];
    ASSERT_GT(calls, 0);
    for (int k = 1; k <= calls + 1; ++k) {
        Json scenario = base();
        scenario["faults"]["resizeFailAt"] = {k};
        const auto run = testing_support::runScenarioText("resize-" + std::to_string(k), scenario.dump());
        expectSound(run, "resize call " + std::to_string(k));
        // A failing invoice scan says so and writes nothing; otherwise both files are there.
        if (shown(run, "Błąd w trakcie przeglądania faktur!")) {
            EXPECT_FALSE(exported(run, "1605.csv")) << k;
        } else {
            EXPECT_TRUE(exported(run, "1605.csv")) << k;
            EXPECT_TRUE(exported(run, "r1605.csv")) << k;
        }
    }
}

struct OpenFailure {
    const char* file;
    const char* message;  // the documented message, or empty
};

TEST(FaultSweep, EveryFileOpenFailingInTurn) {
    const OpenFailure points[] = {
        {"ExportWZDorv.dat:rb", ""},
        {"ExportWZDorv.dat:wb", "Nie można otworzyc pliku z opcjami raportu!\n Niektóre opcje nie zostaną zapisane!"},
        {"1605.csv:wt", "Błąd utworzenia pliku w ścieżce."},
        {"r1605.csv:wt", "Błąd utworzenia pliku w ścieżce."},
    };
    for (const OpenFailure& p : points) {
        Json scenario = base();
        scenario["faults"]["fileOpenFail"] = {p.file};
        const auto run = testing_support::runScenarioText(std::string("open-") + p.file, scenario.dump());
        expectSound(run, p.file);
        if (*p.message) {
            EXPECT_TRUE(shown(run, p.message)) << p.file;
        }
    }
    // The other export file is still written.
    Json scenario = base();
    scenario["faults"]["fileOpenFail"] = {"1605.csv:wt"};
    EXPECT_TRUE(exported(testing_support::runScenarioText("open-detail", scenario.dump()), "r1605.csv"));
}

struct MissingTable {
    int table;
    std::vector<std::string> messages;  // documented messages that must appear
};

TEST(FaultSweep, EachTableMissingInTurn) {
    const std::string initial = "Błąd operacji dyskowej-Initial!\nOperacja niekompletna!";
    const MissingTable points[] = {
        {44, {initial, "Błąd operacji dyskowej-mTspr!\nOperacja niekompletna!",
              "Błąd operacji dyskowej w Numer zamówienia zamiast symbolu!"}},
        {45, {"Program wymaga nowszej wtyczki!"}},
        {201, {initial}},
        {48, {initial}},
        {35, {initial, "Błąd operacji dyskowej w symbolu!"}},
        {49, {initial}},
    };
    for (const MissingTable& p : points) {
        // The table goes missing after a registration that found all six.
        Json scenario = base();
        auto& steps = scenario["steps"];
        ASSERT_EQ(steps[0]["do"], "register");
        steps.insert(steps.begin() + 1, Json{{"do", "changeHost"}, {"missingTables", {p.table}}});
        const auto run = testing_support::runScenarioText("table-" + std::to_string(p.table), scenario.dump());
        expectSound(run, "table " + std::to_string(p.table));
        for (const auto& m : p.messages) EXPECT_TRUE(shown(run, m)) << p.table << ": " << m;
        EXPECT_FALSE(exported(run, "1605.csv")) << p.table;
        EXPECT_EQ(run.state()["stateWord"], 0) << p.table;
    }
}

}  // namespace
