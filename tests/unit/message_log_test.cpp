// logMessage: box when interactive, one dated line in the log file always, a message of several
// lines on one line of the log.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "report/report_object.h"
#include "support/windows_text.h"
#include "unit_host.h"

namespace {

using report::CExportWZDorv;
using testing_support::windows1250;
using unit::PluginInHost;

const char* const clock = R"({"host": {"today": "2016-05-17", "time": "12:34:56"}})";

// "Ślimak: żółw\x02" in Mazovia, as the plug-in holds its texts.
const char mazoviaMessage[] = "\x98limak: \xA7\xA2\x92w\n\x02x\x01";

TEST_F(PluginInHost, InteractiveLineCarriesDateTimeMessageAndSuffixInWindows1250) {
    load(clock);
    CExportWZDorv report(1);
    report.logMessage(mazoviaMessage);
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0]["title"], "Uwaga");
    EXPECT_EQ(messageBoxes()[0]["text"], "Ślimak: żółw\n\x02x\x01");
    EXPECT_EQ(*dataFile("ExportWZDorv.log"),
              windows1250("16.05.17-12:34:56 Ślimak: żółw | x (z menu)\r\n"));
}

TEST_F(PluginInHost, SilentLineHasNoSuffixAndNoBox) {
    load(clock);
    CExportWZDorv report(0);
    report.logMessage(mazoviaMessage);
    report.logMessage("drugi");
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_EQ(*dataFile("ExportWZDorv.log"),
              windows1250("16.05.17-12:34:56 Ślimak: żółw | x\r\n16.05.17-12:34:56 drugi\r\n"));
}

// The box shows the message as it is; the log holds it on one line.
struct OneLineCase {
    const char* name;
    const char* message;
    const char* logged;
};

class MessageOnOneLine : public PluginInHost, public ::testing::WithParamInterface<OneLineCase> {};

TEST_P(MessageOnOneLine, LoggedWithItsLineBreaksAsBarsAndNoAttributeBytes) {
    load(clock);
    CExportWZDorv report(1);
    report.logMessage(GetParam().message);
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0]["text"], GetParam().message);
    EXPECT_EQ(*dataFile("ExportWZDorv.log"),
              "16.05.17-12:34:56 " + std::string(GetParam().logged) + " (z menu)\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MessageOnOneLine,
    ::testing::Values(
        OneLineCase{"WrittenFile", "W pliku:\n\x02" "C:\\DANE\\EXPORT\\M\\1605.csv\x01\nzapisano 3 pozycji.",
                    "W pliku: | C:\\DANE\\EXPORT\\M\\1605.csv | zapisano 3 pozycji."},
        OneLineCase{"BlanksAroundABreak", "opcji raportu!\n Niektore", "opcji raportu! | Niektore"},
        OneLineCase{"BlankLineAndWindowsBreaks", "a  \r\n\r\n  b", "a | b"},
        OneLineCase{"BreaksAtTheEnds", "\n\x02\nWZ/1277/16?\n", "WZ/1277/16?"},
        OneLineCase{"TabsAndOtherBytesStay", "a\tb c|d", "a\tb c|d"},
        OneLineCase{"BlanksAtTheStartWithoutABreakStay", "  a\n b", "  a | b"},
        OneLineCase{"OneLine", "Przekroczono 100 WZ!", "Przekroczono 100 WZ!"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PluginInHost, LineLongerThanItsBufferIsCut) {
    load(clock);
    CExportWZDorv report(0);
    const std::string longMessage(5000, 'x');
    report.logMessage(longMessage.c_str());
    const auto log = *dataFile("ExportWZDorv.log");
    EXPECT_EQ(log.size(), 4095u + 2u);  // the 4096-byte buffer less its terminator, CR LF
    EXPECT_EQ(log.substr(0, 18), "16.05.17-12:34:56 ");
    // Line breaks written as " | " are cut at the same buffer.
    std::string broken;
    while (broken.size() < 5000) broken += "x\n";
    report.logMessage(broken.c_str());
    const auto second = dataFile("ExportWZDorv.log")->substr(log.size());
    EXPECT_EQ(second.size(), 4095u + 2u);
    EXPECT_EQ(second.substr(18, 9), "x | x | x");
}

}  // namespace
