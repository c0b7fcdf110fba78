#pragma once
// state.json: the host as the run left it (sim/README.md gives its fields).
#include <nlohmann/json.hpp>

namespace sim {

nlohmann::ordered_json stateOf();

}  // namespace sim
