#pragma once
// Registration with its compatibility tests, and unregistration.
#include <cstdint>

#include "host/host_types.h"

namespace plugin {

// One tested host table; entries whose sizes differ are chained into sizeMismatches.
struct TableSizeCheck {
    int32_t expectedSize;
    int32_t foundSize;      // 0 when the host has no such table
    const char* name;
    TableSizeCheck* next;
};

struct SizeMismatchList {
    TableSizeCheck* first = nullptr;
    TableSizeCheck* last = nullptr;
    void add(TableSizeCheck& entry);  // at the end; an entry already listed is not added again
    int32_t count() const;
};

extern SizeMismatchList sizeMismatches;

// Number of entries in sizeMismatches; computed at the first call, the same answer after.
int32_t checkRecordSizes();
// 0 when the host accepts the module, has interface version 112 and all sizes match; else -1.
int32_t checkHostVersion();

// Table 45 of another record size than 515 (0: none) when the record hook was to go in.
void addRecordHookMismatch(int32_t foundSize);

// Export 30001: with a callback registers (0) or refuses (-1); without one unregisters (0).
int32_t registerPlugin(host::HostCallback callback, void* record);

// Back to the state of a fresh load (the tests' fixtures use it).
void resetRegistrationState();

}  // namespace plugin
