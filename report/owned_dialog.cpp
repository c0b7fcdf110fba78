/*
 * Runs a resource dialog modally, its events routed to the report object.
 */
#include "owned_dialog.h"

#include "dialog_resources.h"
#include "host/event_binder.h"
#include "report_object.h"

namespace report {

int16_t runOwnedDialog(CExportWZDorv& owner, int32_t number, void* data, host::Slot dispatch) {
    // A named local, so the binder outlives the dialog call that uses its route.
    host::EventBinderScope binder(&owner, dispatch);
    return host::runOwnedDialog(&owner, dialogResources(), number, data, binder.route());
}

}  // namespace report
