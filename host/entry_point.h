#pragma once
// The entries the host makes into the plug-in, as the entry guard names them.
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

}  // namespace host
