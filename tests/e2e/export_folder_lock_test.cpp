// The lock of the export folder a run holds while it puts its two files in place: a run that
// cannot have it within its wait replaces neither file and says so for each; one that cannot
// have it for another reason than another run says so at once, naming the lock file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e/report_fixtures.h"
#include "support/scenario_run.h"
#include "support/windows_text.h"

namespace {

using namespace e2e;

TEST(ExportFolderLock, HeldElsewhereThroughTenSecondsByTheClockLeavesBothEarlierFilesAndIsTold) {
    Json scenario = testing_support::fixture("run/earlier_files_placed.json");
    // Another workstation's run holding the folder's lock all the time.
    scenario["files"]["EXPORT/MAGAZYN GŁÓWNY/ExportWZDorv.lck"] = {{"hex", ""}};
    scenario["faults"]["lockedFiles"] = {"EXPORT/MAGAZYN GŁÓWNY/ExportWZDorv.lck"};
    // The host's clock, moved by the run's pauses as Windows's default timer makes them last
    // (a pause of 20 ms lasts two ticks of 15.625 ms): the wait is 10 s by that clock.
    constexpr double tick = 15.625;
    scenario["host"]["timerStepMs"] = tick;
    const auto run = testing_support::runScenarioText("lock-held", scenario.dump());
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    // Another run's lock is no refusal to tell: only the two files' messages.
    const auto t = messageTexts(run);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_TRUE(t[0].starts_with("Błąd zapisu pliku:\n\x02") && t[0].ends_with("\\1605.csv\x01")) << t[0];
    EXPECT_TRUE(t[1].starts_with("Błąd zapisu pliku:\n\x02") && t[1].ends_with("\\r1605.csv\x01")) << t[1];
    EXPECT_EQ(dataFile(run, detailPath), earlierDetail);
    EXPECT_EQ(dataFile(run, summaryPath), earlierSummary);
    // 10 s by the clock, however many pauses that took: not a count of pauses of 20 ms.
    const Json sleeps = run.state()["sleeps"];
    EXPECT_GE(sleeps["clockMs"].get<double>(), 10000.0);
    EXPECT_LT(sleeps["clockMs"].get<double>(), 10000.0 + 2 * tick);
    std::printf("a run waited %.0f ms by the host's clock in %d pauses of 20 ms asked\n",
                sleeps["clockMs"].get<double>(), sleeps["calls"].get<int>());
    // The lock file is the other run's: it stays; no temporary file is left.
    EXPECT_TRUE(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\ExportWZDorv.lck"));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.outDir + "\\data\\EXPORT"))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

struct Refusal {
    const char* name;
    const char* placed;  // under the export folder: the lock's name taken by this
    const char* faults;  // the scenario's "faults"
    const char* reason;  // the message's last line
    friend void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }
};

class LockRefused : public ::testing::TestWithParam<Refusal> {};

// What a run left when its lock was refused: the message naming the lock and why, then each
// file's, and the earlier files, the lock's place as it was and no temporary file.
void expectRefusalTold(const testing_support::Run& run, const std::string& reason) {
    const auto t = messageTexts(run);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_TRUE(t[0].starts_with("Nie można otworzyć pliku blokady:\n\x02")) << t[0];
    EXPECT_TRUE(t[0].ends_with("\\EXPORT\\MAGAZYN GŁÓWNY\\ExportWZDorv.lck\x01\n" + reason)) << t[0];
    EXPECT_TRUE(t[1].starts_with("Błąd zapisu pliku:\n\x02") && t[1].ends_with("\\1605.csv\x01")) << t[1];
    EXPECT_TRUE(t[2].starts_with("Błąd zapisu pliku:\n\x02") && t[2].ends_with("\\r1605.csv\x01")) << t[2];
    EXPECT_EQ(loggedLines(run).size(), 3u);
    EXPECT_EQ(run.state()["sleeps"]["calls"], 0) << "waited for a lock no wait can give";
    EXPECT_EQ(dataFile(run, detailPath), earlierDetail);
    EXPECT_EQ(dataFile(run, summaryPath), earlierSummary);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.outDir + "\\data\\EXPORT"))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// Told at once: a run that took the refusal for another run's lock would wait its 10 s and
// then say only that the files were not written.
TEST_P(LockRefused, IsToldAtOnceNamingTheLockAndLeavesTheFiles) {
    const Refusal& c = GetParam();
    Json scenario = testing_support::fixture("run/earlier_files_placed.json");
    scenario["files"][c.placed] = {{"hex", ""}};
    scenario["faults"] = Json::parse(c.faults);
    const auto run = testing_support::runScenarioText(c.name, scenario.dump());
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    expectRefusalTold(run, c.reason);
    std::string placed = c.placed;
    std::replace(placed.begin(), placed.end(), '/', '\\');
    EXPECT_TRUE(dataFile(run, placed)) << placed;
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, LockRefused,
    ::testing::Values(
        Refusal{"FolderOfItsName", "EXPORT/MAGAZYN GŁÓWNY/ExportWZDorv.lck/inne.txt", "{}",
                "W jego miejscu jest folder o tej nazwie."},
        Refusal{"NoRightToWriteIt", "EXPORT/MAGAZYN GŁÓWNY/ExportWZDorv.lck",
                R"({"deniedFiles": ["EXPORT/MAGAZYN GŁÓWNY/ExportWZDorv.lck"]})", "Brak prawa do zapisu tego pliku."}),
    [](const auto& row) { return std::string(row.param.name); });

// An export folder whose path leaves room for the files' names (and their temporary names)
// but not for the lock's: the data directory made that long.
TEST(ExportFolderLock, WithoutRoomForItsNameIsToldAtOnce) {
    const std::size_t base = std::filesystem::absolute(testing_support::testFolder("x")).string().size() - 1 +
                             std::string("\\data\\EXPORT\\MAGAZYN GLOWNY\\").size();
    // The folder at 245 characters: 1605.csv, r1605.csv, their temporary names and the run's
    // journal (~XXXXXXXX.par) fit within 259, ExportWZDorv.lck not.
    constexpr std::size_t folderLength = 245;
    ASSERT_LT(base, folderLength);
    const std::string name(folderLength - base, 'd');
    const auto run = testing_support::runScenarioText(name, testing_support::fixture("run/earlier_files_placed.json").dump());
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    ASSERT_EQ(std::filesystem::absolute(run.outDir).string().size() + std::string("\\data\\EXPORT\\MAGAZYN GLOWNY\\").size(),
              folderLength);
    expectRefusalTold(run, "Ścieżka tego pliku jest za długa.");
}

// A run that had the lock lets go of it: nothing of it stays beside the files.
TEST(ExportFolderLock, IsGoneAfterTheRun) {
    const auto run = testing_support::runScenarioText("lock-released", testing_support::fixture("run/earlier_files_placed.json").dump());
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    EXPECT_FALSE(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\ExportWZDorv.lck"));
    EXPECT_NE(dataFile(run, detailPath), earlierDetail);
}

}  // namespace
