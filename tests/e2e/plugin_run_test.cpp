// The whole plug-in in the simulated host: initialisation, the menu command, both hooks and
// unregistration, scenario by scenario.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>

#include "support/event_sequence.h"
#include "support/run_outputs.h"
#include "support/scenario_run.h"
#include "support/windows_text.h"
#include "support/context.h"

namespace {

using testing_support::dataFile;
using testing_support::fixture;
using testing_support::Json;
using testing_support::loggedLines;
using testing_support::messageTexts;
using testing_support::Run;
using testing_support::runScenarioFile;
using testing_support::sequenceIs;


Run ran(const char* fixture) {
    Run run = runScenarioFile(fixture);
    EXPECT_EQ(run.exitStatus, 0) << fixture << ": " << run.error;
    for (const auto& e : run.of("scriptError")) ADD_FAILURE() << e.dump();
    return run;
}

// How often the run called each of these host functions (state.json's hostCalls), and why.
struct ExpectedCalls {
    const char* ordinal;
    int calls;
    const char* why;
};

void expectHostCalls(const Run& run, std::initializer_list<ExpectedCalls> expected) {
    const Json calls = run.state()["hostCalls"];
    for (const ExpectedCalls& e : expected)
        EXPECT_EQ(calls.value(e.ordinal, 0), e.calls) << e.ordinal << ": " << e.why;
}

const Json bitSet = {{"event", "stateWord"}, {"value", 0x8000}};
const Json bitCleared = {{"event", "stateWord"}, {"value", 0}};

TEST(PluginRun, InitialisationInstallsEverythingAndUnregistrationTakesItOut) {
    const auto run = ran("run/report_dialog_cancelled.json");
    EXPECT_TRUE(sequenceIs(
        run.events,
        {{{"event", "register"}, {"result", 0}},
         {{"event", "menuAdd"}, {"command", 31036}, {"caption", "Raport WZ ~D~orv"}, {"hotKey", "D"}, {"fixed", {0, 8, 0, 0}}},
         {{"event", "eventHookAdd"}, {"number", 537}},
         {{"event", "notice"}, {"number", 1668}, {"text", "Zainstalowano wtyczkę do programu:\nRaport WZ Dorv"}, {"answer", 1}},
         {{"event", "initialise"}, {"result", 0}},
         bitSet, {{"event", "dialog"}, {"number", 20064}}, {{"event", "dialogEnd"}, {"answer", 20482}}, bitCleared,
         {{"event", "menuCommand"}, {"command", 31036}, {"result", 0}},
         {{"event", "menuRemove"}, {"command", 31036}, {"caption", "Raport WZ ~D~orv"}},
         {{"event", "eventHookRemove"}, {"number", 537}},
         {{"event", "unregister"}, {"result", 0}}},
        {"load", "unload", "dialogCommand"}));
    // Cancelled: nothing logged, no file.
    EXPECT_FALSE(dataFile(run, "ExportWZDorv.log"));
    EXPECT_FALSE(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\1605.csv"));
    const Json state = run.state();
    EXPECT_EQ(state["settings"]["ExportWZDorv"]["Pytaj"], "1");
    EXPECT_EQ(state["menu"], Json::array());
    EXPECT_EQ(state["eventHooks"], Json::array());
    EXPECT_EQ(state["recordHookInstalled"], false);
    EXPECT_EQ(state["memoryBlocksLive"], 0);
}

const std::string detailFile =
    "NUMER FAKTURY\tNUMER WZ\tMIEJSCE DOSTAWY\tINDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\tCENA JEDNOSTKOWA\t"
    "NAZWA MIEJSCA DOSTAWY\tSKRÓT MIEJSCA DOSTAWY\tNUMER ZAMÓWIENIA\tWARTOŚĆ NETTO\r\n"
    "FV/31/16\tWZ/101/16\tPłock, ul. Tumska 3\tŚR-M6\tŚruba M6 ocynkowana\t2.5\t12.50\tSklep Żabka\tŻABKA\tZAM/2016/041\t31.25\r\n"
    "FV/31/16\tWZ/101/16\tPłock, ul. Tumska 3\tNAK-M6\tNakrętka M6\t1\t2.68\tSklep Żabka\tŻABKA\tZAM/2016/041\t2.68\r\n"
    "FV/31/16\tWZ/102/16\tPłock, ul. Długa 1\tŚR-M6\tŚruba M6 ocynkowana\t0.5\t12.50\tDorv sp. z o.o.\tDORV\tZAM/2016/042\t6.25\r\n";
const std::string summaryFile =
    "INDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\tCENA JEDNOSTKOWA\tWARTOŚĆ NETTO\r\n"
    "ŚR-M6\tŚruba M6 ocynkowana\t3\t12.50\t37.50\r\n"
    "NAK-M6\tNakrętka M6\t1\t2.68\t2.68\r\n";

TEST(PluginRun, InteractiveReportWritesBothFilesAndTellsWhere) {
    const auto run = ran("run/full_report_interactive.json");
    EXPECT_EQ(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\1605.csv"), testing_support::windows1250(detailFile));
    EXPECT_EQ(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\r1605.csv"), testing_support::windows1250(summaryFile));
    const auto t = messageTexts(run);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_TRUE(t[0].ends_with("EXPORT\\MAGAZYN GŁÓWNY\\1605.csv\x01\nzapisano 3 pozycji.")) << t[0];
    EXPECT_TRUE(t[1].ends_with("EXPORT\\MAGAZYN GŁÓWNY\\r1605.csv\x01\nzapisano 2 pozycji.")) << t[1];
    // Each message on one line of the log: its line breaks as " | ", its path without the
    // attribute bytes around it.
    const auto pathIn = [](const std::string& text) {
        const std::size_t start = text.find('\x02') + 1;
        return text.substr(start, text.find('\x01') - start);
    };
    EXPECT_EQ(dataFile(run, "ExportWZDorv.log"),
              testing_support::windows1250("16.05.17-09:15:00 W pliku: | " + pathIn(t[0]) + " | zapisano 3 pozycji. (z menu)\r\n" +
                                           "16.05.17-09:15:00 W pliku: | " + pathIn(t[1]) + " | zapisano 2 pozycji. (z menu)\r\n"));
    EXPECT_EQ(run.state()["stateWord"], 0);
    EXPECT_EQ(run.state()["memoryBlocksLive"], 0);
}

TEST(PluginRun, SilentReportUsesTheStoredOptionsAndOnlyLogs) {
    const auto run = ran("run/full_report_silent.json");
    EXPECT_TRUE(run.of("dialog").empty());
    EXPECT_TRUE(run.of("messageBox").empty());
    EXPECT_EQ(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\1605.csv"), testing_support::windows1250(detailFile));
    const auto log = dataFile(run, "ExportWZDorv.log");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->find("(z menu)"), std::string::npos);
    EXPECT_EQ(log->find("16.05.17-09:15:00 W pliku:"), 0u);
}

// A document and an invoice without counterparty, which a run for counterparty 0 would take.
TEST(PluginRun, SilentRunWithoutPayerLogsTheRefusalAndWritesNoFile) {
    Json settingsSaved = fixture("run/silent_without_payer.json");
    // Pair 1 assigns warehouse 1 to 501; no report dialog was accepted: no payer for the run.
    settingsSaved["options"] = Json::parse(R"({"pairs": [{"warehouse": 1, "counterparty": 501}]})");
    const std::vector<std::pair<const char*, testing_support::Run>> runs = {
        {"no options file", ran("run/silent_without_payer.json")},
        {"settings saved", testing_support::runScenarioText("settings-saved", settingsSaved.dump())}};
    for (const auto& [what, run] : runs) {
        CONTEXT(what);
        EXPECT_EQ(run.exitStatus, 0) << run.error;
        EXPECT_TRUE(run.of("dialog").empty());
        EXPECT_TRUE(run.of("messageBox").empty());
        EXPECT_EQ(dataFile(run, "ExportWZDorv.log"),
                  testing_support::windows1250("16.05.17-09:15:00 Ten magazyn nie ma przyporządkowanego kontrahenta!\r\n"));
        EXPECT_EQ(GetFileAttributesA((run.outDir + "\\data\\EXPORT").c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(run.state()["stateWord"], 0);
    }
}

TEST(PluginRun, StateBitAlreadySetIsLeftAlone) {
    const auto run = ran("run/state_bit_already_set.json");
    EXPECT_TRUE(run.of("stateWord").empty());
    EXPECT_EQ(run.state()["stateWord"], 0x8001);
    EXPECT_EQ(run.of("messageBox").size(), 2u);
}

TEST(PluginRun, MissingTableStopsBeforeAnyDialogAndRestoresTheBit) {
    const auto run = ran("run/table_missing.json");
    EXPECT_TRUE(run.of("dialog").empty());
    EXPECT_EQ(messageTexts(run), std::vector<std::string>{"Błąd operacji dyskowej-Initial!\nOperacja niekompletna!"});
    EXPECT_FALSE(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\1605.csv"));
    EXPECT_EQ(run.state()["stateWord"], 0);
    EXPECT_EQ(run.of("stateWord").size(), 2u);
}

TEST(PluginRun, InvoiceScanFailureIsShownEvenWhenSilentAndLoggedOnce) {
    const auto run = ran("run/invoice_scan_fails_silent.json");
    const auto boxes = run.of("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["title"], "Uwaga");
    EXPECT_EQ(boxes[0]["text"], "Błąd w trakcie przeglądania faktur!");
    // A silent run leaves its trace in the log: one line, without " (z menu)".
    EXPECT_EQ(dataFile(run, "ExportWZDorv.log"),
              testing_support::windows1250("16.05.17-09:15:00 Błąd w trakcie przeglądania faktur!\r\n"));
    EXPECT_FALSE(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\1605.csv"));
    EXPECT_EQ(run.state()["memoryBlocksLive"], 0);
}

// Nine issued lines of three documents of three delivery places: each place is asked of the
// host once, each article's index once in the run, a failed look-up included; the rows are those a
// look-up per line gives.
TEST(PluginRun, ReportLooksUpEachDeliveryPlaceOnceAndEachArticleOnce) {
    const auto run = ran("run/lookups_once_per_document.json");
    const std::string zabka = "\tPłock, ul. Tumska 3\t", dorv = "\tPłock, ul. Długa 1\t";
    const std::string unknown = "\tNierozpoznany kontrahent\t";
    EXPECT_EQ(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\1605.csv"),
              testing_support::windows1250(
                  std::string(detailFile.substr(0, detailFile.find("\r\n") + 2)) +
                  "FV/41/16\tWZ/201/16" + zabka + "ŚR-M6\tŚruba M6\t2\t12.50\tSklep Żabka\tŻABKA\tZAM/201\t25.00\r\n"
                  "FV/41/16\tWZ/201/16" + zabka + "NAK-M6\tNakrętka M6\t1\t2.68\tSklep Żabka\tŻABKA\tZAM/201\t2.68\r\n"
                  "FV/41/16\tWZ/201/16" + zabka + "ŚR-M6\tŚruba M6\t3\t12.50\tSklep Żabka\tŻABKA\tZAM/201\t37.50\r\n"
                  "FV/41/16\tWZ/201/16" + zabka + "Index nieznany\tPodkładka\t1\t1.01\tSklep Żabka\tŻABKA\tZAM/201\t1.01\r\n"
                  "FV/41/16\tWZ/202/16" + dorv + "NAK-M6\tNakrętka M6\t4\t2.68\tDorv sp. z o.o.\tDORV\tZAM/202\t10.70\r\n"
                  "FV/41/16\tWZ/202/16" + dorv + "Index nieznany\tPodkładka\t2\t1.01\tDorv sp. z o.o.\tDORV\tZAM/202\t2.01\r\n"
                  "FV/41/16\tWZ/202/16" + dorv + "ŚR-M6\tŚruba M6\t1\t12.50\tDorv sp. z o.o.\tDORV\tZAM/202\t12.50\r\n"
                  // an unknown recipient after a known place: the fallback texts, never the last record
                  "FV/41/16\tWZ/203/16" + unknown + "ŚR-M6\tŚruba M6\t1\t12.50" + unknown + "Nieznany\t\t12.50\r\n"
                  "FV/41/16\tWZ/203/16" + unknown + "NAK-M6\tNakrętka M6\t1\t2.68" + unknown + "Nieznany\t\t2.68\r\n"));
    EXPECT_EQ(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\r1605.csv"),
              testing_support::windows1250(std::string(summaryFile.substr(0, summaryFile.find("\r\n") + 2)) +
                                           "ŚR-M6\tŚruba M6\t7\t12.50\t87.50\r\n"
                                           "NAK-M6\tNakrętka M6\t6\t2.68\t16.05\r\n"
                                           "Index nieznany\tPodkładka\t3\t1.01\t3.02\r\n"));

    expectHostCalls(run, {
        // Documents 1001 to 1003; 1004 is another payer's, 1005 has no line to export.
        {"52260", 3, "counterparty key, once per delivery place"},
        {"52352", 3, "delivery place, once per delivery place"},
        // Articles 7, 8 and 9 (no stock record) of warehouse 1.
        {"52266", 3, "article key, once per article"},
        {"52265", 3, "warehouse key, once per article"},
        {"52412", 3, "stock record, once per article"},
    });
}


// The files an earlier run left, as run/earlier_files_placed.json places them.
const std::string earlierDetail = "NUMER FAKTURY\tNUMER WZ\r\nFV/9/16\tWZ/90/16\r\n";
const std::string earlierSummary = "INDEKS TOWARU\r\nIDX-90\r\n";
const char* const detailPath = "EXPORT\\MAGAZYN GŁÓWNY\\1605.csv";
const char* const summaryPath = "EXPORT\\MAGAZYN GŁÓWNY\\r1605.csv";

Run ranWithFaults(const std::string& name, const Json& faults) {
    Json scenario = fixture("run/earlier_files_placed.json");
    scenario["faults"] = faults;
    Run run = testing_support::runScenarioText(name, scenario.dump());
    EXPECT_EQ(run.exitStatus, 0) << run.error;
    return run;
}

// Three WZ documents of the payer: WZ/302/16 is linked only by an April invoice, WZ/301/16 by
// both invoices of May, after WZ/303/16. The lines of WZ/302/16 are never read, WZ/301/16's once;
// the matches follow the invoices and their link lines, not the order of the WZ documents.
TEST(PluginRun, OnlyLinkedDocumentsAreReadAndMatchesFollowTheLinks) {
    const auto run = ran("run/linked_documents_only.json");
    const std::string dorv = "\tPłock, ul. Długa 1\t", tail = "\tDorv sp. z o.o.\tDORV\t";
    EXPECT_EQ(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\1605.csv"),
              testing_support::windows1250(
                  std::string(detailFile.substr(0, detailFile.find("\r\n") + 2)) +
                  "FV/51/16\tWZ/303/16" + dorv + "NAK-M6\tNakrętka M6\t4\t2.68" + tail + "ZAM/A\t10.70\r\n"
                  "FV/51/16\tWZ/301/16" + dorv + "ŚR-M6\tŚruba M6\t2\t12.50" + tail + "ZAM/B\t25.00\r\n"
                  "FV/51/16\tWZ/301/16" + dorv + "NAK-M6\tNakrętka M6\t1\t2.68" + tail + "ZAM/B\t2.68\r\n"
                  "FV/52/16\tWZ/301/16" + dorv + "ŚR-M6\tŚruba M6\t2\t12.50" + tail + "ZAM/C\t25.00\r\n"
                  "FV/52/16\tWZ/301/16" + dorv + "NAK-M6\tNakrętka M6\t1\t2.68" + tail + "ZAM/C\t2.68\r\n"));
    EXPECT_EQ(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\r1605.csv"),
              testing_support::windows1250(std::string(summaryFile.substr(0, summaryFile.find("\r\n") + 2)) +
                                           "NAK-M6\tNakrętka M6\t6\t2.68\t16.05\r\n"
                                           "ŚR-M6\tŚruba M6\t4\t12.50\t50.00\r\n"));

    expectHostCalls(run, {
        // 803 and 811 once each, 984 for the two invoices of May, 804 for WZ/303/16 and
        // WZ/301/16 once each: not for WZ/302/16, not twice for WZ/301/16.
        {"52278", 6, "browse starts"},
        // 803: 3 documents and its end; 811: 6 and its end; 984: 2 + 1 link lines and two ends;
        // 804: 1 + 2 lines and two ends.
        {"52279", 21, "browse steps"},
        {"52352", 1, "delivery place, once for the payer"},
        {"52412", 2, "stock record, once per article"},
    });
}

struct OutOfMemory {
    const char* name;
    int resizeCall;
    const char* message;
    friend void PrintTo(const OutOfMemory& c, std::ostream* os) { *os << c.name; }
};

class ScanWithoutMemory : public ::testing::TestWithParam<OutOfMemory> {};

TEST_P(ScanWithoutMemory, EndsTheRunWithItsMessageAndWritesNothing) {
    const auto run = ranWithFaults(GetParam().name, {{"resizeFailAt", {GetParam().resizeCall}}});
    EXPECT_EQ(messageTexts(run), std::vector<std::string>{GetParam().message});
    EXPECT_EQ(loggedLines(run), std::vector<std::string>{testing_support::windows1250(GetParam().message) + " (z menu)"});
    EXPECT_EQ(dataFile(run, detailPath), earlierDetail);
    EXPECT_EQ(dataFile(run, summaryPath), earlierSummary);
    EXPECT_EQ(run.state()["memoryBlocksLive"], 0);
    EXPECT_EQ(run.state()["resizeCalls"], GetParam().resizeCall);  // none tried after the failure
}

INSTANTIATE_TEST_SUITE_P(
    Points, ScanWithoutMemory,
    ::testing::Values(OutOfMemory{"FirstLinks", 1, "Błąd w trakcie przeglądania faktur!"},
                      OutOfMemory{"LinkedDocuments", 2, "Błąd w trakcie przeglądania faktur!"},
                      OutOfMemory{"FirstRows", 3, "Błąd w trakcie przeglądania WZ!"},
                      OutOfMemory{"Matches", 4, "Błąd w trakcie przeglądania faktur!"},
                      OutOfMemory{"FirstSummaryLine", 5, "Błąd w trakcie przeglądania faktur!"}),
    [](const auto& row) { return std::string(row.param.name); });

struct FailedWrite {
    const char* name;
    Json faults;
    bool detailFails;  // otherwise the summary file fails
    friend void PrintTo(const FailedWrite& c, std::ostream* os) { *os << c.name; }
};

class WriteThatFails : public ::testing::TestWithParam<FailedWrite> {};

TEST_P(WriteThatFails, IsReportedAndLeavesTheEarlierFile) {
    const auto run = ranWithFaults(GetParam().name, GetParam().faults);
    const std::string failed = GetParam().detailFails ? "1605.csv" : "r1605.csv";
    const std::string written = GetParam().detailFails ? "r1605.csv" : "1605.csv";
    const auto t = messageTexts(run);
    ASSERT_EQ(t.size(), 2u);
    const std::string& failure = t[GetParam().detailFails ? 0 : 1];
    const std::string& success = t[GetParam().detailFails ? 1 : 0];
    EXPECT_TRUE(failure.starts_with("Błąd zapisu pliku:\n\x02")) << failure;
    EXPECT_TRUE(failure.ends_with("\\data\\EXPORT\\MAGAZYN GŁÓWNY\\" + failed + "\x01")) << failure;
    EXPECT_TRUE(success.ends_with("\\" + written + "\x01\nzapisano " + (GetParam().detailFails ? "2" : "3") +
                                  " pozycji."))
        << success;
    // The failure is logged as it was shown, on one line, its path in the Windows code page.
    const auto lines = loggedLines(run);
    ASSERT_EQ(lines.size(), 2u);
    const std::size_t path = failure.find('\x02') + 1;
    EXPECT_EQ(lines[GetParam().detailFails ? 0 : 1],
              testing_support::windows1250("Błąd zapisu pliku: | " + failure.substr(path, failure.size() - path - 1) + " (z menu)"));
    EXPECT_EQ(dataFile(run, detailPath), GetParam().detailFails ? earlierDetail : testing_support::windows1250(detailFile));
    EXPECT_EQ(dataFile(run, summaryPath), GetParam().detailFails ? testing_support::windows1250(summaryFile) : earlierSummary);
    // No temporary file of either is left.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.outDir + "\\data\\EXPORT"))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// Writes of the run: 1 the options, 2-5 the detailed file (header and three rows), 6-8 the
// summary file.
INSTANTIATE_TEST_SUITE_P(
    Faults, WriteThatFails,
    ::testing::Values(FailedWrite{"DiskFullAtTheDetailHeader", {{"writeFailAt", {2}}}, true},
                      FailedWrite{"DiskFullAtTheLastSummaryLine", {{"writeFailAt", {8}}}, false},
                      FailedWrite{"DetailCloseLosesTheLastRow", {{"closeFail", {"1605.csv"}}}, true},
                      FailedWrite{"SummaryOpenInASpreadsheet",
                                  {{"lockedFiles", {"EXPORT/MAGAZYN GŁÓWNY/r1605.csv"}}}, false}),
    [](const auto& row) { return std::string(row.param.name); });

// Temporary files that stopped runs left beside the export files are never written into,
// removed or taken for the run's own. With half the names of the detailed file's shape left
// the run finds one of its own; with every one of them left the file cannot be created, its
// earlier file stays, and the summary is still written.
TEST(PluginRun, TemporaryFilesLeftByStoppedRunsAreNeverTaken) {
    const std::string letters = "0123456789abcdefghijklmnopqrstuvwxyz", leftover = "LEFT BY A STOPPED RUN";
    for (const bool everyName : {false, true}) {
        CONTEXT(everyName ? "every name left" : "half the names left");
        Json scenario = fixture("run/earlier_files_placed.json");
        std::vector<std::string> left;
        for (std::size_t i = 0; i < letters.size() * letters.size(); ++i)
            if (everyName || i % 2 == 0) left.push_back(std::string("~1") + letters[i / 36] + letters[i % 36] + ".tmp");
        for (const std::string& name : left)
            scenario["files"]["EXPORT/MAGAZYN GŁÓWNY/" + name]["hex"] = testing_support::hex(leftover);
        const auto run = testing_support::runScenarioText(everyName ? "every-name-left" : "half-left", scenario.dump());
        EXPECT_EQ(run.exitStatus, 0) << run.error;
        for (const std::string& name : left)
            ASSERT_EQ(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\" + name), leftover) << name;
        const auto texts = messageTexts(run);
        ASSERT_EQ(texts.size(), 2u);
        if (everyName) {
            EXPECT_EQ(texts[0], "Błąd utworzenia pliku w ścieżce.");
            EXPECT_EQ(dataFile(run, detailPath), earlierDetail);
        } else {
            EXPECT_TRUE(texts[0].ends_with("\\1605.csv\x01\nzapisano 3 pozycji.")) << texts[0];
            EXPECT_EQ(dataFile(run, detailPath), testing_support::windows1250(detailFile));
        }
        EXPECT_TRUE(texts[1].ends_with("\\r1605.csv\x01\nzapisano 2 pozycji.")) << texts[1];
        EXPECT_EQ(dataFile(run, summaryPath), testing_support::windows1250(summaryFile));
        std::size_t temporary = 0;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(run.outDir) / "data" / "EXPORT" / L"MAGAZYN GŁÓWNY"))
            if (entry.path().extension() == ".tmp") ++temporary;
        EXPECT_EQ(temporary, left.size()) << "only the files left before";
    }
}

struct DeviceWarehouse {
    const char* name;
    const char* warehouse;
    const char* directory;  // under EXPORT
    friend void PrintTo(const DeviceWarehouse& c, std::ostream* os) { *os << c.name; }
};

class DeviceNamedWarehouse : public ::testing::TestWithParam<DeviceWarehouse> {};

// A warehouse named as a device, however spelt, is exported into a directory of its own.
TEST_P(DeviceNamedWarehouse, IsExportedIntoADirectoryUnderExport) {
    Json scenario = fixture("run/full_report_silent.json");
    scenario["warehouses"][0]["name"] = GetParam().warehouse;
    const auto run = testing_support::runScenarioText(GetParam().name, scenario.dump());
    EXPECT_EQ(run.exitStatus, 0) << run.error;
    EXPECT_EQ(dataFile(run, std::string("EXPORT\\") + GetParam().directory + "\\1605.csv"),
              testing_support::windows1250(detailFile));
    EXPECT_EQ(run.state()["directoriesMade"], Json::array({"EXPORT", std::string("EXPORT\\") + GetParam().directory}));
}

INSTANTIATE_TEST_SUITE_P(
    Names, DeviceNamedWarehouse,
    ::testing::Values(DeviceWarehouse{"ConWithASpaceAndAnExtension", "CON .x", "_CON .x"},
                      DeviceWarehouse{"NulWithTwoExtensions", "Nul.a.b", "_Nul.a.b"},
                      DeviceWarehouse{"ConsoleInput", "conin$", "_conin$"},
                      DeviceWarehouse{"ConsoleOutputWithSpaces", "CONOUT$  ", "_CONOUT$__"},
                      DeviceWarehouse{"PrinterWithAnExtension", "lpt1 .txt", "_lpt1 .txt"}),
    [](const auto& row) { return std::string(row.param.name); });

std::string padded(const std::string& text, std::size_t width) {
    std::string t = text.substr(0, width);
    t.resize(width, ' ');
    return t;
}

TEST(OrderNumberHook, PromptsConfiguredDocumentsAndHandsEveryCallOn) {
    const auto run = ran("hooks/order_number_prompt.json");
    const auto hooks = run.of("recordHook");
    ASSERT_EQ(hooks.size(), 6u);
    const auto dialogs = run.of("dialog");
    ASSERT_EQ(dialogs.size(), 3u);  // documents 1001, 1002, then 1001 again; 1003 is not configured
    // Typed and accepted: the head in 50 characters, the old second half (empty) in 50 more.
    EXPECT_EQ(hooks[0]["note"], padded("Nr zam.:ZAM/9;", 100));
    // Prefilled from the note's "Nr zam.:ZAM/55;pilne" and accepted as it was.
    EXPECT_EQ(dialogs[1]["screen"][3], "│  [ZAM/55                                ]  │");
    EXPECT_EQ(hooks[1]["note"], padded("Nr zam.:ZAM/55;", 100));
    EXPECT_EQ(hooks[2]["note"], "");                                    // another counterparty
    EXPECT_EQ(hooks[3]["note"], padded("Nr zam.:ZAM/9;", 100));         // cancelled: unchanged
    for (std::size_t i = 0; i < hooks.size(); ++i) {
        CONTEXT(i);
        EXPECT_EQ(hooks[i]["result"], 5);
        EXPECT_EQ(hooks[i]["previousCalled"], true);
        Json expected = {hooks[i]["hookEvent"], hooks[i]["sub"]};
        for (const auto& a : hooks[i]["args"]) expected.push_back(a);
        EXPECT_EQ(hooks[i]["previousArgs"], expected);
    }
    EXPECT_EQ(run.state()["documents"][0]["note"], padded("Nr zam.:ZAM/9;", 100));
}

// A document without counterparty, before any settings exist and beside one set pair.
TEST(OrderNumberHook, EmptySettingsPairsMatchNoDocument) {
    Json onePairSet = fixture("hooks/order_number_unset_pairs.json");
    onePairSet["options"] = Json::parse(R"({"pairs": [{"warehouse": 1, "counterparty": 501}]})");
    const std::vector<std::pair<const char*, testing_support::Run>> runs = {
        {"no options file", ran("hooks/order_number_unset_pairs.json")},
        {"one pair set", testing_support::runScenarioText("one-pair-set", onePairSet.dump())}};
    for (const auto& [what, run] : runs) {
        CONTEXT(what);
        EXPECT_EQ(run.exitStatus, 0) << run.error;
        EXPECT_TRUE(run.of("dialog").empty());
        const auto hooks = run.of("recordHook");
        ASSERT_EQ(hooks.size(), 1u);
        EXPECT_EQ(hooks[0]["note"], "Dostawa rano");
        EXPECT_EQ(hooks[0]["previousCalled"], true);
        EXPECT_EQ(hooks[0]["result"], 5);
    }
}

TEST(OrderNumberHook, HeaderThatForbidsThePromptGetsNone) {
    const auto run = ran("hooks/order_number_blocked.json");
    EXPECT_TRUE(run.of("dialog").empty());
    EXPECT_EQ(run.of("recordHook").at(0)["note"], "Dostawa rano");
    EXPECT_EQ(run.of("recordHook").at(0)["result"], 0);  // no hook before ours: 0
}

// The marking fixture with the list filled first: after the fixture's opening call, rows 0 to
// 100 are marked one by one (the 101st is one too many); the fixture's other calls follow.
Run ranWithListFilled() {
    Json scenario = fixture("hooks/wz_marking.json");
    for (Json& step : scenario["steps"]) {
        if (step["do"] != "eventHook") continue;
        Json calls = Json::array({step["calls"][0]});
        for (int row = 0; row <= 100; ++row) calls.push_back({{"code", "Insert"}, {"kind", 1}, {"row", row}});
        for (std::size_t i = 1; i < step["calls"].size(); ++i) calls.push_back(step["calls"][i]);
        step["calls"] = calls;
    }
    Run run = testing_support::runScenarioText("list-filled", scenario.dump());
    EXPECT_EQ(run.exitStatus, 0) << run.error;
    for (const auto& e : run.of("scriptError")) ADD_FAILURE() << e.dump();
    return run;
}

TEST(WzMarkingHook, HundredMarksAtMostAndTheListClosesItsGaps) {
    const auto run = ranWithListFilled();
    const auto calls = run.of("eventHookCall");
    ASSERT_EQ(calls.size(), 1u + 100u + 5u);
    EXPECT_EQ(run.of("dialogCommand").size(), 2u);  // the counterparty is in two pairs
    for (std::size_t i = 0; i <= 100; ++i) {
        EXPECT_EQ(calls[i]["result"], 7) << i;
        EXPECT_EQ(calls[i]["previousCalled"], true) << i;
    }
    EXPECT_EQ(calls[101]["result"], -2);              // the 101st row is refused
    EXPECT_EQ(calls[101]["previousCalled"], false);
    EXPECT_EQ(calls[102]["result"], 7);               // unmarking row 5 closes the gap
    EXPECT_EQ(calls[103]["result"], 7);               // so row 100 fits now
    EXPECT_EQ(calls[104]["result"], -2);              // and row 101 does not
    EXPECT_EQ(calls[105]["result"], 7);               // other keys are handed on
    EXPECT_EQ(calls[105]["previousArgs"], Json({0x3C00, 1}));
    EXPECT_EQ(messageTexts(run), (std::vector<std::string>{"Przekroczono 100 WZ!", "Przekroczono 100 WZ!"}));
}

TEST(WzMarkingHook, UnconfiguredCounterpartyMarksNothingAndWithoutHandlerAnswersZero) {
    const auto run = ran("hooks/wz_marking_other_counterparty.json");
    EXPECT_TRUE(run.of("dialogCommand").empty());
    for (const auto& call : run.of("eventHookCall")) {
        EXPECT_EQ(call["result"], 0);
        EXPECT_EQ(call["previousCalled"], false);
    }
}

TEST(Initialisation, TableOfAnotherRecordSizeRefusesWithOneMessageAndIsListed) {
    const auto run = ran("init/record_size_514.json");
    const auto boxes = run.of("messageBox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]["via"], 52030);
    EXPECT_EQ(boxes[0]["text"], "Program wymaga nowszej wtyczki!");
    EXPECT_EQ(run.of("initialise").at(0)["result"], -1);
    EXPECT_TRUE(run.of("menuAdd").empty());
    EXPECT_TRUE(run.of("eventHookAdd").empty());
    const std::string list = boxes[1]["text"];
    EXPECT_NE(list.find("\x01tp25p40\x01Tspr_dok\t515\t514\n"), std::string::npos) << list;
    EXPECT_EQ(run.state()["recordHookInstalled"], false);
}

TEST(Initialisation, NoticeAnsweredBeforeIsNotShownAgainAndASecondCallChangesNothing) {
    const auto run = ran("init/notice_answered_before.json");
    EXPECT_TRUE(run.of("notice").empty());
    EXPECT_EQ(run.of("menuAdd").size(), 1u);
    EXPECT_EQ(run.of("eventHookAdd").size(), 1u);
    EXPECT_EQ(run.of("initialise").size(), 2u);
}

TEST(Initialisation, NoticeAnsweredZeroIsShownAndItsAnswerWrittenBack) {
    const auto run = ran("init/notice_zero_asks_again.json");
    ASSERT_EQ(run.of("notice").size(), 1u);
    EXPECT_EQ(run.state()["settings"]["ExportWZDorv"]["Pytaj"], "3");
}

TEST(Initialisation, UnregistrationPutsTheHostsRecordHookBack) {
    const auto run = ran("init/unregister_restores_hook.json");
    const auto hook = run.of("recordHook");
    ASSERT_EQ(hook.size(), 1u);
    EXPECT_TRUE(run.of("dialog").empty());  // our hook is gone: the host's own answers
    EXPECT_EQ(hook[0]["result"], 5);
    EXPECT_EQ(hook[0]["previousCalled"], true);
    EXPECT_EQ(run.state()["recordHookInstalled"], false);
}

}  // namespace
