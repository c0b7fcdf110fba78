// Sweeps over every fault point of a full run (initialisation, the interactive report over two
// paired warehouses, both hooks, unregistration): the k-th memory call failing for every k,
// every allocation of the plug-in's own heap failing in turn (interactive and silent) and
// failing from then on (memory that stays exhausted), every host call raising a C++ exception
// of the host's compiler or an access violation in turn, every
// file open failing in turn, every write failing in turn, each close failing, each file open
// in another program, each table missing in turn. After each point: no crash, the
// documented message where there is one, nothing held after any step, nothing written outside
// EXPORT, no temporary file left, and every export file either as the fault-free run wrote it
// and reported as written, or reported as failed and the earlier file left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/run_checks.h"
#include "support/run_outputs.h"
#include "support/scenario_run.h"
#include "support/windows_text.h"
#include "support/context.h"

namespace {

using testing_support::dataFile;
using testing_support::hex;
using testing_support::Json;
using testing_support::loggedLines;
using testing_support::messageTexts;
using testing_support::Run;
using testing_support::shown;

const char* const fixture = "faults/full_run.json";
const std::string outOfMemoryMessage = "Brak pamięci!\nOperacja niekompletna!";
const std::string endedByHostMessage = "Błąd programu w trakcie raportu!\nOperacja niekompletna!";
const std::string optionsMessage =
    "Nie można otworzyc pliku z opcjami raportu!\n Niektóre opcje nie zostaną zapisane!";

// The files an earlier run left where this run writes, by their names in the scenario.
const char* const placedDetail = "EXPORT/MAGAZYN GŁÓWNY/1605.csv";
const char* const placedSummary = "EXPORT/MAGAZYN GŁÓWNY/r1605.csv";
const std::string earlierDetail = "NUMER FAKTURY\tNUMER WZ\r\nFV/1/16\tWZ/1/16\r\n";
const std::string earlierSummary = "INDEKS TOWARU\r\nIDX-1\r\n";

Json base() {
    Json scenario = testing_support::fixture(fixture);
    scenario["files"][placedDetail]["hex"] = hex(earlierDetail);
    scenario["files"][placedSummary]["hex"] = hex(earlierSummary);
    return scenario;
}

// The options file as the fixture places it: what a run without steps leaves.
std::string placedOptions() {
    static const std::string placed = [] {
        Json scenario = base();
        scenario.erase("steps");
        return testing_support::dataFile(testing_support::runScenarioText("placed-options", scenario.dump()),
                                         "ExportWZDorv.dat")
            .value_or("");
    }();
    return placed;
}

// Whether the user was told a text `matches` accepts: a message box, or in a silent run a line
// of the log as well, where its messages go. `as` gives a text as the told text reads: as it is
// in the boxes, on one line in Windows-1250 in the log (a line break, and a blank after it, as
// " | ", no attribute bytes).
using Encoding = std::string (*)(const std::string&);
std::string asUtf8(const std::string& text) { return text; }
std::string asLogged(const std::string& text) {
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x01' || text[i] == '\x02') continue;
        if (text[i] != '\n') {
            line += text[i];
            continue;
        }
        line += " | ";
        if (i + 1 < text.size() && text[i + 1] == ' ') ++i;
    }
    return testing_support::windows1250(line);
}

template <class Matches>
bool toldAny(const Run& run, bool silent, Matches matches) {
    for (const std::string& text : messageTexts(run))
        if (matches(text, asUtf8)) return true;
    if (silent)
        for (std::string line : loggedLines(run)) {
            if (line.ends_with(" (z menu)")) line.resize(line.size() - 9);  // an interactive run's line
            if (matches(line, asLogged)) return true;
        }
    return false;
}

bool told(const Run& run, const std::string& text, bool silent) {
    return toldAny(run, silent, [&](const std::string& t, Encoding as) { return t == as(text); });
}

// Whether a message starting with `head` names the export file `name` as its path.
bool shownFor(const Run& run, const std::string& head, const std::string& name, bool silent = false) {
    return toldAny(run, silent, [&](const std::string& t, Encoding as) {
        return t.starts_with(as(head)) && t.find(as("\\" + name + "\x01")) != std::string::npos;
    });
}

std::optional<std::string> exported(const Run& run, const std::string& name) {
    return dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\" + name);
}

std::optional<std::string> options(const Run& run) { return dataFile(run, "ExportWZDorv.dat"); }

// What holds after every fault point. `optionsTold`: a save of the options that fails is
// reported (not where the host raised in it, which ends the step).
void expectSound(const Run& run, const std::string& point, bool optionsTold = true) {
    CONTEXT(point);
    testing_support::expectRanThroughHoldingNothing(run, testing_support::Faults::injectedOnly);
    // Only the options file, the log and EXPORT in the data directory; no temporary file.
    const std::filesystem::path data = run.outDir + "\\data";
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "ExportWZDorv.dat" || name == "ExportWZDorv.log" || name == "EXPORT") << name;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    // The options file is whole unless a failed save was reported.
    if (optionsTold && !shown(run, optionsMessage)) {
        EXPECT_EQ(options(run).value_or("").size(), 59u);
    }
}

// What a file the run did not write needs: a failure reported, or (where the step ended as
// the host raised, which nothing can report) only the earlier file kept.
enum class NotWritten { told, keptOnly };

// Each export file is what the fault-free run wrote and reported as written, or it is the
// earlier file and a failure was reported. Answers whether both were written.
bool expectTrueReport(const Run& run, const Run& clean, const std::string& point, bool silent = false,
                      NotWritten notWritten = NotWritten::told) {
    CONTEXT(point);
    const bool memoryFailed = told(run, "Błąd w trakcie przeglądania WZ!", silent) ||
                              told(run, "Błąd w trakcie przeglądania faktur!", silent) ||
                              told(run, outOfMemoryMessage, silent);
    bool bothWritten = true;
    const std::pair<std::string, std::string> files[] = {{"1605.csv", earlierDetail}, {"r1605.csv", earlierSummary}};
    // A run the host ended before it chose its files (the tables, the dialog) says so and names none.
    bool namedAny = false;
    for (const auto& [name, earlier] : files)
        namedAny = namedAny || shownFor(run, "W pliku:\n", name, silent) || shownFor(run, "Błąd zapisu pliku:\n", name, silent);
    const bool endedBeforeFiles = !namedAny && told(run, endedByHostMessage, silent);
    for (const auto& [name, earlier] : files) {
        const bool reported = shownFor(run, "W pliku:\n", name, silent);
        if (reported) {
            EXPECT_FALSE(memoryFailed) << name;
            EXPECT_EQ(exported(run, name), exported(clean, name)) << name << " reported as written";
        } else {
            bothWritten = false;
            // A run that stopped before the files (its script and the plug-in disagreed, as
            // when the options cannot be read) claims nothing either.
            if (notWritten == NotWritten::told) {
                EXPECT_TRUE(memoryFailed || shownFor(run, "Błąd zapisu pliku:\n", name, silent) ||
                            told(run, "Błąd utworzenia pliku w ścieżce.", silent) || endedBeforeFiles ||
                            run.exitStatus == 3)
                    << name << ": neither written nor a failure reported";
            }
            // A step that ended as the host raised may have put the whole file in place
            // before it could say so.
            if (notWritten == NotWritten::keptOnly && exported(run, name) == exported(clean, name)) continue;
            EXPECT_EQ(exported(run, name), earlier) << name << " not written, yet changed";
        }
    }
    return bothWritten;
}

Run cleanRun() {
    auto clean = testing_support::runScenarioText("clean", base().dump());
    EXPECT_EQ(clean.exitStatus, 0);
    EXPECT_TRUE(expectTrueReport(clean, clean, "fault-free"));
    EXPECT_NE(exported(clean, "1605.csv"), earlierDetail);
    EXPECT_NE(exported(clean, "r1605.csv"), earlierSummary);
    return clean;
}

// A sweep reached its point: the k-th of the counted calls (`when` names it with its number,
// state.json's `counted` counts them, or with nullptr its hostCalls together) was the first to
// fail, the calls before it being the fault-free run's; and at the sweep's end, one past the
// last call, nothing failed and the run made the fault-free run's calls.
void expectFaultReached(const Run& run, const std::string& when, int k, int calls, const char* counted,
                        const std::string& point) {
    std::vector<std::string> failed;
    for (const Json& fault : run.of("fault"))
        if (fault.value("injected", false)) failed.push_back(fault["when"]);
    if (k <= calls) {
        ASSERT_FALSE(failed.empty()) << point << ": nothing failed";
        EXPECT_EQ(failed.front(), when + std::to_string(k)) << point;
    } else {
        EXPECT_TRUE(failed.empty()) << point << ": " << failed.front();
        const Json state = run.state();
        int made = 0;
        if (counted) made = state[counted];
        else
            for (const auto& [ordinal, n] : state["hostCalls"].items()) made += n.get<int>();
        EXPECT_EQ(made, calls) << point;
    }
}

void expectAllocationRefused(const Run& run, int k, int requests, const std::string& point) {
    expectFaultReached(run, "allocation ", k, requests, "pluginAllocations", point);
}

TEST(FaultSweep, EveryMemoryCallFailingInTurn) {
    const auto clean = cleanRun();
    const int calls = clean.state()["resizeCalls"];
    ASSERT_GT(calls, 0);
    int failedRuns = 0;
    for (int k = 1; k <= calls + 1; ++k) {
        Json scenario = base();
        scenario["faults"]["resizeFailAt"] = {k};
        const auto run = testing_support::runScenarioText("resize-" + std::to_string(k), scenario.dump());
        const std::string point = "resize call " + std::to_string(k);
        expectSound(run, point);
        expectFaultReached(run, "21281 call ", k, calls, "resizeCalls", point);
        // A refused block is asked for again, with less: both files are whole every time.
        if (!expectTrueReport(run, clean, point)) ++failedRuns;
    }
    EXPECT_EQ(failedRuns, 0);
}

TEST(FaultSweep, EveryWriteFailingInTurn) {
    const auto clean = cleanRun();
    const int calls = clean.state()["writeCalls"];
    ASSERT_GT(calls, 0);
    int failedFiles = 0;
    for (int k = 1; k <= calls + 1; ++k) {
        Json scenario = base();
        scenario["faults"]["writeFailAt"] = {k};
        const auto run = testing_support::runScenarioText("write-" + std::to_string(k), scenario.dump());
        const std::string point = "write call " + std::to_string(k);
        expectSound(run, point);
        expectFaultReached(run, "write call ", k, calls, "writeCalls", point);
        if (!expectTrueReport(run, clean, point)) ++failedFiles;
        // A write that did not reach the disk is reported: in an export file or the options.
        if (k <= calls) {
            EXPECT_TRUE(shown(run, optionsMessage) || shownFor(run, "Błąd zapisu pliku:\n", "1605.csv") ||
                        shownFor(run, "Błąd zapisu pliku:\n", "r1605.csv"))
                << point;
        }
    }
    EXPECT_GT(failedFiles, 0);
}

// The full run without dialogs: the report on the stored options for the current month.
Json silentBase() {
    Json scenario = base();
    scenario["host"]["silent"] = true;
    scenario["steps"][2]["keys"] = Json::array();
    return scenario;
}

// Every allocation request of the plug-in's C runtime in the full run, failing in turn (a
// few dozen points, each an in-process run of well under a second).
void sweepAllocations(const Json& scenarioBase, bool silent) {
    const auto clean = testing_support::runScenarioText(silent ? "alloc-clean-silent" : "alloc-clean", scenarioBase.dump());
    ASSERT_EQ(clean.exitStatus, 0);
    EXPECT_TRUE(expectTrueReport(clean, clean, "fault-free", silent));
    const int requests = clean.state()["pluginAllocations"];
    ASSERT_GT(requests, 20) << "the run makes allocations of its own";
    std::printf("%s run: %d allocation points\n", silent ? "silent" : "interactive", requests);
    int failedRuns = 0;
    for (int k = 1; k <= requests + 1; ++k) {
        Json scenario = scenarioBase;
        scenario["faults"]["allocFailAt"] = {k};
        const std::string point = std::string(silent ? "silent " : "") + "allocation " + std::to_string(k);
        const auto run = testing_support::runScenarioText((silent ? "salloc-" : "alloc-") + std::to_string(k), scenario.dump());
        expectSound(run, point);
        expectAllocationRefused(run, k, requests, point);
        if (!expectTrueReport(run, clean, point, silent)) ++failedRuns;
    }
    EXPECT_GT(failedRuns, 0);
}

TEST(FaultSweep, EveryPluginAllocationFailingInTurn) { sweepAllocations(base(), false); }

TEST(FaultSweep, EveryPluginAllocationFailingInTurnSilent) { sweepAllocations(silentBase(), true); }

// The hooks alone (no report run), with what the fault-free run and the world before it show.
struct HooksRun {
    Json scenario = base();
    Json previousRecordResult, previousEventResult, noteBefore;
    Run clean;
    std::vector<Json> cleanCalls, cleanMarks;

    HooksRun() {
        auto& steps = scenario["steps"];
        EXPECT_EQ(steps[2]["do"], "menu");
        steps.erase(steps.begin() + 2);
        EXPECT_EQ(steps[2]["do"], "recordHook");
        previousRecordResult = scenario["host"]["previousRecordHook"]["result"];
        previousEventResult = scenario["host"]["previousEventHandler"]["result"];
        // The hooked document's note before the call: as a run without steps leaves it.
        Json noSteps = scenario;
        noSteps["steps"] = Json::array();
        const Json world = testing_support::runScenarioText("hooks-before", noSteps.dump()).state();
        for (const Json& document : world["documents"])
            if (document["key"] == steps[2]["document"]) noteBefore = document["note"];
        EXPECT_TRUE(noteBefore.is_string());
        clean = testing_support::runScenarioText("hooks-clean", scenario.dump());
        EXPECT_EQ(clean.exitStatus, 0);
        cleanCalls = clean.of("recordHook"), cleanMarks = clean.of("eventHookCall");
        EXPECT_EQ(cleanCalls.size(), 1u);
        EXPECT_EQ(cleanMarks.size(), 3u);
        EXPECT_NE(cleanCalls[0]["note"], noteBefore) << "the fault-free hook writes the order number";
        EXPECT_EQ(cleanCalls[0]["result"], previousRecordResult);
    }

    // Every call ends in the host's previous hook and answers its result; the document's note
    // and the marking answers are the fault-free run's, or the call was handed on with nothing
    // held: the note as it was before the call, the previous handler's answer. A call that
    // ended in a fault handed back to the host (`caught`) answers nothing.
    // Where the host raised (`raised`), a hook it raised in before it was installed is missing,
    // and a hook call it raised in may answer the hook's failure value (0).
    void expectHandedOn(const Run& run, const std::string& point, bool caught = false, bool raised = false) const {
        const auto calls = run.of("recordHook");
        if (raised && calls.empty()) {
            EXPECT_EQ(run.of("recordHookMissing").size(), 1u) << point;
            EXPECT_EQ(run.of("eventHookMissing").size(), 1u) << point;
            return;
        }
        ASSERT_EQ(calls.size(), 1u) << point;
        EXPECT_TRUE(calls[0]["previousCalled"] || raised) << point;
        EXPECT_TRUE(calls[0]["result"] == previousRecordResult || (caught && calls[0]["result"].is_null()) ||
                    (raised && calls[0]["result"] == 0))
            << point << ": " << calls[0]["result"];
        EXPECT_TRUE(calls[0]["note"] == cleanCalls[0]["note"] || calls[0]["note"] == noteBefore)
            << point << ": " << calls[0]["note"];
        const auto marks = run.of("eventHookCall");
        if (raised && marks.empty()) {
            EXPECT_EQ(run.of("eventHookMissing").size(), 1u) << point;
            return;
        }
        ASSERT_EQ(marks.size(), cleanMarks.size()) << point;
        for (std::size_t i = 0; i < marks.size(); ++i)
            EXPECT_TRUE(marks[i]["result"] == cleanMarks[i]["result"] ||
                        (marks[i]["previousCalled"] == true && marks[i]["result"] == previousEventResult) ||
                        (caught && marks[i]["result"].is_null()) || (raised && marks[i]["result"] == 0))
                << point << ", marking call " << i << ": " << marks[i];
    }
};

// The hooks alone: each allocation they make failing in turn. Today they make none (their
// buffers are their own and the host's), so the sweep is its end alone: a run told to refuse
// the first request is the fault-free run, refusing nothing.
TEST(FaultSweep, EveryPluginAllocationOfTheHooksFailingInTurn) {
    const HooksRun hooks;
    const int requests = hooks.clean.state()["pluginAllocations"];
    std::printf("hooks: %d allocation points\n", requests);
    for (int k = 1; k <= requests + 1; ++k) {
        Json scenario = hooks.scenario;
        scenario["faults"]["allocFailAt"] = {k};
        const std::string point = "hooks, allocation " + std::to_string(k);
        const auto run = testing_support::runScenarioText("hooks-alloc-" + std::to_string(k), scenario.dump());
        expectSound(run, point);
        expectAllocationRefused(run, k, requests, point);
        hooks.expectHandedOn(run, point);
    }
}

// Memory that stays exhausted: every allocation of the plug-in's C runtime from the k-th on
// fails, for every k of the full run (initialisation, the settings dialog, the report, both
// hooks, unregistration), of the silent run and of the hooks alone. The host lives, nothing is
// held after any step, a file reported is the fault-free file and a file not written is told
// (the first failing request finds the C++ runtime's exception state already made at load).
void sweepExhaustion(const Json& scenarioBase, bool silent) {
    const auto clean = testing_support::runScenarioText("exhausted-clean", scenarioBase.dump());
    ASSERT_EQ(clean.exitStatus, 0);
    const int requests = clean.state()["pluginAllocations"];
    ASSERT_GT(requests, 20);
    std::printf("%s run: %d points of exhaustion\n", silent ? "silent" : "interactive", requests);
    int failedRuns = 0;
    for (int k = 1; k <= requests + 1; ++k) {
        Json scenario = scenarioBase;
        scenario["faults"]["allocFailFrom"] = k;
        const std::string point = "exhausted from allocation " + std::to_string(k);
        const auto run = testing_support::runScenarioText("exhausted-" + std::to_string(k), scenario.dump());
        expectSound(run, point);
        expectAllocationRefused(run, k, requests, point);
        if (!expectTrueReport(run, clean, point, silent)) ++failedRuns;
        EXPECT_TRUE(run.of("exceptionCaught").empty()) << point;
    }
    EXPECT_GT(failedRuns, 0);
}

TEST(FaultSweep, MemoryExhaustedFromEveryAllocationOn) { sweepExhaustion(base(), false); }

TEST(FaultSweep, MemoryExhaustedFromEveryAllocationOnSilent) { sweepExhaustion(silentBase(), true); }

TEST(FaultSweep, MemoryExhaustedFromEveryAllocationOfTheHooksOn) {
    const HooksRun hooks;
    const int requests = hooks.clean.state()["pluginAllocations"];
    for (int k = 1; k <= requests + 1; ++k) {
        Json scenario = hooks.scenario;
        scenario["faults"]["allocFailFrom"] = k;
        const std::string point = "hooks, exhausted from allocation " + std::to_string(k);
        const auto run = testing_support::runScenarioText("hooks-exhausted-" + std::to_string(k), scenario.dump());
        expectSound(run, point);
        expectAllocationRefused(run, k, requests, point);
        hooks.expectHandedOn(run, point);
    }
}

// A host service that raises: a C++ exception of the host's compiler, an access violation,
// an exception of any other code, a stack overflow or an integer division by zero, at every
// host call of the full run, the silent run and the hooks alone. The step ends as on an
// exception of the plug-in's own (nothing held after it, the state bit clear, its failure
// value, the files reported only when whole, a file not written told and left as it was);
// every exception but a compiler's reaches the host again, once, after the release, with the
// faulting instruction's address and registers (the code's own raise: its parameters), a
// stack overflow with the stack's guard page back; nothing else reaches the host.
enum class RunKind { menu, silent, hooks };
struct RaisePoint {
    const char* kind;  // faults.hostRaiseKind
    RunKind run;
};

class HostRaiseSweep : public ::testing::TestWithParam<RaisePoint> {};

struct RaisePointName {
    std::string operator()(const ::testing::TestParamInfo<RaisePoint>& point) const {
        const char* const runNames[] = {"Menu", "Silent", "Hooks"};
        return std::string(point.param.kind) + runNames[static_cast<int>(point.param.run)];
    }
};

bool compilersException(const std::string& kind) { return kind == "msvc" || kind == "borland" || kind == "delphi"; }

// The fault-free run of a sweep, with its count of host calls.
struct RaiseBase {
    std::optional<HooksRun> hooks;
    Json scenario;
    Run clean;
    int calls = 0;

    explicit RaiseBase(RunKind run) {
        if (run == RunKind::hooks) scenario = hooks.emplace().scenario;
        else scenario = run == RunKind::silent ? silentBase() : base();
        clean = testing_support::runScenarioText("raise-clean", scenario.dump());
        EXPECT_EQ(clean.exitStatus, 0);
        const Json state = clean.state();
        for (const auto& [ordinal, n] : state["hostCalls"].items()) calls += n.get<int>();
    }
};

// What holds after a run whose host calls `at` raised `kind`; `first` is the first of them
// that came. Each exception handed back is the first its entry met.
void expectRaiseHandled(const RaiseBase& b, const Run& run, RunKind kind, const std::string& raiseKind,
                        const std::vector<int>& at, const std::string& point) {
    CONTEXT(point);
    const bool handedOn = !compilersException(raiseKind);
    expectSound(run, point, false);
    EXPECT_EQ(run.state()["stateWord"].get<int>() & 0x8000, 0) << "the run's state bit left set";
    // Where a later raise came in a service the log needs, the run may have said nothing more.
    bool logFailed = false;
    const auto raises = run.of("fault");
    for (std::size_t i = 1; i < raises.size(); ++i)
        for (const int ordinal : {30204, 30308, 52158, 52407}) logFailed = logFailed || raises[i]["ordinal"] == ordinal;
    // Told in a box or in the log, where the ending's messages go also when the box raised.
    if (kind == RunKind::hooks) b.hooks->expectHandedOn(run, point, handedOn, true);
    else expectTrueReport(run, b.clean, point, true, logFailed ? NotWritten::keptOnly : NotWritten::told);
    const auto caught = run.of("exceptionCaught");
    const bool raised = at.front() <= b.calls;
    if (!handedOn || !raised) {
        EXPECT_TRUE(caught.empty()) << caught[0];
        return;
    }
    ASSERT_FALSE(caught.empty());
    EXPECT_LE(caught.size(), at.size());
    int previous = 0;
    for (const Json& c : caught) {
        if (raiseKind == "code") {
            EXPECT_EQ(c["code"], 0xE0123456u) << c;
            ASSERT_EQ(c["parameters"].size(), 2u) << c;
            const int call = c["parameters"][0];
            EXPECT_EQ(c["parameters"][1], 0x4C4F444Du) << c;
            // The first raise of the run is the first handed back, and each later one handed
            // back came after it (a raise while the step is released keeps the first).
            EXPECT_TRUE(previous == 0 ? call == at.front() : call > previous) << c;
            previous = call;
        } else {
            const uint32_t code = raiseKind == "access"          ? 0xC0000005u
                                  : raiseKind == "stackOverflow" ? 0xC00000FDu
                                                                 : 0xC0000094u;
            EXPECT_EQ(c["code"], code) << c;
            EXPECT_EQ(c["address"], "host") << "the faulting instruction's address: " << c;
        }
        EXPECT_EQ(c["registersAtAddress"], true) << c;
        if (raiseKind == "stackOverflow") {
            EXPECT_EQ(c["stackGuarded"], true) << c;
        }
    }
}

TEST_P(HostRaiseSweep, EveryHostCallRaising) {
    const RaisePoint p = GetParam();
    const RaiseBase b(p.run);
    ASSERT_GT(b.calls, 20);
    std::printf("%s: %d host calls\n", p.kind, b.calls);
    for (int k = 1; k <= b.calls + 1; ++k) {
        Json scenario = b.scenario;
        scenario["faults"]["hostRaiseAt"] = k;
        scenario["faults"]["hostRaiseKind"] = p.kind;
        const std::string point = std::string(p.kind) + " at host call " + std::to_string(k);
        const auto run = testing_support::runScenarioText("raise-" + std::to_string(k), scenario.dump());
        expectFaultReached(run, "host call ", k, b.calls, nullptr, point);
        expectRaiseHandled(b, run, p.run, p.kind, {k}, point);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HostRaiseSweep,
    ::testing::Values(RaisePoint{"msvc", RunKind::menu}, RaisePoint{"borland", RunKind::menu},
                      RaisePoint{"delphi", RunKind::menu}, RaisePoint{"access", RunKind::menu},
                      RaisePoint{"code", RunKind::menu}, RaisePoint{"stackOverflow", RunKind::menu},
                      RaisePoint{"divide", RunKind::menu},
                      RaisePoint{"msvc", RunKind::silent}, RaisePoint{"borland", RunKind::silent},
                      RaisePoint{"delphi", RunKind::silent}, RaisePoint{"access", RunKind::silent},
                      RaisePoint{"code", RunKind::silent}, RaisePoint{"stackOverflow", RunKind::silent},
                      RaisePoint{"divide", RunKind::silent},
                      RaisePoint{"msvc", RunKind::hooks}, RaisePoint{"borland", RunKind::hooks},
                      RaisePoint{"delphi", RunKind::hooks}, RaisePoint{"access", RunKind::hooks},
                      RaisePoint{"code", RunKind::hooks}, RaisePoint{"stackOverflow", RunKind::hooks},
                      RaisePoint{"divide", RunKind::hooks}),
    RaisePointName());

// Several raises in one run: the k-th host call and the next two (so that the later ones come
// while the plug-in releases after the first, inside a dialog handler's host calls, or in the
// run's closing messages), for every k.
class HostRaisesSweep : public ::testing::TestWithParam<RaisePoint> {};

TEST_P(HostRaisesSweep, EveryHostCallAndTheNextTwoRaising) {
    const RaisePoint p = GetParam();
    const RaiseBase b(p.run);
    ASSERT_GT(b.calls, 20);
    for (int k = 1; k <= b.calls + 1; ++k) {
        Json scenario = b.scenario;
        const std::vector<int> at = {k, k + 1, k + 2};
        scenario["faults"]["hostRaiseAt"] = at;
        scenario["faults"]["hostRaiseKind"] = p.kind;
        const std::string point = std::string(p.kind) + " at host calls " + std::to_string(k) + " to " + std::to_string(k + 2);
        const auto run = testing_support::runScenarioText("raises-" + std::to_string(k), scenario.dump());
        expectRaiseHandled(b, run, p.run, p.kind, at, point);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HostRaisesSweep,
    ::testing::Values(RaisePoint{"msvc", RunKind::menu}, RaisePoint{"code", RunKind::menu},
                      RaisePoint{"stackOverflow", RunKind::menu}, RaisePoint{"code", RunKind::silent},
                      RaisePoint{"delphi", RunKind::silent}, RaisePoint{"code", RunKind::hooks}),
    RaisePointName());

struct NamedFailure {
    const char* file;
    const char* message;  // the documented message, or empty
};

TEST(FaultSweep, EachCloseFailing) {
    const auto clean = cleanRun();
    const NamedFailure points[] = {
        {"ExportWZDorv.dat", optionsMessage.c_str()},
        {"1605.csv", ""},
        {"R1605.CSV", ""},
    };
    for (const NamedFailure& p : points) {
        Json scenario = base();
        scenario["faults"]["closeFail"] = {p.file};
        const auto run = testing_support::runScenarioText(std::string("close-") + p.file, scenario.dump());
        expectSound(run, p.file);
        expectTrueReport(run, clean, p.file);
        if (*p.message) {
            EXPECT_TRUE(shown(run, p.message)) << p.file;
        } else {
            std::string lower = p.file;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_TRUE(shownFor(run, "Błąd zapisu pliku:\n", lower)) << p.file;
        }
    }
}

TEST(FaultSweep, EachFileOpenInAnotherProgram) {
    const auto clean = cleanRun();
    const NamedFailure points[] = {
        {"ExportWZDorv.dat", optionsMessage.c_str()},
        {placedDetail, ""},
        {placedSummary, ""},
    };
    for (const NamedFailure& p : points) {
        Json scenario = base();
        scenario["faults"]["lockedFiles"] = {p.file};
        const std::string path = p.file, name = path.substr(path.rfind('/') + 1);
        const auto run = testing_support::runScenarioText("locked-" + name, scenario.dump());
        expectSound(run, p.file);
        expectTrueReport(run, clean, p.file);
        if (*p.message) {
            EXPECT_TRUE(shown(run, p.message)) << p.file;
            EXPECT_EQ(options(run), placedOptions()) << "a locked options file is left as it was";
        } else {
            EXPECT_TRUE(shownFor(run, "Błąd zapisu pliku:\n", name)) << p.file;
        }
    }
}

TEST(FaultSweep, EveryFileOpenFailingInTurn) {
    const auto clean = cleanRun();
    const NamedFailure points[] = {
        // The saves cannot read the file back: nothing proves them.
        {"ExportWZDorv.dat:rb", optionsMessage.c_str()},
        {"ExportWZDorv.dat:wb", optionsMessage.c_str()},
        {"1605.csv:wt", "Błąd utworzenia pliku w ścieżce."},
        {"r1605.csv:wt", "Błąd utworzenia pliku w ścieżce."},
    };
    for (const NamedFailure& p : points) {
        Json scenario = base();
        scenario["faults"]["fileOpenFail"] = {p.file};
        const auto run = testing_support::runScenarioText(std::string("open-") + p.file, scenario.dump());
        expectSound(run, p.file);
        expectTrueReport(run, clean, p.file);
        EXPECT_TRUE(shown(run, p.message)) << p.file;
    }
    // The other export file is still written.
    Json scenario = base();
    scenario["faults"]["fileOpenFail"] = {"1605.csv:wt"};
    const auto run = testing_support::runScenarioText("open-detail", scenario.dump());
    EXPECT_TRUE(shownFor(run, "W pliku:\n", "r1605.csv"));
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
        EXPECT_EQ(exported(run, "1605.csv"), earlierDetail) << p.table;
        EXPECT_EQ(run.state()["stateWord"], 0) << p.table;
    }
}

}  // namespace
