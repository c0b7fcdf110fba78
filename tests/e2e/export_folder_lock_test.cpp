// The lock of the export folder a run holds while it puts its two files in place: a run that
// cannot have it within its wait replaces neither file and says so for each.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "e2e/report_fixtures.h"
#include "support/windows_text.h"

namespace {

using namespace e2e;

TEST(ExportFolderLock, HeldElsewhereThroughTheWaitLeavesBothEarlierFilesAndIsTold) {
    Json scenario = testing_support::fixture("run/earlier_files_placed.json");
    // Another workstation's run holding the folder's lock all the time.
    scenario["files"]["EXPORT/MAGAZYN GŁÓWNY/ExportWZDorv.lck"] = {{"hex", ""}};
    scenario["faults"]["lockedFiles"] = {"EXPORT/MAGAZYN GŁÓWNY/ExportWZDorv.lck"};
    const auto started = std::chrono::steady_clock::now();
    const auto run = testing_support::runScenarioText("lock-held", scenario.dump());
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    const auto t = messageTexts(run);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_TRUE(t[0].starts_with("Błąd zapisu pliku:\n\x02") && t[0].ends_with("\\1605.csv\x01")) << t[0];
    EXPECT_TRUE(t[1].starts_with("Błąd zapisu pliku:\n\x02") && t[1].ends_with("\\r1605.csv\x01")) << t[1];
    EXPECT_EQ(dataFile(run, detailPath), earlierDetail);
    EXPECT_EQ(dataFile(run, summaryPath), earlierSummary);
    // It waited its bound (how much longer a loaded machine takes is no fault of the run's).
    EXPECT_GE(waited, std::chrono::seconds(10));
    // The lock file is the other run's: it stays; no temporary file is left.
    EXPECT_TRUE(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\ExportWZDorv.lck"));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.outDir + "\\data\\EXPORT"))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// A run that had the lock lets go of it: nothing of it stays beside the files.
TEST(ExportFolderLock, IsGoneAfterTheRun) {
    const auto run = testing_support::runScenarioText("lock-released", testing_support::fixture("run/earlier_files_placed.json").dump());
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    EXPECT_FALSE(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\ExportWZDorv.lck"));
    EXPECT_NE(dataFile(run, detailPath), earlierDetail);
}

}  // namespace
