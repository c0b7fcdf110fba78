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
    return host::guardedEntry(host::EntryPoint::registration, reinterpret_cast<const void*>(&registerPluginExport), failed,
                              [&] { return plugin::registerPlugin(callback, record); }, callback, record);
}

// 30008: 0 initialises; any other argument shows the load diagnostics.
PLUGIN_ENTRY_CALL int32_t initialisePluginExport(int32_t argument) {
    return host::guardedEntry(
        host::EntryPoint::initialisation, reinterpret_cast<const void*>(&initialisePluginExport), failed,
        [&] {
            if (argument == 0) return plugin::initialisePlugin();
            plugin::showLoadDiagnostics();
            return 0;
        },
        argument);
}

// 30009 and 30010: fixed answers the host asks for.
PLUGIN_ENTRY_CALL int32_t fixedAnswer30009() {
    return host::guardedEntry(host::EntryPoint::fixed30009, reinterpret_cast<const void*>(&fixedAnswer30009),
                              int32_t{0}, [] { return int32_t{0}; });
}
PLUGIN_ENTRY_CALL int32_t fixedAnswer30010(int32_t argument) {
    return host::guardedEntry(host::EntryPoint::fixed30010, reinterpret_cast<const void*>(&fixedAnswer30010),
                              int32_t{-1234567890}, [] { return int32_t{-1234567890}; }, argument);
}

}  // extern "C"
