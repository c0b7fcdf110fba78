// The options file: 59 bytes, loaded and saved through the host's file service.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "report/report_object.h"
#include "unit_host.h"

namespace {

using report::CExportWZDorv;
using report::ReportOptions;
using unit::PluginInHost;

// Both expected texts are compared whole with the box the host showed, so any change to the
// plug-in's wording, its line break included, fails the tests that use them.
const std::string readError =
    "Błąd podczas czytania opcji raportu!\n Niektóre opcje zostaną zresetowane!";
const std::string writeError =
    "Nie można otworzyc pliku z opcjami raportu!\n Niektóre opcje nie zostaną zapisane!";

// n bytes that differ from their neighbours, and as a scenario's hex file.
std::string countingData(int n) {
    std::string bytes;
    // Neighbours differ by 7 modulo 256, so a record read at the wrong offset cannot compare
    // equal. None of the first 59 bytes is zero (the first zero comes at i = 73, where 73 * 7 + 1
    // = 512), so a zero in a loaded record was put there by the plug-in.
    for (int i = 0; i < n; ++i) bytes += static_cast<char>((i * 7 + 1) & 0xFF);
    return bytes;
}
std::string countingBytes(int n) { return testing_support::hex(countingData(n)); }

std::string scenarioWithFile(const std::string& hex, const char* extra = "") {
    // The quote and two braces close the file's entry and the "files" object, and the last brace
    // closes the scenario. Whatever is passed as extra lands between them, so it must start with a
    // comma.
    return std::string(R"({"files": {"ExportWZDorv.dat": {"hex": ")") + hex + "\"}}" + extra + "}";
}

bool allZero(const ReportOptions& o) {
    const auto* b = reinterpret_cast<const unsigned char*>(&o);
    // Compares the whole record byte by byte, so leftovers behind a text's terminator count as
    // well.
    return std::all_of(b, b + sizeof o, [](unsigned char c) { return c == 0; });
}

TEST_F(PluginInHost, NoOptionsFileGivesAllZeroSilently) {
    load();
    CExportWZDorv report(1);
    // Filled with a nonzero pattern first, so the zeros found afterwards must come from
    // loadOptions() and not from the constructor.
    std::memset(&report.options, 0x55, sizeof report.options);
    EXPECT_EQ(report.loadOptions(), report::OptionsRead::noFile);
    EXPECT_TRUE(allZero(report.options));
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_FALSE(dataFile("ExportWZDorv.log"));
}

TEST_F(PluginInHost, ShortFileIsReportedOnceAndGivesAllZero) {
    // One byte short of the record: the 58 bytes that could be read must not stay in the options.
    load(scenarioWithFile(countingBytes(58)));
    CExportWZDorv report(1);
    EXPECT_EQ(report.loadOptions(), report::OptionsRead::unreadable);
    EXPECT_TRUE(allZero(report.options));
    const auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"], readError);
    // The failed read has to close its file too.
    EXPECT_EQ(live("openFiles"), 0);
}

TEST_F(PluginInHost, LongerFileGivesItsFirst59BytesSilently) {
    load(scenarioWithFile(countingBytes(100)));
    CExportWZDorv report(1);
    EXPECT_EQ(report.loadOptions(), report::OptionsRead::fromFile);
    const std::string expected = *dataFile("ExportWZDorv.dat");
    std::string loaded(reinterpret_cast<const char*>(&report.options), sizeof report.options);
    // Texts end within their fields; every other byte is the file's.
    std::string terminated = expected.substr(0, 59);
    // The last byte of each text field: 9 + 9 bytes of period, 2 of warehouse number, 17 of name.
    // The file holds 57, 120 and 253 there, so the load itself must write these zeros.
    terminated[8] = terminated[17] = terminated[36] = '\0';
    EXPECT_EQ(loaded, terminated);
    EXPECT_TRUE(messageBoxes().empty());
}

TEST_F(PluginInHost, UnterminatedTextsInTheFileEndWithinTheirFields) {
    load(scenarioWithFile(std::string(118, 'a')));  // 59 bytes of 0xAA
    CExportWZDorv report(1);
    report.loadOptions();
    EXPECT_EQ(std::strlen(report.options.periodFrom), 8u);
    EXPECT_EQ(std::strlen(report.options.periodTo), 8u);
    EXPECT_EQ(std::strlen(report.options.sourceWarehouseName), 16u);
    // The unary plus makes a copy of the value. The record is 59 bytes without padding, so its
    // numbers may lie unaligned, and EXPECT_EQ would otherwise bind a reference to one.
    EXPECT_EQ(+report.options.runCounterparty, static_cast<int32_t>(0xAAAAAAAAu));
}

TEST_F(PluginInHost, SavedOptionsLoadBackAsTheSame59Bytes) {
    load();
    CExportWZDorv saving(1);
    std::memcpy(saving.options.periodFrom, "16.05.01", 9);
    std::memcpy(saving.options.periodTo, "16.05.31", 9);
    saving.options.sourceWarehouse = -3;
    std::memcpy(saving.options.sourceWarehouseName, "MAGAZYN G\x9C\x8F" "WNY", 13);
    saving.options.runCounterparty = 501;
    saving.options.pairWarehouse[2] = 7;
    saving.options.pairCounterparty[1] = -2;
    EXPECT_EQ(saving.saveOptions(), report::OptionsSaved::saved);
    EXPECT_EQ(dataFile("ExportWZDorv.dat")->size(), 59u);

    // A second object, so that the values can only have come through the file.
    CExportWZDorv loading(1);
    EXPECT_EQ(loading.loadOptions(), report::OptionsRead::fromFile);
    EXPECT_EQ(std::memcmp(&loading.options, &saving.options, 59), 0);
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_EQ(live("openFiles"), 0);
    EXPECT_EQ(live("fileHolders"), 0);
}

TEST_F(PluginInHost, SaveThatCannotOpenReportsOnceAndKeepsTheOptions) {
    // The fault spells the file name in another case, and the test needs it to match all the same.
    load(scenarioWithFile(countingBytes(59), R"(, "faults": {"fileOpenFail": ["exportwzdorv.DAT:wb"]})"));
    CExportWZDorv report(1);
    report.options.runCounterparty = 77;
    EXPECT_EQ(report.saveOptions(), report::OptionsSaved::notSaved);
    EXPECT_EQ(+report.options.runCounterparty, 77);
    const auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"], writeError);
    EXPECT_EQ(dataFile("ExportWZDorv.dat")->size(), 59u);  // the old file is untouched
}

struct UnprovenSave {
    const char* name;
    const char* faults;  // the scenario's "faults"
    // False only where the record was written in place, since the old bytes are then already gone
    // when reading back fails.
    bool fileKept;       // the file on disk as it was
    // Lets GoogleTest print the case's name in place of the struct's raw bytes.
    friend void PrintTo(const UnprovenSave& c, std::ostream* os) { *os << c.name; }
};

class SaveNotReadBack : public PluginInHost, public ::testing::WithParamInterface<UnprovenSave> {};

// The host took the record, but the file does not give it back: one message, and the options
// in memory stay as they were. A save under the temporary name that fails leaves the file.
TEST_P(SaveNotReadBack, IsReportedOnceAndKeepsTheOptions) {
    load(scenarioWithFile(countingBytes(59), (std::string(R"(, "faults": )") + GetParam().faults).c_str()));
    CExportWZDorv report(1);
    // A pattern unlike the file's contents and without terminators: a save that reloaded, cleared
    // or trimmed the record in memory would show in the memcmp below.
    std::memset(&report.options, 0x3C, sizeof report.options);
    const ReportOptions before = report.options;
    EXPECT_EQ(report.saveOptions(), report::OptionsSaved::notSaved);
    EXPECT_EQ(std::memcmp(&report.options, &before, sizeof before), 0);
    const auto boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"], writeError);
    EXPECT_EQ(live("openFiles"), 0);
    EXPECT_EQ(live("fileHolders"), 0);
    if (GetParam().fileKept) {
        EXPECT_EQ(dataFile("ExportWZDorv.dat"), countingData(59));
    }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, SaveNotReadBack,
    ::testing::Values(UnprovenSave{"DiskFull", R"({"writeFailAt": [1]})", true},
                      UnprovenSave{"CloseLosesTheWrite", R"({"closeFail": ["ExportWZDorv.dat"]})", true},
                      // The host does not open the temporary name it was given: written in
                      // place, as on a host that puts names without a directory elsewhere.
                      UnprovenSave{"CannotBeReadBack", R"({"fileOpenFail": ["ExportWZDorv.dat:rb"]})", false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PluginInHost, SilentMessagesReachOnlyTheLog) {
    // Both steps fail: 10 bytes are too few to load, and the file cannot be opened for writing.
    load(scenarioWithFile(countingBytes(10), R"(, "faults": {"fileOpenFail": ["ExportWZDorv.dat:wb"]})"));
    CExportWZDorv report(0);
    report.loadOptions();
    report.saveOptions();
    EXPECT_TRUE(messageBoxes().empty());
    const auto log = dataFile("ExportWZDorv.log");
    ASSERT_TRUE(log);
    // One carriage return for each message, the load's and the save's.
    EXPECT_EQ(std::count(log->begin(), log->end(), '\r'), 2);
    EXPECT_EQ(log->find("(z menu)"), std::string::npos);
}

}  // namespace
