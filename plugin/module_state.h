#pragma once
// State of the loaded module, one instance per load, zero at load.
#include <cstdint>

#include "host/fixed_text.h"
#include "host/host_types.h"
#include "host/table_descriptor.h"

namespace plugin {

inline constexpr char displayName[] = "Raport WZ Dorv";  // ASCII: the same bytes in Mazovia
static_assert(sizeof displayName == 15);
inline constexpr int32_t menuCommand = 31036;
inline constexpr int32_t eventHookNumber = 537;
inline constexpr int32_t requiredInterfaceVersion = 112;
inline constexpr uint16_t hostCallbackOrdinal = 30006;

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

struct ModuleState {
    void* ownModule = nullptr;
    host::FixedText<299> modulePath;       // as the system reports it, always terminated
    const char* moduleBaseName = "";       // into modulePath: the name without directories
    void* hostModule = nullptr;            // LODMAR, null when not loaded
    host::HostCallback hostCallback = nullptr;  // 30006 at attach, then the registration callback
    host::TableDescriptor* hookedTable = nullptr;  // table 45 while our record hook is in it
    host::RecordHook savedRecordHook = nullptr;    // the hook found there before ours
    host::EventHandler* eventHookLink = nullptr;   // 52020's answer for event hook 537
    bool eventHookRegistered = false;  // 52020 was called, whatever it answered
    Lifecycle lifecycle = Lifecycle::loaded;
};

extern ModuleState moduleState;

inline bool initialised() { return moduleState.lifecycle == Lifecycle::initialised; }

// The features record the host looks for in the module's writable data: the mask of
// features the host lacks, then the host module's name. The host may rewrite the mask after
// load, so it is read as memory, never as the constant it starts as.
#pragma pack(push, 1)
struct FeatureRecord {
    volatile uint32_t missingHostFeatures;
    char hostModuleName[7];
};
#pragma pack(pop)
static_assert(sizeof(FeatureRecord) == 11);

extern FeatureRecord featureRecord;

inline uint32_t missingHostFeatures() { return featureRecord.missingHostFeatures; }

// Attach work: own module and file name, base name, host module and its callback 30006.
void onProcessAttach(void* ownModule);

// The part of the path after its last '\', then after the last '/' of that remainder.
const char* baseNameOf(const char* path);

}  // namespace plugin
