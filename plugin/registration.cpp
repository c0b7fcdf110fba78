#include "registration.h"

#include <cstring>
#include <iterator>

#include "host/binding.h"
#include "host/host.h"
#include "host/table_descriptor.h"
#include "module_state.h"

namespace plugin {

namespace {

struct TestedTable {
    int32_t number;
    const char* name;
    int32_t expectedSize;
};

// The host tables read at fixed record positions, in test order.
constexpr TestedTable testedTables[] = {
    {44, "Tspr", 1469}, {45, "Tspr_dok", 515}, {201, "Ofak", 536},
    {35, "k4", 1536},   {49, "k9", 1024},      {48, "w3", 216},
};
constexpr int32_t notComputed = -1;

TableSizeCheck sizeChecks[std::size(testedTables)];
// Table 45 as the record-hook installation found it.
TableSizeCheck recordHookCheck;
int32_t recordSizesResult = notComputed;

}  // namespace

SizeMismatchList sizeMismatches;

void SizeMismatchList::add(TableSizeCheck& entry) {
    for (TableSizeCheck* e = first; e; e = e->next)
        if (e == &entry) return;
    entry.next = nullptr;
    if (last) last->next = &entry;
    else first = &entry;
    last = &entry;
}

int32_t SizeMismatchList::count() const {
    int32_t n = 0;
    for (const TableSizeCheck* e = first; e; e = e->next) ++n;
    return n;
}

int32_t checkRecordSizes() {
    if (recordSizesResult != notComputed) return recordSizesResult;
    for (std::size_t i = 0; i < std::size(testedTables); ++i) {
        const TestedTable& t = testedTables[i];
        const host::TableDescriptor* d = host::openTable(t.number);
        TableSizeCheck& check = sizeChecks[i];
        check.expectedSize = t.expectedSize;
        check.foundSize = d ? d->recordSize : 0;
        check.name = t.name;
        if (check.foundSize != check.expectedSize) sizeMismatches.add(check);
    }
    recordSizesResult = sizeMismatches.count();
    return recordSizesResult;
}

int32_t checkHostVersion() {
    if (host::checkPluginModule(moduleState.ownModule, nullptr, 0) != 0) return -1;
    if (host::interfaceVersion() != requiredInterfaceVersion) return -1;
    if (checkRecordSizes() != 0) return -1;
    return 0;
}

namespace {

int32_t unregisterPlugin() {
    ModuleState& m = moduleState;
    if (m.hookedTable) {
        m.hookedTable->recordHook = m.savedRecordHook;
        m.hookedTable = nullptr;
    }
    // A refused registration can leave services unbound: their steps are skipped.
    if (host::isBound(host::Slot::removeMenuEntry)) host::removeMenuEntry(menuCommand);
    // Removed whenever it was registered, also when the host answered no link.
    if ((m.eventHookLink || m.eventHookRegistered) && host::isBound(host::Slot::removeEventHook))
        host::removeEventHook(eventHookNumber);
    m.lifecycle = Lifecycle::unregistered;
    return 0;
}

// With a callback: the tests of registration, in their order.
int32_t registerWith(host::HostCallback callback, void* record) {
    moduleState.hostCallback = callback;
    if (record) std::memcpy(record, displayName, sizeof displayName);
    if (host::bindingMisses.missingCount != 0) return -1;  // before any host call
    if (checkHostVersion() != 0) return -1;
    return 0;
}

}  // namespace

int32_t registerPlugin(host::HostCallback callback, void* record) {
    if (!callback) return unregisterPlugin();

    const int32_t result = registerWith(callback, record);
    // What initialisation put in place keeps working until unregistration takes it out.
    if (moduleState.lifecycle != Lifecycle::initialised)
        moduleState.lifecycle = result == 0 ? Lifecycle::registered : Lifecycle::refused;
    return result;
}

void addRecordHookMismatch(int32_t foundSize) {
    recordHookCheck.expectedSize = 515;
    recordHookCheck.foundSize = foundSize;
    recordHookCheck.name = "Tspr_dok";
    sizeMismatches.add(recordHookCheck);
}

void resetRegistrationState() {
    sizeMismatches = {};
    for (TableSizeCheck& c : sizeChecks) c = {};
    recordHookCheck = {};
    recordSizesResult = notComputed;
}

}  // namespace plugin
