// The export files' names, paths and number columns.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "export/export_path.h"
#include "export/money.h"
#include "export/quantity.h"
#include "export_fixture.h"
#include "support/windows_text.h"

namespace {

using testing_support::windows1250;
using unit::ExportRun;
using unit::SlotOverride;

struct MoneyCase {
    double tenThousandths;
    const char* text;
};

class Money : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(Money, IsRoundedToHundredthsHalvesAwayFromZero) {
    EXPECT_EQ(exporting::moneyText(GetParam().tenThousandths), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, Money,
    ::testing::Values(MoneyCase{26750, "2.68"}, MoneyCase{10050, "1.01"}, MoneyCase{1250, "0.13"},
                      MoneyCase{-1250, "-0.13"}, MoneyCase{125000, "12.50"}, MoneyCase{0, "0.00"},
                      MoneyCase{-0.0, "0.00"}, MoneyCase{-49, "0.00"}, MoneyCase{-50, "-0.01"},
                      MoneyCase{12345678901234.0, "1234567890.12"}, MoneyCase{1e-300, "0.00"},
                      MoneyCase{std::numeric_limits<double>::quiet_NaN(), "nan"},
                      MoneyCase{-std::numeric_limits<double>::infinity(), "-inf"}));

struct QuantityCase {
    int64_t thousandths;
    const char* text;
    friend void PrintTo(const QuantityCase& c, std::ostream* os) { *os << c.thousandths << " as " << c.text; }
};

class Quantity : public ::testing::TestWithParam<QuantityCase> {};

TEST_P(Quantity, IsWholeOrHasTheDecimalsItNeeds) {
    EXPECT_EQ(exporting::quantityText(GetParam().thousandths), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Thousandths, Quantity,
    ::testing::Values(QuantityCase{12000, "12"}, QuantityCase{0, "0"}, QuantityCase{-3000, "-3"},
                      QuantityCase{2500, "2.5"}, QuantityCase{125, "0.125"}, QuantityCase{-1750, "-1.75"},
                      QuantityCase{1010, "1.01"}, QuantityCase{999, "0.999"}, QuantityCase{-1, "-0.001"},
                      QuantityCase{2147483647, "2147483.647"}, QuantityCase{-2147483647 - 1, "-2147483.648"},
                      QuantityCase{6000000000500, "6000000000.5"},
                      QuantityCase{std::numeric_limits<int64_t>::min(), "-9223372036854775.808"}));

struct ComponentCase {
    const char* name;
    const char* safe;
};

class SafeComponent : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(SafeComponent, StaysOneComponentInsideItsDirectory) {
    EXPECT_EQ(exporting::safeComponent(GetParam().name), GetParam().safe);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SafeComponent,
    ::testing::Values(ComponentCase{"MAGAZYN 1", "MAGAZYN 1"}, ComponentCase{"..\\..\\Windows", ".._.._Windows"},
                      ComponentCase{"..", "__"}, ComponentCase{".", "_"}, ComponentCase{"a/b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
                      ComponentCase{"CON", "_CON"}, ComponentCase{"con.txt", "_con.txt"}, ComponentCase{"COM1", "_COM1"},
                      ComponentCase{"COM0", "COM0"}, ComponentCase{"LPT9.x", "_LPT9.x"}, ComponentCase{"CONSOLE", "CONSOLE"},
                      ComponentCase{"", "_"}, ComponentCase{"name. ", "name__"}, ComponentCase{"\x01tab\t", "_tab_"},
                      ComponentCase{"C:", "C_"}));

TEST(PeriodName, IsYearAndMonthOfTheFirstDay) {
    EXPECT_EQ(exporting::periodName("16.05.01"), "1605");
    EXPECT_EQ(exporting::periodName("99.12.31"), "9912");
    EXPECT_EQ(exporting::periodName(""), "");
    EXPECT_EQ(exporting::periodName("1"), "1");
}

void* originalResize = nullptr;
// A host that answers a block also for a resize to 0 bytes.
int32_t HOST_SERVICE_CALL resizeKeepingABlock(void** block, int32_t bytes) {
    return reinterpret_cast<int32_t(HOST_SERVICE_CALL*)(void**, int32_t)>(originalResize)(block, bytes == 0 ? 1 : bytes);
}

TEST_F(ExportRun, EmptyMatchedListGivesAHeaderOnlyDetailFile) {
    load(testing_support::readFixture("export/invoice_rules.json"));
    SlotOverride resize(host::Slot::resizeBlock, &resizeKeepingABlock);
    originalResize = resize.original();
    report::CExportWZDorv r(1);
    ASSERT_EQ(r.openTables(), 0);
    r.options.runCounterparty = 501;
    r.options.sourceWarehouse = 1;
    std::memcpy(r.options.periodFrom, "15.01.01", 9);  // no invoice in this period
    std::memcpy(r.options.periodTo, "15.01.31", 9);
    r.collectWzRows();
    EXPECT_EQ(r.matchInvoices(), 0);
    EXPECT_EQ(r.writeDetailFile(), 0);
    EXPECT_EQ(r.writeSummaryFile(), 1);
    const std::string header = windows1250(
        "NUMER FAKTURY\tNUMER WZ\tMIEJSCE DOSTAWY\tINDEKS TOWARU\tNAZWA TOWARU\tILOŚĆ\tCENA "
        "JEDNOSTKOWA\tNAZWA MIEJSCA DOSTAWY\tSKRÓT MIEJSCA DOSTAWY\tNUMER ZAMÓWIENIA\tWARTOŚĆ NETTO\r\n");
    EXPECT_EQ(exportFile(windows1250("MAGAZYN GŁÓWNY\\1501.csv")), header);
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("zapisano 0 pozycji."), std::string::npos);
    EXPECT_EQ(texts[1], "Brak danych?");
}

const char* longDirectory() {
    static const std::string dir = "C:\\" + std::string(240, 'd') + "\\";
    return dir.c_str();
}

TEST_F(ExportRun, PathThatDoesNotFitWritesNothing) {
    load(testing_support::readFixture("export/invoice_rules.json"));
    SlotOverride directory(host::Slot::dataDirectory, +[]() HOST_SERVICE_CALL { return longDirectory(); });
    report::CExportWZDorv r(1);
    ASSERT_EQ(r.openTables(), 0);
    r.options.runCounterparty = 501;
    r.options.sourceWarehouse = 1;
    std::memcpy(r.options.periodFrom, "16.05.01", 9);
    std::memcpy(r.options.periodTo, "16.05.31", 9);
    r.collectWzRows();
    r.matchInvoices();
    EXPECT_EQ(r.writeDetailFile(), 1);
    EXPECT_EQ(r.writeSummaryFile(), 1);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"WZ/1277/16?", "Błąd utworzenia pliku w ścieżce.",
                                                        "Błąd utworzenia pliku w ścieżce."}));
    EXPECT_EQ(live("openFiles"), 0);
}

TEST_F(ExportRun, DetailFileThatCannotOpenStillLetsTheSummaryBeWritten) {
    auto scenario = testing_support::Json::parse(testing_support::readFixture("export/invoice_rules.json"));
    scenario["faults"]["fileOpenFail"] = {"1605.csv:wt"};
    run(scenario.dump());
    EXPECT_EQ(detailResult, 1);
    EXPECT_EQ(summaryResult, 0);
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "Błąd utworzenia pliku w ścieżce.");
    EXPECT_TRUE(exportFile(windows1250("MAGAZYN GŁÓWNY\\r1605.csv")));
}

struct HostileName {
    const char* name;
    const char* directory;  // under EXPORT
};

class HostileWarehouse : public ExportRun, public ::testing::WithParamInterface<HostileName> {};

TEST_P(HostileWarehouse, FilesStayUnderExport) {
    auto scenario = testing_support::Json::parse(testing_support::readFixture("export/invoice_rules.json"));
    scenario["warehouses"] = {{{"number", 1}, {"name", GetParam().name}}};
    run(scenario.dump());
    EXPECT_EQ(detailResult, 0);
    EXPECT_TRUE(exportFile(std::string(GetParam().directory) + "\\1605.csv"));
    EXPECT_TRUE(exportFile(std::string(GetParam().directory) + "\\r1605.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileWarehouse,
    ::testing::Values(HostileName{"..\\..\\..\\poza", ".._.._.._poza"}, HostileName{"..", "__"},
                      HostileName{"CON", "_CON"}, HostileName{"", "_"}, HostileName{"C:\\Windows", "C__Windows"},
                      HostileName{"a/b", "a_b"}));

}  // namespace
