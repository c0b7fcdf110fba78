// Table services: descriptors and their record buffers.
#include <algorithm>

#include "services.h"
#include "world.h"

namespace sim {

// 52256: descriptor of a table by number; null for a table the host lacks or cannot open.
TableDescriptor* Service<52256>::call(int32_t number) {
    const auto& missing = world().scenario.faults.missingTables;
    if (std::find(missing.begin(), missing.end(), number) != missing.end()) return nullptr;
    Table* table = findTable(number);
    return table && !table->absent ? reinterpret_cast<TableDescriptor*>(table->descriptor) : nullptr;
}

// 52465: prepare an opened table for use; this host needs nothing more than a descriptor it gave.
void Service<52465>::call(TableDescriptor* descriptor, int32_t) {
    for (auto& [number, table] : store().tables)
        if (reinterpret_cast<TableDescriptor*>(table->descriptor) == descriptor) return;
    fault("52465 given a descriptor the host never gave", "prepare");
}

}  // namespace sim
