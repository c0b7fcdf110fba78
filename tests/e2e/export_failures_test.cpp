// A report run whose memory or writes fail: its message, and the earlier files kept.
#include <gtest/gtest.h>

#include "e2e/report_fixtures.h"
#include "support/windows_text.h"

namespace {

using namespace e2e;

struct OutOfMemory {
    const char* name;
    int resizeCall;  // the block's first ask; it and the ask again with less are refused
    const char* message;
    friend void PrintTo(const OutOfMemory& c, std::ostream* os) { *os << c.name; }
};

class ScanWithoutMemory : public ::testing::TestWithParam<OutOfMemory> {};

TEST_P(ScanWithoutMemory, EndsTheRunWithItsMessageAndWritesNothing) {
    const int refused[] = {GetParam().resizeCall, GetParam().resizeCall + 1};
    const auto run = ranWithFaults(GetParam().name, {{"resizeFailAt", refused}});
    EXPECT_EQ(messageTexts(run), std::vector<std::string>{GetParam().message});
    EXPECT_EQ(loggedLines(run), std::vector<std::string>{testing_support::windows1250(GetParam().message) + " (z menu)"});
    EXPECT_EQ(dataFile(run, detailPath), earlierDetail);
    EXPECT_EQ(dataFile(run, summaryPath), earlierSummary);
    EXPECT_EQ(run.state()["memoryBlocksLive"], 0);
    EXPECT_EQ(run.state()["resizeCalls"], GetParam().resizeCall + 1);  // none tried after the failure
}

INSTANTIATE_TEST_SUITE_P(
    Points, ScanWithoutMemory,
    // The few links and their documents lie in the report object: the rows ask first.
    ::testing::Values(OutOfMemory{"FirstRows", 1, "Błąd w trakcie przeglądania WZ!"},
                      OutOfMemory{"Matches", 2, "Błąd w trakcie przeglądania faktur!"},
                      OutOfMemory{"FirstSummaryLine", 3, "Błąd w trakcie przeglądania faktur!"}),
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
// A final file that cannot be replaced (open in a spreadsheet) keeps both: export_pair_test.
INSTANTIATE_TEST_SUITE_P(
    Faults, WriteThatFails,
    ::testing::Values(FailedWrite{"DiskFullAtTheDetailHeader", {{"writeFailAt", {2}}}, true},
                      FailedWrite{"DiskFullAtTheLastSummaryLine", {{"writeFailAt", {8}}}, false},
                      FailedWrite{"DetailCloseLosesTheLastRow", {{"closeFail", {"1605.csv"}}}, true}),
    [](const auto& row) { return std::string(row.param.name); });


}  // namespace
