// The simulated host's scenario contract: what it refuses (exit 2, naming the field) and
// what it counts as a script error (exit 3).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "support/run_outputs.h"
#include "support/scenario_run.h"

namespace {

using testing_support::runScenarioText;

// Runs small scenarios through the simulated host and checks exit status, logged events, final
// state and placed files. Status 2 means refused with no step run, 3 means that the run went ahead
// but its script was at fault, and 0 also covers plug-in calls that answered -1. Tables drive the
// refusals, the options file and the dialog keys, while single tests cover step order, reloads and
// the output folder. Runs of one name share an output folder that the later run empties, so files
// must be read before the name is used again.
struct RefusedCase {
    const char* name;
    const char* scenario;
    const char* field;  // the message must name it
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

// Several rows sit just past a limit: 2015 has no 29 February, 32768 is one more than a signed
// 16-bit number holds, and four pairs are one more than the options file has room for. "MAGAZYN
// GŁÓWNY NR" has 17 characters, which would fill the 17-byte name field and leave no byte for the
// ending zero. A new row should hold one mistake only, or the message may name another field than
// the one expected.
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

    {"OptionsTogetherWithTheirFile", R"({"files": {"ExportWZDorv.dat": {"hex": ""}}, "options": {}})", "scenario.options"},
    {"OptionsPeriodNotTheHostsDateText", R"({"options": {"periodFrom": "2016-05-01"}})", "scenario.options.periodFrom"},
    {"OptionsPeriodOfADayThatDoesNotExist", R"({"options": {"periodTo": "16.02.30"}})", "scenario.options.periodTo"},
    {"OptionsNameLongerThanItsField", R"({"options": {"sourceWarehouseName": "MAGAZYN GŁÓWNY NR"}})",
     "scenario.options.sourceWarehouseName"},
    {"OptionsWarehouseBeyondSixteenBits", R"({"options": {"sourceWarehouse": 32768}})", "scenario.options.sourceWarehouse"},
    {"OptionsFourPairs", R"({"options": {"pairs": [{}, {}, {}, {}]}})", "scenario.options.pairs"},
    {"OptionsUnknownPairField", R"({"options": {"pairs": [{"payer": 501}]}})", "scenario.options.pairs[0].payer"},
};

class RefusedScenario : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedScenario, ExitsTwoNamingTheField) {
    const auto run = runScenarioText("refused", GetParam().scenario);
    EXPECT_EQ(run.exitStatus, 2);
    // The field may stand anywhere in the message. For text that is not JSON there is no field to
    // name, so that row expects the root "scenario".
    EXPECT_NE(run.error.find(GetParam().field), std::string::npos) << run.error;
    EXPECT_TRUE(run.events.empty());
}

INSTANTIATE_TEST_SUITE_P(Contract, RefusedScenario, ::testing::ValuesIn(refusedCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ScenarioContract, KeysLeftOverAreAScriptError) {
    const auto run = runScenarioText("leftover", R"({"steps": [{"do": "register", "keys": ["F12"]}]})");
    // Registering takes no key, so F12 is still waiting when the step ends. That can be known only
    // after the step has run, hence status 3 and not 2.
    EXPECT_EQ(run.exitStatus, 3);
    ASSERT_EQ(run.of("scriptError").size(), 1u);
    EXPECT_EQ(run.of("register").size(), 1u);  // the step ran all the same
}

TEST(ScenarioContract, StepsRunWhateverEarlierStepsAnswered) {
    const auto run = runScenarioText(
        "refused-then-more",
        R"({"host": {"interfaceVersion": 1}, "steps": [{"do": "register"}, {"do": "fixedAnswers"},
            {"do": "unregister"}]})");
    // The plug-in's refusal to register is an answer to record, not a fault of the script, so the
    // status stays 0 and both later steps are logged.
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.of("register").at(0)["result"], -1);
    EXPECT_EQ(run.of("fixedAnswers").size(), 1u);
    EXPECT_EQ(run.of("unregister").size(), 1u);
}

TEST(ScenarioContract, StepAfterUnloadIsAScriptError) {
    const auto run = runScenarioText("after-unload", R"({"steps": [{"do": "unload"}, {"do": "register"}]})");
    // The step is well formed and passes the reader. It fails only when its turn comes and no
    // module is loaded, which makes it a script error.
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(run.of("scriptError").size(), 1u);
}

TEST(ScenarioContract, ReloadGivesAFreshModuleAndLeavesTheHostsFieldsAsTheyWere) {
    const auto run = runScenarioText(
        "reload", R"({"settings": {"ExportWZDorv": {"Pytaj": "1"}},
                      "steps": [{"do": "register"}, {"do": "initialise"}, {"do": "reload"},
                                {"do": "initialise"}, {"do": "menu", "command": 31036}]})");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.of("reload").at(0)["result"], 0);
    EXPECT_EQ(run.of("initialise").at(1)["result"], -1);  // never registered in this load
    EXPECT_EQ(run.of("menuCommand").at(0)["result"], 0);  // the old entry leads into the new module
    // The second initialise answered -1, so what is listed here was installed by the first load
    // and outlived it: the host keeps its menu and hooks across a reload, while the module starts
    // anew.
    const auto state = run.state();
    EXPECT_EQ(state["menu"].size(), 1u);
    EXPECT_EQ(state["eventHooks"], testing_support::Json({537}));
    EXPECT_EQ(state["recordHookInstalled"], true);
}

TEST(ScenarioContract, HostChangesFromItsStepOnAndEntryPointsAtTheNextLoad) {
    // One step changes both the version and the missing ordinals, but they act at different times:
    // the version is seen by the next register, the ordinals only when a module is loaded. The
    // second changeHost names the version alone, and the last register still fails, so a field
    // left out of a change keeps its value.
    const auto run = runScenarioText(
        "change", R"({"steps": [{"do": "register"},
                                {"do": "changeHost", "interfaceVersion": 111, "missingOrdinals": [52256]},
                                {"do": "register"}, {"do": "changeHost", "interfaceVersion": 112},
                                {"do": "register"}, {"do": "reload"}, {"do": "register"}]})");
    EXPECT_EQ(run.exitStatus, 0);
    const auto answers = run.of("register");
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0]["result"], 0);
    EXPECT_EQ(answers[1]["result"], -1);  // another version
    EXPECT_EQ(answers[2]["result"], 0);   // 52256 is still bound in this load
    EXPECT_EQ(answers[3]["result"], -1);  // but not in the next
}

TEST(ScenarioContract, StaleCallWithoutAnInstalledHookIsMissing) {
    const auto run = runScenarioText(
        "stale-missing", R"({"documents": [{"key": 1, "type": "WZ"}],
                             "steps": [{"do": "recordHook", "document": 1, "stale": true},
                                       {"do": "eventHook", "stale": true}]})");
    // Nothing was registered, so there is no hook, old or current, to call. The host logs that as
    // an event of its own and does not count it against the script.
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.of("recordHookMissing").at(0)["stale"], true);
    EXPECT_EQ(run.of("eventHookMissing").at(0)["stale"], true);
}

TEST(ScenarioContract, StateListsTheDirectoriesThePlugInMade) {
    const auto run = testing_support::runScenarioFile("run/full_report_interactive.json");
    EXPECT_EQ(run.exitStatus, 0);
    // The parent directory comes first, and the paths use backslashes, unlike the forward slashes
    // of a scenario's "files".
    EXPECT_EQ(run.state()["directoriesMade"], testing_support::Json({"EXPORT", "EXPORT\\MAGAZYN GŁÓWNY"}));
}

TEST(ScenarioContract, StateReportsSettingsAndStateWord) {
    // There are no steps at all: the final state is reported even then. 4660 is 0x1234, whose two
    // bytes differ, so swapped or lost bytes would show.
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
        // The key must be the plain decimal number: "024007" would come back from the conversion
        // as "24007" and fail.
        EXPECT_EQ(std::to_string(std::stoi(ordinal)), ordinal);
        EXPECT_GT(count.get<int>(), 0) << ordinal;
    }
    // value() gives 0 for an absent ordinal, so a call that was never made shows as a failed
    // comparison and not as an exception.
    EXPECT_EQ(calls.value("24007", 0), 1);  // the report dialog
    EXPECT_EQ(calls.value("52081", 0), 1);  // menu entry added
    EXPECT_EQ(calls.value("52082", 0), 1);  // and removed
    EXPECT_FALSE(calls.contains("20936"));
    EXPECT_FALSE(calls.contains("40008"));
}

TEST(ScenarioContract, FilesArePlacedUnderTheDataDirectoryAndWritesCounted) {
    const auto run = runScenarioText(
        "placed", R"({"files": {"EXPORT/MAGAZYN GŁÓWNY/1605.csv": {"hex": "4f4c44"}, "ExportWZDorv.dat": {"hex": ""}}})");
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    // The hex 4f4c44 is the text OLD. An empty hex still places a file, of length zero.
    EXPECT_EQ(testing_support::dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\1605.csv"), "OLD");
    EXPECT_EQ(testing_support::dataFile(run, "ExportWZDorv.dat"), "");
    // Files the host lays out itself before the run do not count as write calls.
    EXPECT_EQ(run.state()["writeCalls"], 0);
}

// The options file by its named fields is the file its hex gives, byte for byte.
struct OptionsCase {
    const char* name;
    const char* fields;
    const char* hex;  // grouped by field: 9 9 2 17 4, then 3 x 2 and 3 x 4
    friend void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }
};

// Numbers are stored low byte first: 501 is 0x01F5 and becomes f5010000, and -3 in 16 bits is
// 0xFFFD and becomes fdff. A period is eight characters and a zero byte, nine in all. Names are in
// Mazovia, one byte a letter, so ŁÓ is 9ca3 and Ąę is 8f91, with zeros up to 17 bytes. A field
// left out gives the same zeros as one given as 0 or as empty text.
const OptionsCase optionsCases[] = {
    {"NothingGiven", "{}",
     "000000000000000000 000000000000000000 0000 0000000000000000000000000000000000 00000000"
     " 0000 0000 0000 00000000 00000000 00000000"},
    {"PairOneOnly", R"({"pairs": [{"warehouse": 1, "counterparty": 501}]})",
     "000000000000000000 000000000000000000 0000 0000000000000000000000000000000000 00000000"
     " 0100 0000 0000 f5010000 00000000 00000000"},
    {"EveryField",
     R"({"periodFrom": "16.05.01", "periodTo": "16.05.31", "sourceWarehouse": 2,
         "sourceWarehouseName": "MAGAZYN GŁÓWNY", "runCounterparty": 502,
         "pairs": [{"warehouse": 1, "counterparty": 501}, {"warehouse": 2, "counterparty": 502},
                   {"warehouse": -3, "counterparty": 2147483647}]})",
     "31362e30352e303100 31362e30352e333100 0200 4d4147415a594e20479ca3574e59000000 f6010000"
     " 0100 0200 fdff f5010000 f6010000 ffffff7f"},
    {"ZerosInPairsAndEmptyPeriods",
     R"({"periodFrom": "", "periodTo": "", "sourceWarehouseName": "Ąę",
         "pairs": [{"warehouse": 0, "counterparty": 0}, {}, {"counterparty": 7}]})",
     "000000000000000000 000000000000000000 0000 8f91000000000000000000000000000000 00000000"
     " 0000 0000 0000 00000000 00000000 07000000"},
};

class OptionsByFields : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(OptionsByFields, PlaceTheSameFiftyNineBytesAsTheirHex) {
    const auto byFields = runScenarioText("fields", std::string(R"({"options": )") + GetParam().fields + "}");
    ASSERT_EQ(byFields.exitStatus, 0) << byFields.error;
    // This run needs another name than the first: under the same one it would empty the folder
    // whose options file is read further down.
    const auto byHex = runScenarioText(
        "hex", std::string(R"({"files": {"ExportWZDorv.dat": {"hex": ")") + GetParam().hex + R"("}}})");
    ASSERT_EQ(byHex.exitStatus, 0) << byHex.error;
    const auto placed = testing_support::dataFile(byFields, "ExportWZDorv.dat");
    ASSERT_TRUE(placed);
    // The groups add up to this: 9 + 9 + 2 + 17 + 4 is 41, three warehouses of 2 bytes make 47,
    // and three counterparties of 4 make 59.
    EXPECT_EQ(placed->size(), 59u);
    std::string expected = GetParam().hex;
    // The spaces only group the bytes for the reader of the table. The scenario's hex accepts
    // them, but the hex text made from the file has none.
    expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
    EXPECT_EQ(testing_support::hex(*placed), expected);
    EXPECT_EQ(placed, testing_support::dataFile(byHex, "ExportWZDorv.dat"));
}

INSTANTIATE_TEST_SUITE_P(Contract, OptionsByFields, ::testing::ValuesIn(optionsCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Keys of the report dialog, scripted: key names in any letter case, the cancel key closing a
// pick list, and a key refused where a person typing it would be refused.
struct ScriptedKeyCase {
    const char* name;
    std::vector<std::string> keys;
    int exitStatus;
    const char* reason;        // of the first script error, when the run has one
    // A 0 means that the list is not checked, a positive number is the warehouse picked, and -1 is
    // a list that closed without a choice.
    int warehousePickAnswer;   // of the first warehouse list
    friend void PrintTo(const ScriptedKeyCase& c, std::ostream* os) { *os << c.name; }
};

// In the first row f4 opens the warehouse list, pick:2 answers it with 2 and ESC closes the
// dialog. In the second the first esc closes only the list, which answers -1, and the next one the
// dialog. A "type" key names its field by position (#3) or by number (0x4101), and whatever
// follows the second colon is typed, which may be nothing.
const ScriptedKeyCase scriptedKeyCases[] = {
    {"KeyNamesInAnyLetterCase", {"f4", "pick:2", "ESC"}, 0, "", 2},
    {"CancelKeyClosesAPickList", {"F4", "esc", "Esc"}, 0, "", -1},
    {"PickOfAWarehouseNotListed", {"F4", "pick:7"}, 3, "the warehouse list cannot take key pick:7", -1},
    {"PickOfACounterpartyNotListed", {"F11", "F3", "pick:999"}, 3, "the counterparty list cannot take key pick:999", 0},
    {"NumberFieldGivenText", {"type:#3:abc"}, 3, "field #3 takes a number, not \"abc\"", 0},
    {"NumberFieldGivenNothing", {"type:0x4101:"}, 3, "field 0x4101 takes a number", 0},
};

class ScriptedKey : public ::testing::TestWithParam<ScriptedKeyCase> {};

TEST_P(ScriptedKey, IsTakenOrRefusedAsATypedOne) {
    auto scenario = testing_support::fixture("world.json");
    scenario["settings"]["ExportWZDorv"]["Pytaj"] = "1";
    // Any steps of the fixture are replaced, so the keys can be used only by the menu command
    // added next.
    scenario["steps"] = testing_support::Json::parse(R"([{"do": "register"}, {"do": "initialise"}])");
    scenario["steps"].push_back({{"do", "menu"}, {"command", 31036}, {"keys", GetParam().keys}});
    const auto run = runScenarioText("keys", scenario.dump());
    EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.error;
    const auto errors = run.of("scriptError");
    if (GetParam().exitStatus == 3) {
        ASSERT_FALSE(errors.empty());
        // Only the first error is compared, and only in part: a refused key can leave others
        // unused behind it, which may add errors of their own.
        EXPECT_NE(errors[0]["reason"].get<std::string>().find(GetParam().reason), std::string::npos) << errors[0];
    } else {
        // gtest evaluates the streamed part only when the check fails, so errors[0] is not touched
        // while the list is empty.
        EXPECT_TRUE(errors.empty()) << errors[0];
    }
    const auto picks = run.of("pickList");
    // Checked for refused keys too: the list that could not take pick:7 must still end, with -1.
    if (GetParam().warehousePickAnswer != 0) {
        ASSERT_FALSE(picks.empty());
        EXPECT_EQ(picks[0]["answer"], GetParam().warehousePickAnswer);
    }
}

INSTANTIATE_TEST_SUITE_P(Contract, ScriptedKey, ::testing::ValuesIn(scriptedKeyCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The output folder: an earlier run's (marked) is emptied whatever was added to it; one that
// holds anything else is refused, exit 2, and keeps its files.
TEST(ScenarioContract, OutputFolderIsEmptiedOnlyWhenItHoldsAnEarlierRun) {
    auto first = runScenarioText("out", "{}");
    if (first.exitStatus == 2) {  // this test's own leftover of an earlier time
        // A run of this test that stopped halfway may have left this file in a folder without its
        // mark. Every later run would then be refused, so the file is removed and the first run
        // repeated.
        std::remove((first.outDir + "\\added.txt").c_str());
        first = runScenarioText("out", "{}");
    }
    ASSERT_EQ(first.exitStatus, 0) << first.error;
    const std::string added = first.outDir + "\\added.txt";
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // next run starts.
    std::ofstream(added) << "added";
    const auto again = runScenarioText("out", "{}");
    ASSERT_EQ(again.exitStatus, 0) << again.error;
    EXPECT_FALSE(testing_support::readFile(added)) << "a file added to an earlier run's folder stayed";

    // Without this mark the folder no longer counts as an earlier run's, though its other files
    // are unchanged. The same added file that was deleted above must now stop the run.
    std::remove((again.outDir + "\\.hostsim-run").c_str());
    std::ofstream(added) << "someone's";
    const auto refused = runScenarioText("out", "{}");
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_NE(refused.error.find("added.txt"), std::string::npos) << refused.error;
    EXPECT_EQ(testing_support::readFile(added), "someone's");
    // The transcript of the last good run is still there, so the refusal came before anything was
    // deleted.
    EXPECT_TRUE(testing_support::readFile(again.outDir + "\\transcript.jsonl"));
    // The added file is what the refusal named, so it is removed to let the next run of this test
    // start without the repeat above.
    std::remove(added.c_str());
}

}  // namespace
