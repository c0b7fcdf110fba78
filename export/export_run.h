#pragma once
// A report run on a report object: its tables, the report dialog, the scans and both files.
#include "report/report_object.h"

namespace exporting {

// The run: tables, dialog, the scans, both files; 1 when a step before the files stopped it.
int runExport(report::CExportWZDorv& report);

// The scans and both files for the chosen payer, warehouse and period: 0 when both files were
// written, 1 when a scan ran out of memory (said, nothing written), 2 when a file was not
// written (said).
int exportPeriod(report::CExportWZDorv& report);

}  // namespace exporting
