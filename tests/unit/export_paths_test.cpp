// Where a run's files go: named after the period, under EXPORT whatever the warehouse is called, a path that does not fit.
#include <gtest/gtest.h>

#include "export/export_path.h"
#include "export_file_text.h"
#include "export_fixture.h"

namespace {

using unit::ExportRun;
using unit::SlotOverride;
using unit::filesUnder;

// A run's two files are named after its period's year and month: an invoice dated in that
// month links the one WZ document.
struct PeriodCase {
    // choose() copies both bounds with memcpy by the size of the option fields, so each needs the
    // full YY.MM.DD text.
    const char* from;
    const char* to;
    const char* invoiceDate;
    // Serves as the test's name too, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
};

// ExportRun is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test base.
class FilesOfAPeriod : public ExportRun, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(FilesOfAPeriod, AreNamedAfterItsYearAndMonth) {
    const PeriodCase& c = GetParam();
    const testing_support::Json scenario = {
        {"warehouses", {{{"number", 1}, {"name", "M"}}}},
        {"documents",
         {{{"key", 1}, {"key2", 1}, {"type", "WZ"}, {"number", "WZ/1"}, {"counterparty", 501},
           {"lines", {{{"article", 7}, {"name", "A"}, {"quantity", 1000}, {"warehouse", 1}}}}},
          {{"key", 2}, {"key2", 1}, {"type", "FV"}, {"date", c.invoiceDate}, {"counterparty", 501},
           {"links", {{{"kind", 4}, {"wzKey", 1}, {"wzKey2", 1}}}}}}}};
    // The payer and warehouse keep their defaults, 501 and 1, which the documents above carry.
    run(scenario.dump(), {.periodFrom = c.from, .periodTo = c.to});
    EXPECT_EQ(collected, 1);
    EXPECT_EQ(detailResult, exporting::FileResult::written);
    EXPECT_EQ(summaryResult, exporting::FileResult::written);
    const std::string name = c.name;
    // The whole list is compared, so a stray third file fails the test as well.
    EXPECT_EQ(filesUnder(testing_support::hostOnlyOutDir() + "\\data\\EXPORT"),
              (std::vector<std::string>{name + ".csv", "r" + name + ".csv"}));
}

// Both bounds belong to the period: 2009-10-01 is a first day, 2016-02-29 and 2016-12-31 are last
// days. 0910 keeps the year's leading zero.
INSTANTIATE_TEST_SUITE_P(Periods, FilesOfAPeriod,
                         ::testing::Values(PeriodCase{"16.05.01", "16.05.31", "2016-05-10", "1605"},
                                           PeriodCase{"16.02.01", "16.02.29", "2016-02-29", "1602"},
                                           PeriodCase{"09.10.01", "09.10.31", "2009-10-01", "0910"},
                                           PeriodCase{"16.12.01", "16.12.31", "2016-12-31", "1612"}),
                         [](const auto& row) { return std::string(row.param.name); });

const char* longDirectory() {
    // Static, because the caller gets a bare pointer into the string. It has 244 characters;
    // EXPORT, a one-letter folder and 1605.csv with their separators make 261, past the 260 of
    // Windows' MAX_PATH.
    static const std::string dir = "C:\\" + std::string(240, 'd') + "\\";
    return dir.c_str();
}

TEST_F(ExportRun, PathThatDoesNotFitWritesNothing) {
    load(testing_support::readFixture("export/invoice_rules.json"));
    // The steps are called by hand since run() loads and goes straight on to the writers, leaving
    // no place for this override. The plus turns the lambda into a plain function pointer, which
    // works only without captures.
    SlotOverride directory(host::Slot::dataDirectory, +[]() HOST_SERVICE_CALL { return longDirectory(); });
    report::CExportWZDorv r(1);
    ASSERT_EQ(r.openTables(), report::TablesOpened::all);
    choose(r);
    unit::steps::collectLinks(r);
    unit::steps::collectWzRows(r);
    unit::steps::matchInvoices(r);
    EXPECT_EQ(unit::steps::writeDetailFile(r), exporting::FileResult::notCreated);
    EXPECT_EQ(unit::steps::writeSummaryFile(r), exporting::FileResult::notCreated);
    // The first text comes from collection or matching, before any writer ran; then each writer
    // reports its own failure.
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"WZ/1277/16?", "Błąd utworzenia pliku w ścieżce.",
                                                        "Błąd utworzenia pliku w ścieżce."}));
    EXPECT_EQ(live("openFiles"), 0);
}

struct HostileName {
    const char* name;
    const char* directory;  // under EXPORT
};

class HostileWarehouse : public ExportRun, public ::testing::WithParamInterface<HostileName> {};

TEST_P(HostileWarehouse, FilesStayUnderExport) {
    auto scenario = testing_support::fixture("export/invoice_rules.json");
    // Replaces the fixture's warehouses; number 1 has to match the default in RunOptions.
    scenario["warehouses"] = {{{"number", 1}, {"name", GetParam().name}}};
    run(scenario.dump());
    EXPECT_EQ(detailResult, exporting::FileResult::written);
    EXPECT_TRUE(exportFile(std::string(GetParam().directory) + "\\1605.csv"));
    EXPECT_TRUE(exportFile(std::string(GetParam().directory) + "\\r1605.csv"));
}

// Each separator or colon becomes one underscore, so C:\Windows gives C__Windows, and an empty
// name still gets a folder of its own.
INSTANTIATE_TEST_SUITE_P(
    Names, HostileWarehouse,
    ::testing::Values(HostileName{"..\\..\\..\\poza", ".._.._.._poza"}, HostileName{"..", "__"},
                      HostileName{"CON", "_CON"}, HostileName{"", "_"}, HostileName{"C:\\Windows", "C__Windows"},
                      HostileName{"a/b", "a_b"}));

TEST_F(ExportRun, ShownPathNamesTheFileOnDisk) {
    auto scenario = testing_support::fixture("export/invoice_rules.json");
    // The letter is lost in two steps: conversion gives a question mark, which a file name cannot
    // hold, so it ends as an underscore.
    scenario["warehouses"] = {{{"number", 1}, {"name", "MAGAZYN ½"}}};  // Windows-1250 has no ½
    run(scenario.dump());
    EXPECT_TRUE(exportFile("MAGAZYN _\\1605.csv"));
    const auto texts = messageTexts();
    // Stops here on a wrong count, as the lines below index the detail file's text at 1 and the
    // summary's at 2.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[1].find("\\EXPORT\\MAGAZYN _\\1605.csv\x01"), std::string::npos) << texts[1];
    EXPECT_NE(texts[2].find("\\EXPORT\\MAGAZYN _\\r1605.csv\x01"), std::string::npos) << texts[2];
    const auto log = dataFile("ExportWZDorv.log");
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("\\EXPORT\\MAGAZYN _\\1605.csv | zapisano"), std::string::npos) << *log;
}

}  // namespace
