#pragma once
// Running one of the plug-in's dialogs with the report object as its owner: the host's event
// binder routes the dialog's events to the object's own handler.
#include <cstdint>

#include "host/host.h"

namespace report {

class CExportWZDorv;

// Binder (20972) with the dispatch entry's address (20936: the report dialog's handler,
// 20928: the settings dialog's), its route (the binder's second operation), the dialog
// (24007), and the binder destroyed (20973) on every way out. Answers the id of the button
// that ended the dialog.
int16_t runOwnedDialog(CExportWZDorv& owner, int32_t number, void* data, host::Slot dispatch);

}  // namespace report
