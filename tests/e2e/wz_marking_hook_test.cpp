// The event hook of the WZ marking dialog: at most 100 marks for a configured payer.
#include <gtest/gtest.h>

#include "e2e/report_fixtures.h"

namespace {

using namespace e2e;

// The marking fixture with the list filled first: after the fixture's opening call, rows 0 to
// 100 are marked one by one (the 101st is one too many); the fixture's other calls follow.
Run ranWithListFilled() {
    Json scenario = fixture("hooks/wz_marking.json");
    for (Json& step : scenario["steps"]) {
        if (step["do"] != "eventHook") continue;
        Json calls = Json::array({step["calls"][0]});
        for (int row = 0; row <= 100; ++row) calls.push_back({{"code", "Insert"}, {"kind", 1}, {"row", row}});
        for (std::size_t i = 1; i < step["calls"].size(); ++i) calls.push_back(step["calls"][i]);
        step["calls"] = calls;
    }
    Run run = testing_support::runScenarioText("list-filled", scenario.dump());
    EXPECT_EQ(run.exitStatus, 0) << run.error;
    for (const auto& e : run.of("scriptError")) ADD_FAILURE() << e.dump();
    return run;
}

TEST(WzMarkingHook, HundredMarksAtMostAndTheListClosesItsGaps) {
    const auto run = ranWithListFilled();
    const auto calls = run.of("eventHookCall");
    ASSERT_EQ(calls.size(), 1u + 100u + 5u);
    const auto commands = run.of("dialogCommand");
    ASSERT_EQ(commands.size(), 2u);  // the counterparty is in two pairs: one command each
    for (const auto& command : commands) EXPECT_EQ(command["args"], Json({0x400, 2, 1}));
    for (std::size_t i = 0; i <= 100; ++i) {
        EXPECT_EQ(calls[i]["result"], 7) << i;
        EXPECT_EQ(calls[i]["previousCalled"], true) << i;
    }
    EXPECT_EQ(calls[101]["result"], -2);              // the 101st row is refused
    EXPECT_EQ(calls[101]["previousCalled"], false);
    EXPECT_EQ(calls[102]["result"], 7);               // unmarking row 5 closes the gap
    EXPECT_EQ(calls[103]["result"], 7);               // so row 100 fits now
    EXPECT_EQ(calls[104]["result"], -2);              // and row 101 does not
    EXPECT_EQ(calls[105]["result"], 7);               // other keys are handed on
    EXPECT_EQ(calls[105]["previousArgs"], Json({0x3C00, 1}));
    EXPECT_EQ(messageTexts(run), (std::vector<std::string>{"Przekroczono 100 WZ!", "Przekroczono 100 WZ!"}));
}

TEST(WzMarkingHook, UnconfiguredCounterpartyMarksNothingAndWithoutHandlerAnswersZero) {
    const auto run = ran("hooks/wz_marking_other_counterparty.json");
    EXPECT_TRUE(run.of("dialogCommand").empty());
    const auto calls = run.of("eventHookCall");
    ASSERT_EQ(calls.size(), 2u);  // the start and an Insert
    for (const auto& call : calls) {
        EXPECT_EQ(call["result"], 0);
        EXPECT_EQ(call["previousCalled"], false);
    }
    EXPECT_TRUE(messageTexts(run).empty());
}

// The limit holds for a configured payer only: a dialog of any other counterparty marks as
// many rows as the host lets it.
TEST(WzMarkingHook, CounterpartyOfNoPairMarksTheHundredAndFirstRowToo) {
    const auto run = ran("hooks/wz_marking_unconfigured_101_rows.json");
    const auto calls = run.of("eventHookCall");
    ASSERT_EQ(calls.size(), 1u + 101u);  // the start and an Insert on rows 0 to 100
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i]["result"], 7) << i;  // the host's own handler answers every one
        EXPECT_EQ(calls[i]["previousCalled"], true) << i;
    }
    EXPECT_TRUE(messageTexts(run).empty());
    EXPECT_TRUE(run.of("dialogCommand").empty());  // no pair of this counterparty to show
}


}  // namespace
