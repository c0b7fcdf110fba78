// The options file is replaced whole, under the lock of its folder, so that a host reading it
// meanwhile reads the old file or the new one; a run that found it unreadable writes nothing
// over it before the user accepts the dialog once more.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/report_fixtures.h"
#include "support/run_checks.h"
#include "support/windows_text.h"

namespace {

using namespace e2e;

const std::string readError = "Błąd podczas czytania opcji raportu!\n Niektóre opcje zostaną zresetowane!";
const std::string notSaved = "Nie można otworzyc pliku z opcjami raportu!\n Niektóre opcje nie zostaną zapisane!";
const std::string acceptAgain = "Plik z opcjami raportu był nieczytelny!\n Zatwierdź ponownie, aby zapisać w nim te opcje.";

// A whole record: warehouse 1 with payer 501, and pair 1 giving it; `runCounterparty` as given.
std::string record(int32_t runCounterparty) {
    std::string r(59, '\0');
    const int16_t warehouse = 1;
    const int32_t payer = 501;
    std::memcpy(r.data() + 18, &warehouse, 2);
    std::memcpy(r.data() + 37, &runCounterparty, 4);
    std::memcpy(r.data() + 41, &warehouse, 2);
    std::memcpy(r.data() + 47, &payer, 4);
    return r;
}

// The first half of a record, as a save in place that was cut off leaves it.
const std::string halfWritten = record(501).substr(0, 30);

// The interactive report run on `optionsBytes` with the keys of its menu step.
Json reportRun(const std::string& optionsBytes, const std::vector<std::string>& keys) {
    Json scenario = fixture("run/full_report_interactive.json");
    scenario.erase("options");
    scenario["files"]["ExportWZDorv.dat"] = {{"hex", testing_support::hex(optionsBytes)}};
    for (Json& step : scenario["steps"])
        if (step["do"] == "menu") step["keys"] = keys;
    return scenario;
}

// Nothing of a save stays beside the options file: no temporary name, no lock.
void expectNothingBeside(const Run& run) {
    for (const auto& entry : std::filesystem::directory_iterator(run.outDir + "\\data")) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "ExportWZDorv.dat" || name == "ExportWZDorv.log" || name == "EXPORT") << name;
    }
}

struct Confirmation {
    const char* name;
    std::vector<std::string> keys;
    std::vector<std::string> messages;  // the texts, or how they start
    bool written;                       // the options file written over; else as it was
    bool exported;
    friend void PrintTo(const Confirmation& c, std::ostream* os) { *os << c.name; }
};

class UnreadableOptionsFile : public ::testing::TestWithParam<Confirmation> {};

// The settings as the user sets them while the report dialog is up: warehouse 1 with DORV in
// pair 1, the settings dialog left without saving, warehouse 1 typed in the report dialog.
const std::vector<std::string> pairSetButLeft = {"F11", "F2", "pick:1", "F3", "pick:501", "Esc", "type:0x4101:1"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_P(UnreadableOptionsFile, IsWrittenOverOnlyWhenTheUserAcceptsAgain) {
    const Confirmation& c = GetParam();
    const auto run = testing_support::runScenarioText(c.name, reportRun(halfWritten, c.keys).dump());
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    for (const auto& e : run.of("scriptError")) ADD_FAILURE() << e.dump();
    const auto t = messageTexts(run);
    ASSERT_EQ(t.size(), c.messages.size());
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_TRUE(t[i].starts_with(c.messages[i])) << i << ": " << t[i];
    const auto options = dataFile(run, "ExportWZDorv.dat");
    ASSERT_TRUE(options);
    if (c.written) {
        // The options as the user left them: reset, or with the pair the user set.
        ASSERT_EQ(options->size(), 59u);
        EXPECT_EQ(options->substr(41, 2), c.exported ? std::string("\x01\x00", 2) : std::string(2, '\0'));
    } else {
        EXPECT_EQ(*options, halfWritten);
    }
    EXPECT_EQ(dataFile(run, detailPath).has_value(), c.exported);
    expectNothingBeside(run);
}

INSTANTIATE_TEST_SUITE_P(
    Accepts, UnreadableOptionsFile,
    ::testing::Values(
        Confirmation{"SettingsAcceptedOnceThenLeft", {"F11", "F12", "Esc", "Esc"}, {readError, acceptAgain}, false, false},
        Confirmation{"SettingsAcceptedTwice", {"F11", "F12", "F12", "Esc"}, {readError, acceptAgain}, true, false},
        Confirmation{"ReportAcceptedOnceThenCancelled", pairSetButLeft + std::vector<std::string>{"F12", "Esc"},
                     {readError, acceptAgain}, false, false},
        Confirmation{"ReportAcceptedTwice", pairSetButLeft + std::vector<std::string>{"F12", "F12"},
                     {readError, acceptAgain, "W pliku:", "W pliku:"}, true, true},
        // Once the user has accepted again, the next accept writes, in either dialog.
        Confirmation{"SettingsLeftThenReportAccepted",
                     std::vector<std::string>{"F11", "F2", "pick:1", "F3", "pick:501", "F12", "Esc", "type:0x4101:1", "F12"},
                     {readError, acceptAgain, "W pliku:", "W pliku:"}, true, true}),
    [](const auto& row) { return std::string(row.param.name); });

// A whole file is written over at the first accept, as always, and nothing stays beside it.
TEST(OptionsFile, ReadableIsReplacedAtTheFirstAcceptLeavingNothingBeside) {
    const auto run = testing_support::runScenarioText("whole", reportRun(record(0), {"F11", "F12", "Esc"}).dump());
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    EXPECT_TRUE(messageTexts(run).empty());
    EXPECT_EQ(dataFile(run, "ExportWZDorv.dat")->size(), 59u);
    EXPECT_NE(dataFile(run, "ExportWZDorv.dat"), record(0));  // the period of the run's month
    expectNothingBeside(run);
}

// The lock of the options file's folder: one held elsewhere for the whole wait leaves the file
// and says it was not saved; one that cannot be had for another reason is named at once.
TEST(OptionsFile, LockHeldElsewhereThroughTheWaitLeavesTheFile) {
    Json scenario = reportRun(record(0), {"F11", "F12", "Esc"});
    scenario["files"]["ExportWZDorv.lck"] = {{"hex", ""}};
    scenario["faults"]["lockedFiles"] = {"ExportWZDorv.lck"};
    scenario["host"]["timerStepMs"] = 15.625;
    const auto run = testing_support::runScenarioText("lock-held", scenario.dump());
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    EXPECT_EQ(messageTexts(run), std::vector<std::string>{notSaved});
    EXPECT_EQ(dataFile(run, "ExportWZDorv.dat"), record(0));
    EXPECT_GE(run.state()["sleeps"]["clockMs"].get<double>(), 10000.0);
}

TEST(OptionsFile, LockThatIsAFolderIsNamedAtOnceAndLeavesTheFile) {
    Json scenario = reportRun(record(0), {"F11", "F12", "Esc"});
    scenario["files"]["ExportWZDorv.lck/inne.txt"] = {{"hex", ""}};
    const auto run = testing_support::runScenarioText("lock-folder", scenario.dump());
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    const auto t = messageTexts(run);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_TRUE(t[0].starts_with("Nie można otworzyć pliku blokady:\n\x02")) << t[0];
    EXPECT_TRUE(t[0].ends_with("\\data\\ExportWZDorv.lck\x01\nW jego miejscu jest folder o tej nazwie.")) << t[0];
    EXPECT_EQ(t[1], notSaved);
    EXPECT_EQ(dataFile(run, "ExportWZDorv.dat"), record(0));
    EXPECT_EQ(run.state()["sleeps"]["calls"], 0);
    for (const auto& entry : std::filesystem::directory_iterator(run.outDir + "\\data"))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// A host call raising at any point of a run that saves the options: the file is the old one or
// one the run saved, whole, and nothing of the save stays beside it. (A raise in a dialog's
// handler changes what the run goes on with: the warehouse's name not shown, or the next key
// taken by the report dialog, whose acceptance saves its payer too; the period and the pairs
// are the clean run's.)
TEST(OptionsFile, IsOldOrNewWhereverAHostCallRaises) {
    const Json scenario = reportRun(record(0), {"F11", "F12", "Esc"});
    const auto clean = testing_support::runScenarioText("raise-clean", scenario.dump());
    ASSERT_EQ(clean.exitStatus, 0) << clean.error;
    const auto saved = dataFile(clean, "ExportWZDorv.dat");
    ASSERT_TRUE(saved && *saved != record(0));
    int calls = 0;
    const Json state = clean.state();
    for (const auto& [ordinal, n] : state["hostCalls"].items()) calls += n.get<int>();
    ASSERT_GT(calls, 20);
    int old = 0;
    for (int k = 1; k <= calls; ++k) {
        Json raising = scenario;
        raising["faults"]["hostRaiseAt"] = k;
        const std::string point = "host call " + std::to_string(k);
        const auto run = testing_support::runScenarioText("raise-" + std::to_string(k), raising.dump());
        testing_support::expectRanThroughHoldingNothing(run, testing_support::Faults::injectedOnly);
        const auto options = dataFile(run, "ExportWZDorv.dat");
        ASSERT_TRUE(options) << point;
        const auto periodAndPairs = [](const std::string& o) { return o.substr(0, 18) + o.substr(41); };
        ASSERT_EQ(options->size(), 59u) << point;
        EXPECT_TRUE(*options == record(0) || periodAndPairs(*options) == periodAndPairs(*saved)) << point;
        if (*options == record(0)) ++old;
        expectNothingBeside(run);
    }
    // The sweep reached the save: some points leave the old file, the later ones the new.
    EXPECT_GT(old, 0);
    EXPECT_LT(old, calls);
    std::printf("%d host calls: the old options file left at %d points\n", calls, old);
}

// A spreadsheet holding the file open as fopen opens it lets others write it, but not
// replace it: the save fails and the file stays as it was.
TEST(OptionsFile, HeldOpenElsewhereStaysAsItWas) {
    Json scenario = reportRun(record(0), {"F11", "F12", "Esc"});
    scenario["faults"]["lockedFiles"] = {"ExportWZDorv.dat"};
    const auto run = testing_support::runScenarioText("held-open", scenario.dump());
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    EXPECT_EQ(messageTexts(run), std::vector<std::string>{notSaved});
    EXPECT_EQ(dataFile(run, "ExportWZDorv.dat"), record(0));
    expectNothingBeside(run);
}

}  // namespace
