// Temporary files that stopped runs left in the export folder: a run removes those of its own
// names for the files it writes that nobody holds open and nobody wrote for an hour, and
// nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_outputs.h"
#include "support/scenario_run.h"

namespace {

using testing_support::dataFile;
using testing_support::Json;

const std::string folder = "EXPORT/MAGAZYN GŁÓWNY/";

// Whether another program holds the file open: as the C runtime's fopen opens it (sharing
// reading and writing), or sharing deleting too, so that the system alone would let it go.
enum class Held { no, asFopen, sharingAll };

struct Placed {
    std::string name;  // under EXPORT/MAGAZYN GŁÓWNY, the folder the run writes
    int ageSeconds;
    Held held;
    bool removed;
};

TEST(LeftoverTemporaryFiles, OnlyUnusedOldFilesOfTheRunsOwnNamesGo) {
    const int old = 2 * 3600, recent = 30 * 60;
    const std::vector<Placed> placed = {
        {"~1k7.tmp", old, Held::no, true},           // 1605.csv's name, two hours old
        {"~rk7q.tmp", old, Held::no, true},          // r1605.csv's
        {"~rk7.tmp", old, Held::no, false},          // as long as 1605.csv's, not r1605.csv's
        {"~1k.tmp", old, Held::no, false},           // one letter short
        {"~1k7q.tmp", old, Held::no, false},         // one letter more
        {"~1K8.tmp", old, Held::no, false},          // a capital letter
        {"~1k_.tmp", old, Held::no, false},          // neither a letter nor a digit
        {"~2k7.tmp", old, Held::no, false},          // another first character
        {"~1k9.TMP", old, Held::no, false},          // the extension in capitals
        {"~1k7.tmx", old, Held::no, false},
        {"x1k7.tmp", old, Held::no, false},
        {"~1a7.tmp", recent, Held::no, false},       // written within the hour
        {"~1b7.tmp", old, Held::asFopen, false},     // open in another program, as fopen opens
        {"~1c7.tmp", old, Held::sharingAll, false},  // open, sharing deletion too
    };
    Json scenario = testing_support::fixture("run/full_report_silent.json");
    Json locked = Json::array(), shared = Json::array();
    for (const Placed& p : placed) {
        scenario["files"][folder + p.name] = {{"hex", "41"}, {"ageSeconds", p.ageSeconds}};
        if (p.held == Held::asFopen) locked.push_back(folder + p.name);
        if (p.held == Held::sharingAll) shared.push_back(folder + p.name);
    }
    scenario["files"]["EXPORT/Hurtownia Płock/~1k7.tmp"] = {{"hex", "41"}, {"ageSeconds", old}};  // another folder
    scenario["faults"]["lockedFiles"] = locked;
    scenario["faults"]["sharedOpenFiles"] = shared;
    const auto run = testing_support::runScenarioText("leftovers", scenario.dump());
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    for (const Placed& p : placed) {
        EXPECT_EQ(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\" + p.name).has_value(), !p.removed) << p.name;
    }
    EXPECT_TRUE(dataFile(run, "EXPORT\\Hurtownia Płock\\~1k7.tmp"));
    // The run's own files are written as always.
    EXPECT_TRUE(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\1605.csv"));
    EXPECT_TRUE(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\r1605.csv"));
}

// A run that writes no file (nothing matched) touches no folder.
TEST(LeftoverTemporaryFiles, RunWithoutFilesLeavesThem) {
    Json scenario = testing_support::fixture("run/full_report_silent.json");
    scenario["options"]["runCounterparty"] = 600;  // a payer without invoices
    scenario["files"][folder + "~1k7.tmp"] = {{"hex", "41"}, {"ageSeconds", 7200}};
    const auto run = testing_support::runScenarioText("leftovers-no-data", scenario.dump());
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    // The run went through both scans and found nothing for either file (a run that stopped
    // before, for whatever reason, would log something else or nothing).
    EXPECT_EQ(testing_support::loggedLines(run), (std::vector<std::string>{"Brak danych?", "Brak danych?"}));
    EXPECT_TRUE(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\~1k7.tmp"));
}

}  // namespace
