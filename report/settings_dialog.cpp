// The settings dialog 20063: a counterparty for the warehouse of each settings pair, edited
// straight in the report object's options.
#include "dialog_controls.h"
#include "dialog_resources.h"
#include "host/mazovia.h"
#include "report_object.h"

using namespace host::literals;

namespace report {

namespace {

constexpr int32_t counterpartyList = 6;
constexpr int32_t adjustInSettings = 8;

// Writes the adjusted number back into the options, so what the dialog shows and what the report
// holds stay the same.
void refreshWarehouses(CExportWZDorv& report) {
    // The options are a packed record: its fields are read and written by value, never
    // through a reference.
    for (const int pair : settingsPairs) {
        const int16_t number = host::adjustWarehouse(report.options.pairWarehouse[pair], adjustInSettings);
        report.options.pairWarehouse[pair] = number;
        // The name below is read from the report's w3 record, so each pair's warehouse has to be
        // loaded before its field is filled.
        host::loadWarehouse(number);
        fillFieldOrUnset(dialog_id::pairWarehouseName[pair], host::w3::name(report.tables.w3Rec));
    }
    refreshDialog();
}

void refreshCounterparties(CExportWZDorv& report) {
    for (const int pair : settingsPairs) {
        const int32_t id = report.options.pairCounterparty[pair];
        const int16_t field = dialog_id::pairCounterpartySymbol[pair];
        // An id of 0 means none chosen: it is shown as unset without a lookup or a logged message.
        if (id == 0) {
            fillField(field, unsetText);
            continue;
        }
        *host::counterpartyKey() = id;
        // A missing counterparty is logged and its option set to 0, so the next refresh takes the
        // branch above and does not log it again.
        if (host::findCounterparty(-1) == 0) {
            host::FixedText<255> message;
            message.format("Brak kontrahenta: %d\nw rejestrze kontrahentow!!!", id);
            report.logMessage(message.c_str());
            report.options.pairCounterparty[pair] = 0;
            fillField(field, unsetText);
            continue;
        }
        // Found: its symbol as it is, also an empty one.
        char symbol[20];
        host::copyText(symbol, host::k4::symbol(report.tables.k4Rec), 16);
        fillField(field, symbol);
    }
    refreshDialog();
}

// Gives the pair whose control has this id, or -1 when none has; callers therefore test for >= 0.
int pairOf(const dialog_id::PairIds& ids, int16_t id) {
    for (const int pair : settingsPairs)
        if (ids[pair] == id) return pair;
    return -1;
}

}  // namespace

int32_t CExportWZDorv::onSettingsDialogEvent(int16_t id, int16_t event) {
    if (event == eventChosen) {
        if (const int pair = pairOf(dialog_id::pairWarehouseButton, id); pair >= 0) {
            // A negative answer stores 0 instead of keeping the earlier number, and the refresh
            // then passes that 0 through host::adjustWarehouse.
            const int16_t chosen = host::warehouseList(options.pairWarehouse[pair], warehouseListNumber, 0);
            options.pairWarehouse[pair] = chosen < 0 ? int16_t{0} : chosen;
            refreshWarehouses(*this);
            return answerListShown;
        }
        if (const int pair = pairOf(dialog_id::pairCounterpartyButton, id); pair >= 0) {
            // The list's answer is only tested for its sign; the id comes from the k4 record,
            // which is read after the list returns.
            options.pairCounterparty[pair] = host::counterpartyList(counterpartyList, 0, 0) < 0 ? 0 : host::k4::id(tables.k4Rec);
            refreshCounterparties(*this);
            return answerListShown;
        }
    }
    // Opening can already change the options, since both refreshes write back what they correct.
    if (event == eventOpen) {
        refreshWarehouses(*this);
        refreshCounterparties(*this);
    }
    return 0;
}

}  // namespace report
