// The export files' names, paths and number columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "export/export_path.h"
#include "export/money.h"
#include "export/quantity.h"
#include "export_fixture.h"
#include "support/windows_text.h"

namespace {

using unit::ExportRun;
using unit::SlotOverride;

// An amount in ten-thousandths, held in a double, and the text with two decimals expected for it.
// 26750 is 267.5 hundredths, which rounds to 268 and reads 2.68.
struct MoneyCase {
    double tenThousandths;
    const char* text;
};

class Money : public ::testing::TestWithParam<MoneyCase> {};

// The rounding goes by magnitude, so the sign does not change it: 1250 is 12.5 hundredths and
// gives 0.13, -1250 gives -0.13. A value that rounds to zero loses its sign: -49 reads 0.00, while
// -50 is exactly half a hundredth and reads -0.01.
TEST_P(Money, IsRoundedToHundredthsHalvesAwayFromZero) {
    EXPECT_EQ(exporting::moneyText(GetParam().tenThousandths), GetParam().text);
}

// The large rows catch a division done in double. 9223372036854774784 is the last double below
// 2^63; its hundredths are near 9.2e16, where neighbouring doubles lie 16 apart, so the last
// digits would be lost. 9007199254741050 is a half at such a size: 90071992547410.5 hundredths
// must go up to 90071992547411. Values that are not finite are answered as words instead of being
// converted to an integer.
INSTANTIATE_TEST_SUITE_P(
    Amounts, Money,
    ::testing::Values(MoneyCase{26750, "2.68"}, MoneyCase{10050, "1.01"}, MoneyCase{1250, "0.13"},
                      MoneyCase{-1250, "-0.13"}, MoneyCase{125000, "12.50"}, MoneyCase{0, "0.00"},
                      MoneyCase{-0.0, "0.00"}, MoneyCase{-49, "0.00"}, MoneyCase{-50, "-0.01"},
                      MoneyCase{12345678901234.0, "1234567890.12"}, MoneyCase{1e-300, "0.00"},
                      // Exact to the cent up to 2^63 ten-thousandths.
                      MoneyCase{4611686018427387904.0, "461168601842738.79"},
                      MoneyCase{-4611686018427387904.0, "-461168601842738.79"},
                      MoneyCase{9223372036854774784.0, "922337203685477.48"},
                      MoneyCase{9007199254741050.0, "900719925474.11"},
                      MoneyCase{-9007199254741050.0, "-900719925474.11"},
                      MoneyCase{900000000000000128.0, "90000000000000.01"},
                      MoneyCase{std::numeric_limits<double>::quiet_NaN(), "nan"},
                      MoneyCase{-std::numeric_limits<double>::infinity(), "-inf"}));

// A quantity counted in thousandths and its expected text. The count is 64 bits wide because
// values past the 32-bit range occur in the rows, such as 6000000000500 for 6000000000.5.
struct QuantityCase {
    int64_t thousandths;
    const char* text;
    friend void PrintTo(const QuantityCase& c, std::ostream* os) { *os << c.thousandths << " as " << c.text; }
};

class Quantity : public ::testing::TestWithParam<QuantityCase> {};

// Trailing zeros of the fraction go, but zeros inside it stay: 2500 reads 2.5, 1010 reads 1.01 and
// 12000 has no decimal point at all. A value between -1 and 0 must keep its sign though its whole
// part is 0: -1 reads -0.001.
TEST_P(Quantity, IsWholeOrHasTheDecimalsItNeeds) {
    EXPECT_EQ(exporting::quantityText(GetParam().thousandths), GetParam().text);
}

// The two smallest values guard the sign handling: the lowest int64_t has no positive counterpart
// in its own type, so plain negation before splitting off the decimals would overflow.
INSTANTIATE_TEST_SUITE_P(
    Thousandths, Quantity,
    ::testing::Values(QuantityCase{12000, "12"}, QuantityCase{0, "0"}, QuantityCase{-3000, "-3"},
                      QuantityCase{2500, "2.5"}, QuantityCase{125, "0.125"}, QuantityCase{-1750, "-1.75"},
                      QuantityCase{1010, "1.01"}, QuantityCase{999, "0.999"}, QuantityCase{-1, "-0.001"},
                      QuantityCase{2147483647, "2147483.647"}, QuantityCase{-2147483647 - 1, "-2147483.648"},
                      QuantityCase{6000000000500, "6000000000.5"},
                      QuantityCase{std::numeric_limits<int64_t>::min(), "-9223372036854775.808"}));

// A name as the host's data may hold it, and the single folder or file name that must come out of
// it.
struct ComponentCase {
    const char* name;
    const char* safe;
};

class SafeComponent : public ::testing::TestWithParam<ComponentCase> {};

// Characters that Windows does not allow in a name, separators and control bytes each become one
// underscore, so the length stays the same. Dots and spaces at the end are replaced too, because
// Windows drops them and would open another name: "name. " gives "name__" and ".." gives "__",
// which can no longer climb a folder.
TEST_P(SafeComponent, StaysOneComponentInsideItsDirectory) {
    EXPECT_EQ(exporting::safeComponent(GetParam().name), GetParam().safe);
}

// A device name gets an underscore in front, since Windows would open the device whatever the
// extension. COM1 to COM9 count as devices here but COM0 does not. An empty name becomes "_", so
// the path keeps its folder level.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeComponent,
    ::testing::Values(ComponentCase{"MAGAZYN 1", "MAGAZYN 1"}, ComponentCase{"..\\..\\Windows", ".._.._Windows"},
                      ComponentCase{"..", "__"}, ComponentCase{".", "_"}, ComponentCase{"a/b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
                      ComponentCase{"CON", "_CON"}, ComponentCase{"con.txt", "_con.txt"}, ComponentCase{"COM1", "_COM1"},
                      ComponentCase{"COM0", "COM0"}, ComponentCase{"LPT9.x", "_LPT9.x"}, ComponentCase{"CONSOLE", "CONSOLE"},
                      ComponentCase{"", "_"}, ComponentCase{"name. ", "name__"}, ComponentCase{"\x01tab\t", "_tab_"},
                      ComponentCase{"C:", "C_"}));

// A device name is one whatever spaces or extension follow it, in any case; a name that only
// begins like one stays as it is.
INSTANTIATE_TEST_SUITE_P(
    DeviceNames, SafeComponent,
    ::testing::Values(ComponentCase{"CON .x", "_CON .x"}, ComponentCase{"NUL .a.b", "_NUL .a.b"},
                      ComponentCase{"Nul.a.b", "_Nul.a.b"}, ComponentCase{"con  ", "_con__"},
                      ComponentCase{"CON.", "_CON_"}, ComponentCase{"CONIN$", "_CONIN$"},
                      ComponentCase{"conout$.txt", "_conout$.txt"}, ComponentCase{"CONOUT$ ", "_CONOUT$_"},
                      ComponentCase{"lpt1 .log", "_lpt1 .log"}, ComponentCase{"Aux", "_Aux"},
                      ComponentCase{"CON x", "CON x"}, ComponentCase{"CONIN", "CONIN"},
                      ComponentCase{"CONOUT$$", "CONOUT$$"}, ComponentCase{"xCON", "xCON"},
                      ComponentCase{"COM10.x", "COM10.x"}, ComponentCase{"LPT0 ", "LPT0_"},
                      ComponentCase{" CON", " CON"}));

// One name in two encodings: the bytes the program shows and the bytes used for the file system.
// The expected text is in the first encoding but has to carry the replacements made in the second.
struct ShownCase {
    const char* name;
    const char* mazovia;
    const char* converted;  // as the host converted it for the file system
    const char* shown;
    friend void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }
};

class ShownComponent : public ::testing::TestWithParam<ShownCase> {};

// The two inputs correspond byte for byte. Where the converted name has a usable character the
// original byte is shown, so \x9C stays \x9C though it became \xA3 on disk. Where the conversion
// gave "?", which no file name may hold, an underscore is shown: "MAG \xAB" reads "MAG _".
TEST_P(ShownComponent, ReadsAsTheNameOnDisk) {
    EXPECT_EQ(exporting::shownComponent(GetParam().mazovia, GetParam().converted), GetParam().shown);
}

// DeviceName is the one row whose result is longer than its inputs: the underscore put in front on
// disk must be shown as well, which moves the other characters along by one.
INSTANTIATE_TEST_SUITE_P(
    Names, ShownComponent,
    ::testing::Values(ShownCase{"PolishLettersStay", "G\x9C\xA3WNY", "G\xA3\xD3WNY", "G\x9C\xA3WNY"},
                      ShownCase{"LetterWindowsLacks", "MAG \xAB", "MAG ?", "MAG _"},
                      ShownCase{"LackedLetterAtTheEnd", "\xAB.", "?.", "__"},
                      ShownCase{"DeviceName", "CON", "CON", "_CON"},
                      ShownCase{"Separators", "a\\b", "a\\b", "a_b"}),
    [](const auto& row) { return std::string(row.param.name); });

// Only the names are kept, not their folders, so equal names in two folders appear twice. The
// iterator throws when the folder does not exist, which fails the calling test.
std::vector<std::string> filesUnder(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    // The order in which a directory is walked is not specified; sorting makes the list
    // comparable. Digits sort before letters, so 1605.csv comes before r1605.csv.
    std::sort(names.begin(), names.end());
    return names;
}

// A run's two files are named after its period's year and month: an invoice dated in that
// month links the one WZ document.
struct PeriodCase {
    // The period's ends are written yy.mm.dd, as the options hold them, while the scenario's
    // invoice date has a four-digit year.
    const char* from;
    const char* to;
    const char* invoiceDate;
    const char* name;
};

class FilesOfAPeriod : public ExportRun, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(FilesOfAPeriod, AreNamedAfterItsYearAndMonth) {
    const PeriodCase& c = GetParam();
    // The smallest scenario that yields both files: the invoice's link carries wzKey 1 and wzKey2
    // 1, which are the key and key2 of the WZ document, and that document has one line in
    // warehouse 1. Changing either key breaks the link, and then there is nothing to write.
    const testing_support::Json scenario = {
        {"warehouses", {{{"number", 1}, {"name", "M"}}}},
        {"documents",
         {{{"key", 1}, {"key2", 1}, {"type", "WZ"}, {"number", "WZ/1"}, {"counterparty", 501},
           {"lines", {{{"article", 7}, {"name", "A"}, {"quantity", 1000}, {"warehouse", 1}}}}},
          {{"key", 2}, {"key2", 1}, {"type", "FV"}, {"date", c.invoiceDate}, {"counterparty", 501},
           {"links", {{{"kind", 4}, {"wzKey", 1}, {"wzKey2", 1}}}}}}}};
    run(scenario.dump(), {.periodFrom = c.from, .periodTo = c.to});
    EXPECT_EQ(collected, 1);
    EXPECT_EQ(detailResult, exporting::FileResult::written);
    EXPECT_EQ(summaryResult, exporting::FileResult::written);
    const std::string name = c.name;
    EXPECT_EQ(filesUnder(testing_support::hostOnlyOutDir() + "\\data\\EXPORT"),
              (std::vector<std::string>{name + ".csv", "r" + name + ".csv"}));
}

// The invoice dates also touch the period's ends: 2009-10-01 is the first day of its period, and
// 2016-02-29 and 2016-12-31 are the last of theirs, so both ends must count as inside. Year 09
// shows that the leading zero is kept: 0910.
INSTANTIATE_TEST_SUITE_P(Periods, FilesOfAPeriod,
                         ::testing::Values(PeriodCase{"16.05.01", "16.05.31", "2016-05-10", "1605"},
                                           PeriodCase{"16.02.01", "16.02.29", "2016-02-29", "1602"},
                                           PeriodCase{"09.10.01", "09.10.31", "2009-10-01", "0910"},
                                           PeriodCase{"16.12.01", "16.12.31", "2016-12-31", "1612"}),
                         [](const auto& row) { return std::string(row.param.name); });

// A period text cut short (an options record of another program) names the files with what
// it has, read no further than its terminator.
TEST(PeriodName, OfAShortPeriodTextReadsNoFurtherThanItsTerminator) {
    // An empty text gives an empty name, and the dot is left out even when nothing follows it:
    // "16." gives "16".
    EXPECT_EQ(exporting::periodName(""), "");
    EXPECT_EQ(exporting::periodName("1"), "1");
    EXPECT_EQ(exporting::periodName("16."), "16");
    // The array has no terminator, so reading a sixth byte would leave it. The name takes the
    // digits at positions 0, 1, 3 and 4 and skips the dot between them.
    const char unterminated[5] = {'1', '6', '.', '0', '5'};  // the first five bytes only
    EXPECT_EQ(exporting::periodName(unterminated), "1605");
}

// Shared by the three resize functions below and set by the test that installs one of them; a
// forwarded resize before that would call through null.
void* originalResize = nullptr;
bool zeroSizeAsked = false;
int32_t HOST_SERVICE_CALL resizeAsTheHost(void** block, int32_t bytes) {
    zeroSizeAsked = zeroSizeAsked || bytes == 0;
    return reinterpret_cast<int32_t(HOST_SERVICE_CALL*)(void**, int32_t)>(originalResize)(block, bytes);
}
// A host that answers a block also for a resize to 0 bytes.
int32_t HOST_SERVICE_CALL resizeKeepingABlock(void** block, int32_t bytes) {
    // The flag has to be set before the size is changed: the forwarded call gets 1 byte and would
    // not count it as a request for nothing.
    zeroSizeAsked = zeroSizeAsked || bytes == 0;
    return resizeAsTheHost(block, bytes == 0 ? 1 : bytes);
}
// A host that refuses a resize to 0 bytes.
int32_t HOST_SERVICE_CALL resizeRefusingZero(void** block, int32_t bytes) {
    zeroSizeAsked = zeroSizeAsked || bytes == 0;
    // The answer 0 is given without calling the real service, so the block the caller holds is
    // neither freed nor moved.
    return bytes == 0 ? 0 : resizeAsTheHost(block, bytes);
}

struct ZeroSizeHost {
    const char* name;
    int32_t(HOST_SERVICE_CALL* resize)(void**, int32_t);
    friend void PrintTo(const ZeroSizeHost& c, std::ostream* os) { *os << c.name; }
};

// Each host gives another answer to a request for 0 bytes. The expectations are the same for all
// three, which can hold only if the code under test does not depend on that answer.
class NothingMatched : public ExportRun, public ::testing::WithParamInterface<ZeroSizeHost> {};

// No invoice of the period links a document, so no lines are read: whatever the host would
// answer to a zero-size block, none is asked for and neither file is written.
TEST_P(NothingMatched, AsksForNoMemoryAndWritesNoFile) {
    load(testing_support::readFixture("export/invoice_rules.json"));
    SlotOverride resize(host::Slot::resizeBlock, GetParam().resize);
    originalResize = resize.original();
    zeroSizeAsked = false;
    report::CExportWZDorv r(1);
    ASSERT_EQ(r.openTables(), report::TablesOpened::all);
    // The fixture's invoices lie outside January 2015, so the link scan finishes normally with
    // nothing found, and the later steps have to cope with empty lists.
    choose(r, {.periodFrom = "15.01.01", .periodTo = "15.01.31"});  // no invoice in this period
    EXPECT_EQ(unit::steps::collectLinks(r), exporting::ScanResult::done);
    EXPECT_EQ(unit::steps::collectWzRows(r), exporting::ScanResult::done);
    EXPECT_EQ(r.lists.rows.count(), 0);  // no link of the period: no document's lines are read
    EXPECT_EQ(unit::steps::matchInvoices(r), exporting::ScanResult::done);
    EXPECT_EQ(unit::steps::writeDetailFile(r), exporting::FileResult::noData);
    EXPECT_EQ(unit::steps::writeSummaryFile(r), exporting::FileResult::noData);
    EXPECT_FALSE(zeroSizeAsked);
    EXPECT_FALSE(exportFile("MAGAZYN GŁÓWNY\\1501.csv"));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Brak danych?", "Brak danych?"}));
}

INSTANTIATE_TEST_SUITE_P(Hosts, NothingMatched,
                         ::testing::Values(ZeroSizeHost{"FreesTheBlock", &resizeAsTheHost},
                                           ZeroSizeHost{"KeepsABlock", &resizeKeepingABlock},
                                           ZeroSizeHost{"RefusesZero", &resizeRefusingZero}),
                         [](const auto& row) { return std::string(row.param.name); });

// The string is static because the caller receives only a pointer, which must stay valid after the
// return. It has 244 characters; with "EXPORT\", the warehouse folder and "1605.csv" the path
// comes to 274, over the classic Windows limit of 260.
const char* longDirectory() {
    static const std::string dir = "C:\\" + std::string(240, 'd') + "\\";
    return dir.c_str();
}

TEST_F(ExportRun, PathThatDoesNotFitWritesNothing) {
    load(testing_support::readFixture("export/invoice_rules.json"));
    // The plus sign turns the lambda into a plain function pointer, which works only without
    // captures; the directory therefore comes from a function. It is replaced after load, so the
    // fixture is set up with the real directory.
    SlotOverride directory(host::Slot::dataDirectory, +[]() HOST_SERVICE_CALL { return longDirectory(); });
    report::CExportWZDorv r(1);
    ASSERT_EQ(r.openTables(), report::TablesOpened::all);
    choose(r);
    unit::steps::collectLinks(r);
    unit::steps::collectWzRows(r);
    unit::steps::matchInvoices(r);
    EXPECT_EQ(unit::steps::writeDetailFile(r), exporting::FileResult::notCreated);
    EXPECT_EQ(unit::steps::writeSummaryFile(r), exporting::FileResult::notCreated);
    // Each file that could not be created gives its own message, after the one about the WZ
    // document: a failed detail file does not keep the summary from being tried.
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"WZ/1277/16?", "Błąd utworzenia pliku w ścieżce.",
                                                        "Błąd utworzenia pliku w ścieżce."}));
    EXPECT_EQ(live("openFiles"), 0);
}

TEST_F(ExportRun, DetailFileThatCannotOpenStillLetsTheSummaryBeWritten) {
    auto scenario = testing_support::fixture("export/invoice_rules.json");
    // The entry joins the file's name and open mode with a colon, so it strikes when the detail
    // file is opened for writing.
    scenario["faults"]["fileOpenFail"] = {"1605.csv:wt"};
    run(scenario.dump());
    EXPECT_EQ(detailResult, exporting::FileResult::notCreated);
    EXPECT_EQ(summaryResult, exporting::FileResult::written);
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "Błąd utworzenia pliku w ścieżce.");
    EXPECT_TRUE(exportFile("MAGAZYN GŁÓWNY\\r1605.csv"));
}

// A warehouse name that would lead out of the folder, open a device or vanish from the path, with
// the one folder name that must stand for it.
struct HostileName {
    const char* name;
    const char* directory;  // under EXPORT
};

class HostileWarehouse : public ExportRun, public ::testing::WithParamInterface<HostileName> {};

TEST_P(HostileWarehouse, FilesStayUnderExport) {
    auto scenario = testing_support::fixture("export/invoice_rules.json");
    // Replaces the fixture's whole warehouse list but keeps number 1, by which the document lines
    // find their warehouse, so the run still has rows to write.
    scenario["warehouses"] = {{{"number", 1}, {"name", GetParam().name}}};
    run(scenario.dump());
    EXPECT_EQ(detailResult, exporting::FileResult::written);
    EXPECT_TRUE(exportFile(std::string(GetParam().directory) + "\\1605.csv"));
    EXPECT_TRUE(exportFile(std::string(GetParam().directory) + "\\r1605.csv"));
}

// Each forbidden character is replaced by itself: in "C:\Windows" the colon and the backslash give
// two underscores, "C__Windows". The empty name needs a folder too, or the files would land in
// EXPORT itself.
INSTANTIATE_TEST_SUITE_P(
    Names, HostileWarehouse,
    ::testing::Values(HostileName{"..\\..\\..\\poza", ".._.._.._poza"}, HostileName{"..", "__"},
                      HostileName{"CON", "_CON"}, HostileName{"", "_"}, HostileName{"C:\\Windows", "C__Windows"},
                      HostileName{"a/b", "a_b"}));

TEST_F(ExportRun, ShownPathNamesTheFileOnDisk) {
    auto scenario = testing_support::fixture("export/invoice_rules.json");
    // The letter cannot be converted for the file system, so the folder on disk has an underscore
    // in its place. The messages and the log must name that folder, not the warehouse name as
    // stored, or a user could not find the file.
    scenario["warehouses"] = {{{"number", 1}, {"name", "MAGAZYN ½"}}};  // Windows-1250 has no ½
    run(scenario.dump());
    EXPECT_TRUE(exportFile("MAGAZYN _\\1605.csv"));
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[1].find("\\EXPORT\\MAGAZYN _\\1605.csv\x01"), std::string::npos) << texts[1];
    EXPECT_NE(texts[2].find("\\EXPORT\\MAGAZYN _\\r1605.csv\x01"), std::string::npos) << texts[2];
    const auto log = dataFile("ExportWZDorv.log");
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("\\EXPORT\\MAGAZYN _\\1605.csv | zapisano"), std::string::npos) << *log;
}

// Host services that write as asked but answer what the test says.
void* originalWrite = nullptr;
void* originalBlocks = nullptr;
void* originalClose = nullptr;
int writesSeen = 0;
int writeLost = 0;  // the write (from 1) that reaches no disk, yet is answered as written

int32_t HOST_SERVICE_CALL writeAnsweringFailure(void* stream, const char* format, const char* text) {
    // The real write comes first, so the file is complete and only the answer claims a failure.
    reinterpret_cast<int32_t(HOST_SERVICE_CALL*)(void*, const char*, ...)>(originalWrite)(stream, format, text);
    return -1;
}
int32_t HOST_SERVICE_CALL blocksAnsweringFailure(const void* data, int32_t size, int32_t count, void* stream) {
    reinterpret_cast<int32_t(HOST_SERVICE_CALL*)(const void*, int32_t, int32_t, void*)>(originalBlocks)(data, size, count, stream);
    return 0;
}
int32_t HOST_SERVICE_CALL closeAnsweringFailure(void* stream) {
    reinterpret_cast<int32_t(HOST_SERVICE_CALL*)(void*)>(originalClose)(stream);
    return -1;
}
int32_t HOST_SERVICE_CALL writeLosingOne(void* stream, const char* format, const char* text) {
    // The dropped write answers the text's length, as a full write would, so the loss cannot be
    // seen from the answer. The count runs on through both files, so with writeLost at 3 the
    // summary's writes all pass.
    if (++writesSeen == writeLost) return static_cast<int32_t>(std::strlen(text));
    return reinterpret_cast<int32_t(HOST_SERVICE_CALL*)(void*, const char*, ...)>(originalWrite)(stream, format, text);
}
int32_t HOST_SERVICE_CALL blocksLosingAll(const void*, int32_t, int32_t count, void*) { return count; }

TEST_F(ExportRun, FailureAnswersOfTheHostDoNotFailWholeWrites) {
    load(testing_support::readFixture("export/invoice_rules.json"));
    SlotOverride write(host::Slot::writeFormatted, &writeAnsweringFailure);
    SlotOverride blocks(host::Slot::writeBlocks, &blocksAnsweringFailure);
    SlotOverride close(host::Slot::closeStream, &closeAnsweringFailure);
    // All three pointers are filled before the report object exists, because opening tables or
    // saving options may already use a stream.
    originalWrite = write.original();
    originalBlocks = blocks.original();
    originalClose = close.original();
    report::CExportWZDorv r(1);
    ASSERT_EQ(r.openTables(), report::TablesOpened::all);
    choose(r);
    r.saveOptions();
    unit::steps::collectLinks(r);
    unit::steps::collectWzRows(r);
    ASSERT_EQ(unit::steps::matchInvoices(r), exporting::ScanResult::done);
    EXPECT_EQ(unit::steps::writeDetailFile(r), exporting::FileResult::written);
    EXPECT_EQ(unit::steps::writeSummaryFile(r), exporting::FileResult::written);
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 3u);  // WZ/1277/16?, then both files as written; the options saved
    // The counts show that no row was dropped over the false answers: both files report all their
    // items as saved.
    EXPECT_NE(texts[1].find("zapisano 7 pozycji."), std::string::npos);
    EXPECT_NE(texts[2].find("zapisano 5 pozycji."), std::string::npos);
    EXPECT_EQ(dataFile("ExportWZDorv.dat")->size(), 59u);
}

TEST_F(ExportRun, SuccessAnswersOfTheHostDoNotHideALostWrite) {
    load(testing_support::readFixture("export/invoice_rules.json"));
    SlotOverride write(host::Slot::writeFormatted, &writeLosingOne);
    SlotOverride blocks(host::Slot::writeBlocks, &blocksLosingAll);
    // Only the formatted write needs its original; blocksLosingAll has nothing to forward.
    originalWrite = write.original();
    writesSeen = 0;
    writeLost = 3;  // the detailed file's second row
    report::CExportWZDorv r(1);
    ASSERT_EQ(r.openTables(), report::TablesOpened::all);
    choose(r);
    r.saveOptions();
    unit::steps::collectLinks(r);
    unit::steps::collectWzRows(r);
    ASSERT_EQ(unit::steps::matchInvoices(r), exporting::ScanResult::done);
    // The file that lost a row is reported as not written though every answer was good, and the
    // summary must still succeed after it.
    EXPECT_EQ(unit::steps::writeDetailFile(r), exporting::FileResult::notWritten);
    EXPECT_EQ(unit::steps::writeSummaryFile(r), exporting::FileResult::written);
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Nie można otworzyc pliku z opcjami raportu!\n Niektóre opcje nie zostaną zapisane!");
    // In the message the path stands between the bytes 2 and 1, so the two checks pin its start
    // and its end without naming the test's own output folder.
    EXPECT_TRUE(texts[2].starts_with("Błąd zapisu pliku:\n\x02")) << texts[2];
    EXPECT_TRUE(texts[2].ends_with("\\EXPORT\\MAGAZYN GŁÓWNY\\1605.csv\x01")) << texts[2];
    EXPECT_NE(texts[3].find("zapisano 5 pozycji."), std::string::npos);
    // The lost file is neither there nor left behind under its temporary name.
    EXPECT_EQ(filesUnder(testing_support::hostOnlyOutDir() + "\\data\\EXPORT"), std::vector<std::string>{"r1605.csv"});
}

}  // namespace
