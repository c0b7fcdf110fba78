#pragma once
// CExportWZDorv, the report object: one carries a report run; short-lived ones serve the
// document hooks as holders of the options. It derives from the host's dialog class
// WDialogBase: the base part (table pointer and 4 bytes of the host's) comes first, built by
// host function 20902 and destroyed by 20903, and the host calls the object's operations
// through its table. Its parts: the run's tables, its work lists, its options and its message
// log; the run's scans and files belong to the layer above and take the parts they need.
#include <cstddef>
#include <cstdint>

#include "message_log.h"
#include "report_options.h"
#include "report_tables.h"
#include "work_lists.h"

namespace report {

// The WDialogBase part as the host lays it out.
struct DialogBasePart {
    const void* const* operations;
    uint32_t hostData;
};
static_assert(sizeof(DialogBasePart) == 8);

inline constexpr std::size_t operationCount = 35;

// What each step of the object did. A step that failed has said why through logMessage.
enum class TablesOpened { all, notAll };
enum class OptionsRead {
    fromFile,
    noFile,      // all zero, nothing said
    unreadable,  // all zero, said
};
enum class OptionsSaved {
    saved,         // and read back alike
    notSaved,      // said; the options in memory stay as they are
    notConfirmed,  // the file read was unreadable: nothing written, the user asked to accept again
};
enum class DialogChoice {
    accepted,        // with a warehouse a settings pair gives a counterparty
    cancelled,       // by the user: nothing said
    noCounterparty,  // a silent run without a stored counterparty: said
};
enum class PeriodSet {
    month,     // the month of the date
    notADate,  // the period as last set is back
};

class CExportWZDorv {
public:
    explicit CExportWZDorv(int16_t interactive);
    ~CExportWZDorv();
    CExportWZDorv(const CExportWZDorv&) = delete;
    CExportWZDorv& operator=(const CExportWZDorv&) = delete;

    TablesOpened openTables();
    // Message box when interactive, and one dated line in the log file, always.
    void logMessage(const char* text) const { messages().logMessage(text); }
    MessageLog messages() const { return MessageLog(interactive); }
    // The options from the options file, or all zero.
    OptionsRead loadOptions();
    // The options into the options file, read back to prove it, then put in place whole. After
    // a load that found the file unreadable the first save writes nothing and asks the user
    // to accept again.
    OptionsSaved saveOptions();

    // The report dialog step: the stored options, the current month, then the dialog unless
    // the run is silent.
    DialogChoice runReportDialog();
    // The period: the month of the date text, or of today for null or an empty text.
    PeriodSet setPeriodFromDate(const char* text);
    // Events of the report dialog (operation 1) and of the settings dialog (operation 3).
    int32_t onReportDialogEvent(int16_t id, int16_t event);
    int32_t onSettingsDialogEvent(int16_t id, int16_t event);

    // The table that the object's base part points at.
    static const void* const* operationTable();

    DialogBasePart base;
    // 1 when messages may be shown (the host not silent when the object was made), else 0.
    int16_t interactive;
    ReportTables tables;
    WorkLists lists;
    ReportOptions options;
    // The period as setPeriodFromDate last set it, to go back to.
    struct KeptPeriod {
        char from[sizeof(ReportOptions::periodFrom)];
        char to[sizeof(ReportOptions::periodTo)];
    } keptPeriod = {};
    // The last load found the options file unreadable and reset the options: the file is not
    // written over before the user accepts once more.
    bool unreadableOptionsFile = false;
};

// The base part is what the host's operations work on: it must come first.
static_assert(offsetof(CExportWZDorv, base) == 0);

// 1 when the host's silent-mode flag reads 0, otherwise 0: how every creator of a report
// object decides whether it may talk to the user.
int16_t interactiveFromHost();

}  // namespace report
