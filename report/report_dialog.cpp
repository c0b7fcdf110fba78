// The report dialog step of a run: options loaded, the period set to the current month, then
// (unless silent) dialog 20064 until it is cancelled or accepted with a warehouse that a
// settings pair assigns to a counterparty; a silent run goes on only with the stored one.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dialog_controls.h"
#include "dialog_resources.h"
#include "host/fixed_text.h"
#include "host/host.h"
#include "host/mazovia.h"
#include "host/tables.h"
#include "owned_dialog.h"
#include "report_dialog_state.h"
#include "report_object.h"

using namespace host::literals;

namespace report {

namespace {

constexpr int32_t adjustOnField = 2;  // 51544 mode when the field itself reports
constexpr int32_t answerSettingsSaved = -2;
constexpr int32_t answerSettingsLeft = 1;
const char* const noCounterpartyMessage = "Ten magazyn nie ma przyporządkowanego kontrahenta!"_mz;

// The warehouse field's data is a 16-bit number inside the packed options record: copied,
// never dereferenced as an int16_t.
int16_t readNumber(const void* data) {
    int16_t n;
    std::memcpy(&n, data, sizeof n);
    return n;
}

void writeNumber(void* data, int16_t n) { std::memcpy(data, &n, sizeof n); }

bool leapYear(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// What the host's split must give for a date: a year, a month 1-12 and a day of that month.
bool isDate(int32_t year, int32_t month, int32_t day) {
    static constexpr int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    return day <= (month == 2 && leapYear(year) ? 29 : days[month - 1]);
}

void refreshWarehouse(CExportWZDorv& report, int32_t mode) {
    void* field = controlData<void>(dialog_id::warehouseNumber);
    if (!field) return;
    const int16_t number = host::adjustWarehouse(readNumber(field), mode);
    writeNumber(field, number);
    host::loadWarehouse(number);
    fillFieldOrUnset(dialog_id::warehouseName, host::w3::name(report.tables.w3Rec));
    refreshDialog();
}

// F4: the warehouse list, starting at its last answer; the chosen warehouse into the field.
int32_t pickWarehouseFromList(CExportWZDorv& report) {
    int32_t& lastPicked = reportDialogState.lastPickedWarehouse;
    lastPicked = host::warehouseList(lastPicked, warehouseListNumber, 0);
    if (lastPicked >= 0)
        if (void* field = controlData<void>(dialog_id::warehouseNumber))
            writeNumber(field, static_cast<int16_t>(lastPicked));
    refreshWarehouse(report, adjustAfterList);
    return answerListShown;
}

// The dialog opens: the warehouse of the options, named.
int32_t showWarehouse(CExportWZDorv& report) {
    refreshWarehouse(report, adjustAfterList);
    return 0;
}

// A warehouse number typed or chosen in its field.
int32_t takeTypedWarehouse(CExportWZDorv& report) {
    refreshWarehouse(report, adjustOnField);
    return 0;
}

// F11: the settings dialog; its pairs saved when it is accepted (shown again when the save
// asks the user to accept once more).
int32_t editSettings(CExportWZDorv& report) {
    do {
        if (runOwnedDialog(report, settingsDialogNumber, nullptr, host::Slot::settingsDispatch) != dialog_id::ok)
            return answerSettingsLeft;
    } while (report.saveOptions() == OptionsSaved::notConfirmed);
    return answerSettingsSaved;
}

// A date chosen in a period field: the month of the first field's date, both fields showing it.
int32_t takeTypedPeriod(CExportWZDorv& report) {
    ReportOptions& options = report.options;
    if (char* from = controlData<char>(dialog_id::periodFrom)) {
        host::FixedText<8> typed;  // the field's data: 8 characters and a zero byte
        typed.assign(from);
        // No date: the field shows the period it had again.
        if (report.setPeriodFromDate(typed.c_str()) == PeriodSet::notADate)
            std::memmove(from, options.periodFrom, sizeof options.periodFrom);
    }
    // The fields' data may be the options record itself (the dialog runs on it): memmove.
    if (char* to = controlData<char>(dialog_id::periodTo)) std::memmove(to, options.periodTo, sizeof options.periodTo);
    // Two refreshes in a row on purpose, one for each of the two period fields written;
    // the host expects both, so do not fold them into one.
    refreshDialog();
    refreshDialog();
    return 0;
}

// The report dialog's events, each to its handler; the first row of the control and the event
// takes it, and an event no row takes is answered 0.
struct ReportDialogHandler {
    int16_t id;  // anyControl: whichever control the event names
    int16_t event;
    int32_t (*handle)(CExportWZDorv&);
};
constexpr int16_t anyControl = INT16_MIN;

constexpr ReportDialogHandler reportDialogHandlers[] = {
    {dialog_id::listButton, eventChosen, pickWarehouseFromList},
    {anyControl, eventOpen, showWarehouse},
    {dialog_id::warehouseNumber, eventField, takeTypedWarehouse},
    {dialog_id::warehouseNumber, eventChosen, takeTypedWarehouse},
    {dialog_id::settingsButton, eventChosen, editSettings},
    {dialog_id::periodFrom, eventChosen, takeTypedPeriod},
    {dialog_id::periodTo, eventChosen, takeTypedPeriod},
};

}  // namespace

ReportDialogState reportDialogState;

void resetReportDialogState() { reportDialogState = {}; }

PeriodSet CExportWZDorv::setPeriodFromDate(const char* text) {
    const bool typed = text && text[0] != '\0';
    host::FixedText<255> work;
    if (typed) work.assign(text);
    else host::todayText(work.data());
    work.terminate();

    // Cleared first: a host that cannot split the text may leave them as they were.
    int32_t year = 0, month = 0, day = 0;
    host::splitDate(work.c_str(), &year, &month, &day, 0);
    if (typed && !isDate(year, month, day)) {
        // The dialog's fields are the record: the typed text is already in periodFrom.
        std::memcpy(options.periodFrom, keptPeriod.from, sizeof options.periodFrom);
        std::memcpy(options.periodTo, keptPeriod.to, sizeof options.periodTo);
        return PeriodSet::notADate;
    }
    host::composeDate(options.periodFrom, year, month, 1, 0);
    options.periodFrom[sizeof options.periodFrom - 1] = '\0';

    // The month's last day: a day of the next month, back to its first, one day back.
    work.assign(options.periodFrom);
    host::shiftDate(work.c_str(), work.data(), 33);
    work.terminate();
    if (work.length() >= 8) work.data()[6] = '0', work.data()[7] = '1';
    host::shiftDate(work.c_str(), work.data(), -1);
    work.terminate();
    const int lastDay = work.length() >= 7 ? std::atoi(work.c_str() + 6) : 0;
    host::composeDate(options.periodTo, year, month, lastDay, 0);
    options.periodTo[sizeof options.periodTo - 1] = '\0';
    std::memcpy(keptPeriod.from, options.periodFrom, sizeof keptPeriod.from);
    std::memcpy(keptPeriod.to, options.periodTo, sizeof keptPeriod.to);
    return PeriodSet::month;
}

int32_t CExportWZDorv::onReportDialogEvent(int16_t id, int16_t event) {
    for (const ReportDialogHandler& h : reportDialogHandlers)
        if ((h.id == anyControl || h.id == id) && h.event == event) return h.handle(*this);
    return 0;
}

DialogChoice CExportWZDorv::runReportDialog() {
    loadOptions();
    setPeriodFromDate(nullptr);
    if (interactive != 1) {
        // Without a dialog the run takes the payer of the last accepted one; without one,
        // nothing is exported.
        if (options.runCounterparty != 0) return DialogChoice::accepted;
        logMessage(noCounterpartyMessage);
        return DialogChoice::noCounterparty;
    }

    for (;;) {
        if (runOwnedDialog(*this, reportDialogNumber, &options, host::Slot::reportDispatch) != dialog_id::ok)
            return DialogChoice::cancelled;
        options.runCounterparty = 0;
        for (const int pair : settingsPairs) {
            if (options.sourceWarehouse == options.pairWarehouse[pair]) {
                options.runCounterparty = options.pairCounterparty[pair];
                break;
            }
        }
        if (options.runCounterparty == 0) logMessage(noCounterpartyMessage);
        else if (saveOptions() != OptionsSaved::notConfirmed) break;
    }
    return DialogChoice::accepted;
}

}  // namespace report
