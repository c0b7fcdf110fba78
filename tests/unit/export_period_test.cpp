// A period's export as one step: what its scans and files answer and what the run then says.
#include <gtest/gtest.h>

#include "export/export_run.h"
#include "export_fixture.h"

namespace {

using unit::ExportRun;

// The payer's `documents` WZ documents of one line each, all linked by one invoice of the
// period.
std::string manyLinkedDocuments(int documents) {
    testing_support::Json docs = testing_support::Json::array(), links = testing_support::Json::array();
    for (int key = 1; key <= documents; ++key) {
        docs.push_back({{"key", key}, {"key2", 1}, {"type", "WZ"}, {"number", "WZ/" + std::to_string(key) + "/16"},
                        {"counterparty", 501},
                        {"lines", {{{"article", 7}, {"name", "A"}, {"quantity", 1000}, {"warehouse", 1},
                                    {"value176", 100000}, {"price192", 100000}}}}});
        links.push_back({{"kind", 4}, {"wzKey", key}, {"wzKey2", 1}});
    }
    docs.push_back({{"key", 1000}, {"key2", 1}, {"type", "FV"}, {"invoiceNumber", "FV/1/16"}, {"date", "2016-05-10"},
                    {"counterparty", 501}, {"links", links}});
    return testing_support::Json{{"warehouses", {{{"number", 1}, {"name", "M"}}}},
                                 {"stock", {{{"article", 7}, {"warehouse", 1}, {"index", "IDX-7"}}}},
                                 {"documents", docs}}
        .dump();
}

// What the scans and the files of a period answer, and what the run then says: both files
// written; a file that could not be written; the links without room, too many of the payer's
// documents to keep only the matchable ones, and so the invoice scan's failure and no file; no
// room for the matches, the same failure. A scan that failed leaves no list behind.
struct PeriodCase {
    const char* name;
    testing_support::Json faults;
    int documents;
    exporting::PeriodExport result;
    std::vector<std::string> messages;  // the texts of the message boxes
    friend void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.name; }
};

class PeriodExports : public ExportRun, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(PeriodExports, AnswerWhatBecameOfTheFiles) {
    const PeriodCase& c = GetParam();
    testing_support::Json scenario = testing_support::Json::parse(manyLinkedDocuments(c.documents));
    scenario["faults"] = c.faults;
    load(scenario.dump());
    report::CExportWZDorv r(1);
    ASSERT_EQ(r.openTables(), report::TablesOpened::all);
    choose(r);
    EXPECT_EQ(exporting::exportPeriod(r), c.result);
    std::vector<std::string> texts = messageTexts();
    for (std::string& t : texts)
        if (t.starts_with("W pliku:")) t = "W pliku:";  // the path is the data directory's
    EXPECT_EQ(texts, c.messages);
    if (c.result == exporting::PeriodExport::scanFailed) {
        EXPECT_FALSE(exportFile("M\\1605.csv"));
        EXPECT_FALSE(exportFile("M\\r1605.csv"));
        EXPECT_EQ(live("memoryBlocks"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Periods, PeriodExports,
    ::testing::Values(
        PeriodCase{"BothFilesWritten", testing_support::Json::object(), 3, exporting::PeriodExport::filesWritten,
                   {"W pliku:", "W pliku:"}},
        PeriodCase{"DetailFileNotCreated", {{"fileOpenFail", {"1605.csv:wt"}}}, 3,
                   exporting::PeriodExport::fileNotWritten, {"Błąd utworzenia pliku w ścieżce.", "W pliku:"}},
        PeriodCase{"LinksWithoutRoomAndTooManyDocuments", {{"resizeLimitBytes", 0}}, 40,
                   exporting::PeriodExport::scanFailed, {"Błąd w trakcie przeglądania faktur!"}},
        // The host's second block is the matches' (the rows' is the first), refused when asked
        // for and again.
        PeriodCase{"MatchesWithoutRoom", {{"resizeFailAt", {2, 3}}}, 3, exporting::PeriodExport::scanFailed,
                   {"Błąd w trakcie przeglądania faktur!"}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
