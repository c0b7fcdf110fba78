#pragma once
// The WZ scan of a report run, on the report object's tables, options and work lists.
#include "report/report_object.h"

namespace exporting {

// One row per issued line from the source warehouse of the run's counterparty's documents
// that a kept link names; other documents' lines are not read. 1, with every list released,
// when the host had no memory for a row.
int collectWzRows(report::CExportWZDorv& report);

}  // namespace exporting
