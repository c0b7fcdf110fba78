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

namespace {

// A stopped run's journal and its temporary files, placed before the host starts again: the
// initialisation settles them. Ready, the pair goes in place; not ready, the temporary files
// go and the earlier pair stays; files a journal does not name, or names as it may not, are
// left alone.
struct LeftJournal {
    const char* name;
    std::string journal;
    bool newPair;                        // the temporary files went in place
    bool temporariesStay;                // the journal does not name them: not the run's
    std::vector<std::string> untouched;  // placed files (in the folder) that stay as they were
};

TEST(ExportPair, AStoppedRunsJournalIsSettledAtTheNextLoad) {
    const std::string header = "ExportWZDorv 1\r\n", pair = "1605.csv\t~1ab.tmp\r\nr1605.csv\t~rabc.tmp\r\n";
    const std::string newDetail = "NOWY SZCZEGÓŁOWY\r\n", newSummary = "NOWY ZBIORCZY\r\n";
    const LeftJournal cases[] = {
        {"Ready", header + pair + "gotowe\r\n", true, false, {}},
        {"HalfMoved", header + pair + "gotowe\r\n", true, false, {}},
        {"NotReady", header + pair, false, false, {}},
        {"Empty", "", false, true, {}},
        // Another folder's file, a name of no export file, a temporary name of another final name.
        {"ForeignNames", header + "..\\1605.csv\t~1ab.tmp\r\nnotatka.txt\t~nab.tmp\r\n1605.csv\t~2ab.tmp\r\ngotowe\r\n",
         false, true, {"~2ab.tmp", "~nab.tmp"}},
    };
    for (const LeftJournal& c : cases) {
        CONTEXT(c.name);
        Json scenario = testing_support::fixture("faults/full_run.json");
        scenario["steps"] = Json::array({Json{{"do", "register"}}, Json{{"do", "initialise"}, {"keys", {"notice:1"}}}});
        scenario["files"][folder + "~k3m9x2q7.par"]["hex"] = hex(c.journal);
        const bool halfMoved = std::string(c.name) == "HalfMoved";
        scenario["files"][folder + "1605.csv"]["hex"] = hex(halfMoved ? newDetail : earlierDetail);
        if (!halfMoved) scenario["files"][folder + "~1ab.tmp"]["hex"] = hex(newDetail);
        scenario["files"][folder + "r1605.csv"]["hex"] = hex(earlierSummary);
        scenario["files"][folder + "~rabc.tmp"]["hex"] = hex(newSummary);
        for (const std::string& name : c.untouched) scenario["files"][folder + name]["hex"] = hex("x");
        const auto run = testing_support::runScenarioText(std::string("journal-") + c.name, scenario.dump());
        ASSERT_EQ(run.exitStatus, 0) << run.error;
        const std::string exportFolder = "EXPORT\\MAGAZYN GŁÓWNY\\";
        EXPECT_EQ(dataFile(run, exportFolder + "1605.csv"), c.newPair ? newDetail : earlierDetail);
        EXPECT_EQ(dataFile(run, exportFolder + "r1605.csv"), c.newPair ? newSummary : earlierSummary);
        for (const std::string& name : c.untouched) EXPECT_EQ(dataFile(run, exportFolder + name), "x") << name;
        EXPECT_EQ(dataFile(run, exportFolder + "~1ab.tmp").has_value(), c.temporariesStay) << "the temporary files";
        EXPECT_EQ(dataFile(run, exportFolder + "~rabc.tmp").has_value(), c.temporariesStay);
        EXPECT_FALSE(dataFile(run, exportFolder + "~k3m9x2q7.par")) << "the journal";
        EXPECT_TRUE(testing_support::eventsOf(run.events, "messageBox").empty()) << "settled without a word";
    }
}

}  // namespace
