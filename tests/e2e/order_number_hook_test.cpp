// The record hook of the document lines: the order-number prompt and the calls it hands on.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/run_scenario.h"
#include "support/context.h"
#include "support/run_outputs.h"
#include "support/trace_files.h"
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

// The dialog's 41 bytes filled with 41 characters and no terminator (the prompt's run traced,
// its first answer changed so): the note takes the first 40 and the ";", and nothing of what
// lies past the buffer. The replay compares the note the plug-in writes with the one expected.
TEST(OrderNumberHook, AnOrderNumberFillingTheDialogsBytesIsCutToItsForty) {
    const std::string dll = testing_support::privateTraceDll("dll");
    const auto traced = testing_support::runScenarioText("traced", fixture("hooks/order_number_prompt.json").dump(), dll);
    ASSERT_EQ(traced.exitStatus, 0) << traced.error;
    const auto traces = testing_support::tracesBeside(dll);
    ASSERT_EQ(traces.size(), 1u);
    auto events = testing_support::readTrace(traces[0]).events;
    const std::string typed = "ZAM/" + std::string(37, '9');  // the note's first 12 bytes stay as recorded
    const std::string note = padded("Nr zam.:" + typed.substr(0, 40) + ";", 100);
    bool answered = false, written = false;
    for (Json& e : events) {
        if (e["event"] != "call") continue;
        if (!answered && e["ordinal"] == 52026 && e["args"][1] == 20033) {
            e["args"][2]["hexOut"] = testing_support::hex(typed);
            answered = true;
        } else if (answered && e.contains("wrote") && e["wrote"].contains("table44")) {
            e["wrote"]["table44"] = "436:" + testing_support::hex(note);
            written = true;
            break;
        }
    }
    ASSERT_TRUE(answered && written) << "the recorded prompt and the note written after it";
    const std::string dir = testing_support::testFolder("replay");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    testing_support::writeTrace(dir + "\\unterminated.jsonl", events);
    std::string errors;
    const int status = testing_support::runHostsim("replay \"" + dir + "\\unterminated.jsonl\" --out \"" + dir +
                                                       "\\out\" --plugin \"" + simclient::programDirectory() +
                                                       "ExportWZDorv.dll\"",
                                                   errors);
    EXPECT_EQ(status, 0) << errors;
}


}  // namespace
