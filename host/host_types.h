#pragma once
// Types that cross the host boundary in the host functions' signatures.
#include <cstdint>

#include "calling_conventions.h"

namespace host {

struct TableDescriptor;  // host/table_descriptor.h

// Caller storage for one browse of a host table (192 bytes, last four zeroed before use).
struct alignas(4) BrowseBlock {
    unsigned char bytes[192];
};
static_assert(sizeof(BrowseBlock) == 192);

// Caller storage for the host's file holder (22562, 22567, 22563); its layout is the host's.
struct alignas(4) FileHolder {
    unsigned char bytes[16];
};

// Caller storage for the host's event binder (20972, 20973); its layout is the host's.
struct alignas(4) EventBinder {
    unsigned char bytes[32];
};

// Host callback handed to export 30001, and the host's own entry point 30006.
using HostCallback = int32_t(PLUGIN_ENTRY_CALL*)(int32_t, int32_t);

// Handler of an event hook (52020): event code and kind, 16-bit answer.
using EventHandler = int16_t(PLUGIN_ENTRY_CALL*)(int32_t code, int32_t kind);

// Record hook of a host table (TableDescriptor offset 104): event, sub-code and nine more.
using RecordHook = int32_t(PLUGIN_ENTRY_CALL*)(int32_t event, int32_t sub, int32_t, int32_t,
                                               int32_t, int32_t, int32_t, int32_t, int32_t,
                                               int32_t, int32_t);

}  // namespace host
