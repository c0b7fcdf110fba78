// Initialisation and unregistration in the simulated host: what the plug-in installs, its
// notice, a host it refuses, and what it takes out again.
#include <gtest/gtest.h>

#include "e2e/report_fixtures.h"

namespace {

using namespace e2e;

TEST(PluginRun, InitialisationInstallsEverythingAndUnregistrationTakesItOut) {
    const auto run = ran("run/report_dialog_cancelled.json");
    EXPECT_TRUE(sequenceIs(
        run.events,
        {{{"event", "register"}, {"result", 0}},
         {{"event", "menuAdd"}, {"command", 31036}, {"caption", "Raport WZ ~D~orv"}, {"hotKey", "D"}, {"fixed", {0, 8, 0, 0}}},
         {{"event", "eventHookAdd"}, {"number", 537}},
         {{"event", "notice"}, {"number", 1668}, {"text", "Zainstalowano wtyczkę do programu:\nRaport WZ Dorv"}, {"answer", 1},
          {"reserved", 0}},
         {{"event", "initialise"}, {"result", 0}},
         bitSet,
         // The dialog's opening shows the source warehouse and refreshes it, before it is drawn.
         {{"event", "dialogCommand"}, {"args", {0, 0x8000, 1}}},
         {{"event", "dialog"}, {"number", 20064}}, {{"event", "dialogEnd"}, {"answer", 20482}}, bitCleared,
         {{"event", "menuCommand"}, {"command", 31036}, {"result", 0}},
         {{"event", "menuRemove"}, {"command", 31036}, {"caption", "Raport WZ ~D~orv"}},
         {{"event", "eventHookRemove"}, {"number", 537}},
         {{"event", "unregister"}, {"result", 0}}},
        {"load", "unload"}));
    // Cancelled: nothing logged, no file.
    EXPECT_FALSE(dataFile(run, "ExportWZDorv.log"));
    EXPECT_FALSE(dataFile(run, "EXPORT\\MAGAZYN GŁÓWNY\\1605.csv"));
    const Json state = run.state();
    // The notice in the sequence above was answered 1, and that answer is kept as the text "1",
    // not as a number.
    EXPECT_EQ(state["settings"]["ExportWZDorv"]["Pytaj"], "1");
    // Both lists are compared with an empty array, so a null in either place would fail as well as
    // a leftover entry.
    EXPECT_EQ(state["menu"], Json::array());
    EXPECT_EQ(state["eventHooks"], Json::array());
    EXPECT_EQ(state["recordHookInstalled"], false);
    EXPECT_EQ(state["memoryBlocksLive"], 0);
}

TEST(Initialisation, TableOfAnotherRecordSizeRefusesWithOneMessageAndIsListed) {
    const auto run = ran("init/record_size_514.json");
    const auto boxes = run.of("messageBox");
    // An assertion, not an expectation: the checks below index both boxes, so the test has to stop
    // here when one is absent.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]["via"], 52030);
    EXPECT_EQ(boxes[0]["text"], "Program wymaga nowszej wtyczki!");
    EXPECT_EQ(run.of("initialise").at(0)["result"], -1);
    // The refusal has to come before anything is installed, so neither a menu entry nor an event
    // hook may show up among the events.
    EXPECT_TRUE(run.of("menuAdd").empty());
    EXPECT_TRUE(run.of("eventHookAdd").empty());
    const std::string list = boxes[1]["text"];
    // The row carries the two sizes 515 and 514, in that order, between tabs. A hex escape takes
    // in every hex digit after it; \x01 ends here only because t and T are not hex digits.
    EXPECT_NE(list.find("\x01tp25p40\x01Tspr_dok\t515\t514\n"), std::string::npos) << list;
    EXPECT_EQ(run.state()["recordHookInstalled"], false);
}

TEST(Initialisation, NoticeAnsweredBeforeIsNotShownAgainAndASecondCallChangesNothing) {
    const auto run = ran("init/notice_answered_before.json");
    EXPECT_TRUE(run.of("notice").empty());
    // One menu entry and one event hook against two initialise events: the second call went
    // through without adding either again.
    EXPECT_EQ(run.of("menuAdd").size(), 1u);
    EXPECT_EQ(run.of("eventHookAdd").size(), 1u);
    EXPECT_EQ(run.of("initialise").size(), 2u);
}

TEST(Initialisation, NoticeAnsweredZeroIsShownAndItsAnswerWrittenBack) {
    const auto run = ran("init/notice_zero_asks_again.json");
    ASSERT_EQ(run.of("notice").size(), 1u);
    EXPECT_EQ(run.state()["settings"]["ExportWZDorv"]["Pytaj"], "3");
}

// The notice's answer is a 16-bit value: the host scans the setting as a whole number and
// only its low 16 bits count, so 65536 reads as 0 (not answered) and 65537 as 1.
struct StoredAnswer {
    const char* stored;
    bool shown;
    // "3" where the notice is shown, since the fixture answers 3; otherwise the stored text
    // unchanged, so "65537" stays "65537" and is not cut down to "1".
    const char* after;  // the setting when the host closed
};

class InstalledNotice : public ::testing::TestWithParam<StoredAnswer> {};

TEST_P(InstalledNotice, IsShownWhileTheLow16BitsOfTheStoredAnswerAreZero) {
    auto scenario = fixture("init/notice_answer_low_bits_zero.json");  // answers 3 when shown
    scenario["settings"]["ExportWZDorv"]["Pytaj"] = GetParam().stored;
    // The index relies on the fixture's second step being the one that holds the keys; a step put
    // in before it would leave them in place.
    if (!GetParam().shown) scenario["steps"][1].erase("keys");  // no notice to answer
    const auto run = testing_support::runScenarioText("notice", scenario.dump());
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    EXPECT_TRUE(run.of("scriptError").empty());
    EXPECT_EQ(run.of("notice").size(), GetParam().shown ? 1u : 0u);
    EXPECT_EQ(run.state()["settings"]["ExportWZDorv"]["Pytaj"], GetParam().after);
}

// For the negative rows, -65536 is 0xFFFF0000 in 32 bits, with a zero low half, so the notice is
// shown; -1 has 0xFFFF there, which counts as answered.
INSTANTIATE_TEST_SUITE_P(Answers, InstalledNotice,
                         ::testing::Values(StoredAnswer{"65536", true, "3"}, StoredAnswer{"-65536", true, "3"},
                                           StoredAnswer{"65537", false, "65537"}, StoredAnswer{"-1", false, "-1"},
                                           StoredAnswer{"0", true, "3"}),
                         [](const auto& row) {
                             std::string name = row.param.stored;
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, so "-1" becomes "minus1" and the test's suffix
                             // "Storedminus1".
                             if (name[0] == '-') name = "minus" + name.substr(1);
                             return "Stored" + name;
                         });

TEST(Initialisation, UnregistrationPutsTheHostsRecordHookBack) {
    const auto run = ran("init/unregister_restores_hook.json");
    const auto hook = run.of("recordHook");
    ASSERT_EQ(hook.size(), 1u);
    EXPECT_TRUE(run.of("dialog").empty());  // our hook is gone: the host's own answers
    EXPECT_EQ(hook[0]["result"], 5);
    EXPECT_EQ(hook[0]["previousCalled"], true);
    // False although a hook has just answered 5: the flag does not count the host's own hook,
    // which is back in place.
    EXPECT_EQ(run.state()["recordHookInstalled"], false);
}


}  // namespace
