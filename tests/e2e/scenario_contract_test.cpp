// The simulated host's scenario contract: what it refuses (exit 2, naming the field) and
// what it counts as a script error (exit 3).
#include <gtest/gtest.h>

#include <fstream>

#include "support/scenario_run.h"
#include "support/windows_text.h"

namespace {

using testing_support::runScenarioText;

// One row of the refusal table: a scenario text and the field path its error message has to
// contain. The name becomes part of the test's name, so it has to be unique in the table and hold
// only letters, digits and underscores.
struct RefusedCase {
    const char* name;
    const char* scenario;
    const char* field;  // the message must name it
    // GoogleTest finds this overload through the argument's type and prints the row's name;
    // without it a failure would show the struct as raw bytes.
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

// A path starts at "scenario", joins members with dots and counts array elements from zero, so the
// first line of the first document is scenario.documents[0].lines[0]. Text that doesn't parse has
// no field to name, hence the bare "scenario". In FileWithBackslashes the two backslashes are a
// JSON escape on one side and a C++ escape on the other: both stand for EXPORT\x.csv with a single
// one. The symbol that is too long has 17 letters.
const RefusedCase refusedCases[] = {
    {"UnknownTopLevelField", R"({"stepz": []})", "scenario.stepz"},
    {"UnknownHostField", R"({"host": {"version": 112}})", "scenario.host.version"},
    {"UnknownStepField", R"({"steps": [{"do": "register", "recrod": false}]})", "scenario.steps[0].recrod"},
    {"UnknownLineField",
     R"({"documents": [{"key": 1, "lines": [{"article": 1, "colour": "red"}]}]})",
     "scenario.documents[0].lines[0].colour"},
    {"UnknownStep", R"({"steps": [{"do": "dance"}]})", "scenario.steps[0].do"},
    {"TextMazoviaCannotHold", R"({"warehouses": [{"number": 1, "name": "Magazyn €"}]})",
     "scenario.warehouses[0].name"},
    {"TextLongerThanItsField", R"({"counterparties": [{"id": 1, "symbol": "ABCDEFGHIJKLMNOPQ"}]})",
     "scenario.counterparties[0].symbol"},
    {"OrdinalTheHostDoesNotExport", R"({"host": {"missingOrdinals": [30001]}})",
     "scenario.host.missingOrdinals[0]"},
    {"TableTheHostDoesNotHave", R"({"host": {"recordSizes": {"46": 10}}})", "scenario.host.recordSizes.46"},
    {"DateThatDoesNotExist", R"({"host": {"today": "2015-02-29"}})", "scenario.host.today"},
    {"UnknownKey", R"({"steps": [{"do": "register", "keys": ["F1"]}]})", "scenario.steps[0].keys[0]"},
    {"NotJson", R"({"steps": [)", "scenario"},
    {"StaleOnAStepWithoutAHook", R"({"steps": [{"do": "menu", "stale": true}]})", "scenario.steps[0].stale"},
    {"UnknownHostChange", R"({"steps": [{"do": "changeHost", "recordSize": {}}]})", "scenario.steps[0].recordSize"},
    {"HostChangeOfATableTheHostDoesNotHave", R"({"steps": [{"do": "changeHost", "recordSizes": {"46": 1}}]})",
     "scenario.steps[0].recordSizes.46"},

    {"FileOutsideTheDataDirectory", R"({"files": {"EXPORT/../../x.dat": {"hex": ""}}})", "scenario.files.EXPORT/../../x.dat"},
    {"FileWithBackslashes", R"({"files": {"EXPORT\\x.csv": {"hex": ""}}})", "scenario.files.EXPORT\\x.csv"},
    {"LockedFileNotPlaced", R"({"faults": {"lockedFiles": ["EXPORT/a.csv"]}})", "scenario.faults.lockedFiles[0]"},
    {"WriteCountedFromOne", R"({"faults": {"writeFailAt": [0]}})", "scenario.faults.writeFailAt[0]"},
    {"CloseFailWithADirectory", R"({"faults": {"closeFail": ["EXPORT/a.csv"]}})", "scenario.faults.closeFail[0]"},
};

class RefusedScenario : public ::testing::TestWithParam<RefusedCase> {};

// The path is searched for as a substring, so the message may say more around it. The empty event
// list shows that a scenario is refused as a whole, before any of its steps has run.
TEST_P(RefusedScenario, ExitsTwoNamingTheField) {
    const auto run = runScenarioText("refused", GetParam().scenario);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.error.find(GetParam().field), std::string::npos) << run.error;
    EXPECT_TRUE(run.events.empty());
}

// Names each instance after its row instead of its index, which gives
// Contract/RefusedScenario.ExitsTwoNamingTheField/UnknownStep, for example.
INSTANTIATE_TEST_SUITE_P(Contract, RefusedScenario, ::testing::ValuesIn(refusedCases),
                         [](const auto& row) { return std::string(row.param.name); });

// F12 is a key name the host accepts, unlike F1 in the table above, so the scenario is run and
// fails only because nothing consumed the key.
TEST(ScenarioContract, KeysLeftOverAreAScriptError) {
    const auto run = runScenarioText("leftover", R"({"steps": [{"do": "register", "keys": ["F12"]}]})");
    EXPECT_EQ(run.exitStatus, 3);
    ASSERT_EQ(run.of("scriptError").size(), 1u);
    EXPECT_EQ(run.of("register").size(), 1u);  // the step ran all the same
}

// A registration answered with -1 is a result to record, not a script error: the exit status stays
// 0 and both later steps leave their events.
TEST(ScenarioContract, StepsRunWhateverEarlierStepsAnswered) {
    const auto run = runScenarioText(
        "refused-then-more",
        R"({"host": {"interfaceVersion": 1}, "steps": [{"do": "register"}, {"do": "fixedAnswers"},
            {"do": "unregister"}]})");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.of("register").at(0)["result"], -1);
    EXPECT_EQ(run.of("fixedAnswers").size(), 1u);
    EXPECT_EQ(run.of("unregister").size(), 1u);
}

TEST(ScenarioContract, StepAfterUnloadIsAScriptError) {
    const auto run = runScenarioText("after-unload", R"({"steps": [{"do": "unload"}, {"do": "register"}]})");
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(run.of("scriptError").size(), 1u);
}

// The second initialise comes after the reload with no register in between, so its -1 shows that
// the module's own state is gone. The menu entry and the hooks found at the end can therefore only
// come from the first load.
TEST(ScenarioContract, ReloadGivesAFreshModuleAndLeavesTheHostsFieldsAsTheyWere) {
    const auto run = runScenarioText(
        "reload", R"({"settings": {"ExportWZDorv": {"Pytaj": "1"}},
                      "steps": [{"do": "register"}, {"do": "initialise"}, {"do": "reload"},
                                {"do": "initialise"}, {"do": "menu", "command": 31036}]})");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.of("reload").at(0)["result"], 0);
    EXPECT_EQ(run.of("initialise").at(1)["result"], -1);  // never registered in this load
    EXPECT_EQ(run.of("menuCommand").at(0)["result"], 0);  // the old entry leads into the new module
    const auto state = run.state();
    EXPECT_EQ(state["menu"].size(), 1u);
    EXPECT_EQ(state["eventHooks"], testing_support::Json({537}));
    EXPECT_EQ(state["recordHookInstalled"], true);
}

// Traced through: the first register succeeds, version 111 makes the second fail, and going back
// to 112 lets the third succeed although 52256 is already listed as missing. Only the reload binds
// the entry points again, and then the fourth fails.
TEST(ScenarioContract, HostChangesFromItsStepOnAndEntryPointsAtTheNextLoad) {
    const auto run = runScenarioText(
        "change", R"({"steps": [{"do": "register"},
                                {"do": "changeHost", "interfaceVersion": 111, "missingOrdinals": [52256]},
                                {"do": "register"}, {"do": "changeHost", "interfaceVersion": 112},
                                {"do": "register"}, {"do": "reload"}, {"do": "register"}]})");
    EXPECT_EQ(run.exitStatus, 0);
    const auto answers = run.of("register");
    // Guards the indexing below, which needs all four answers to be there.
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0]["result"], 0);
    EXPECT_EQ(answers[1]["result"], -1);  // another version
    EXPECT_EQ(answers[2]["result"], 0);   // 52256 is still bound in this load
    EXPECT_EQ(answers[3]["result"], -1);  // but not in the next
}

// Both steps may carry "stale", so the scenario is accepted. With no hook ever installed, each
// call is recorded as missing and the run still ends with 0.
TEST(ScenarioContract, StaleCallWithoutAnInstalledHookIsMissing) {
    const auto run = runScenarioText(
        "stale-missing", R"({"documents": [{"key": 1, "type": "WZ"}],
                             "steps": [{"do": "recordHook", "document": 1, "stale": true},
                                       {"do": "eventHook", "stale": true}]})");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.of("recordHookMissing").at(0)["stale"], true);
    EXPECT_EQ(run.of("eventHookMissing").at(0)["stale"], true);
}

// JSON arrays compare in order, so the parent directory has to be listed before the one made
// inside it.
TEST(ScenarioContract, StateListsTheDirectoriesThePlugInMade) {
    const auto run = testing_support::runScenarioFile("run/full_report_interactive.json");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.state()["directoriesMade"], testing_support::Json({"EXPORT", "EXPORT\\MAGAZYN GŁÓWNY"}));
}

// There are no steps here: the state is written all the same and gives back what the scenario set,
// the Polish letters of the note included.
TEST(ScenarioContract, StateReportsSettingsAndStateWord) {
    const auto run = runScenarioText(
        "state", R"({"host": {"stateWord": 4660}, "settings": {"ExportWZDorv": {"Pytaj": "1"}},
                     "documents": [{"key": 7, "type": "WZ", "note": "Uwaga: ślimak"}]})");
    ASSERT_EQ(run.exitStatus, 0);
    const auto state = run.state();
    EXPECT_EQ(state["stateWord"], 4660);
    EXPECT_EQ(state["settings"]["ExportWZDorv"]["Pytaj"], "1");
    EXPECT_EQ(state["documents"][0]["note"], "Uwaga: ślimak");
    EXPECT_EQ(state["memoryBlocksLive"], 0);
    EXPECT_EQ(state["recordHookInstalled"], false);
}

// state.json's hostCalls: the plug-in's calls by ordinal. The dispatch entry 20936, which the
// host calls itself for the report dialog's events, and entries nobody calls are absent.
TEST(ScenarioContract, StateCountsThePluginsHostCalls) {
    const auto run = testing_support::runScenarioFile("run/report_dialog_cancelled.json");
    ASSERT_EQ(run.exitStatus, 0);
    const auto calls = run.state()["hostCalls"];
    ASSERT_TRUE(calls.is_object());
    for (const auto& [ordinal, count] : calls.items()) {
        // The round trip through int holds only for plain decimal keys: "052081" would come back
        // as "52081" and fail.
        EXPECT_EQ(std::to_string(std::stoi(ordinal)), ordinal);
        // An entry that was never called must be left out, not listed with a zero.
        EXPECT_GT(count.get<int>(), 0) << ordinal;
    }
    EXPECT_EQ(calls.value("24007", 0), 1);  // the report dialog
    EXPECT_EQ(calls.value("52081", 0), 1);  // menu entry added
    EXPECT_EQ(calls.value("52082", 0), 1);  // and removed
    // value() with a default of 0 would read the same for an absent entry and a zero count, so
    // absence is checked with contains().
    EXPECT_FALSE(calls.contains("20936"));
    EXPECT_FALSE(calls.contains("40008"));
}

// The hex bytes 4f 4c 44 are the letters O, L and D. Placing the files is the host's own work and
// leaves writeCalls at 0.
TEST(ScenarioContract, FilesArePlacedUnderTheDataDirectoryAndWritesCounted) {
    const auto run = runScenarioText(
        "placed", R"({"files": {"EXPORT/MAGAZYN GŁÓWNY/1605.csv": {"hex": "4f4c44"}, "ExportWZDorv.dat": {"hex": ""}}})");
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    // The scenario names the directory in UTF-8, while this narrow path needs it in Windows-1250.
    // If the file can't be opened, bytes stays empty and the comparison below fails.
    std::ifstream in(run.outDir + "\\data\\EXPORT\\" + testing_support::windows1250("MAGAZYN GŁÓWNY") + "\\1605.csv",
                     std::ios::binary);
    std::string bytes;
    std::getline(in, bytes);
    EXPECT_EQ(bytes, "OLD");
    EXPECT_EQ(run.state()["writeCalls"], 0);
}

}  // namespace
