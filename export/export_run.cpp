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
    // A host that raised on the clearing, before it cleared, is asked again a few times.
    ~StateBitScope() {
        if (wasSet_) return;
        bool cleared = false;
        for (int attempt = 0; attempt < 4 && !cleared; ++attempt)
            host::releaseQuietly([&] {
                host::changeStateBits(runningBit, 0);
                cleared = true;
            });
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
        FilesProgress progress;
        int16_t interactive = 0;  // silent, until the host has said otherwise
        try {
            interactive = report::interactiveFromHost();
            report::CExportWZDorv report(interactive);
            try {
                StateBitScope running;
                // Not looked at: a run that stopped has said why (or the user stopped it), and
                // the command answers 0 either way.
                try {
                    try {
                        runExport(report, &progress);
                    } catch (const std::bad_alloc&) {
                        // Out of memory outside the scans and the files (a dialog, the options):
                        // no export file was touched.
                        report.lists.release();
                        report.logMessage(outOfMemory);
                    }
                } catch (const host::HostRaised&) {
                    // The step is unwound: what it held is given back, its files not put in
                    // place are removed. A fault goes back to the host after this (entry_guard.h).
                    host::releaseQuietly([&] { report.lists.release(); });
                    tellRunEndedByHost(report.messages(), &report, progress);
                }
            } catch (const host::HostRaised&) {
                // The host raised as the run's state bit was set: the run had not begun.
                tellRunEndedByHost(report.messages(), &report, progress);
            }
            // The lists go back as soon as the run is over, before the object's dialog base
            // goes (20903); the destructor gives back only what an exception left behind. The
            // run has said how it ended: a host that raises here gets its fault back.
            host::releaseQuietly([&] { report.lists.release(); });
        } catch (const host::HostRaised&) {
            // Before the run had its report object (the silent flag, the dialog base).
            tellRunEndedByHost(report::MessageLog(interactive), nullptr, progress);
        }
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

RunResult runExport(CExportWZDorv& report, FilesProgress* progress) {
    if (report.openTables() != report::TablesOpened::all) return RunResult::stopped;
    if (report.runReportDialog() != report::DialogChoice::accepted) return RunResult::stopped;
    return exportPeriod(report, progress) == PeriodExport::scanFailed ? RunResult::stopped : RunResult::reachedFiles;
}

PeriodExport exportPeriod(CExportWZDorv& report, FilesProgress* progress) {
    if (progress) progress->chosen = true;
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
    const ExportFilesResult files = writeExportFiles(tables, options, lists, log, progress);
    return files.detail == FileResult::written && files.summary == FileResult::written ? PeriodExport::filesWritten
                                                                                       : PeriodExport::fileNotWritten;
}

namespace {

const char* const endedByHost = "Błąd programu w trakcie raportu!\nOperacja niekompletna!"_mz;

}  // namespace

void tellRunEndedByHost(const report::MessageLog& log, const CExportWZDorv* report, const FilesProgress& progress) {
    if (!log.logMessageApart(endedByHost)) return;
    const std::pair<const FileProgress*, bool> files[] = {{&progress.detail, false}, {&progress.summary, true}};
    for (const auto& [file, summary] : files) {
        if (file->stage == FileProgress::Stage::told) continue;
        host::FixedText<maxPathLength> path = file->path;
        if (file->stage == FileProgress::Stage::none) {
            // Not named yet: a run that has chosen its files names them now, if the host lets it.
            bool named = false;
            if (progress.chosen && report)
                host::releaseQuietly([&] { named = exportFileName(report->tables, report->options, summary, path); });
            if (!named) continue;
        }
        host::FixedText<1023> message;
        if (file->stage == FileProgress::Stage::placed)
            message.format(wroteFile, path.c_str(), file->count);
        else
            message.format(cannotWriteFile, path.c_str());
        if (!log.logMessageApart(message.c_str())) return;
    }
}

}  // namespace exporting
