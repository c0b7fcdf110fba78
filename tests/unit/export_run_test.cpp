// Collection, matching, summary and both files over small scenarios.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "export/export_run.h"
#include "bench/nested_matching.h"
#include "export/summary_index.h"
#include "export_fixture.h"
#include "support/context.h"
#include "support/windows_text.h"

namespace {

using testing_support::windows1250;
using unit::ExportRun;
using unit::linkedWz;

const std::string detailHeader =
    "NUMER FAKTURY\tNUMER WZ\tMIEJSCE DOSTAWY\tINDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\tCENA "
    "JEDNOSTKOWA\tNAZWA MIEJSCA DOSTAWY\tSKRÓT MIEJSCA DOSTAWY\tNUMER ZAMÓWIENIA\tWARTOŚĆ NETTO\n";
const std::string summaryHeader = "INDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\tCENA JEDNOSTKOWA\tWARTOŚĆ NETTO\n";

// Lines as a text-mode file writes them: CR LF, Windows-1250.
std::string fileOf(const std::string& header, const std::vector<std::string>& lines) {
    std::string text = header;
    for (const auto& l : lines) text += l + "\n";
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return windows1250(crlf);
}

const std::string dorv = "Płock, ul. Długa 1\t";
const std::string warehouseDir = "MAGAZYN GŁÓWNY\\";

TEST_F(ExportRun, CollectionRulesGiveTheseRows) {
    runFixture("export/collection_rules.json");
    EXPECT_EQ(collected, 4);
    EXPECT_EQ(matchResult, exporting::ScanResult::done);
    const std::string cut = "WZ/5/16/ABCDEFGHIJKLMNOPQRSTUVWX";  // 32 characters
    const std::string name120(120, 'X');
    EXPECT_EQ(exportFile(warehouseDir + "1605.csv"),
              fileOf(detailHeader,
                     {"FV/1/16\tWZ/1/16\t" + dorv + "IDX-7\tŚruba M6\t2.5\t12.50\tDorv sp. z o.o.\tDORV\t\t31.25",
                      "FV/1/16\tWZ/2/16\tWarszawa, ul. Krótka 5\tIDX-8\tNakrętka M6\t0.999\t2.68\t"
                      "Odbiorca Pierwszy\tODB1\t\t2.67",
                      "FV/1/16\tWZ/3/16\tNierozpoznany kontrahent\tIndex nieznany\tPodkładka\t1\t1.01\t"
                      "Nierozpoznany kontrahent\tNieznany\t\t1.01",
                      "FV/1/16\t" + cut + "\t" + dorv + "IDX-10\t" + name120 + "\t-1.5\t0.83\tDorv sp. z o.o.\tDORV\t\t-1.25"}));
    EXPECT_EQ(exportFile(warehouseDir + "r1605.csv"),
              fileOf(summaryHeader, {"IDX-7\tŚruba M6\t2.5\t12.50\t31.25", "IDX-8\tNakrętka M6\t0.999\t2.68\t2.67",
                                     "Index nieznany\tPodkładka\t1\t1.01\t1.01",
                                     "IDX-10\t" + name120 + "\t-1.5\t0.83\t-1.25"}));
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "WZ/1277/16?");  // another counterparty's document, reported all the same
    EXPECT_NE(texts[1].find("zapisano 4 pozycji."), std::string::npos);
    EXPECT_NE(texts[2].find("zapisano 4 pozycji."), std::string::npos);
}

TEST_F(ExportRun, InvoiceRulesGiveTheseRowsAndSummary) {
    runFixture("export/invoice_rules.json");
    EXPECT_EQ(collected, 6);  // the lines of documents no invoice of the period links are not read
    const std::string row = "\t" + dorv;
    const std::string dorvTail = "\tDorv sp. z o.o.\tDORV\t";
    EXPECT_EQ(exportFile(warehouseDir + "1605.csv"),
              fileOf(detailHeader,
                     {"FV/11/16\tWZ/11/16" + row + "IDX-7\tA\t1\t10.00" + dorvTail + "ZAM/77\t10.00",
                      "FV/11/16\tWZ/12/16" + row + "IDX-7\tA\t2\t10.00" + dorvTail + "ZAM/78\t20.00",
                      "FV/11/16\tWZ/12/16" + row + "IDX-8\tB\t1\t10.00" + dorvTail + "ZAM/78\t10.00",
                      // linked again by a note without the marker: its own, empty order number
                      "FV/12/16\tWZ/11/16" + row + "IDX-7\tA\t1\t10.00" + dorvTail + "\t10.00",
                      // another ':' ahead of the marker: the text after the marker
                      "FV/12/16\tWZ/13/16" + row + "IDX-7\tA\t1\t10.01" + dorvTail + "ZAM/79\t10.01",
                      "FV/12/16\tWZ/14/16" + row + "IDX-8\tB\t1\t0.50" + dorvTail + std::string(40, 'N') + "\t0.50",
                      "FV/12/16\tWZ/15/16" + row + "IDX-8\tB\t1\t0.70" + dorvTail + "\t0.70"}));
    EXPECT_EQ(exportFile(warehouseDir + "r1605.csv"),
              fileOf(summaryHeader, {"IDX-7\tA\t4\t10.00\t40.00", "IDX-8\tB\t1\t10.00\t10.00",
                                     "IDX-7\tA\t1\t10.01\t10.01", "IDX-8\tB\t1\t0.50\t0.50",
                                     "IDX-8\tB\t1\t0.70\t0.70"}));
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "WZ/1277/16?");  // a link line naming that WZ number
    EXPECT_EQ(live("browseBlocks"), 0);
}

// The host's texts lose their trailing blanks in both files.
TEST_F(ExportRun, TextsAreWrittenWithoutTheirTrailingBlanks) {
    runFixture("export/texts_with_trailing_blanks.json");
    EXPECT_EQ(exportFile(warehouseDir + "1605.csv"),
              fileOf(detailHeader, {"FV/11/16\tWZ/101/16\tPłock, ul. Długa 1\tŚR-M6\tŚruba M6\t1\t12.50\t"
                                    "Dorv sp. z o.o.\tDORV\t\t12.50"}));
    EXPECT_EQ(exportFile(warehouseDir + "r1605.csv"), fileOf(summaryHeader, {"ŚR-M6\tŚruba M6\t1\t12.50\t12.50"}));
}

TEST_F(ExportRun, FinalMessagesNameTheMazoviaPathAndTheCount) {
    runFixture("export/invoice_rules.json");
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].substr(0, 10), "W pliku:\n\x02");
    EXPECT_NE(texts[1].find("EXPORT\\MAGAZYN GŁÓWNY\\1605.csv\x01\nzapisano 7 pozycji."), std::string::npos);
    EXPECT_NE(texts[2].find("EXPORT\\MAGAZYN GŁÓWNY\\r1605.csv\x01\nzapisano 5 pozycji."), std::string::npos);
}

// An invoice number that fills its field's 16 characters is written whole, and nothing of the
// document number that follows the field.
TEST_F(ExportRun, InvoiceNumberFillingItsFieldIsWrittenWhole) {
    testing_support::Json scenario = testing_support::Json::parse(linkedWz({1000}, 1));
    scenario["documents"][1]["invoiceNumber"] = "FV/1234567890/16";
    scenario["documents"][1]["number"] = "XYZ";
    run(scenario.dump());
    const auto detail = exportFile("M\\1605.csv");
    ASSERT_TRUE(detail);
    EXPECT_NE(detail->find("\r\nFV/1234567890/16\tWZ/1/16\t"), std::string::npos) << *detail;
}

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

TEST_F(ExportRun, OtherCounterpartyOrWarehouseExportsNothing) {
    runFixture("export/invoice_rules.json", {.counterparty = 600});
    EXPECT_EQ(collected, 0);
    EXPECT_EQ(detailResult, exporting::FileResult::noData);
    EXPECT_EQ(summaryResult, exporting::FileResult::noData);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Brak danych?", "Brak danych?"}));
    EXPECT_FALSE(exportFile(warehouseDir + "1605.csv"));
    EXPECT_EQ(live("memoryBlocks"), 0);
}

// Matching with nothing to match asks the host for no room (a list of no entries is no block).
TEST_F(ExportRun, NothingToMatchAsksForNoRoom) {
    load(testing_support::readFixture("export/invoice_rules.json"));
    report::CExportWZDorv r(0);
    ASSERT_EQ(r.openTables(), report::TablesOpened::all);
    choose(r, {.counterparty = 600});
    unit::steps::collectLinks(r);
    unit::steps::collectWzRows(r);
    const long long resizesBefore = hostCalls(21281);
    EXPECT_EQ(unit::steps::matchInvoices(r), exporting::ScanResult::done);
    EXPECT_EQ(hostCalls(21281), resizesBefore);
    EXPECT_TRUE(r.lists.matched.empty());
}

// Every line of a long document is kept, in its order, and the room for the rows is asked of
// the host (21281) a bounded number of times: room for 50, then 50 more at a time, from 1,600
// rows on a thirty-second of the rows; past a chunk of 2,048 rows a table of the chunks and
// the next chunk.
struct GrowthCase {
    int lines;
    int resizes;
};

class RowGrowth : public ExportRun, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(RowGrowth, EveryLineIsKeptInOrderWithFewResizes) {
    testing_support::Json lines = testing_support::Json::array();
    for (int i = 0; i < GetParam().lines; ++i)
        lines.push_back({{"article", 7}, {"name", "A"}, {"quantity", 1000 * (i + 1)}, {"warehouse", 1}});
    testing_support::Json scenario = {
        {"documents", {{{"key", 1}, {"key2", 1}, {"type", "WZ"}, {"counterparty", 501}, {"lines", lines}},
                       {{"key", 2}, {"key2", 1}, {"type", "FV"}, {"date", "2016-05-10"}, {"counterparty", 501},
                        {"links", {{{"kind", 4}, {"wzKey", 1}, {"wzKey2", 1}}}}}}}};
    load(scenario.dump());
    report::CExportWZDorv r(0);
    ASSERT_EQ(r.openTables(), report::TablesOpened::all);
    choose(r);
    ASSERT_EQ(unit::steps::collectLinks(r), exporting::ScanResult::done);
    const long long resizesBefore = hostCalls(21281);
    EXPECT_EQ(unit::steps::collectWzRows(r), exporting::ScanResult::done);
    EXPECT_EQ(hostCalls(21281) - resizesBefore, GetParam().resizes);
    ASSERT_EQ(r.lists.rows.count(), GetParam().lines);
    for (int i = 0; i < GetParam().lines; ++i) EXPECT_EQ(r.lists.rows[i].quantity, 1000 * (i + 1)) << i;
}

INSTANTIATE_TEST_SUITE_P(Rows, RowGrowth,
                         ::testing::Values(GrowthCase{1, 1}, GrowthCase{50, 1}, GrowthCase{51, 2},
                                           GrowthCase{101, 3}, GrowthCase{401, 9}, GrowthCase{2100, 43}));


// A row that gets no memory asks nothing of the host: the look-ups are made only for a row that
// is stored, and the first row without room ends the scan.
TEST_F(ExportRun, RowWithoutMemoryLooksNothingUp) {
    auto line = [](int article) {
        return testing_support::Json{{"article", article}, {"name", "A"}, {"quantity", 1000}, {"warehouse", 1}};
    };
    const testing_support::Json scenario = {
        {"counterparties", {{{"id", 501}, {"symbol", "DORV"}, {"name", "Dorv"}, {"place", "Płock"}}}},
        {"stock", {{{"article", 5}, {"warehouse", 1}, {"index", "IDX-5"}}}},
        {"documents", {{{"key", 1}, {"key2", 1}, {"type", "WZ"}, {"counterparty", 501}, {"lines", {line(5)}}},
                       {{"key", 2}, {"key2", 1}, {"type", "WZ"}, {"counterparty", 501}, {"lines", {line(5), line(5)}}},
                       {{"key", 3}, {"key2", 1}, {"type", "FV"}, {"date", "2016-05-10"}, {"counterparty", 501},
                        {"links", {{{"kind", 4}, {"wzKey", 1}, {"wzKey2", 1}}, {{"kind", 4}, {"wzKey", 2}, {"wzKey2", 1}}}}}}},
        // The links and their documents lie in the report object: the rows' first block is asked
        // for first, with the smallest step and then with room for one row, both refused.
        {"faults", {{"resizeFailAt", {1, 2}}}}};
    load(scenario.dump());
    report::CExportWZDorv r(0);
    ASSERT_EQ(r.openTables(), report::TablesOpened::all);
    choose(r);
    ASSERT_EQ(unit::steps::collectLinks(r), exporting::ScanResult::done);
    // The first row finds no room: the scan ends there, before any look-up.
    EXPECT_EQ(unit::steps::collectWzRows(r), exporting::ScanResult::outOfMemory);
    EXPECT_EQ(r.lists.rows.count(), 0);
    EXPECT_EQ(hostCalls(52352), 0);
    EXPECT_EQ(hostCalls(52412), 0);
}
}  // namespace

namespace {

std::size_t lineCount(const std::optional<std::string>& file) {
    return file ? static_cast<std::size_t>(std::count(file->begin(), file->end(), '\n')) : 0;
}

// Two WZ documents of one key told apart by the second: each link gets the rows of its own.
TEST_F(ExportRun, DocumentsOfOneKeyAreToldApartByTheSecond) {
    auto wz = [](int key2, const char* number) {
        return testing_support::Json{{"key", 1}, {"key2", key2}, {"type", "WZ"}, {"number", number}, {"counterparty", 501},
                                     {"lines", {{{"article", 7}, {"name", "A"}, {"quantity", 1000}, {"warehouse", 1}}}}};
    };
    const testing_support::Json scenario = {
        {"warehouses", {{{"number", 1}, {"name", "M"}}}},
        {"documents",
         {wz(1, "WZ/1/16"), wz(2, "WZ/2/16"),
          {{"key", 3}, {"key2", 1}, {"type", "FV"}, {"invoiceNumber", "FV/1/16"}, {"date", "2016-05-10"},
           {"counterparty", 501},
           {"links", {{{"kind", 4}, {"wzKey", 1}, {"wzKey2", 2}}, {{"kind", 4}, {"wzKey", 1}, {"wzKey2", 1}}}}}}}};
    run(scenario.dump());
    ASSERT_EQ(matchResult, exporting::ScanResult::done);
    ASSERT_EQ(report->lists.documents.count(), 2);
    const auto& lists = report->lists;
    for (int32_t i = 0; i < lists.matched.count(); ++i) {
        const report::KeptLink& link = lists.links[lists.matched[i].link];
        const report::ExportRow& row = lists.rows[lists.matched[i].row];
        EXPECT_EQ(std::string(row.wzNo), link.wzKey2 == 1 ? "WZ/1/16" : "WZ/2/16") << "match " << i;
    }
    EXPECT_GE(lists.matched.count(), 2);
}

TEST_F(ExportRun, MoreMatchesThanCollectedRowsAreAllWritten) {
    run(linkedWz({1000}, 3));
    EXPECT_EQ(collected, 1);
    EXPECT_EQ(report->lists.matched.count(), 3);
    EXPECT_EQ(lineCount(exportFile("M\\1605.csv")), 1u + 3u);
    EXPECT_EQ(exportFile("M\\r1605.csv"),
              fileOf(summaryHeader, {"IDX-7\tA\t3\t10.00\t30.00"}));
}

// A line takes a row only within 0.00001 of its price (in ten-thousandths): prices that print
// alike, less than half a cent apart, stay lines of their own; a row within reach of two lines
// goes to the first.
TEST_F(ExportRun, SummaryMergesPricesWithinTheToleranceOnly) {
    runFixture("export/prices_half_a_cent_apart.json");
    EXPECT_EQ(collected, 6);
    EXPECT_EQ(exportFile(warehouseDir + "r1605.csv"),
              fileOf(summaryHeader, {"ŚR-M6\tŚruba M6\t3\t12.50\t30.00",  // 12.50, 0.000004 and 0.0000055 above
                                     "ŚR-M6\tŚruba M6\t1\t12.50\t12.50",  // 12.504
                                     "ŚR-M6\tŚruba M6\t1\t12.50\t12.50",  // 12.496
                                     "ŚR-M6\tŚruba M6\t1\t12.50\t10.00"}));  // 0.000011 above
}

// Prices exactly the tolerance apart are two prices, the row's above the line's or below it.
TEST_F(ExportRun, PricesTheToleranceApartStayTwoLines) {
    const double tolerance = 0.00001;
    testing_support::Json lines = testing_support::Json::array();
    for (const auto& [article, price] : std::vector<std::pair<int, double>>{{7, 0}, {7, tolerance}, {8, tolerance}, {8, 0}})
        lines.push_back({{"article", article}, {"name", "A"}, {"quantity", 1000}, {"warehouse", 1}, {"value176", 10000},
                         {"price192", price}});
    testing_support::Json scenario = testing_support::Json::parse(linkedWz({}, 1));
    scenario["stock"].push_back({{"article", 8}, {"warehouse", 1}, {"index", "IDX-8"}});
    scenario["documents"][0]["lines"] = lines;
    run(scenario.dump());
    EXPECT_EQ(exportFile("M\\r1605.csv"),
              fileOf(summaryHeader, {"IDX-7\tA\t1\t0.00\t1.00", "IDX-7\tA\t1\t0.00\t1.00", "IDX-8\tA\t1\t0.00\t1.00",
                                     "IDX-8\tA\t1\t0.00\t1.00"}));
}

TEST_F(ExportRun, SummaryQuantitiesBeyond32BitsStayRight) {
    run(linkedWz({2000000000, 2000000000, 2000000000}, 1));
    EXPECT_EQ(exportFile("M\\r1605.csv"), fileOf(summaryHeader, {"IDX-7\tA\t6000000\t10.00\t30.00"}));
}

// A host that caps every block: rows beyond the cap lie in further chunks, each within it; a
// cap below a chunk refuses the step that passes it, the list then grows a row at a time up to
// the cap (each usual step asked for first, and refused), and the scan ends when one row more
// does not fit.
struct CappedHost {
    const char* name;
    int rows;
    int64_t capBytes;
    exporting::ScanResult collectResult;
    std::vector<int64_t> refusedRows;  // the list sizes the host refused, in rows
    friend void PrintTo(const CappedHost& c, std::ostream* os) { *os << c.name; }
};

class CappedMemory : public ExportRun, public ::testing::WithParamInterface<CappedHost> {};

TEST_P(CappedMemory, KeepsEveryRowOrEndsTheScan) {
    const CappedHost& c = GetParam();
    auto scenario = testing_support::Json::parse(linkedWz(std::vector<int64_t>(static_cast<std::size_t>(c.rows), 1000), 1));
    scenario["faults"]["resizeLimitBytes"] = c.capBytes;
    run(scenario.dump());
    EXPECT_EQ(collectResult, c.collectResult);
    std::vector<int64_t> refused;
    for (const auto& f : events("fault")) {
        const std::string what = f["what"];
        refused.push_back(std::stoll(what.substr(std::string("resize to ").size())) /
                          static_cast<int64_t>(sizeof(report::ExportRow)));
    }
    EXPECT_EQ(refused, c.refusedRows);
    if (c.collectResult == exporting::ScanResult::done) {
        EXPECT_EQ(lineCount(exportFile("M\\1605.csv")), 1u + static_cast<std::size_t>(c.rows));
        EXPECT_NE(messageTexts().at(0).find("zapisano " + std::to_string(c.rows) + " pozycji."), std::string::npos);
    } else {
        EXPECT_EQ(collected, 0);
        EXPECT_FALSE(report->lists.rows.hasRoom());
        EXPECT_EQ(live("memoryBlocks"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, CappedMemory,
    ::testing::Values(CappedHost{"RowsBeyondTheCapInChunks", 3000, host::chunkBytes, exporting::ScanResult::done, {}},
                      CappedHost{"StepPastTheCapRefused", 300, 100000, exporting::ScanResult::outOfMemory,
                                 {300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 261}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace

namespace {

// Articles 9 and 11 have no stock record; 7 and 12 share the index IDX-7. One WZ document,
// linked once, all at one price.
std::string unindexedArticles() {
    testing_support::Json lines = testing_support::Json::array();
    for (const auto& [article, name, quantity] : std::vector<std::tuple<int, const char*, int>>{
             {9, "Podkładka", 1000}, {11, "Zawleczka", 1000}, {9, "Podkładka", 2000}, {7, "A", 1000}, {12, "B", 1000},
             {257, "Klin", 1000}, {13, "Klin", 1000}})
        lines.push_back({{"article", article}, {"name", name}, {"quantity", quantity}, {"warehouse", 1},
                         {"value176", 10 * quantity}, {"price192", 10000}});
    testing_support::Json scenario = {
        {"warehouses", {{{"number", 1}, {"name", "M"}}}},
        {"stock", {{{"article", 7}, {"warehouse", 1}, {"index", "IDX-7"}},
                   {{"article", 12}, {"warehouse", 1}, {"index", "IDX-7"}},
                   // an index that reads as the text of no index: still an indexed article
                   {{"article", 13}, {"warehouse", 1}, {"index", "Index nieznany"}}}},
        {"documents",
         {{{"key", 1}, {"key2", 1}, {"type", "WZ"}, {"number", "WZ/1/16"}, {"counterparty", 501}, {"lines", lines}},
          {{"key", 2}, {"key2", 1}, {"type", "FV"}, {"invoiceNumber", "FV/1/16"}, {"date", "2016-05-10"},
           {"counterparty", 501}, {"links", {{{"kind", 4}, {"wzKey", 1}, {"wzKey2", 1}}}}}}}};
    return scenario.dump();
}

TEST_F(ExportRun, ArticlesWithoutIndexAreSummedPerArticleAndIndexedOnesPerIndex) {
    run(unindexedArticles());
    EXPECT_EQ(exportFile("M\\r1605.csv"),
              fileOf(summaryHeader, {"Index nieznany\tPodkładka\t3\t1.00\t3.00", "Index nieznany\tZawleczka\t1\t1.00\t1.00",
                                     "IDX-7\tA\t2\t1.00\t2.00",
                                     "Index nieznany\tKlin\t1\t1.00\t1.00",    // article 257, without an index
                                     "Index nieznany\tKlin\t1\t1.00\t1.00"}));  // article 13, indexed
}

}  // namespace

namespace {

// The matches and the summary against a plain oracle: every row of every link's document, by
// comparing each row's keys with each link's in link order, then row order; each match summed
// into the first summary line, searched line by line, of its article within the price
// tolerance, else a new line. Worlds with a document linked twice, rows without a stock
// record, and prices within and beyond the tolerance.
struct OracleWorld {
    const char* name;
    std::string (*scenario)();
    friend void PrintTo(const OracleWorld& w, std::ostream* os) { *os << w.name; }
};

class MatchingOracle : public ExportRun, public ::testing::WithParamInterface<OracleWorld> {};

TEST_P(MatchingOracle, MatchesAndSummaryAreThePlainNestedOnes) {
    load(GetParam().scenario());
    report::CExportWZDorv r(0);
    ASSERT_EQ(r.openTables(), report::TablesOpened::all);
    choose(r);
    ASSERT_EQ(unit::steps::collectLinks(r), exporting::ScanResult::done);
    ASSERT_EQ(unit::steps::collectWzRows(r), exporting::ScanResult::done);
    ASSERT_EQ(unit::steps::matchInvoices(r), exporting::ScanResult::done);
    const report::WorkLists& lists = r.lists;

    const nested::Matching oracle = nested::match(lists);
    std::vector<std::pair<int32_t, int32_t>> expected;  // row, link
    for (const report::MatchedLine& m : oracle.matched) expected.emplace_back(m.row, m.link);
    std::vector<std::pair<int32_t, int32_t>> matched;
    for (const report::MatchedLine& m : lists.matched) matched.emplace_back(m.row, m.link);
    EXPECT_EQ(matched, expected);
    ASSERT_FALSE(expected.empty());

    const std::vector<report::SummaryLine>& summary = oracle.summary;
    ASSERT_EQ(lists.summary.count(), static_cast<int32_t>(summary.size()));
    for (std::size_t i = 0; i < summary.size(); ++i) {
        CONTEXT("summary line " + std::to_string(i));
        const report::SummaryLine& got = lists.summary[static_cast<int32_t>(i)];
        EXPECT_STREQ(got.articleIndex, summary[i].articleIndex);
        EXPECT_EQ(got.unindexedArticle, summary[i].unindexedArticle);
        EXPECT_EQ(got.quantity, summary[i].quantity);
        EXPECT_EQ(got.unitPrice, summary[i].unitPrice);
        EXPECT_EQ(got.netValue, summary[i].netValue);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Worlds, MatchingOracle,
    ::testing::Values(OracleWorld{"InvoiceRules", [] { return testing_support::readFixture("export/invoice_rules.json"); }},
                      OracleWorld{"PricesHalfACentApart",
                                  [] { return testing_support::readFixture("export/prices_half_a_cent_apart.json"); }},
                      OracleWorld{"UnindexedArticles", &unindexedArticles}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace

namespace {

// state.json's memoryPeak: the largest sum of the live blocks after a call, not the largest
// block, the last sum or all sizes ever asked for.
TEST_F(ExportRun, HostMemoryPeakIsTheLargestSumOfLiveBlocks) {
    load();
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(host::resizeBlock(&a, 100), 1);
    ASSERT_EQ(host::resizeBlock(&b, 200), 1);  // 300 held
    ASSERT_EQ(host::resizeBlock(&a, 50), 1);   // 250
    host::freeBlock(b);                        // 50
    ASSERT_EQ(host::resizeBlock(&a, 250), 1);  // 250
    ASSERT_EQ(host::resizeBlock(&a, 0), 1);    // 0
    testing_support::closeHostOnly();
    const auto state = testing_support::stateIn(testing_support::hostOnlyOutDir());
    EXPECT_EQ(state["memoryPeak"], 300);
    EXPECT_EQ(state["memoryBlocksLive"], 0);
}

}  // namespace
