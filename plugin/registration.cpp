#include "registration.h"

#include <cstring>
#include <iterator>

#include "attach.h"
#include "export/menu_entry.h"
#include "host/host.h"
#include "host/module_state.h"
#include "host/table_descriptor.h"
#include "host/tables.h"

namespace plugin {

static_assert(sizeof displayName == registrationNameSize, "registration writes the name whole");

int32_t checkRecordSizes() {
    host::RecordSizeChecks& checks = host::moduleState.recordSizes;
    // A second pass would add the same entries to the linked mismatches again, so a stored result
    // ends the call here.
    if (checks.result != host::RecordSizeChecks::notComputed) return checks.result;
    for (std::size_t i = 0; i < std::size(host::checkedTables); ++i) {
        const host::TableInfo& t = host::checkedTables[i];
        const host::TableDescriptor* d = host::openTable(t.number);
        host::TableSizeCheck& check = checks.tables[i];
        check.expectedSize = t.recordSize;
        // A table that does not open counts as size 0, which differs from any nonzero expected
        // size.
        check.foundSize = d ? d->recordSize : 0;
        check.name = t.name;
        if (check.foundSize != check.expectedSize) checks.mismatches.add(check);
    }
    checks.result = checks.mismatches.count();
    return checks.result;
}

int32_t checkHostVersion() {
    if (host::checkPluginModule(host::moduleState.ownModule, nullptr, 0) != 0) return -1;
    if (host::interfaceVersion() != requiredInterfaceVersion) return -1;
    if (checkRecordSizes() != 0) return -1;
    return 0;
}

namespace {

int32_t unregisterPlugin() {
    host::ModuleState& m = host::moduleState;
    if (m.hookedTable) {
        m.hookedTable->recordHook = m.savedRecordHook;
        // Null again, so a later initialisation puts the hook in anew.
        m.hookedTable = nullptr;
    }
    // A refused registration can leave services unbound: their steps are skipped.
    if (host::isBound(host::Slot::removeMenuEntry)) host::removeMenuEntry(exporting::reportMenuCommand);
    // Removed whenever it was registered, also when the host answered no link.
    if ((m.eventHookLink || m.eventHookRegistered) && host::isBound(host::Slot::removeEventHook))
        host::removeEventHook(eventHookNumber);
    m.lifecycle = host::Lifecycle::unregistered;
    return 0;
}

// With a callback: the tests of registration, in their order.
int32_t registerWith(host::HostCallback callback, void* record) {
    // Stored before the tests, so the load diagnostics can call it after a refusal too.
    host::moduleState.hostCallback = callback;
    // Copies 15 bytes, the terminator included, so the record needs that much room; a refused
    // registration leaves the name there as well.
    if (record) std::memcpy(record, displayName, sizeof displayName);
    if (host::moduleState.bindingMisses.missingCount != 0) return -1;  // before any host call
    if (checkHostVersion() != 0) return -1;
    return 0;
}

}  // namespace

int32_t registerPlugin(host::HostCallback callback, void* record) {
    if (!callback) return unregisterPlugin();

    const int32_t result = registerWith(callback, record);
    host::ModuleState& m = host::moduleState;
    // What initialisation put in place keeps working until unregistration takes it out.
    if (m.lifecycle != host::Lifecycle::initialised)
        m.lifecycle = result == 0 ? host::Lifecycle::registered : host::Lifecycle::refused;
    return result;
}

// Extends the list only: the result stored by checkRecordSizes stays as it was.
void addRecordHookMismatch(int32_t foundSize) {
    host::RecordSizeChecks& checks = host::moduleState.recordSizes;
    checks.recordHookTable.expectedSize = host::tsprDok::info.recordSize;
    checks.recordHookTable.foundSize = foundSize;
    checks.recordHookTable.name = host::tsprDok::info.name;
    checks.mismatches.add(checks.recordHookTable);
}

}  // namespace plugin
