// The host's memory as the export asks for it: how often, how much, and a host that refuses.
#include <gtest/gtest.h>

#include <vector>

#include "export/export_run.h"
#include "export_file_text.h"
#include "export_fixture.h"
#include "support/context.h"

namespace {

using unit::ExportRun;
using unit::lineCount;
using unit::linkedWz;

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
