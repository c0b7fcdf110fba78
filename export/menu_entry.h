#pragma once
// The plug-in's entry in the host's menu and its command.
#include <cstddef>
#include <cstdint>

#include "host/calling_conventions.h"

namespace exporting {

// The menu command of the report; it also identifies the entry when unregistration removes it.
inline constexpr uint16_t reportMenuCommand = 31036;

// The menu record the host reads (20 bytes).
#pragma pack(push, 1)
struct MenuEntry {
    uint16_t zero0;
    uint8_t eight;
    uint8_t hotKey;          // the letter between the caption's tildes
    const char* caption;
    uint16_t command;
    uint16_t zero10;
    int32_t(PLUGIN_ENTRY_CALL* run)();
    uint32_t zero16;
};
#pragma pack(pop)
static_assert(offsetof(MenuEntry, eight) == 2);
static_assert(offsetof(MenuEntry, hotKey) == 3);
static_assert(offsetof(MenuEntry, caption) == 4);
static_assert(offsetof(MenuEntry, command) == 8);
static_assert(offsetof(MenuEntry, run) == 12);
static_assert(offsetof(MenuEntry, zero16) == 16);
static_assert(sizeof(MenuEntry) == 20);

extern const MenuEntry menuEntry;

// The command: one report run from the dialog to the two files. Always 0.
PLUGIN_ENTRY_CALL int32_t runReportCommand();

}  // namespace exporting
