// The record hook of the document lines: the order-number prompt and the calls it hands on.
#include <gtest/gtest.h>

#include "support/context.h"
#include "e2e/report_fixtures.h"

namespace {

using namespace e2e;

std::string padded(const std::string& text, std::size_t width) {
    std::string t = text.substr(0, width);
    t.resize(width, ' ');
    return t;
}

TEST(OrderNumberHook, PromptsConfiguredDocumentsAndHandsEveryCallOn) {
    const auto run = ran("hooks/order_number_prompt.json");
    const auto hooks = run.of("recordHook");
    ASSERT_EQ(hooks.size(), 6u);
    const auto dialogs = run.of("dialog");
    ASSERT_EQ(dialogs.size(), 3u);  // documents 1001, 1002, then 1001 again; 1003 is not configured
    // Typed and accepted: the head in 50 characters, the old second half (empty) in 50 more.
    EXPECT_EQ(hooks[0]["note"], padded("Nr zam.:ZAM/9;", 100));
    // Prefilled from the note's "Nr zam.:ZAM/55;pilne" and accepted as it was.
    EXPECT_EQ(dialogs[1]["screen"][3], "│  [ZAM/55                                ]  │");
    EXPECT_EQ(hooks[1]["note"], padded("Nr zam.:ZAM/55;", 100));
    EXPECT_EQ(hooks[2]["note"], "");                                    // another counterparty
    EXPECT_EQ(hooks[3]["note"], padded("Nr zam.:ZAM/9;", 100));         // cancelled: unchanged
    for (std::size_t i = 0; i < hooks.size(); ++i) {
        CONTEXT(i);
        EXPECT_EQ(hooks[i]["result"], 5);
        EXPECT_EQ(hooks[i]["previousCalled"], true);
        Json expected = {hooks[i]["hookEvent"], hooks[i]["sub"]};
        for (const auto& a : hooks[i]["args"]) expected.push_back(a);
        EXPECT_EQ(hooks[i]["previousArgs"], expected);
    }
    EXPECT_EQ(run.state()["documents"][0]["note"], padded("Nr zam.:ZAM/9;", 100));
}

// A document without counterparty, before any settings exist and beside one set pair.
TEST(OrderNumberHook, EmptySettingsPairsMatchNoDocument) {
    Json onePairSet = fixture("hooks/order_number_unset_pairs.json");
    onePairSet["options"] = Json::parse(R"({"pairs": [{"warehouse": 1, "counterparty": 501}]})");
    const std::vector<std::pair<const char*, testing_support::Run>> runs = {
        {"no options file", ran("hooks/order_number_unset_pairs.json")},
        {"one pair set", testing_support::runScenarioText("one-pair-set", onePairSet.dump())}};
    for (const auto& [what, run] : runs) {
        CONTEXT(what);
        EXPECT_EQ(run.exitStatus, 0) << run.error;
        EXPECT_TRUE(run.of("dialog").empty());
        const auto hooks = run.of("recordHook");
        ASSERT_EQ(hooks.size(), 1u);
        EXPECT_EQ(hooks[0]["note"], "Dostawa rano");
        EXPECT_EQ(hooks[0]["previousCalled"], true);
        EXPECT_EQ(hooks[0]["result"], 5);
    }
}

TEST(OrderNumberHook, HeaderThatForbidsThePromptGetsNone) {
    const auto run = ran("hooks/order_number_blocked.json");
    EXPECT_TRUE(run.of("dialog").empty());
    EXPECT_EQ(run.of("recordHook").at(0)["note"], "Dostawa rano");
    EXPECT_EQ(run.of("recordHook").at(0)["result"], 0);  // no hook before ours: 0
}


}  // namespace
