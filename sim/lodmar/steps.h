#pragma once
// The steps of a scenario as the host takes them (steps.cpp).
#include <cstddef>

#include <nlohmann/json.hpp>

#include "scenario.h"

namespace sim {

// Runs one step, `index` its place from 0, and accounts for what the plug-in holds after it.
void runStep(const Step& step, std::size_t index);

// Each step as it ran, for steps.json: its keys (the scripted ones, then those typed) and the
// transcript line it started at.
const nlohmann::ordered_json& stepsRunSoFar();
void forgetStepsRun();

}  // namespace sim
