#pragma once
// What the report dialog keeps for the whole load of the module.
#include <cstdint>

namespace report {

struct ReportDialogState {
    // The warehouse list's last answer: the next list starts there.
    int32_t lastPickedWarehouse = 0;
};

extern ReportDialogState reportDialogState;

// Back to the state of a fresh load.
void resetReportDialogState();

}  // namespace report
