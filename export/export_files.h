#pragma once
// The two export files of a report run, from its work lists, in the folder of its warehouse
// (the run's tables and options) under the data directory's EXPORT.
#include "export_path.h"
#include "host/fixed_text.h"
#include "report/message_log.h"
#include "report/report_options.h"
#include "report/report_tables.h"
#include "report/work_lists.h"

namespace exporting {

// What became of a file; each outcome has been said through the log.
enum class FileResult {
    written,     // and found whole on disk
    noData,      // no list to write: no file touched
    notCreated,  // no path, folder or file could be had
    notWritten,  // a write that did not reach the disk: the previous file stays as it was
};

// The detailed and the summary file.
FileResult writeDetailFile(const report::ReportTables& tables, const report::ReportOptions& options,
                           const report::WorkLists& lists, const report::MessageLog& log);
FileResult writeSummaryFile(const report::ReportTables& tables, const report::ReportOptions& options,
                            const report::WorkLists& lists, const report::MessageLog& log);

// Both files, as each alone, but put in place one after the other under the lock of their
// folder, which another workstation's run waits for, and both or neither: when one final file
// cannot be replaced, neither is. Each is flushed before it goes in place and each move is
// written through, so a file told as written is on the disk; a run stopped on the way leaves
// its journal, from which the pair is completed or its temporary files removed. The two files a run leaves are one
// run's. The messages follow in the files' order.
struct ExportFilesResult {
    FileResult detail;
    FileResult summary;
};

// How far each file of a run came, kept by the run outside the files' own steps, so that a
// run a host service ended half-way can still say what became of them (export_run.cpp).
// Allocates nothing.
struct FileProgress {
    enum class Stage { none, named, placed, told };
    Stage stage = Stage::none;
    int32_t count = 0;                       // the entries written, once placed
    host::FixedText<maxPathLength> path;     // as the messages name it, once named
};
struct FilesProgress {
    bool chosen = false;  // the run has chosen its warehouse and period: it has files
    FileProgress detail;
    FileProgress summary;
};

ExportFilesResult writeExportFiles(const report::ReportTables& tables, const report::ReportOptions& options,
                                   const report::WorkLists& lists, const report::MessageLog& log,
                                   FilesProgress* progress = nullptr);

// The path of the detailed (`summary` false) or the summary file as the messages name it;
// false when it does not fit or there is no memory to build it.
bool exportFileName(const report::ReportTables& tables, const report::ReportOptions& options, bool summary,
                    host::FixedText<maxPathLength>& path);

// The messages of a file written (its path, then its count of entries) and of one not
// written (its path).
extern const char* const wroteFile;
extern const char* const cannotWriteFile;

// Settles what stopped runs left in the export folders of the data directory (their journals,
// "~" and eight letters or digits ".par", beside their files), each folder under its lock when
// it can be had at once: a pair that was ready goes in place, the temporary files of a run
// stopped before are removed. For the plug-in's initialisation, so that after a restart each
// folder holds one run's pair and nothing else of stopped runs; a run settles its own folder
// as it takes the lock.
void completeLeftPairs();

}  // namespace exporting
