#include "order_number_hook.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "export/order_number.h"
#include "host/entry_guard.h"
#include "host/host.h"
#include "host/mazovia.h"
#include "host/module_state.h"
#include "host/tables.h"
#include "report/dialog_resources.h"
#include "report/report_object.h"

using namespace host::literals;

namespace hooks {

namespace {

constexpr int32_t documentEvent = 2001;
constexpr int32_t documentSubCode = 806;

struct HookCall {
    int32_t args[11];
    // Every call ends in the hook that was there before ours; without one, 0. Never in our
    // own: a module loaded again without unregistration may find itself there.
    int32_t handOn() const {
        const host::RecordHook previous = host::moduleState.savedRecordHook;
        if (!previous || previous == &OrderNumberHook) return 0;
        return HOST_CALL_THROUGH(0, "previousRecordHook", previous, args[0], args[1], args[2], args[3], args[4],
                                 args[5], args[6], args[7], args[8], args[9], args[10]);
    }
};

// The note rewritten as the head "Nr zam.:%s;" in 50 characters, then its old second half.
void writeNote(host::tspr::Record header, const char* orderNo) {
    char* note = host::tspr::note(header);
    char secondHalf[51];
    // The note's own text from character 50: nothing when it ends before, whatever the host
    // keeps after its terminator.
    const std::string_view text = host::tspr::noteText(header);
    const std::string_view old = text.substr(std::min<std::size_t>(text.size(), 50));
    std::memcpy(secondHalf, old.data(), old.size());
    secondHalf[old.size()] = '\0';
    char head[50];
    std::snprintf(head, sizeof head, "Nr zam.:%s;", orderNo);
    char rewritten[101];
    std::snprintf(rewritten, sizeof rewritten, "%-50.50s%-50.50s", head, secondHalf);
    std::memcpy(note, rewritten, sizeof rewritten);
}

// The settings pairs for one call: a report object of their own, holding the options file's
// pairs, that lives as long as this scope.
class SettingsPairsScope {
public:
    SettingsPairsScope() : report_(report::interactiveFromHost()) { report_.loadOptions(); }
    SettingsPairsScope(const SettingsPairsScope&) = delete;
    SettingsPairsScope& operator=(const SettingsPairsScope&) = delete;

    // A pair without a counterparty (0) is not set and matches no document.
    bool configured(int32_t counterparty) const {
        const report::ReportOptions& o = report_.options;
        for (const int pair : report::settingsPairs)  // by value: the options are a packed record
            if (o.pairCounterparty[pair] != 0 && o.pairCounterparty[pair] == counterparty) return true;
        return false;
    }

private:
    report::CExportWZDorv report_;
};

// The order number asked for, unless the document says not to, and written into its note.
void askOrderNumber(host::tspr::Record header) {
    if (host::tspr::noOrderPrompt(header) != 0) return;
    report::OrderNumberText orderNo;
    exporting::orderNumberFromNote(host::tspr::noteText(header), orderNo);
    if (host::runDialog(report::dialogResources(), report::orderNumberDialogNumber, orderNo.data(), 0) ==
        report::dialog_id::ok) {
        orderNo.terminate();
        writeNote(header, orderNo.c_str());
    }
}

int32_t handle(const HookCall& call) {
    // Reached when not in place (after unregistration, or through a field our module left in
    // an earlier load): what it put back gets the call, or nobody.
    if (!host::moduleInitialised()) return call.handOn();
    if (call.args[0] != documentEvent || call.args[1] != documentSubCode) return call.handOn();

    host::TableDescriptor* tspr = host::openPrepared(host::tspr::info);
    if (!tspr) {
        host::messageBox("Uwaga", "Błąd operacji dyskowej-mTspr!\nOperacja niekompletna!"_mz, 1);
        return call.handOn();
    }
    const host::tspr::Record header(tspr->record);
    {
        const SettingsPairsScope pairs;
        // Without a pair for the document's counterparty the call is handed on while the
        // pairs' report object lives.
        if (!pairs.configured(host::tspr::counterparty(header))) return call.handOn();
        askOrderNumber(header);
    }
    // With one, the object is gone before the call is handed on.
    return call.handOn();
}

}  // namespace

PLUGIN_ENTRY_CALL int32_t OrderNumberHook(int32_t event, int32_t sub, int32_t a3, int32_t a4, int32_t a5,
                                          int32_t a6, int32_t a7, int32_t a8, int32_t a9, int32_t a10,
                                          int32_t a11) {
    const HookCall call{{event, sub, a3, a4, a5, a6, a7, a8, a9, a10, a11}};
    // Whatever fails inside, the previous hook still gets the call.
    return host::guardedEntry(
        HOST_ENTRY(recordHook, OrderNumberHook, event, sub, a3, a4, a5, a6, a7, a8, a9, a10, a11), int32_t{0}, [&] {
            try {
                return handle(call);
            } catch (...) {
                return call.handOn();
            }
        });
}

}  // namespace hooks
