#pragma once
// Transcript sequences compared as sequences: each expected event names its kind and the
// fields that must match; a mismatch reports what was missing and what was spurious.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "scenario_run.h"

namespace testing_support {

// An expected event: its kind and the fields that must match.
Json event(const char* kind, Json fields = Json::object());

// Whether every field of `expected` is in `actual` with the same value.
bool fieldsMatch(const Json& actual, const Json& expected);

// Compares the whole transcript, less the kinds in `ignored`, with the expected sequence.
::testing::AssertionResult sequenceIs(const std::vector<Json>& actual,
                                      const std::vector<Json>& expected,
                                      const std::set<std::string>& ignored = {"load", "unload"});

}  // namespace testing_support
