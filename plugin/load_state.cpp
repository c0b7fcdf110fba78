#include "load_state.h"

#include "hooks/wz_marking_hook.h"
#include "host/module_state.h"
#include "report/report_dialog_state.h"

namespace plugin {

void resetLoadState() {
    host::resetModuleState();
    report::resetReportDialogState();
    hooks::resetWzMarks();
}

}  // namespace plugin
