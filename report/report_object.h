#pragma once
// CExportWZDorv, the report object: one carries a report run; short-lived ones serve the
// document hooks as holders of the options. It derives from the host's dialog class
// WDialogBase: the base part (table pointer and 4 bytes of the host's) comes first, built by
// host function 20902 and destroyed by 20903, and the host calls the object's operations
// through its table.
#include <cstddef>
#include <cstdint>

#include "export_records.h"
#include "host/calling_conventions.h"
#include "host/host_list.h"
#include "host/table_descriptor.h"
#include "host/tables.h"
#include "report_options.h"

namespace exporting {
class SummaryIndex;
class WzLookups;
}  // namespace exporting

namespace report {

// The WDialogBase part as the host lays it out.
struct DialogBasePart {
    const void* const* operations;
    uint32_t hostData;
};
static_assert(sizeof(DialogBasePart) == 8);

inline constexpr std::size_t operationCount = 35;

// How the scans work. The shipped run uses the defaults; the others give the same files and
// serve to measure what the defaults save.
struct ExportPolicy {
    bool lookUpEveryLine = false;  // the delivery place and article index asked for every row
    bool nestedMatching = false;   // every row compared for each link, the summary searched line by line
};

class CExportWZDorv {
public:
    explicit CExportWZDorv(int16_t interactive);
    ~CExportWZDorv();
    CExportWZDorv(const CExportWZDorv&) = delete;
    CExportWZDorv& operator=(const CExportWZDorv&) = delete;

    // 0 when the six tables are open and their record buffers taken; 1 after reporting.
    int openTables();
    // Message box when interactive, and one dated line in the log file, always.
    void logMessage(const char* text);
    // The log line of a message alone, without a box.
    void appendToLog(const char* text);
    // The options from the options file, or all zero. Always 1.
    int loadOptions();
    // The options into the options file, read back to prove it. Always 1.
    int saveOptions();

    // The run: tables, dialog, the scans, both files; 1 when a step before the files stopped it.
    int runExport();
    // The scans and both files for the chosen payer, warehouse and period: 0 when both files
    // were written, 1 when a scan ran out of memory (said, nothing written), 2 when a file was
    // not written (said).
    int exportPeriod();
    // The report dialog step: 0 to go on, 1 when the user cancelled or a silent run has no
    // counterparty.
    int runReportDialog();
    // The period: the month of the date text, or of today for null or an empty text. A text
    // the host cannot read as a date puts back the period as last set and answers 1.
    int setPeriodFromDate(const char* text);
    // Events of the report dialog (operation 1) and of the settings dialog (operation 3).
    int32_t onReportDialogEvent(int16_t id, int16_t event);
    int32_t onSettingsDialogEvent(int16_t id, int16_t event);

    // The work lists back to the host's memory service; each is empty afterwards.
    void releaseLists();

    // The invoice scan's walk: the WZ-link lines of the run's counterparty's invoices in the
    // period, in the order the host gives them, into links, and the documents they name. 1,
    // with every list released, when the host had no memory for them.
    int collectLinks();
    // The WZ scan: one row per issued line from the source warehouse of the run's
    // counterparty's documents that a kept link names; other documents' lines are not read.
    // 1, with every list released, when the host had no memory for a row.
    int collectWzRows();
    // Appends a row for the current line and document header to the linked document's rows,
    // its delivery place and article index from the scan's look-ups; 1 when no memory was left.
    int addExportRow(host::tsprDok::Record line, host::tspr::Record header, exporting::WzLookups& lookups,
                     LinkedDocument& document);
    // The matches: for each kept link in order, the rows of its document in row order, into
    // matched and summary. 1, with every list released, when the host had no memory for the
    // matches or a summary line.
    int matchInvoices();
    // Adds the match of row `row` and link `link` and adds the row into the summary; 1 when
    // memory ran out.
    int addMatch(int32_t row, int32_t link, exporting::SummaryIndex& summaries);
    // The detailed and the summary file; 0 when written and found whole on disk, 1 when
    // nothing to write, no file, or a write that did not reach the disk (the previous file
    // then stays as it was).
    int writeDetailFile();
    int writeSummaryFile();

    // The table that the object's base part points at.
    static const void* const* operationTable();

    DialogBasePart base;
    int16_t interactive;
    host::TableDescriptor* tsprTable = nullptr;
    host::tspr::Record tsprRec;
    host::TableDescriptor* tsprDokTable = nullptr;
    host::tsprDok::Record tsprDokRec;
    host::TableDescriptor* ofakTable = nullptr;
    host::ofak::Record ofakRec;
    host::w3::Record w3Rec;
    host::TableDescriptor* w3Table = nullptr;
    host::k4::Record k4Rec;
    host::TableDescriptor* k4Table = nullptr;
    host::k9::Record k9Rec;
    host::TableDescriptor* k9Table = nullptr;
    // The work lists: the period's link lines, the documents they name (by key), the rows of
    // those documents, the matches, the summary lines.
    host::HostList<KeptLink> links;
    host::HostList<LinkedDocument> documents;
    host::HostList<ExportRow> rows;
    host::HostList<MatchedLine> matched;
    host::HostList<SummaryLine> summary;
    ExportPolicy policy;
    ReportOptions options;
    // The period as setPeriodFromDate last set it, to go back to.
    char keptPeriodFrom[sizeof(ReportOptions::periodFrom)] = {};
    char keptPeriodTo[sizeof(ReportOptions::periodTo)] = {};
};

// The base part is what the host's operations work on: it must come first.
static_assert(offsetof(CExportWZDorv, base) == 0);

// 1 when the host's silent-mode flag reads 0, otherwise 0: how every creator of a report
// object decides whether it may talk to the user.
int16_t interactiveFromHost();

}  // namespace report
