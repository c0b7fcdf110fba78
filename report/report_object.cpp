#include "report_object.h"

#include <cstring>
#include <iterator>
#include <new>

#include "host/entry_guard.h"
#include "host/host.h"
#include "host/mazovia.h"
#include "host/table_descriptor.h"
#include "host/tables.h"

using namespace host::literals;

namespace report {

namespace {

// The report object's own operations, called by the host as member functions (GCC notes
// that thiscall is meant for class methods; these are the methods of the host's class).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
PLUGIN_MEMBER_CALL CExportWZDorv* destroyOperation(CExportWZDorv* self, uint32_t flags) {
    self->~CExportWZDorv();
    if (flags & 1u) ::operator delete(self);  // the deleting form also frees the storage
    return self;
}

// The host calls the dialog handlers from its dialog service: nothing thrown gets out.
PLUGIN_MEMBER_CALL int32_t reportDialogOperation(CExportWZDorv* self, int32_t id, int32_t event) {
    return host::guardedEntry(HOST_ENTRY(reportDialog, reportDialogOperation, self, id, event), int32_t{0}, [&] {
        return self->onReportDialogEvent(static_cast<int16_t>(id), static_cast<int16_t>(event));
    });
}

PLUGIN_MEMBER_CALL int32_t settingsDialogOperation(CExportWZDorv* self, int32_t id, int32_t event) {
    return host::guardedEntry(HOST_ENTRY(settingsDialog, settingsDialogOperation, self, id, event), int32_t{0}, [&] {
        return self->onSettingsDialogEvent(static_cast<int16_t>(id), static_cast<int16_t>(event));
    });
}
#pragma GCC diagnostic pop

// WDialogBase's table, entry by entry: for every entry the class inherits as it is, the host
// function it takes; the class's own entries are marked.
constexpr host::Slot ownEntry = host::Slot::count;
using S = host::Slot;

constexpr std::size_t destructorEntry = 0;
constexpr std::size_t reportDialogEntry = 1;
constexpr std::size_t settingsDialogEntry = 3;

constexpr host::Slot inheritedFrom[] = {
    ownEntry,         ownEntry,         S::dialogOp20958, ownEntry,
    S::dialogOp20960, S::dialogOp20961, S::dialogOp20962, S::dialogOp20963, S::dialogOp20964,
    S::dialogOp20965, S::dialogOp20966, S::dialogOp20957, S::dialogOp20948, S::dialogOp20949,
    S::dialogOp20950, S::dialogOp20951, S::dialogOp20952, S::dialogOp20953, S::dialogOp20954,
    S::dialogOp20955, S::dialogOp20956, S::dialogOp20947, S::dialogOp20938, S::dialogOp20939,
    S::dialogOp20940, S::dialogOp20941, S::dialogOp20942, S::dialogOp20943, S::dialogOp20944,
    S::dialogOp20945, S::dialogOp20946, S::dialogOp20937, S::dialogOp24002, S::dialogOp24003,
    S::dialogOp24004,
};
static_assert(std::size(inheritedFrom) == operationCount);
static_assert(inheritedFrom[destructorEntry] == ownEntry);
static_assert(inheritedFrom[reportDialogEntry] == ownEntry);
static_assert(inheritedFrom[settingsDialogEntry] == ownEntry);

// Filled from the bound slots, which never change after load.
const void* table[operationCount];

}  // namespace

const void* const* CExportWZDorv::operationTable() {
    for (std::size_t i = 0; i < operationCount; ++i)
        table[i] = inheritedFrom[i] == ownEntry ? nullptr : host::address(inheritedFrom[i]);
    table[destructorEntry] = reinterpret_cast<const void*>(&destroyOperation);
    table[reportDialogEntry] = reinterpret_cast<const void*>(&reportDialogOperation);
    table[settingsDialogEntry] = reinterpret_cast<const void*>(&settingsDialogOperation);
    return table;
}

CExportWZDorv::CExportWZDorv(int16_t interactiveMode) {
    host::constructDialogBase(this);
    base.operations = operationTable();  // the derived class's table, after the base's
    interactive = interactiveMode;
    std::memset(&options, 0, sizeof options);
}

CExportWZDorv::~CExportWZDorv() {
    host::releaseQuietly([this] { lists.release(); });
    host::releaseQuietly([this] { host::destroyDialogBase(this); });
}

TablesOpened CExportWZDorv::openTables() {
    if (tables.open()) return TablesOpened::all;
    logMessage("Błąd operacji dyskowej-Initial!\nOperacja niekompletna!"_mz);
    return TablesOpened::notAll;
}

int16_t interactiveFromHost() {
    const int32_t* silent = host::silentFlag();
    return silent && *silent == 0 ? 1 : 0;
}

}  // namespace report
