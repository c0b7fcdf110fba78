// The four entry points the host calls, by ordinal (exports.def).
#include "exports.h"

#include <cstdint>

#include "diagnostics.h"
#include "host/entry_guard.h"
#include "initialisation.h"
#include "registration.h"

namespace {

constexpr int32_t failed = -1;

}  // namespace

extern "C" {

// 30001: register with a callback, unregister without one.
PLUGIN_ENTRY_CALL int32_t registerPluginExport(host::HostCallback callback, void* record) {
    return host::guardedEntry(
        HOST_ENTRY(registration, registerPluginExport, callback, host::Filled{record, plugin::registrationNameSize}),
        failed, [&] { return plugin::registerPlugin(callback, record); });
}

// 30008: 0 initialises; any other argument shows the load diagnostics.
PLUGIN_ENTRY_CALL int32_t initialisePluginExport(int32_t argument) {
    return host::guardedEntry(HOST_ENTRY(initialisation, initialisePluginExport, argument), failed, [&] {
        if (argument == 0) return plugin::initialisePlugin();
        plugin::showLoadDiagnostics();
        return 0;
    });
}

// 30009 and 30010: fixed answers the host asks for.
PLUGIN_ENTRY_CALL int32_t fixedAnswer30009() {
    return host::guardedEntry(HOST_ENTRY(fixed30009, fixedAnswer30009), int32_t{0}, [] { return int32_t{0}; });
}
PLUGIN_ENTRY_CALL int32_t fixedAnswer30010([[maybe_unused]] int32_t argument) {  // named in the trace only
    return host::guardedEntry(HOST_ENTRY(fixed30010, fixedAnswer30010, argument), int32_t{-1234567890},
                              [] { return int32_t{-1234567890}; });
}

}  // extern "C"
