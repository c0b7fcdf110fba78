// The host process ended at the k-th file step of the plug-in (faults.killAt), and the power cut
// there (faults.powerCutAt: the disk then holds only what was flushed or written through), over
// the interactive report, the silent report and the hooks alone; each followed by a restart on
// the same data directory (registration and initialisation). After the restart each export
// file is whole, the earlier one or the fault-free run's, the two are one run's, a file told
// as written is that run's, no temporary file, run journal or lock is left, and the options
// file is the earlier one or the new one whole.
//
// Each killed host is a process of its own, three at a time, and every k is swept.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "client/run_scenario.h"
#include "support/context.h"
#include "support/run_outputs.h"
#include "support/scenario_run.h"
#include "support/windows_text.h"

namespace {

using testing_support::dataFile;
using testing_support::hex;
using testing_support::Json;

const char* const placedDetail = "EXPORT/MAGAZYN GŁÓWNY/1605.csv";
const char* const placedSummary = "EXPORT/MAGAZYN GŁÓWNY/r1605.csv";
const std::string earlierDetail = "NUMER FAKTURY\tNUMER WZ\r\nFV/1/16\tWZ/1/16\r\n";
const std::string earlierSummary = "INDEKS TOWARU\r\nIDX-1\r\n";
const std::string exportFolder = "EXPORT\\MAGAZYN GŁÓWNY\\";

// What hostsim.exe answers when it ended at a kill or a power cut (sim/lodmar/crash_layer.h).
constexpr DWORD killedStatus = 137;

enum class Cut { kill, powerCut };
enum class RunKind { menu, silent, hooks };

struct CrashPoint {
    Cut cut;
    RunKind run;
};

// The full run of the fault sweeps, with an earlier run's pair in place.
Json scenarioOf(RunKind kind) {
    Json scenario = testing_support::fixture("faults/full_run.json");
    scenario["files"][placedDetail]["hex"] = hex(earlierDetail);
    scenario["files"][placedSummary]["hex"] = hex(earlierSummary);
    auto& steps = scenario["steps"];
    if (kind == RunKind::silent) {
        scenario["host"]["silent"] = true;
        steps[2]["keys"] = Json::array();
    } else if (kind == RunKind::hooks) {
        EXPECT_EQ(steps[2]["do"], "menu");
        steps.erase(steps.begin() + 2);
    }
    return scenario;
}

// The host starting again on the data directory: registration and initialisation (the notice
// answered before), then unregistration.
const char* const restartScenario =
    R"({"settings": {"ExportWZDorv": {"Pytaj": "1"}},
        "steps": [{"do": "register"}, {"do": "initialise"}, {"do": "unregister"}]})";

std::string absolute(const std::string& path) { return std::filesystem::absolute(path).string(); }

// A host's run takes a second or two; one still running after this has hung.
constexpr DWORD hostTimeLimitMs = 120000;

struct Host {
    HANDLE process = nullptr;
    std::string outDir;
};

Host startHost(const std::string& scenarioFile, const std::string& outDir) {
    std::string command = "\"" + simclient::programDirectory() + "hostsim.exe\" run \"" + scenarioFile + "\" --out \"" +
                          outDir + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nullptr;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return {};
    CloseHandle(process.hThread);
    return {process.hProcess, outDir};
}

// Waits for the host: one still running after the limit is ended and answers 1.
DWORD awaitHost(HANDLE process) {
    if (WaitForSingleObject(process, hostTimeLimitMs) == WAIT_TIMEOUT) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 10000);
        ADD_FAILURE() << "a host still ran after " << hostTimeLimitMs / 1000 << " s; ended";
    }
    DWORD status = 1;
    GetExitCodeProcess(process, &status);
    CloseHandle(process);
    return status;
}

std::vector<std::string> filesUnder(const std::filesystem::path& root) {
    std::vector<std::string> names;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file()) names.push_back(it->path().filename().string());
    return names;
}

// Whether a run's journal (~XXXXXXXX.par) marked ready lies under `root`: the pair went in
// place whole before its files replaced the earlier ones.
bool readyJournalIn(const std::filesystem::path& root) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().extension() == ".par") {
            std::ifstream file(it->path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (text.find("\r\ngotowe\r\n") != std::string::npos) return true;
        }
    return false;
}

// Whether the killed run told the file `name` as written: a message box, or a line of the log
// as the restart found it.
bool toldWritten(const std::vector<Json>& killedEvents, const std::string& log, const std::string& name) {
    for (const Json& box : testing_support::eventsOf(killedEvents, "messageBox")) {
        const std::string text = box["text"];
        if (text.starts_with("W pliku:\n") && text.find("\\" + name + "\x01") != std::string::npos) return true;
    }
    for (std::size_t start = 0, end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = log.substr(start, end - start);
        if (line.find("W pliku:") != std::string::npos && line.find("\\" + name + " | zapisano") != std::string::npos)
            return true;
    }
    return false;
}

class CrashSweep : public ::testing::TestWithParam<CrashPoint> {};

struct CrashPointName {
    std::string operator()(const ::testing::TestParamInfo<CrashPoint>& point) const {
        const char* const runs[] = {"Menu", "Silent", "Hooks"};
        return std::string(point.param.cut == Cut::kill ? "Kill" : "PowerCut") + runs[static_cast<int>(point.param.run)];
    }
};

TEST_P(CrashSweep, EveryFileStepThenARestart) {
    const CrashPoint p = GetParam();
    const Json scenarioBase = scenarioOf(p.run);
    const auto clean = testing_support::runScenarioText("clean", scenarioBase.dump());
    ASSERT_EQ(clean.exitStatus, 0) << clean.error;
    const std::string cleanDetail = dataFile(clean, exportFolder + "1605.csv").value_or("");
    const std::string cleanSummary = dataFile(clean, exportFolder + "r1605.csv").value_or("");
    const std::string cleanOptions = dataFile(clean, "ExportWZDorv.dat").value_or("");
    if (p.run != RunKind::hooks) {
        ASSERT_NE(cleanDetail, earlierDetail);
        ASSERT_NE(cleanSummary, earlierSummary);
    }
    Json noSteps = scenarioBase;
    noSteps["steps"] = Json::array();
    const std::string placedOptions =
        dataFile(testing_support::runScenarioText("placed", noSteps.dump()), "ExportWZDorv.dat").value_or("");
    const int64_t steps = clean.state()["fileSteps"];
    ASSERT_GT(steps, 10);

    std::vector<int64_t> points;
    for (int64_t k = 1; k <= steps + 1; ++k) points.push_back(k);
    std::printf("%lld file steps\n", static_cast<long long>(steps));

    const char* const field = p.cut == Cut::kill ? "killAt" : "powerCutAt";
    const std::string folder = absolute(testing_support::testFolder(""));
    std::filesystem::create_directories(folder);
    constexpr std::size_t parallel = 3;
    int cutsInsideTheRun = 0, pairsCompleted = 0;
    for (std::size_t batch = 0; batch < points.size(); batch += parallel) {
        std::vector<std::pair<int64_t, Host>> hosts;
        for (std::size_t i = batch; i < points.size() && i < batch + parallel; ++i) {
            const int64_t k = points[i];
            Json scenario = scenarioBase;
            scenario["faults"][field] = k;
            const std::string name = std::string(field) + "-" + std::to_string(k);
            const std::string file = folder + "\\" + name + ".json";
            std::ofstream(file, std::ios::binary) << scenario.dump();
            const std::string outDir = folder + "\\" + name;
            std::filesystem::remove_all(outDir);
            hosts.emplace_back(k, startHost(file, outDir));
            ASSERT_TRUE(hosts.back().second.process) << name;
        }
        for (auto& [k, host] : hosts) {
            const std::string point = std::string(field) + " " + std::to_string(k);
            CONTEXT(point);
            const DWORD status = awaitHost(host.process);
            const auto killedEvents =
                testing_support::transcriptEvents(testing_support::readFile(host.outDir + "\\transcript.jsonl").value_or(""));
            if (k <= steps) {
                ASSERT_EQ(status, killedStatus);
                ASSERT_FALSE(killedEvents.empty());
                EXPECT_EQ(killedEvents.back()["event"], "killed");
                EXPECT_EQ(killedEvents.back()["fileStep"], k);
                ++cutsInsideTheRun;
            } else {
                EXPECT_EQ(status, 0u) << "no step left to end at";
            }
            const bool readyJournalLeft = readyJournalIn(host.outDir + "\\data");
            // A file told as written is on the disk as the cut left it, before any restart.
            const std::string logBefore = dataFile(host.outDir, "ExportWZDorv.log").value_or("");
            for (const char* name : {"1605.csv", "r1605.csv"})
                if (toldWritten(killedEvents, logBefore, name)) {
                    EXPECT_EQ(dataFile(host.outDir, exportFolder + name), dataFile(clean, exportFolder + name))
                        << name << " told as written, not on the disk after the cut";
                }

            const auto restart = simclient::runScenario(
                restartScenario, host.outDir + "-restart",
                simclient::programDirectory() + "ExportWZDorv.dll", simclient::programDirectory() + "LODMAR.dll",
                false, host.outDir + "\\data\\");
            ASSERT_EQ(restart.exitStatus, 0) << restart.error;
            EXPECT_TRUE(testing_support::eventsOf(testing_support::transcriptEvents(restart.transcript), "fault").empty());

            const auto detail = dataFile(host.outDir, exportFolder + "1605.csv");
            const auto summary = dataFile(host.outDir, exportFolder + "r1605.csv");
            const bool earlierPair = detail == earlierDetail && summary == earlierSummary;
            const bool newPair = detail == cleanDetail && summary == cleanSummary;
            EXPECT_TRUE(earlierPair || newPair) << "the pair is not one run's: detail "
                                                << (detail == earlierDetail ? "earlier" : detail == cleanDetail ? "new" : "other")
                                                << ", summary "
                                                << (summary == earlierSummary ? "earlier" : summary == cleanSummary ? "new" : "other");
            if (readyJournalLeft && newPair) ++pairsCompleted;
            const std::string log = dataFile(host.outDir, "ExportWZDorv.log").value_or("");
            for (const auto& [name, onDisk, written] :
                 {std::tuple{"1605.csv", detail, cleanDetail}, std::tuple{"r1605.csv", summary, cleanSummary}})
                if (toldWritten(killedEvents, log, name)) {
                    EXPECT_EQ(onDisk, written) << name << " told as written";
                }
            for (const std::string& name : filesUnder(host.outDir + "\\data")) {
                EXPECT_FALSE(name.ends_with(".tmp")) << name << " left";
                EXPECT_FALSE(name.ends_with(".par")) << name << ": a run's journal left";
                EXPECT_NE(name, "ExportWZDorv.lck") << "the folder's lock left";
            }
            const auto options = dataFile(host.outDir, "ExportWZDorv.dat");
            EXPECT_TRUE(options == placedOptions || options == cleanOptions)
                << "options file of " << options.value_or("").size() << " bytes, neither the earlier nor the new";
        }
    }
    EXPECT_GT(cutsInsideTheRun, 0);
    // Some cut lands between the journal marked ready and the end of the moves, where only the
    // restart puts this run's pair in place.
    if (p.run != RunKind::hooks) {
        EXPECT_GT(pairsCompleted, 0);
    }
    std::printf("%d cuts inside the run, %d pairs completed by the restart\n", cutsInsideTheRun, pairsCompleted);
}

INSTANTIATE_TEST_SUITE_P(Points, CrashSweep,
                         ::testing::Values(CrashPoint{Cut::kill, RunKind::menu}, CrashPoint{Cut::kill, RunKind::silent},
                                           CrashPoint{Cut::kill, RunKind::hooks},
                                           CrashPoint{Cut::powerCut, RunKind::menu},
                                           CrashPoint{Cut::powerCut, RunKind::silent},
                                           CrashPoint{Cut::powerCut, RunKind::hooks}),
                         CrashPointName());

}  // namespace
