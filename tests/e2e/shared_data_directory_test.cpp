// Two workstations sharing one data directory: two simulated hosts, each a process of its own,
// export the same warehouse and month with different data at the same moment, again and
// again. Each export file left is one run's whole file, and the run whose file it is reported
// it as written; nothing temporary stays behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "client/run_scenario.h"
#include "support/run_outputs.h"
#include "support/scenario_run.h"
#include "support/windows_text.h"
#include "support/context.h"

namespace {

using testing_support::dataFile;
using testing_support::Json;
using testing_support::readFile;

// The export files under a data directory, as dataFile() names them.
const std::string detailName = "EXPORT\\MAGAZYN GŁÓWNY\\1605.csv";
const std::string summaryName = "EXPORT\\MAGAZYN GŁÓWNY\\r1605.csv";

constexpr int pairs = 30;

// The silent full report (the stored options, the current month: May 2016), with `extraLines`
// issued lines more on the linked WZ document 1001, each at a price of its own, so that the
// two runs' files differ in every part and in their number of lines.
Json workstation(int extraLines, int article) {
    Json scenario = testing_support::fixture("run/full_report_silent.json");
    Json& lines = scenario["documents"][0]["lines"];
    for (int i = 0; i < extraLines; ++i)
        lines.push_back({{"article", article}, {"name", "Pozycja " + std::to_string(i)}, {"quantity", 1000 + i},
                         {"warehouse", 1}, {"value176", 500 + i}, {"price192", 500 + i}});
    return scenario;
}

struct Expected {
    std::string detail, summary, options;
    int detailLines = 0, summaryLines = 0;
};

// What the run writes alone.
Expected alone(const std::string& name, const Json& scenario) {
    const auto run = testing_support::runScenarioText(name, scenario.dump());
    EXPECT_EQ(run.exitStatus, 0) << run.error;
    Expected e;
    e.detail = dataFile(run, detailName).value_or("");
    e.summary = dataFile(run, summaryName).value_or("");
    e.options = dataFile(run, "ExportWZDorv.dat").value_or("");
    const auto count = [](const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')) - 1; };
    e.detailLines = count(e.detail);
    e.summaryLines = count(e.summary);
    EXPECT_GT(e.detailLines, 0);
    return e;
}

std::string absolute(const std::string& path) { return std::filesystem::absolute(path).string(); }

struct Host {
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
};

// Makes a hostsim.exe process on the scenario file with its own output directory and the
// shared data directory, held before its first instruction until resumed.
Host startHost(const std::string& scenarioFile, const std::string& outDir, const std::string& dataDir) {
    std::string command = "\"" + simclient::programDirectory() + "hostsim.exe\" run \"" + scenarioFile + "\" --out \"" +
                          outDir + "\" --data \"" + dataDir + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &process))
        return {};
    return {process.hProcess, process.hThread};
}

// The log line of a file reported as written with `count` lines: the runs' counts differ, so
// it names the run.
bool claimed(const std::string& log, const std::string& name, int count) {
    return log.find("\\" + name + " | zapisano " + std::to_string(count) + " pozycji.") != std::string::npos;
}

int faultsIn(const std::string& transcript) {
    return static_cast<int>(testing_support::eventsOf(testing_support::transcriptEvents(transcript), "fault").size());
}

// A host's run takes seconds, a loaded machine's longer: one still running after ten minutes
// has hung (a guard against a hang, not a bound on its time).
constexpr DWORD hostTimeLimitMs = 600000;

// Waits for the hosts to end, at most the time limit: a host still running then is ended and
// the test fails, so that a hung host holds up no other test.
void awaitHosts(const std::vector<HANDLE>& hosts) {
    if (WaitForMultipleObjects(static_cast<DWORD>(hosts.size()), hosts.data(), TRUE, hostTimeLimitMs) != WAIT_TIMEOUT)
        return;
    for (HANDLE h : hosts)
        if (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) {
            TerminateProcess(h, 1);
            WaitForSingleObject(h, 10000);
        }
    ADD_FAILURE() << "a host still ran after " << hostTimeLimitMs / 1000 << " s; ended";
}

// Runs one host on the scenario with the data directory given; answers its exit status.
DWORD runHost(const std::string& scenarioFile, const std::string& outDir, const std::string& dataDir) {
    const Host host = startHost(scenarioFile, outDir, dataDir);
    if (!host.process) return 1;
    ResumeThread(host.thread);
    CloseHandle(host.thread);
    awaitHosts({host.process});
    DWORD status = 1;
    GetExitCodeProcess(host.process, &status);
    CloseHandle(host.process);
    return status;
}

// The scenario without the files it places, written to `file`, whose name it answers: the
// options file is the shared directory's before the hosts start, as on a network folder.
std::string placingNothing(const std::filesystem::path& file, Json scenario) {
    scenario.erase("files");
    scenario.erase("options");
    std::ofstream(file, std::ios::binary) << scenario.dump();
    return file.string();
}

// A data directory given to the host is made when missing, never emptied, the scenario's
// files placed into it; the output directory holds no data directory of its own.
TEST(SharedDataDirectory, IsMadeWhenMissingAndKeepsWhatItHolds) {
    const std::filesystem::path root = absolute("SharedDataDirectory.given");
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const Json scenario = testing_support::fixture("run/full_report_silent.json");
    const std::string file = (root / "run.json").string();
    std::ofstream(file, std::ios::binary) << scenario.dump();
    const std::filesystem::path data = root / "shared" / "data";
    ASSERT_EQ(runHost(file, (root / "first").string(), data.string()), 0u);
    const auto placed = readFile((data / "ExportWZDorv.dat").string());
    ASSERT_TRUE(placed);
    std::ofstream(data / "other.txt", std::ios::binary) << "another workstation's";
    std::ofstream(data / "ExportWZDorv.dat", std::ios::binary) << "older";
    ASSERT_EQ(runHost(file, (root / "second").string(), data.string()), 0u);
    EXPECT_EQ(readFile((data / "other.txt").string()), "another workstation's");
    EXPECT_EQ(readFile((data / "ExportWZDorv.dat").string()), placed);
    EXPECT_TRUE(dataFile((root / "shared").string(), detailName));
    // Both runs' lines in one log: nothing of the first run was taken away.
    const std::string log = readFile((data / "ExportWZDorv.log").string()).value_or("");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\r'), 4) << log;
    EXPECT_FALSE(std::filesystem::exists(root / "first" / "data"));
    EXPECT_TRUE(std::filesystem::exists(root / "second" / "transcript.jsonl"));
}

TEST(SharedDataDirectory, TwoHostsExportingTheSameMonthEachLeaveWholeFilesOfOneRun) {
    const Json scenarioA = workstation(5000, 7), scenarioB = workstation(5020, 8);
    const Expected a = alone("a-alone", scenarioA), b = alone("b-alone", scenarioB);
    ASSERT_NE(a.detail, b.detail);
    ASSERT_NE(a.detailLines, b.detailLines);
    ASSERT_NE(a.summaryLines, b.summaryLines);

    const std::filesystem::path root = absolute("SharedDataDirectory.pairs");
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    // The options file is the shared directory's before the hosts start, as on a network
    // folder; the hosts place nothing.
    const std::string options = a.options;
    ASSERT_EQ(options.size(), 59u);
    ASSERT_EQ(options, b.options);
    const std::string fileA = placingNothing(root / "a.json", scenarioA), fileB = placingNothing(root / "b.json", scenarioB);

    int mixed = 0, detailOfB = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        CONTEXT("pair " + std::to_string(pair));
        const std::filesystem::path dir = root / std::to_string(pair);
        const std::string data = (dir / "data").string();
        std::filesystem::create_directories(data);
        std::ofstream(dir / "data" / "ExportWZDorv.dat", std::ios::binary) << options;
        const Host first = startHost(fileA, (dir / "a").string(), data);
        const Host second = startHost(fileB, (dir / "b").string(), data);
        ASSERT_TRUE(first.process && second.process);
        // Both let go at once.
        for (const Host& h : {first, second}) {
            ResumeThread(h.thread);
            CloseHandle(h.thread);
        }
        HANDLE hosts[] = {first.process, second.process};
        awaitHosts({first.process, second.process});
        for (HANDLE h : hosts) {
            DWORD status = 1;
            GetExitCodeProcess(h, &status);
            EXPECT_EQ(status, 0u);
            CloseHandle(h);
        }
        EXPECT_EQ(faultsIn(readFile((dir / "a" / "transcript.jsonl").string()).value_or("")), 0);
        EXPECT_EQ(faultsIn(readFile((dir / "b" / "transcript.jsonl").string()).value_or("")), 0);

        const std::filesystem::path exportDir = std::filesystem::path(data) / "EXPORT" / L"MAGAZYN GŁÓWNY";
        const auto detail = dataFile(dir.string(), detailName), summary = dataFile(dir.string(), summaryName);
        const std::string log = dataFile(dir.string(), "ExportWZDorv.log").value_or("");
        // Each file is one run's whole file, and that run reported it.
        ASSERT_TRUE(detail && summary);
        EXPECT_TRUE(*detail == a.detail || *detail == b.detail) << "a detailed file of neither run";
        EXPECT_TRUE(*summary == a.summary || *summary == b.summary) << "a summary file of neither run";
        EXPECT_TRUE(claimed(log, "1605.csv", *detail == a.detail ? a.detailLines : b.detailLines)) << log;
        EXPECT_TRUE(claimed(log, "r1605.csv", *summary == a.summary ? a.summaryLines : b.summaryLines)) << log;
        // Neither run is kept from its files by the other: each wrote and reported both.
        EXPECT_TRUE(claimed(log, "1605.csv", a.detailLines) && claimed(log, "1605.csv", b.detailLines)) << log;
        EXPECT_TRUE(claimed(log, "r1605.csv", a.summaryLines) && claimed(log, "r1605.csv", b.summaryLines)) << log;
        // Nothing but the two files under EXPORT.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(exportDir))
            EXPECT_TRUE(entry.path().filename() == "1605.csv" || entry.path().filename() == "r1605.csv") << entry.path();
        if ((*detail == a.detail) != (*summary == a.summary)) ++mixed;
        if (*detail == b.detail) ++detailOfB;
    }
    std::printf("%d pairs: the detailed file of B %d times, files of both runs side by side %d times\n", pairs,
                detailOfB, mixed);
}

// The options file saved again and again on one workstation while another reads it again and
// again (event hook 537's start event loads it and marks the rows of each pair of the
// counterparty): the reader always finds a whole file, the old or the new one, and no save
// leaves anything beside it.
TEST(SharedDataDirectory, AReaderFindsTheOptionsFileWholeWhileAnotherWorkstationSavesIt) {
    constexpr int saves = 300, loads = 600, rounds = 4;
    // Warehouse 1 paired with payer 501 (DORV), the warehouse of the report.
    std::string options(59, '\0');
    options[18] = options[41] = 1;
    options[37] = options[47] = static_cast<char>(0xF5);
    options[38] = options[48] = 1;
    Json writer = testing_support::fixture("run/full_report_interactive.json");
    for (Json& step : writer["steps"])
        if (step["do"] == "menu") {
            step["keys"] = Json::array();
            for (int i = 0; i < saves; ++i) step["keys"].push_back("F11"), step["keys"].push_back("F12");
            step["keys"].push_back("Esc");
        }
    Json reader = testing_support::fixture("hooks/wz_marking.json");
    Json steps = Json::array();
    for (const Json& step : reader["steps"]) {
        if (step["do"] != "eventHook") {
            steps.push_back(step);
            continue;
        }
        Json start = step;
        start["calls"] = Json::array({{{"code", 0}, {"kind", -2}}});
        for (int i = 0; i < loads; ++i) steps.push_back(start);
    }
    reader["steps"] = steps;

    const std::filesystem::path root = absolute("SharedDataDirectory.options");
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const std::string writerFile = placingNothing(root / "writer.json", writer),
                      readerFile = placingNothing(root / "reader.json", reader);
    for (int round = 0; round < rounds; ++round) {
        CONTEXT("round " + std::to_string(round));
        const std::filesystem::path dir = root / std::to_string(round);
        const std::string data = (dir / "data").string();
        std::filesystem::create_directories(data);
        std::ofstream(dir / "data" / "ExportWZDorv.dat", std::ios::binary) << options;
        const Host first = startHost(writerFile, (dir / "writer").string(), data);
        const Host second = startHost(readerFile, (dir / "reader").string(), data);
        ASSERT_TRUE(first.process && second.process);
        for (const Host& h : {first, second}) {
            ResumeThread(h.thread);
            CloseHandle(h.thread);
        }
        awaitHosts({first.process, second.process});
        for (HANDLE h : {first.process, second.process}) {
            DWORD status = 1;
            GetExitCodeProcess(h, &status);
            EXPECT_EQ(status, 0u);
            CloseHandle(h);
        }
        const std::string writerTranscript = readFile((dir / "writer" / "transcript.jsonl").string()).value_or("");
        const std::string readerTranscript = readFile((dir / "reader" / "transcript.jsonl").string()).value_or("");
        EXPECT_EQ(faultsIn(writerTranscript), 0);
        EXPECT_EQ(faultsIn(readerTranscript), 0);
        // Every load found the pair: none found the file missing, short or unreadable.
        const auto events = testing_support::transcriptEvents(readerTranscript);
        EXPECT_EQ(testing_support::eventsOf(events, "dialogCommand").size(), static_cast<std::size_t>(loads));
        EXPECT_TRUE(testing_support::eventsOf(events, "messageBox").empty());
        // Every save was put in place: the writer said nothing.
        EXPECT_TRUE(testing_support::eventsOf(testing_support::transcriptEvents(writerTranscript), "messageBox").empty());
        EXPECT_FALSE(std::filesystem::exists(dir / "data" / "ExportWZDorv.log"));
        EXPECT_EQ(readFile((dir / "data" / "ExportWZDorv.dat").string()).value_or("").size(), 59u);
        for (const auto& entry : std::filesystem::directory_iterator(dir / "data"))
            EXPECT_EQ(entry.path().filename(), "ExportWZDorv.dat") << entry.path();
    }
}

// Months of very different size: a large run and a small one started at points spread over
// the large one's time, so that the small one's files are put in place before, between and
// after the large one's. Each pair left is one run's two files, or the run whose file is not
// there said that it was not written.
TEST(SharedDataDirectory, TheTwoFilesLeftAreOneRunsPair) {
    const Json scenarioLarge = workstation(6000, 7), scenarioSmall = workstation(3, 8);
    const auto started = std::chrono::steady_clock::now();
    const Expected large = alone("large-alone", scenarioLarge);
    const auto largeTime = std::chrono::steady_clock::now() - started;
    const Expected small = alone("small-alone", scenarioSmall);
    ASSERT_NE(large.detail, small.detail);
    ASSERT_NE(large.summary, small.summary);

    const std::filesystem::path root = absolute("SharedDataDirectory.sizes");
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const std::string fileLarge = placingNothing(root / "large.json", scenarioLarge),
                      fileSmall = placingNothing(root / "small.json", scenarioSmall);

    constexpr int sizePairs = 40;
    int ofLarge = 0, told = 0;
    for (int pair = 0; pair < sizePairs; ++pair) {
        CONTEXT("pair " + std::to_string(pair));
        const std::filesystem::path dir = root / std::to_string(pair);
        const std::string data = (dir / "data").string();
        std::filesystem::create_directories(data);
        std::ofstream(dir / "data" / "ExportWZDorv.dat", std::ios::binary) << large.options;
        const Host first = startHost(fileLarge, (dir / "large").string(), data);
        const Host second = startHost(fileSmall, (dir / "small").string(), data);
        ASSERT_TRUE(first.process && second.process);
        ResumeThread(first.thread);
        CloseHandle(first.thread);
        // The small run starts later and later, up to the large run's own time.
        std::this_thread::sleep_for(largeTime * pair / sizePairs);
        ResumeThread(second.thread);
        CloseHandle(second.thread);
        awaitHosts({first.process, second.process});
        for (HANDLE h : {first.process, second.process}) {
            DWORD status = 1;
            GetExitCodeProcess(h, &status);
            EXPECT_EQ(status, 0u);
            CloseHandle(h);
        }
        const auto detail = dataFile(dir.string(), detailName), summary = dataFile(dir.string(), summaryName);
        const std::string log = dataFile(dir.string(), "ExportWZDorv.log").value_or("");
        ASSERT_TRUE(detail && summary);
        ASSERT_TRUE(*detail == large.detail || *detail == small.detail) << "a detailed file of neither run";
        ASSERT_TRUE(*summary == large.summary || *summary == small.summary) << "a summary file of neither run";
        if ((*detail == large.detail) != (*summary == large.summary)) {
            // Only a run that said so leaves a file of the other run beside its own.
            EXPECT_NE(log.find(testing_support::windows1250("Błąd zapisu pliku:")), std::string::npos) << log;
            ++told;
        }
        EXPECT_TRUE(claimed(log, "1605.csv", *detail == large.detail ? large.detailLines : small.detailLines)) << log;
        EXPECT_TRUE(claimed(log, "r1605.csv", *summary == large.summary ? large.summaryLines : small.summaryLines)) << log;
        const std::filesystem::path exportDir = std::filesystem::path(data) / "EXPORT" / L"MAGAZYN GŁÓWNY";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(exportDir))
            EXPECT_TRUE(entry.path().filename() == "1605.csv" || entry.path().filename() == "r1605.csv") << entry.path();
        if (*detail == large.detail) ++ofLarge;
    }
    std::printf("%d pairs: the large run's pair %d times, a file of each run beside a told failure %d times\n",
                sizePairs, ofLarge, told);
}

}  // namespace
