#pragma once
// A report run on a report object: its tables, the report dialog, the scans and both files.
#include "export_files.h"
#include "report/report_object.h"

namespace exporting {

enum class RunResult {
    reachedFiles,  // the files were tried: each said what became of it
    stopped,       // a step before the files stopped the run (said, or the user's choice)
};

// The run: tables, dialog, the scans, both files; how far the files came in `progress`.
RunResult runExport(report::CExportWZDorv& report, FilesProgress* progress = nullptr);

enum class PeriodExport {
    filesWritten,    // both
    scanFailed,      // out of memory: said, no file touched
    fileNotWritten,  // one file or both (said)
};

// The scans and both files for the chosen payer, warehouse and period.
PeriodExport exportPeriod(report::CExportWZDorv& report, FilesProgress* progress = nullptr);

// After a host service ended the run half-way (its step unwound, the files not put in place
// removed): says so, and names each file of the run not yet told of, as written where it was
// put in place, else as not written. A message whose box the host raises on is still logged;
// once the log cannot be written, nothing more is tried.
// `report` null: the run ended before its report object was made.
void tellRunEndedByHost(const report::MessageLog& log, const report::CExportWZDorv* report,
                        const FilesProgress& progress);

}  // namespace exporting
