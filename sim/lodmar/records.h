#pragma once
// Host records built from the scenario, at the offsets the plug-in reads.
#include "world.h"

namespace sim {

TableData buildTableData(const Scenario& scenario);

// The key of a document record and the id of a counterparty (record_fields.h).
int32_t documentKey(const Record& document);
int32_t counterpartyId(const Record& counterparty);

// The note of a document record, as stored.
std::string documentNote(const Record& document);

}  // namespace sim
