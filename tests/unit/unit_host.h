#pragma once
// Unit tests call the plug-in's internals with LODMAR loaded: the fixture builds the host's
// world from a scenario, resets the module state to a fresh load, and runs the attach work
// and the bindings against the simulated host.
#include <gtest/gtest.h>

#include <string>

#include "support/scenario_run.h"

namespace unit {

class PluginInHost : public ::testing::Test {
protected:
    void TearDown() override;
    // Builds the host from the scenario (JSON text) and binds the plug-in to it.
    void load(const std::string& scenario = "{}");
    // The transcript LODMAR has written since load().
    std::vector<testing_support::Json> transcript() const;

    void* lodmar_ = nullptr;
};

// The plug-in's module state as at a fresh load, nothing bound.
void resetPluginState();

}  // namespace unit
