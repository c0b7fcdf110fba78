// The report dialog step of a run: options loaded, the period set to the current month, then
// (unless silent) dialog 20064 until it is cancelled or accepted with a warehouse that a
// settings pair assigns to a counterparty.
#include <cstdlib>
#include <cstring>

#include "dialog_controls.h"
#include "dialog_resources.h"
#include "host/fixed_text.h"
#include "host/host.h"
#include "host/mazovia.h"
#include "host/records.h"
#include "owned_dialog.h"
#include "report_object.h"

using namespace host::literals;

namespace report {

int32_t lastPickedWarehouse = 0;

namespace {

constexpr int32_t adjustOnField = 2;  // 51544 mode when the field itself reports
constexpr int32_t answerSettingsSaved = -2;
constexpr int32_t answerSettingsLeft = 1;

// The warehouse field's data is a 16-bit number inside the packed options record: copied,
// never dereferenced as an int16_t.
int16_t readNumber(const void* data) {
    int16_t n;
    std::memcpy(&n, data, sizeof n);
    return n;
}

void writeNumber(void* data, int16_t n) { std::memcpy(data, &n, sizeof n); }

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

int CExportWZDorv::setPeriodFromDate(const char* text) {
    host::FixedText<255> work;
    if (text && text[0] != '\0') work.assign(text);
    else host::todayText(work.data());
    work.terminate();

    int32_t year = 0, month = 0, day = 0;
    host::splitDate(work.c_str(), &year, &month, &day, 0);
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
    return 0;
}

int32_t CExportWZDorv::onReportDialogEvent(int16_t id, int16_t event) {
    if (id == dialog_id::listButton && event == eventChosen) {
        lastPickedWarehouse = host::warehouseList(lastPickedWarehouse, warehouseListNumber, 0);
        if (lastPickedWarehouse >= 0)
            if (void* field = controlData<void>(dialog_id::warehouseNumber))
                writeNumber(field, static_cast<int16_t>(lastPickedWarehouse));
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
        if (const char* from = controlData<char>(dialog_id::periodFrom)) {
            host::FixedText<8> typed;  // the field's data: 8 characters and a zero byte
            typed.assign(from);
            setPeriodFromDate(typed.c_str());
        }
        if (char* to = controlData<char>(dialog_id::periodTo)) std::memcpy(to, options.periodTo, sizeof options.periodTo);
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
    if (!silent || *silent != 0) return 0;

    for (;;) {
        if (runOwnedDialog(*this, reportDialogNumber, &options, host::Slot::reportDispatch) != dialog_id::ok)
            return 1;
        options.runCounterparty = 0;
        for (int pair = 0; pair < 3; ++pair) {
            if (options.sourceWarehouse == options.pairWarehouse[pair]) {
                options.runCounterparty = options.pairCounterparty[pair];
                break;
            }
        }
        if (options.runCounterparty != 0) break;
        logMessage("Ten magazyn nie ma przyporządkowanego kontrahenta!"_mz);
    }
    saveOptions();
    return 0;
}

}  // namespace report
