#pragma once
// CExportWZDorv, the report object: one carries a report run; short-lived ones serve the
// document hooks as holders of the options. It derives from the host's dialog class
// WDialogBase: the base part (table pointer and 4 bytes of the host's) comes first, built by
// host function 20902 and destroyed by 20903, and the host calls the object's operations
// through its table. The run's scans and files belong to the layer above, and work on the
// object's tables, work lists, options and policy.
#include <cstddef>
#include <cstdint>

#include "export_records.h"
#include "host/calling_conventions.h"
#include "host/host_list.h"
#include "host/table_descriptor.h"
#include "host/tables.h"
#include "report_options.h"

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
    // those documents, the matches, the summary lines. A few links and their documents are
    // kept in the object itself: a run with nothing to match asks the host for no memory.
    static constexpr int32_t linksKeptInline = 8;
    host::HostList<KeptLink, linksKeptInline> links;
    host::HostList<LinkedDocument, linksKeptInline> documents;
    host::HostList<ExportRow> rows;
    host::HostList<MatchedLine> matched;
    host::HostList<SummaryLine> summary;
    // Link lines naming the reported WZ that the walk did not keep, since no document they
    // name has a line to export (only when the host had no room for every link).
    int32_t unkeptReportedLinks = 0;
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
