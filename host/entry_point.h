#pragma once
// The entries the host makes into the plug-in, as the entry guard names them.
#include <cstddef>
#include <cstdint>

namespace host {

enum class EntryPoint : uint8_t {
    registration,    // export 30001
    initialisation,  // export 30008
    fixed30009,      // export 30009
    fixed30010,      // export 30010
    menuCommand,     // the menu entry's command
    recordHook,      // table 45's record hook
    eventHook,       // event hook 537
    reportDialog,    // the report object's dialog handlers
    settingsDialog,
};

// A buffer the host hands an entry for the plug-in to fill, with the room its owner gives it:
// the trace build records what the entry filled.
struct Filled {
    const void* at;
    std::size_t room;
};

}  // namespace host
