#pragma once
// Host records built from the scenario, at the offsets the plug-in reads.
#include "world.h"

namespace sim {

TableData buildTableData(const Scenario& scenario);

// The note of a document record (table 44 @436, 100 characters), as stored.
std::string documentNote(const Record& document);

}  // namespace sim
