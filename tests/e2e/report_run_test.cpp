// The report from the menu, interactive and silent: its dialogs, files, messages and log, the
// state bit, and what it asks of the host.
#include <windows.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "support/context.h"
#include "e2e/report_fixtures.h"
#include "support/windows_text.h"

namespace {

using namespace e2e;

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

// The state bit is held for the whole run: set before its first dialog, cleared after its
// last message, and changed at no other time.
TEST(PluginRun, StateBitIsHeldAroundTheWholeRun) {
    const auto run = ran("run/full_report_interactive.json");
    std::vector<std::string> order;
    for (const Json& e : run.events) {
        const std::string kind = e.value("event", "");
        if (kind == "stateWord") order.push_back("stateWord " + std::to_string(e["value"].get<int>()));
        else if (kind == "dialog" || kind == "messageBox") order.push_back(kind);
    }
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order.front(), "stateWord 32768");
    EXPECT_EQ(order.back(), "stateWord 0");
    EXPECT_EQ(std::count_if(order.begin(), order.end(), [](const std::string& o) { return o.starts_with("stateWord"); }), 2);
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

// The report dialog accepted with a warehouse that no pair has, after a run whose payer the
// options still hold (run/warehouse_without_pair.json: warehouse 1 and payer 501 stored, one
// pair, warehouse 2 to 600): the refusal and the dialog again, never a run for the stored
// payer; a paired warehouse then chosen runs for its own payer.
struct UnpairedCase {
    const char* name;
    std::vector<std::string> keys;
    std::vector<std::string> messages;
    const char* savedWarehouse;  // offsets 18 and 37 of the options file afterwards, in hex
    const char* savedPayer;
};

TEST(PluginRun, WarehouseWithoutPairIsRefusedWhateverPayerTheOptionsHold) {
    const std::string refused = "Ten magazyn nie ma przyporządkowanego kontrahenta!";
    const UnpairedCase cases[] = {
        {"accepted, then cancelled", {"F12", "Esc"}, {refused}, "0100", "f5010000"},
        {"a warehouse typed, accepted, then cancelled", {"type:0x4101:7", "F12", "Esc"}, {refused}, "0100", "f5010000"},
        {"then the paired warehouse", {"F12", "F4", "pick:2", "F12"}, {refused, "Brak danych?", "Brak danych?"}, "0200",
         "58020000"},
    };
    for (const UnpairedCase& c : cases) {
        CONTEXT(c.name);
        Json scenario = fixture("run/warehouse_without_pair.json");
        scenario["steps"][2]["keys"] = c.keys;
        const auto run = testing_support::runScenarioText("unpaired", scenario.dump());
        ASSERT_EQ(run.exitStatus, 0) << run.error;
        // The dialog, and after the refusal the dialog again.
        const auto dialogs = run.of("dialog");
        ASSERT_EQ(dialogs.size(), 2u);
        for (const Json& dialog : dialogs) EXPECT_EQ(dialog["number"], 20064);
        EXPECT_EQ(messageTexts(run), c.messages);
        // No file for the payer the options held: nothing exported at all.
        EXPECT_EQ(GetFileAttributesA((run.outDir + "\\data\\EXPORT").c_str()), INVALID_FILE_ATTRIBUTES);
        const std::string options = testing_support::hex(dataFile(run, "ExportWZDorv.dat").value_or(""));
        ASSERT_EQ(options.size(), 2u * 59);
        EXPECT_EQ(options.substr(2 * 18, 4), c.savedWarehouse);
        EXPECT_EQ(options.substr(2 * 37, 8), c.savedPayer);
    }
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
    const std::string lania = "\tPłock, ul. Tumska 3\t", dorv = "\tPłock, ul. Długa 1\t";
    const std::string unknown = "\tNierozpoznany kontrahent\t";
    EXPECT_EQ(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\1605.csv"),
              testing_support::windows1250(
                  std::string(detailFile.substr(0, detailFile.find("\r\n") + 2)) +
                  "FV/41/16\tWZ/201/16" + lania + "ŚR-M6\tŚruba M6\t2\t12.50\tSklep Łania\tŁANIA\tZAM/201\t25.00\r\n"
                  "FV/41/16\tWZ/201/16" + lania + "NAK-M6\tNakrętka M6\t1\t2.68\tSklep Łania\tŁANIA\tZAM/201\t2.68\r\n"
                  "FV/41/16\tWZ/201/16" + lania + "ŚR-M6\tŚruba M6\t3\t12.50\tSklep Łania\tŁANIA\tZAM/201\t37.50\r\n"
                  "FV/41/16\tWZ/201/16" + lania + "Index nieznany\tPodkładka\t1\t1.01\tSklep Łania\tŁANIA\tZAM/201\t1.01\r\n"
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


}  // namespace
