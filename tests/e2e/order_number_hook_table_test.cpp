// The order-number hook when the documents' table cannot be opened: it says so, asks nothing
// and still hands the call on with its arguments.
#include <gtest/gtest.h>

#include "e2e/report_fixtures.h"

namespace {

using namespace e2e;

TEST(OrderNumberHookTable, MissingTableIsToldAndTheCallHandedOn) {
    Json scenario = fixture("hooks/order_number_prompt.json");
    Json steps = Json::array();
    for (const Json& step : scenario["steps"]) {
        if (step["do"] == "recordHook") {
            steps.push_back({{"do", "changeHost"}, {"missingTables", {44}}});
            Json call = step;
            call.erase("keys");
            steps.push_back(call);
            break;
        }
        steps.push_back(step);
    }
    steps.push_back({{"do", "unregister"}});
    steps.push_back({{"do", "unload"}});
    scenario["steps"] = steps;
    const auto run = testing_support::runScenarioText("order-number-no-table-44", scenario.dump());
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    for (const auto& e : run.of("scriptError")) ADD_FAILURE() << e.dump();
    const auto hooks = run.of("recordHook");
    ASSERT_EQ(hooks.size(), 1u);
    EXPECT_TRUE(run.of("dialog").empty());
    EXPECT_EQ(hooks[0]["result"], 5);
    EXPECT_EQ(hooks[0]["previousCalled"], true);
    Json expected = {hooks[0]["hookEvent"], hooks[0]["sub"]};
    for (const auto& a : hooks[0]["args"]) expected.push_back(a);
    EXPECT_EQ(hooks[0]["previousArgs"], expected);
    EXPECT_EQ(messageTexts(run), (std::vector<std::string>{"Błąd operacji dyskowej-mTspr!\nOperacja niekompletna!"}));
    EXPECT_EQ(run.of("messageBox").at(0)["style"], 1);  // the host's message box, as given
}

}  // namespace
