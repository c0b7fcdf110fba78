// The start of the host's WZ marking dialog: each start begins with no row marked, and a start
// whose documents' table cannot be opened says so and ends there.
#include <gtest/gtest.h>

#include <vector>

#include "e2e/report_fixtures.h"

namespace {

using namespace e2e;

// The marking fixture with its dialog's calls replaced by CALLS.
Run ranWithCalls(const std::string& name, const Json& calls, const Json& stepsBefore = Json::array()) {
    Json scenario = fixture("hooks/wz_marking.json");
    Json steps = Json::array();
    for (Json& step : scenario["steps"]) {
        if (step["do"] == "eventHook") {
            for (const Json& s : stepsBefore) steps.push_back(s);
            step["calls"] = calls;
        }
        steps.push_back(step);
    }
    scenario["steps"] = steps;
    Run run = testing_support::runScenarioText(name, scenario.dump());
    EXPECT_EQ(run.exitStatus, 0) << run.error;
    for (const auto& e : run.of("scriptError")) ADD_FAILURE() << e.dump();
    return run;
}

// A dialog that marked its hundred rows, started again: the marks are gone, so a hundred rows
// can be marked once more, and the hundred and first is refused again.
TEST(WzMarkingStart, EachStartBeginsWithNoRowMarked) {
    Json calls = Json::array();
    for (int start = 0; start < 2; ++start) {
        calls.push_back({{"code", 0}, {"kind", -2}});
        for (int row = 0; row <= 100; ++row) calls.push_back({{"code", "Insert"}, {"kind", 1}, {"row", 200 * start + row}});
    }
    const auto run = ranWithCalls("wz-marks-cleared", calls);
    const auto hookCalls = run.of("eventHookCall");
    ASSERT_EQ(hookCalls.size(), 2u * 102u);
    for (std::size_t start = 0; start < 2; ++start) {
        const std::size_t first = start * 102;
        for (std::size_t i = first + 1; i <= first + 100; ++i) EXPECT_EQ(hookCalls[i]["result"], 7) << i;
        EXPECT_EQ(hookCalls[first + 101]["result"], -2) << "start " << start;  // the 101st row of each
    }
    EXPECT_EQ(messageTexts(run), (std::vector<std::string>{"Przekroczono 100 WZ!", "Przekroczono 100 WZ!"}));
    for (const auto& box : run.of("messageBox")) EXPECT_EQ(box["style"], 1);
}

// The documents' table gone before the dialog starts: the start is answered 0 and not handed
// on, with the message; the settings pairs are not looked at.
TEST(WzMarkingStart, WithoutTheDocumentsTableAnswersZeroAndSaysSo) {
    const Json calls = Json::array({{{"code", 0}, {"kind", -2}}});
    const auto run = ranWithCalls("wz-start-no-table-44", calls,
                                  Json::array({{{"do", "changeHost"}, {"missingTables", {44}}}}));
    const auto hookCalls = run.of("eventHookCall");
    ASSERT_EQ(hookCalls.size(), 1u);
    EXPECT_EQ(hookCalls[0]["result"], 0);
    EXPECT_EQ(hookCalls[0]["previousCalled"], false);
    EXPECT_TRUE(run.of("dialogCommand").empty());
    EXPECT_EQ(messageTexts(run), (std::vector<std::string>{"Błąd operacji dyskowej w Numer zamówienia zamiast symbolu!"}));
    EXPECT_EQ(run.of("messageBox").at(0)["style"], 1);
}

// The counterparties' table gone before the dialog starts: the start says so and shows no
// pair, and the call goes on to the host's handler.
TEST(WzMarkingStart, WithoutTheCounterpartiesTableSaysSoAndShowsNoPair) {
    const Json calls = Json::array({{{"code", 0}, {"kind", -2}}});
    const auto run = ranWithCalls("wz-start-no-table-35", calls,
                                  Json::array({{{"do", "changeHost"}, {"missingTables", {35}}}}));
    const auto hookCalls = run.of("eventHookCall");
    ASSERT_EQ(hookCalls.size(), 1u);
    EXPECT_TRUE(run.of("dialogCommand").empty());
    EXPECT_EQ(messageTexts(run), (std::vector<std::string>{"Błąd operacji dyskowej w symbolu!"}));
    EXPECT_EQ(run.of("messageBox").at(0)["style"], 1);
}

// With the hundred marks made, an Insert on a row tells whether it is marked: a marked row is
// unmarked (the call goes on), any other is refused. A row unmarked and marked again, and the
// last row so too, leave the list full: every other row is still marked, and no further one fits.
TEST(WzMarkingStart, RowsUnmarkedAndMarkedAgainLeaveTheOthersMarked) {
    Json calls = Json::array({{{"code", 0}, {"kind", -2}}});
    auto insert = [&](int row) { calls.push_back({{"code", "Insert"}, {"kind", 1}, {"row", row}}); };
    for (int row = 0; row < 100; ++row) insert(row);
    for (int row : {5, 5, 100, 99, 99, 100}) insert(row);
    for (int row = 0; row < 100; ++row) {  // each still marked: unmarked, then marked again
        insert(row);
        insert(row);
    }
    insert(100);
    const auto run = ranWithCalls("wz-marks-again", calls);
    const auto hookCalls = run.of("eventHookCall");
    ASSERT_EQ(hookCalls.size(), 1u + 100u + 6u + 200u + 1u);
    std::vector<int> results;
    for (std::size_t i = 101; i < hookCalls.size(); ++i) results.push_back(hookCalls[i]["result"]);
    std::vector<int> expected = {7, 7, -2, 7, 7, -2};
    expected.insert(expected.end(), 200, 7);
    expected.push_back(-2);
    EXPECT_EQ(results, expected);
}

// A symbol that names no counterparty shows no pair: not a pair left unset (counterparty 0),
// nor one of counterparty 1.
TEST(WzMarkingStart, SymbolOfNoCounterpartyShowsNoPair) {
    Json scenario = fixture("hooks/wz_marking.json");
    scenario["options"]["pairs"] = Json::array({{{"warehouse", 1}, {"counterparty", 501}}, {{"warehouse", 2}, {"counterparty", 1}}});
    for (Json& step : scenario["steps"])
        if (step["do"] == "eventHook") {
            step["controls"]["0x4105"] = "NIKT";
            step["calls"] = Json::array({{{"code", 0}, {"kind", -2}}});
        }
    const auto run = testing_support::runScenarioText("wz-symbol-of-nobody", scenario.dump());
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    for (const auto& e : run.of("scriptError")) ADD_FAILURE() << e.dump();
    EXPECT_TRUE(run.of("dialogCommand").empty());
    const auto hookCalls = run.of("eventHookCall");
    ASSERT_EQ(hookCalls.size(), 1u);
    EXPECT_EQ(hookCalls[0]["previousCalled"], true);
    EXPECT_TRUE(messageTexts(run).empty());
}

// A counterparty whose symbol is one letter is found as any other: its pair is shown.
TEST(WzMarkingStart, OneLetterSymbolFindsItsCounterparty) {
    Json scenario = fixture("hooks/wz_marking.json");
    scenario["counterparties"] = fixture("world.json")["counterparties"];
    scenario["counterparties"].push_back({{"id", 777}, {"symbol", "X"}, {"name", "Iks"}, {"place", "Radom"}});
    scenario["options"]["pairs"] = Json::array({{{"warehouse", 1}, {"counterparty", 777}}});
    for (Json& step : scenario["steps"])
        if (step["do"] == "eventHook") {
            step["controls"]["0x4105"] = "X";
            step["calls"] = Json::array({{{"code", 0}, {"kind", -2}}});
        }
    const auto run = testing_support::runScenarioText("wz-one-letter-symbol", scenario.dump());
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    for (const auto& e : run.of("scriptError")) ADD_FAILURE() << e.dump();
    const auto commands = run.of("dialogCommand");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]["args"], Json({0x400, 2, 1}));
}

}  // namespace
