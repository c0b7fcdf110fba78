#include "wz_marking_hook.h"

#include <algorithm>
#include <cstddef>

#include "host/browse.h"
#include "host/entry_guard.h"
#include "host/host.h"
#include "host/mazovia.h"
#include "host/module_state.h"
#include "host/table_descriptor.h"
#include "host/tables.h"
#include "report/report_object.h"

using namespace host::literals;

namespace hooks {

namespace {

constexpr int16_t kindStart = -2;
constexpr int16_t kindKey = 1;
constexpr int16_t insertKey = 0x5200;
constexpr int16_t refused = -2;
constexpr int16_t symbolControl = 0x4105;
constexpr int16_t rowControl = 0x4001;
constexpr int32_t browseById = 6, browseBySymbol = 198;
// The dialog command that the start event sends once for each settings pair of the
// dialog's counterparty (52034 with 0x400, 2, 1).
constexpr int32_t pairMatchedCommand[] = {0x400, 2, 1};

// The marks of the host's WZ marking dialog: for the whole load, one marking dialog at a time.
struct WzMarks {
    static constexpr std::size_t most = 100;
    int16_t matchCount = 0;      // settings pairs of the dialog's counterparty at its start
    int16_t marked[most] = {};   // marked rows (row number + 1), without gaps; 0 = free
};

WzMarks wzMarks;

// Read through the link at each call, while our registration stands; never our own handler
// (registered again after a removal that was never made).
int16_t handOn(int32_t code, int32_t kind) {
    host::EventHandler* link = host::moduleState.eventHookLink;
    if (!link) return 0;
    const host::EventHandler previous = *link;
    if (!previous || previous == &WzMarkingHook) return 0;
    return HOST_CALL_THROUGH(0, "previousEventHandler", previous, code, kind);
}

// One pass along an index: the id of the first record with this symbol; false when the browse
// did not start or ended with the answer 0.
bool searchAlong(host::TableDescriptor* k4, int32_t index, const char* symbol, int32_t& id) {
    host::Browse browse;
    if (!browse.startWithoutKey(k4, index)) return false;
    const host::k4::Record record(k4->record);
    while (browse.next()) {
        if (symbol[0] != '\0' && host::compareTexts(host::k4::symbol(record), symbol, 0x7FFFFFFF) == 0) {
            id = host::k4::id(record);
            break;
        }
    }
    browse.end();
    return browse.lastAnswer() != 0;
}

// The id of the counterparty with this symbol (browse 6, then 198 over k4), 0 when none.
int32_t counterpartyWithSymbol(const char* symbol) {
    host::TableDescriptor* k4 = host::openPrepared(host::k4::info);
    if (!k4) {
        host::messageBox("Błąd"_mz, "Błąd operacji dyskowej w symbolu!"_mz, 1);
        return 0;
    }
    int32_t id = 0;
    if (!searchAlong(k4, browseById, symbol, id)) return 0;
    if (id != 0) return id;
    // The second pass's own success is not looked at: the id it found, or 0, is the answer.
    searchAlong(k4, browseBySymbol, symbol, id);
    return id;
}

// The start event: which settings pairs have the dialog's counterparty. False when table 44
// cannot be opened: the event is then answered 0 and not handed on.
bool startMarking(report::CExportWZDorv& report) {
    WzMarks& marks = wzMarks;
    marks.matchCount = 0;
    // Table 44 is opened and not read: a host that cannot give it ends the start event with
    // the message, before the marked rows are cleared and the options read.
    if (!host::openPrepared(host::tspr::info)) {
        host::messageBox("Błąd"_mz, "Błąd operacji dyskowej w Numer zamówienia zamiast symbolu!"_mz, 1);
        return false;
    }
    std::fill(std::begin(marks.marked), std::end(marks.marked), int16_t{0});
    report.loadOptions();

    char symbol[512] = {};
    if (const char* text = static_cast<const char*>(host::controlData(symbolControl)))
        host::copyText(symbol, text, 511);
    const int32_t id = counterpartyWithSymbol(symbol);
    if (id != 0) {
        for (const int pair : report::settingsPairs) {  // by value: the options are a packed record
            if (report.options.pairCounterparty[pair] != id) continue;
            host::dialogCommand(pairMatchedCommand[0], pairMatchedCommand[1], pairMatchedCommand[2]);
            ++marks.matchCount;
        }
    }
    return true;
}

// Insert on a row: unmark it (closing the gap) or mark it; false when the list is full.
bool toggleMark() {
    const auto* row = static_cast<const int16_t*>(host::controlData(rowControl));
    const auto value = static_cast<int16_t>((row ? *row : 0) + 1);
    int16_t (&marked)[WzMarks::most] = wzMarks.marked;
    int16_t* end = std::end(marked);
    if (int16_t* at = std::find(std::begin(marked), end, value); at != end) {
        std::copy(at + 1, end, at);
        end[-1] = 0;
        return true;
    }
    int16_t* free = std::find(std::begin(marked), end, int16_t{0});
    if (free == end) return false;
    *free = value;
    return true;
}

int16_t handle(int32_t code, int32_t kind) {
    // Not in place: after unregistration the host has freed the slot the link points at.
    if (!host::moduleInitialised()) return 0;
    report::CExportWZDorv report(report::interactiveFromHost());
    const auto k = static_cast<int16_t>(kind), c = static_cast<int16_t>(code);
    if (k == kindStart) {
        if (!startMarking(report)) return 0;
    } else if (k == kindKey && c == insertKey && wzMarks.matchCount != 0) {
        if (!toggleMark()) {
            host::messageBox("Uwaga", "Przekroczono 100 WZ!", 1);
            return refused;
        }
    }
    return handOn(code, kind);
}

}  // namespace

void resetWzMarks() { wzMarks = {}; }

PLUGIN_ENTRY_CALL int16_t WzMarkingHook(int32_t code, int32_t kind) {
    return host::guardedEntry(HOST_ENTRY(eventHook, WzMarkingHook, code, kind), int16_t{0},
                              [&] { return handle(code, kind); });
}

}  // namespace hooks
