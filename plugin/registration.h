#pragma once
// Registration with its compatibility tests, and unregistration. What they find is kept in
// the module state (host/module_state.h).
#include <cstddef>
#include <cstdint>

#include "host/host_types.h"

namespace plugin {

// Number of tables of another record size (the module state's recordSizes.mismatches);
// computed at the first call, the same answer after.
int32_t checkRecordSizes();
// 0 when the host accepts the module, has interface version 112 and all sizes match; else -1.
int32_t checkHostVersion();

// Table 45 of another record size than its own (0: none) when the record hook was to go in.
void addRecordHookMismatch(int32_t foundSize);

// The bytes registration writes into the host's record: the module's name and its terminator.
inline constexpr std::size_t registrationNameSize = 15;

// Export 30001: with a callback registers (0) or refuses (-1); without one unregisters (0).
int32_t registerPlugin(host::HostCallback callback, void* record);

}  // namespace plugin
