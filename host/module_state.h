#pragma once
// What attach, binding, registration and initialisation leave for the whole load, in one
// aggregate: zero at load, and back to that by resetModuleState(). It lies in the bottom layer
// because the layers above read it (the lifecycle, the bound slots, the links the hooks hand
// on through); each part is written by its owner. State that only one layer's code uses lies
// with that code (the report dialog's, the marking hook's); one reset in the top layer puts
// all of it back at once, for the tests' fixtures and the benchmark.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "fixed_text.h"
#include "host_types.h"
#include "slots.h"
#include "table_descriptor.h"
#include "tables.h"

namespace host {

// How far the host has taken the plug-in in this load; it decides what each entry point may
// do. Hooks and the menu command do their work only while initialised: only then are all host
// functions bound (registration refuses otherwise) and the links they hand on through valid.
enum class Lifecycle : uint8_t {
    loaded,        // never registered in this load
    refused,       // the last registration answered -1
    registered,    // the last registration answered 0, no unregistration since
    initialised,   // registered, and the hooks and the menu entry are in place
    unregistered,  // unregistered since the last registration
};

struct BindingMisses {
    int32_t missingCount = 0;         // every miss, also beyond the eight kept
    uint16_t missingOrdinals[8] = {};  // the first eight misses, in binding order
};

// One tested host table; entries whose sizes differ are chained into the mismatch list.
struct TableSizeCheck {
    int32_t expectedSize;
    int32_t foundSize;      // 0 when the host has no such table
    const char* name;
    TableSizeCheck* next;
};

struct SizeMismatchList {
    TableSizeCheck* first = nullptr;
    TableSizeCheck* last = nullptr;
    void add(TableSizeCheck& entry);  // at the end; an entry already listed is not added again
    int32_t count() const;
};

// What registration found of the host's record sizes, kept for the load diagnostics.
struct RecordSizeChecks {
    static constexpr int32_t notComputed = -1;
    TableSizeCheck tables[std::size(checkedTables)] = {};  // in checkedTables' order
    TableSizeCheck recordHookTable = {};  // table 45 as the record-hook installation found it
    SizeMismatchList mismatches;
    int32_t result = notComputed;         // the number of mismatches, once computed
};

struct ModuleState {
    // Attach.
    void* ownModule = nullptr;
    FixedText<299> modulePath;             // as the system reports it, always terminated
    const char* moduleBaseName = "";       // into modulePath: the name without directories
    void* hostModule = nullptr;            // LODMAR, null when not loaded
    HostCallback hostCallback = nullptr;   // 30006 at attach, then the registration callback
    // The mask of the module's feature record, which the host may rewrite after load.
    const volatile uint32_t* missingHostFeatures = nullptr;
    // Binding.
    void* slots[slotCount] = {};           // null where the host has no such entry point
    BindingMisses bindingMisses;
    // Registration and initialisation.
    RecordSizeChecks recordSizes;
    Lifecycle lifecycle = Lifecycle::loaded;
    TableDescriptor* hookedTable = nullptr;  // table 45 while our record hook is in it
    RecordHook savedRecordHook = nullptr;    // the hook found there before ours
    EventHandler* eventHookLink = nullptr;   // 52020's answer for event hook 537
    bool eventHookRegistered = false;        // 52020 was called, whatever it answered
};

extern ModuleState moduleState;

// Back to the state of a fresh load: nothing bound, nothing registered.
void resetModuleState();

// Whether the hooks and the menu entry are in place and theirs to serve.
inline bool moduleInitialised() { return moduleState.lifecycle == Lifecycle::initialised; }

}  // namespace host
