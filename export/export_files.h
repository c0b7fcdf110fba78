#pragma once
// The two export files of a report run, from the report object's work lists.
#include "report/report_object.h"

namespace exporting {

// The detailed and the summary file; 0 when written and found whole on disk, 1 when nothing
// to write, no file, or a write that did not reach the disk (the previous file then stays as
// it was).
int writeDetailFile(report::CExportWZDorv& report);
int writeSummaryFile(report::CExportWZDorv& report);

// Both files, as each alone, but put in place one after the other under the lock of their
// folder, which another workstation's run waits for: the two files a run leaves are one
// run's. The messages follow in the files' order.
struct ExportFilesResult {
    int detail;
    int summary;
};
ExportFilesResult writeExportFiles(report::CExportWZDorv& report);

}  // namespace exporting
