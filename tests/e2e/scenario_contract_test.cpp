// The simulated host's scenario contract: what it refuses (exit 2, naming the field) and
// what it counts as a script error (exit 3).
#include <gtest/gtest.h>

#include <fstream>

#include "support/scenario_run.h"
#include "support/windows_text.h"

namespace {

using testing_support::runScenarioText;

struct RefusedCase {
    const char* name;
    const char* scenario;
    const char* field;  // the message must name it
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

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
    {"FileOutsideTheDataDirectory", R"({"files": {"EXPORT/../../x.dat": {"hex": ""}}})", "scenario.files.EXPORT/../../x.dat"},
    {"FileWithBackslashes", R"({"files": {"EXPORT\\x.csv": {"hex": ""}}})", "scenario.files.EXPORT\\x.csv"},
    {"LockedFileNotPlaced", R"({"faults": {"lockedFiles": ["EXPORT/a.csv"]}})", "scenario.faults.lockedFiles[0]"},
    {"WriteCountedFromOne", R"({"faults": {"writeFailAt": [0]}})", "scenario.faults.writeFailAt[0]"},
    {"CloseFailWithADirectory", R"({"faults": {"closeFail": ["EXPORT/a.csv"]}})", "scenario.faults.closeFail[0]"},
};

class RefusedScenario : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedScenario, ExitsTwoNamingTheField) {
    const auto run = runScenarioText("refused", GetParam().scenario);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.error.find(GetParam().field), std::string::npos) << run.error;
    EXPECT_TRUE(run.events.empty());
}

INSTANTIATE_TEST_SUITE_P(Contract, RefusedScenario, ::testing::ValuesIn(refusedCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ScenarioContract, KeysLeftOverAreAScriptError) {
    const auto run = runScenarioText("leftover", R"({"steps": [{"do": "register", "keys": ["F12"]}]})");
    EXPECT_EQ(run.exitStatus, 3);
    ASSERT_EQ(run.of("scriptError").size(), 1u);
    EXPECT_EQ(run.of("register").size(), 1u);  // the step ran all the same
}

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

TEST(ScenarioContract, FilesArePlacedUnderTheDataDirectoryAndWritesCounted) {
    const auto run = runScenarioText(
        "placed", R"({"files": {"EXPORT/MAGAZYN GŁÓWNY/1605.csv": {"hex": "4f4c44"}, "ExportWZDorv.dat": {"hex": ""}}})");
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    std::ifstream in(run.outDir + "\\data\\EXPORT\\" + testing_support::windows1250("MAGAZYN GŁÓWNY") + "\\1605.csv",
                     std::ios::binary);
    std::string bytes;
    std::getline(in, bytes);
    EXPECT_EQ(bytes, "OLD");
    EXPECT_EQ(run.state()["writeCalls"], 0);
}

}  // namespace
