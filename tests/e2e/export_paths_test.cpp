// Where the files go: temporary names that stopped runs left, warehouses named as devices.
#include <filesystem>

#include <gtest/gtest.h>

#include "support/context.h"
#include "e2e/report_fixtures.h"
#include "support/windows_text.h"

namespace {

using namespace e2e;

// Temporary files that stopped runs left beside the export files are never written into,
// removed or taken for the run's own. With half the names of the detailed file's shape left
// the run finds one of its own; with every one of them left the file cannot be created, its
// earlier file stays, and the summary is still written.
TEST(PluginRun, TemporaryFilesLeftByStoppedRunsAreNeverTaken) {
    const std::string letters = "0123456789abcdefghijklmnopqrstuvwxyz", leftover = "LEFT BY A STOPPED RUN";
    for (const bool everyName : {false, true}) {
        CONTEXT(everyName ? "every name left" : "half the names left");
        Json scenario = fixture("run/earlier_files_placed.json");
        std::vector<std::string> left;
        for (std::size_t i = 0; i < letters.size() * letters.size(); ++i)
            if (everyName || i % 2 == 0) left.push_back(std::string("~1") + letters[i / 36] + letters[i % 36] + ".tmp");
        for (const std::string& name : left)
            scenario["files"]["EXPORT/MAGAZYN GŁÓWNY/" + name]["hex"] = testing_support::hex(leftover);
        const auto run = testing_support::runScenarioText(everyName ? "every-name-left" : "half-left", scenario.dump());
        EXPECT_EQ(run.exitStatus, 0) << run.error;
        for (const std::string& name : left)
            ASSERT_EQ(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\" + name), leftover) << name;
        const auto texts = messageTexts(run);
        ASSERT_EQ(texts.size(), 2u);
        if (everyName) {
            EXPECT_EQ(texts[0], "Błąd utworzenia pliku w ścieżce.");
            EXPECT_EQ(dataFile(run, detailPath), earlierDetail);
        } else {
            EXPECT_TRUE(texts[0].ends_with("\\1605.csv\x01\nzapisano 3 pozycji.")) << texts[0];
            EXPECT_EQ(dataFile(run, detailPath), testing_support::windows1250(detailFile));
        }
        EXPECT_TRUE(texts[1].ends_with("\\r1605.csv\x01\nzapisano 2 pozycji.")) << texts[1];
        EXPECT_EQ(dataFile(run, summaryPath), testing_support::windows1250(summaryFile));
        std::size_t temporary = 0;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(run.outDir) / "data" / "EXPORT" / L"MAGAZYN GŁÓWNY"))
            if (entry.path().extension() == ".tmp") ++temporary;
        EXPECT_EQ(temporary, left.size()) << "only the files left before";
    }
}

struct DeviceWarehouse {
    const char* name;
    const char* warehouse;
    const char* directory;  // under EXPORT
    friend void PrintTo(const DeviceWarehouse& c, std::ostream* os) { *os << c.name; }
};

class DeviceNamedWarehouse : public ::testing::TestWithParam<DeviceWarehouse> {};

// A warehouse named as a device, however spelt, is exported into a directory of its own.
TEST_P(DeviceNamedWarehouse, IsExportedIntoADirectoryUnderExport) {
    Json scenario = fixture("run/full_report_silent.json");
    scenario["warehouses"][0]["name"] = GetParam().warehouse;
    const auto run = testing_support::runScenarioText(GetParam().name, scenario.dump());
    EXPECT_EQ(run.exitStatus, 0) << run.error;
    EXPECT_EQ(dataFile(run, std::string("EXPORT\\") + GetParam().directory + "\\1605.csv"),
              testing_support::windows1250(detailFile));
    EXPECT_EQ(run.state()["directoriesMade"], Json::array({"EXPORT", std::string("EXPORT\\") + GetParam().directory}));
}

INSTANTIATE_TEST_SUITE_P(
    Names, DeviceNamedWarehouse,
    ::testing::Values(DeviceWarehouse{"ConWithASpaceAndAnExtension", "CON .x", "_CON .x"},
                      DeviceWarehouse{"NulWithTwoExtensions", "Nul.a.b", "_Nul.a.b"},
                      DeviceWarehouse{"ConsoleInput", "conin$", "_conin$"},
                      DeviceWarehouse{"ConsoleOutputWithSpaces", "CONOUT$  ", "_CONOUT$__"},
                      DeviceWarehouse{"PrinterWithAnExtension", "lpt1 .txt", "_lpt1 .txt"}),
    [](const auto& row) { return std::string(row.param.name); });



}  // namespace
