#include "run_checks.h"

#include <gtest/gtest.h>

#include <fstream>

namespace testing_support {

namespace {

// What the host counts after every step (state.json's afterSteps[].held).
constexpr const char* heldAfterAStep[] = {"memoryBlocks", "browseBlocks", "openFiles",
                                          "fileHolders",  "eventBinders", "dialogBases"};

// The steps the run carried out, as steps.json lists them.
size_t stepsRun(const Run& run) {
    std::ifstream in(run.outDir + "/steps.json");
    if (!in) return 0;
    Json steps = Json::parse(in, nullptr, false);
    return steps.is_array() ? steps.size() : 0;
}

}  // namespace

void expectRanThroughHoldingNothing(const Run& run, Faults faults) {
    EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == 3) << run.exitStatus << " " << run.error;
    EXPECT_FALSE(run.events.empty());
    if (!run.events.empty()) {
        EXPECT_EQ(run.events.back()["event"], "unload");
    }
    for (const auto& f : run.of("fault"))
        EXPECT_TRUE(faults == Faults::injectedOnly && f.value("injected", false)) << f.dump();
    // Held in a local: the state is read once and every step's counts are looked at in it.
    Json state = run.state();
    const Json& afterSteps = state["afterSteps"];
    ASSERT_TRUE(afterSteps.is_array()) << state.dump();
    EXPECT_EQ(afterSteps.size(), stepsRun(run)) << "a step without its counts";
    EXPECT_FALSE(afterSteps.empty());
    for (const Json& step : afterSteps)
        for (const char* what : heldAfterAStep) {
            ASSERT_TRUE(step["held"].contains(what)) << what << " not counted after " << step["step"];
            EXPECT_EQ(step["held"][what], 0) << what << " after " << step["step"];
        }
}

}  // namespace testing_support
