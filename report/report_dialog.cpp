// The report dialog step of a run: options loaded, the period set to the current month, then
// (unless silent) dialog 20064 until it is cancelled or accepted with a warehouse that a
// settings pair assigns to a counterparty; a silent run goes on only with the stored one.
#include <cstdlib>
#include <cstring>

#include "dialog_controls.h"
#include "dialog_resources.h"
#include "host/fixed_text.h"
#include "host/host.h"
#include "host/mazovia.h"
#include "host/tables.h"
#include "owned_dialog.h"
#include "report_dialog.h"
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
    showText(dialog_id::warehouseName, host::w3::name(report.w3Rec));
    refreshDialog();
}

}  // namespace

ReportDialogState reportDialogState;

void resetReportDialogState() { reportDialogState = {}; }

int CExportWZDorv::setPeriodFromDate(const char* text) {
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
        std::memcpy(options.periodFrom, keptPeriodFrom, sizeof options.periodFrom);
        std::memcpy(options.periodTo, keptPeriodTo, sizeof options.periodTo);
        return 1;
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
    std::memcpy(keptPeriodFrom, options.periodFrom, sizeof keptPeriodFrom);
    std::memcpy(keptPeriodTo, options.periodTo, sizeof keptPeriodTo);
    return 0;
}

int32_t CExportWZDorv::onReportDialogEvent(int16_t id, int16_t event) {
    if (id == dialog_id::listButton && event == eventChosen) {
        int32_t& lastPicked = reportDialogState.lastPickedWarehouse;
        lastPicked = host::warehouseList(lastPicked, warehouseListNumber, 0);
        if (lastPicked >= 0)
            if (void* field = controlData<void>(dialog_id::warehouseNumber))
                writeNumber(field, static_cast<int16_t>(lastPicked));
        refreshWarehouse(*this, adjustAfterList);
        return answerListShown;
    }
    if (event == eventOpen) {
        refreshWarehouse(*this, adjustAfterList);
        return 0;
    }
    if (id == dialog_id::warehouseNumber && (event == eventField || event == eventChosen)) {
        refreshWarehouse(*this, adjustOnField);
        return 0;
    }
    if (id == dialog_id::settingsButton && event == eventChosen) {
        if (runOwnedDialog(*this, settingsDialogNumber, nullptr, host::Slot::settingsDispatch) != dialog_id::ok)
            return answerSettingsLeft;
        saveOptions();
        return answerSettingsSaved;
    }
    if ((id == dialog_id::periodFrom || id == dialog_id::periodTo) && event == eventChosen) {
        if (char* from = controlData<char>(dialog_id::periodFrom)) {
            host::FixedText<8> typed;  // the field's data: 8 characters and a zero byte
            typed.assign(from);
            // No date: the field shows the period it had again.
            if (setPeriodFromDate(typed.c_str()) != 0) std::memmove(from, options.periodFrom, sizeof options.periodFrom);
        }
        // The fields' data may be the options record itself (the dialog runs on it): memmove.
        if (char* to = controlData<char>(dialog_id::periodTo)) std::memmove(to, options.periodTo, sizeof options.periodTo);
        // Two refreshes in a row on purpose, one for each of the two period fields written;
        // the host expects both, so do not fold them into one.
        refreshDialog();
        refreshDialog();
        return 0;
    }
    return 0;
}

int CExportWZDorv::runReportDialog() {
    loadOptions();
    setPeriodFromDate(nullptr);
    const int32_t* silent = host::silentFlag();
    if (!silent || *silent != 0) {
        // Without a dialog the run takes the payer of the last accepted one; without one,
        // nothing is exported.
        if (options.runCounterparty != 0) return 0;
        logMessage(noCounterpartyMessage);
        return 1;
    }

    for (;;) {
        if (runOwnedDialog(*this, reportDialogNumber, &options, host::Slot::reportDispatch) != dialog_id::ok)
            return 1;
        options.runCounterparty = 0;
        for (const int pair : settingsPairs) {
            if (options.sourceWarehouse == options.pairWarehouse[pair]) {
                options.runCounterparty = options.pairCounterparty[pair];
                break;
            }
        }
        if (options.runCounterparty != 0) break;
        logMessage(noCounterpartyMessage);
    }
    saveOptions();
    return 0;
}

}  // namespace report
