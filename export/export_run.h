#pragma once
// A report run on a report object: its tables, the report dialog, the scans and both files.
#include "report/report_object.h"

namespace exporting {

enum class RunResult {
    reachedFiles,  // the files were tried: each said what became of it
    stopped,       // a step before the files stopped the run (said, or the user's choice)
};

// The run: tables, dialog, the scans, both files.
RunResult runExport(report::CExportWZDorv& report);

enum class PeriodExport {
    filesWritten,    // both
    scanFailed,      // out of memory: said, no file touched
    fileNotWritten,  // one file or both (said)
};

// The scans and both files for the chosen payer, warehouse and period.
PeriodExport exportPeriod(report::CExportWZDorv& report);

}  // namespace exporting
