#include "initialisation.h"

#include "attach.h"
#include "export/export_files.h"
#include "export/menu_entry.h"
#include "hooks/order_number_hook.h"
#include "hooks/wz_marking_hook.h"
#include "host/fixed_text.h"
#include "host/host.h"
#include "host/mazovia.h"
#include "host/module_state.h"
#include "host/tables.h"
#include "registration.h"

using namespace host::literals;

namespace plugin {

namespace {

constexpr int32_t installedNotice = 1668;
constexpr int32_t settingsRead = 1, settingsWrite = 2;
constexpr char settingsSection[] = "ExportWZDorv";
constexpr char askedKey[] = "Pytaj";

}  // namespace

int32_t installRecordHook() {
    host::ModuleState& m = host::moduleState;
    if (m.hookedTable) return 0;
    host::TableDescriptor* table = host::openTable(host::tsprDok::info.number);
    if (table && table->recordSize == host::tsprDok::info.recordSize) {
        // Our own hook already there (the host loaded the module again without unregistering
        // it): handing on to it would call ourselves.
        m.savedRecordHook = table->recordHook == &hooks::OrderNumberHook ? nullptr : table->recordHook;
        table->recordHook = &hooks::OrderNumberHook;
        m.hookedTable = table;
        return 0;
    }
    addRecordHookMismatch(table ? table->recordSize : 0);
    return -1;
}

void showInstalledNotice() {
    // The host scans "%d" as a whole int: it gets a 32-bit variable, the notice its 16 bits.
    int32_t asked = 0;
    if (host::settings(settingsRead, settingsSection, askedKey, "%d", &asked) != 0) asked = 0;
    int16_t answer = static_cast<int16_t>(asked);
    if (answer != 0) return;

    host::FixedText<255> text;
    text.format("Zainstalowano wtyczkę do programu:\n%s"_mz, displayName);
    host::runNotice(installedNotice, &answer, 0, text.c_str());
    host::settings(settingsWrite, settingsSection, askedKey, "%d", static_cast<int32_t>(answer));
}

int32_t initialisePlugin() {
    host::ModuleState& m = host::moduleState;
    // A second initialisation would register event hook 537 again, and the new link would
    // lead the hook to itself.
    if (m.lifecycle == host::Lifecycle::initialised) return 0;
    // Only a registered plug-in is initialised: after a refusal host functions may be unbound
    // and the host's tables of other record sizes.
    if (m.lifecycle != host::Lifecycle::registered) return -1;
    if (installRecordHook() != 0) {
        host::showText("Program wymaga nowszej wtyczki!"_mz);
        return -1;
    }
    host::addMenuEntry(&exporting::menuEntry);
    m.eventHookLink = host::addEventHook(eventHookNumber, &hooks::WzMarkingHook);
    m.eventHookRegistered = true;
    m.lifecycle = host::Lifecycle::initialised;
    showInstalledNotice();
    // A pair of export files a stopped run left half in place is completed before anyone reads it.
    exporting::completeLeftPairs();
    return 0;
}

}  // namespace plugin
