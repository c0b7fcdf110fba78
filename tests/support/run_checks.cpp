#include "run_checks.h"

#include <gtest/gtest.h>

namespace testing_support {

void expectRanThroughHoldingNothing(const Run& run, Faults faults) {
    EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == 3) << run.exitStatus << " " << run.error;
    EXPECT_FALSE(run.events.empty());
    if (!run.events.empty()) {
        EXPECT_EQ(run.events.back()["event"], "unload");
    }
    for (const auto& f : run.of("fault"))
        EXPECT_TRUE(faults == Faults::injectedOnly && f.value("injected", false)) << f.dump();
    for (const auto& step : run.state()["afterSteps"])
        for (const auto& [what, n] : step["held"].items()) EXPECT_EQ(n, 0) << what << " after " << step["step"];
}

}  // namespace testing_support
