// Both files of a run or neither: when one final file cannot be replaced (open in a program
// that holds it as a spreadsheet does, read-only, a folder of that name), neither is, both are
// told as not written and both earlier files stay; no temporary file and no run journal is left.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client/run_scenario.h"
#include "support/context.h"
#include "support/run_outputs.h"
#include "support/scenario_run.h"

namespace {

using testing_support::dataFile;
using testing_support::hex;
using testing_support::Json;

const std::string folder = "EXPORT/MAGAZYN GŁÓWNY/";
const std::string earlierDetail = "NUMER FAKTURY\tNUMER WZ\r\nFV/1/16\tWZ/1/16\r\n";
const std::string earlierSummary = "INDEKS TOWARU\r\nIDX-1\r\n";

Json withEarlierPair() {
    Json scenario = testing_support::fixture("faults/full_run.json");
    scenario["files"][folder + "1605.csv"]["hex"] = hex(earlierDetail);
    scenario["files"][folder + "r1605.csv"]["hex"] = hex(earlierSummary);
    return scenario;
}

bool toldFor(const std::vector<std::string>& texts, const std::string& head, const std::string& name) {
    for (const std::string& t : texts)
        if (t.starts_with(head) && t.find("\\" + name + "\x01") != std::string::npos) return true;
    return false;
}

// Neither written, both told so, the earlier files (where they are files) as they were, and
// nothing of the run's own left in the folder.
void expectNeither(const std::string& outDir, const std::vector<Json>& events, const std::string& point,
                   bool detailIsFile = true, bool summaryIsFile = true) {
    CONTEXT(point);
    const auto texts = testing_support::messageTexts(testing_support::eventsOf(events, "messageBox"));
    for (const char* name : {"1605.csv", "r1605.csv"}) {
        EXPECT_TRUE(toldFor(texts, "Błąd zapisu pliku:\n", name)) << name << " not told as not written";
        EXPECT_FALSE(toldFor(texts, "W pliku:\n", name)) << name << " told as written";
    }
    const std::string exportFolder = "EXPORT\\MAGAZYN GŁÓWNY\\";
    if (detailIsFile) {
        EXPECT_EQ(dataFile(outDir, exportFolder + "1605.csv"), earlierDetail);
    }
    if (summaryIsFile) {
        EXPECT_EQ(dataFile(outDir, exportFolder + "r1605.csv"), earlierSummary);
    }
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(outDir + "\\data") / std::filesystem::u8path(folder))) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.ends_with(".tmp")) << name;
        EXPECT_FALSE(name.ends_with(".par")) << name;
    }
}

TEST(ExportPair, NeitherFileReplacedWhenOneIsOpenInAnotherProgram) {
    for (const char* held : {"1605.csv", "r1605.csv"}) {
        Json scenario = withEarlierPair();
        scenario["faults"]["lockedFiles"] = {folder + held};
        const auto run = testing_support::runScenarioText(std::string("held-") + held, scenario.dump());
        ASSERT_EQ(run.exitStatus, 0) << run.error;
        expectNeither(run.outDir, run.events, std::string(held) + " held open");
    }
}

TEST(ExportPair, NeitherFileReplacedWhenAFolderHasOneFilesName) {
    const struct {
        const char* name;
        bool detailIsFile, summaryIsFile;
    } cases[] = {{"1605.csv", false, true}, {"r1605.csv", true, false}};
    for (const auto& c : cases) {
        Json scenario = withEarlierPair();
        scenario["files"].erase(folder + c.name);
        scenario["files"][folder + c.name + "/inside.txt"]["hex"] = hex("x");
        const auto run = testing_support::runScenarioText(std::string("folder-") + c.name, scenario.dump());
        ASSERT_EQ(run.exitStatus, 0) << run.error;
        expectNeither(run.outDir, run.events, std::string("a folder named ") + c.name, c.detailIsFile, c.summaryIsFile);
        EXPECT_EQ(dataFile(run.outDir, "EXPORT\\MAGAZYN GŁÓWNY\\" + std::string(c.name) + "\\inside.txt"), "x");
    }
}

// A read-only final file: the data directory made beforehand, the earlier pair placed there and
// one of them marked read-only (the scenario's own placing would not replace it).
TEST(ExportPair, NeitherFileReplacedWhenOneIsReadOnly) {
    for (const char* readOnly : {"1605.csv", "r1605.csv"}) {
        const std::string outDir = std::filesystem::absolute(testing_support::testFolder(readOnly)).string();
        const std::filesystem::path data = std::filesystem::path(outDir + "-data");
        const std::filesystem::path exportFolder = data / std::filesystem::u8path(folder);
        std::filesystem::create_directories(exportFolder);
        for (const char* name : {"1605.csv", "r1605.csv"}) SetFileAttributesW((exportFolder / name).c_str(), FILE_ATTRIBUTE_NORMAL);
        std::ofstream(exportFolder / "1605.csv", std::ios::binary | std::ios::trunc) << earlierDetail;
        std::ofstream(exportFolder / "r1605.csv", std::ios::binary | std::ios::trunc) << earlierSummary;
        ASSERT_TRUE(SetFileAttributesW((exportFolder / readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
        Json scenario = testing_support::fixture("faults/full_run.json");
        const auto result = simclient::runScenario(scenario.dump(), outDir, simclient::programDirectory() + "ExportWZDorv.dll",
                                                   simclient::programDirectory() + "LODMAR.dll", false,
                                                   data.string() + "\\");
        SetFileAttributesW((exportFolder / readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_EQ(result.exitStatus, 0) << result.error;
        // The data directory given stands where the outputs' own would.
        const std::string linked = outDir + "-view";
        std::filesystem::remove_all(linked);
        std::filesystem::create_directories(linked);
        std::filesystem::copy(data, linked + "\\data", std::filesystem::copy_options::recursive);
        expectNeither(linked, testing_support::transcriptEvents(result.transcript), std::string(readOnly) + " read-only");
    }
}

}  // namespace
