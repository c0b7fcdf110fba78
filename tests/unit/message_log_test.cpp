// logMessage: box when interactive, one dated line in the log file always.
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
              windows1250("16.05.17-12:34:56 Ślimak: żółw\n\x02x\x01 (z menu)\r\n"));
}

TEST_F(PluginInHost, SilentLineHasNoSuffixAndNoBox) {
    load(clock);
    CExportWZDorv report(0);
    report.logMessage(mazoviaMessage);
    report.logMessage("drugi");
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_EQ(*dataFile("ExportWZDorv.log"),
              windows1250("16.05.17-12:34:56 Ślimak: żółw\n\x02x\x01\r\n16.05.17-12:34:56 drugi\r\n"));
}

TEST_F(PluginInHost, LineLongerThanItsBufferIsCut) {
    load(clock);
    CExportWZDorv report(0);
    const std::string longMessage(5000, 'x');
    report.logMessage(longMessage.c_str());
    const auto log = *dataFile("ExportWZDorv.log");
    EXPECT_EQ(log.size(), 4095u + 2u);  // the 4096-byte buffer less its terminator, CR LF
    EXPECT_EQ(log.substr(0, 18), "16.05.17-12:34:56 ");
}

}  // namespace
