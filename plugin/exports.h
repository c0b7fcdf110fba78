#pragma once
// The four entry points the host calls, exported by ordinal only (exports.def).
#include <cstdint>

#include "host/host_types.h"

extern "C" {

// 30001: register with a callback (0 registered, -1 refused), unregister without one (0).
PLUGIN_ENTRY_CALL int32_t registerPluginExport(host::HostCallback callback, void* record);
// 30008: 0 initialises (0 or -1); any other argument shows the load diagnostics (0).
PLUGIN_ENTRY_CALL int32_t initialisePluginExport(int32_t argument);
// 30009 and 30010: fixed answers, 0 and -1234567890.
PLUGIN_ENTRY_CALL int32_t fixedAnswer30009();
PLUGIN_ENTRY_CALL int32_t fixedAnswer30010(int32_t);

}  // extern "C"
