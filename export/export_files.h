#pragma once
// The two export files of a report run, from the report object's work lists.
#include "report/report_object.h"

namespace exporting {

// The detailed and the summary file; 0 when written and found whole on disk, 1 when nothing
// to write, no file, or a write that did not reach the disk (the previous file then stays as
// it was).
int writeDetailFile(report::CExportWZDorv& report);
int writeSummaryFile(report::CExportWZDorv& report);

}  // namespace exporting
