// The report run: the menu command builds the report object, holds the host's state bit
// 0x8000 for the run and gives everything back on every way out; then the run itself, its
// tables, the report dialog, the scans and the files in order.
#include "export_run.h"

#include <new>

#include "export_files.h"
#include "host/entry_guard.h"
#include "host/host.h"
#include "host/mazovia.h"
#include "host/module_state.h"
#include "invoice_matching.h"
#include "menu_entry.h"
#include "wz_collection.h"

using namespace host::literals;

namespace exporting {

namespace {

constexpr uint16_t runningBit = 0x8000;

const char* const outOfMemory = "Brak pamięci!\nOperacja niekompletna!"_mz;

// Sets the state bit for the run when it was clear, and clears it again afterwards.
class StateBitScope {
public:
    StateBitScope() : wasSet_((host::stateWord() & runningBit) != 0) {
        if (!wasSet_) host::changeStateBits(runningBit, 1);
    }
    ~StateBitScope() {
        if (!wasSet_) host::releaseQuietly([] { host::changeStateBits(runningBit, 0); });
    }
    StateBitScope(const StateBitScope&) = delete;
    StateBitScope& operator=(const StateBitScope&) = delete;

private:
    bool wasSet_;
};

}  // namespace

const MenuEntry menuEntry = {0, 8, 'D', "Raport WZ ~D~orv", reportMenuCommand, 0, &runReportCommand, 0};

PLUGIN_ENTRY_CALL int32_t runReportCommand() {
    return host::guardedEntry(HOST_ENTRY(menuCommand, runReportCommand), int32_t{0}, [] {
        // Only while initialised are all host functions bound and the entry ours to serve.
        if (!host::moduleInitialised()) return int32_t{0};
        report::CExportWZDorv report(report::interactiveFromHost());
        {
            StateBitScope running;
            // Not looked at: a run that stopped has said why (or the user stopped it), and the
            // command answers 0 either way.
            try {
                runExport(report);
            } catch (const std::bad_alloc&) {
                // Out of memory outside the scans and the files (a dialog, the options): no
                // export file was touched.
                report.lists.release();
                report.logMessage(outOfMemory);
            }
        }
        // The lists go back as soon as the run is over, before the object's dialog base goes
        // (20903); the destructor gives back only what an exception left behind.
        report.lists.release();
        return int32_t{0};
    });
}

using report::CExportWZDorv;

namespace {

// A scan that ran out of memory: the box is shown also in silent mode, and one log line
// leaves a trace of the run.
void reportScanFailure(const CExportWZDorv& report, const char* text) {
    host::messageBox("Uwaga", text, 1);
    report.messages().appendToLog(text);
}

// A scan that ran out of the plug-in's own memory ends as one the host's memory service
// failed: with every list released, as not done.
template <class Scan>
bool scanDone(CExportWZDorv& report, Scan scan) {
    try {
        return scan() == ScanResult::done;
    } catch (const std::bad_alloc&) {
        report.lists.release();
        return false;
    }
}

}  // namespace

RunResult runExport(CExportWZDorv& report) {
    if (report.openTables() != report::TablesOpened::all) return RunResult::stopped;
    if (report.runReportDialog() != report::DialogChoice::accepted) return RunResult::stopped;
    return exportPeriod(report) == PeriodExport::scanFailed ? RunResult::stopped : RunResult::reachedFiles;
}

PeriodExport exportPeriod(CExportWZDorv& report) {
    const report::ReportTables& tables = report.tables;
    const report::ReportOptions& options = report.options;
    report::WorkLists& lists = report.lists;
    const report::MessageLog log = report.messages();
    // The period's links first: the WZ scan then reads the lines only of the documents they
    // name. Walking them is the invoice scan's part, and so is its failure.
    if (!scanDone(report, [&] { return collectLinks(tables, options, lists); })) {
        reportScanFailure(report, "Błąd w trakcie przeglądania faktur!"_mz);
        return PeriodExport::scanFailed;
    }
    if (!scanDone(report, [&] { return collectWzRows(tables, options, lists, log); })) {
        reportScanFailure(report, "Błąd w trakcie przeglądania WZ!"_mz);
        return PeriodExport::scanFailed;
    }
    if (!scanDone(report, [&] { return matchInvoices(lists, log); })) {
        reportScanFailure(report, "Błąd w trakcie przeglądania faktur!"_mz);
        return PeriodExport::scanFailed;
    }
    const ExportFilesResult files = writeExportFiles(tables, options, lists, log);
    return files.detail == FileResult::written && files.summary == FileResult::written ? PeriodExport::filesWritten
                                                                                       : PeriodExport::fileNotWritten;
}

}  // namespace exporting
