#pragma once
// A scenario as read from its JSON file: the host's world, the faults to inject and the
// steps to run. Texts are held in Mazovia already, dates as the host's "YY.MM.DD" text.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "record_fields.h"

namespace sim {

struct ScenarioError {
    std::string message;  // names the field
};

struct ModuleCheck {
    int32_t result = 0;
    std::string text;  // Mazovia
};

struct PreviousHook {
    int32_t result = 0;
};

struct HostConfig {
    std::string today;  // host date text; empty: the machine's date
    std::string time;   // "HH:MM:SS"; empty: the machine's time
    bool silent = false;
    int32_t interfaceVersion = 112;
    bool absent = false;
    std::vector<uint16_t> missingOrdinals;
    std::map<int32_t, std::optional<int32_t>> recordSizes;  // nullopt: no table
    ModuleCheck moduleCheck;
    std::optional<uint32_t> missingFeatures = 0u;            // nullopt: record untouched
    uint16_t stateWord = 0;
    std::map<int32_t, std::map<int32_t, int32_t>> warehouseAdjust;  // mode -> from -> to
    std::optional<PreviousHook> previousRecordHook;
    std::optional<PreviousHook> previousEventHandler;
    // The plug-in's Sleep moves a clock of the host's by whole steps of this many ms, and its
    // GetTickCount reads that clock; none: both are the system's.
    std::optional<double> timerStepMs;
};

// One host record as the scenario gives it: a value for each field of its table
// (record_fields.h), in the table's order; a field the scenario leaves out is 0 or "".
class RecordValues {
public:
    using Value = std::variant<int32_t, double, std::string>;  // a number, an amount, a text

    explicit RecordValues(const fields::Layout& layout);
    const fields::Layout& layout() const { return *layout_; }
    Value& operator[](const fields::Field& field) { return values_[layout_->indexOf(field)]; }
    const Value& operator[](const fields::Field& field) const { return values_[layout_->indexOf(field)]; }
    int32_t number(const fields::Field& field) const { return std::get<int32_t>((*this)[field]); }
    const std::string& text(const fields::Field& field) const { return std::get<std::string>((*this)[field]); }

private:
    const fields::Layout* layout_;
    std::vector<Value> values_;
};

struct Document {
    std::string type;  // the scenario's "type": "WZ", "FV" or another
    RecordValues record{fields::document};
    std::vector<RecordValues> lines;  // table 45
    std::vector<RecordValues> links;  // table 201
};

// What a host service raises (faults.hostRaiseKind): a C++ exception of the host's compiler,
// by its structured exception code, a faulting read, any code (faults.hostRaiseCode), an
// overflow of the thread's stack or an integer division by zero.
enum class HostRaiseKind { msvc, borland, delphi, access, code, stackOverflow, divide };

struct Faults {
    std::vector<int32_t> missingTables;
    std::vector<int32_t> resizeFailAt;
    std::optional<int64_t> resizeLimitBytes;
    std::vector<std::string> fileOpenFail;  // "name:mode"
    std::vector<int32_t> writeFailAt;       // the k-th write of 52541 and 52308 together
    std::vector<std::string> closeFail;     // last path components whose close loses a write
    std::vector<std::string> lockedFiles;   // files of `files`, held open by another program
    std::vector<std::string> sharedOpenFiles;  // ... by one that lets others delete them too
    std::vector<std::string> deniedFiles;   // files of `files` this workstation may not write
    std::vector<int32_t> allocFailAt;       // the k-th allocation of the plug-in's C runtime
    std::optional<int32_t> allocFailFrom;   // every allocation from the k-th on (exhaustion)
    std::vector<int64_t> hostRaiseAt;       // these host calls raise, hostCalls counted together
    HostRaiseKind hostRaiseKind = HostRaiseKind::msvc;
    std::optional<int64_t> killAtCall;      // the host process ends at the k-th host call
    std::optional<int64_t> killAt;          // the process ends at the k-th file step
    std::optional<int64_t> powerCutAt;      // as killAt, and the disk as after a power cut
    uint32_t hostRaiseCode = 0xE0123456;    // the code of hostRaiseKind "code"
    bool unterminatedTexts = false;  // every text fills its field to the next one, no zero byte
};

struct EventCall {
    int32_t code = 0;
    int32_t kind = 0;
    std::optional<int32_t> row;
};

// What a changeHost step changes in the host from then on; what it leaves out stays.
struct HostChange {
    std::map<int32_t, std::optional<int32_t>> recordSizes;  // nullopt: no table
    std::optional<std::vector<int32_t>> missingTables;       // replaces faults.missingTables
    std::optional<std::vector<uint16_t>> missingOrdinals;    // for the plug-in's next load
    std::optional<int32_t> interfaceVersion;
    std::optional<ModuleCheck> moduleCheck;
};

// The steps a scenario can take, by their "do" names: one table for the reader and the
// dispatcher (steps.cpp).
enum class StepKind {
    registration, fixedAnswers, initialise, menu, recordHook, eventHook, diagnostics,
    unregister, unload, reload, changeHost
};

struct StepKindName {
    const char* name;
    StepKind kind;
};

inline constexpr StepKindName stepKinds[] = {
    {"register", StepKind::registration}, {"fixedAnswers", StepKind::fixedAnswers},
    {"initialise", StepKind::initialise}, {"menu", StepKind::menu},
    {"recordHook", StepKind::recordHook}, {"eventHook", StepKind::eventHook},
    {"diagnostics", StepKind::diagnostics}, {"unregister", StepKind::unregister},
    {"unload", StepKind::unload},         {"reload", StepKind::reload},
    {"changeHost", StepKind::changeHost},
};

struct Step {
    StepKind kind = StepKind::registration;
    std::string action;  // the "do" field, its name in stepKinds
    std::vector<std::string> keys;
    bool record = true;                 // register
    int32_t argument = 0;               // fixedAnswers
    int32_t command = 0;                // menu
    int32_t document = 0, event = 0, sub = 0;  // recordHook
    std::vector<int32_t> args;          // recordHook: the nine further arguments
    int32_t number = 0;                 // eventHook
    std::map<int32_t, std::variant<std::string, int32_t>> controls;  // eventHook
    std::vector<EventCall> calls;       // eventHook
    bool stale = false;                 // recordHook, eventHook: the hook as the plug-in installed it
    HostChange change;                  // changeHost
};

struct Scenario {
    HostConfig host;
    std::map<std::string, std::map<std::string, std::string>> settings;
    std::map<std::string, std::string> files;  // path under the data directory ("/" separated) -> bytes
    std::map<std::string, int64_t> fileAges;   // files of `files` last written that many seconds before the start
    std::vector<RecordValues> warehouses;      // table 48
    std::vector<RecordValues> counterparties;  // table 35
    std::vector<RecordValues> stock;           // table 49
    std::vector<Document> documents;           // table 44
    Faults faults;
    std::vector<Step> steps;
};

// The keys by name: the host's code of a key name, in any letter case; 0 for none.
int32_t keyCode(const std::string& name);
// The name of a key code as the host's key table spells it; empty for a code that has none.
std::string keyName(int32_t code);
// The code of the key that cancels a dialog or a list.
constexpr int32_t cancelKey = 0x001B;

// The key as the input queue holds it (a key name spelled as the key table spells it);
// throws ScenarioError naming `path` for a key this host does not know.
std::string checkedKey(const std::string& key, const std::string& path);

// Throws ScenarioError for a text that is not valid JSON or does not follow the contract.
Scenario parseScenario(const std::string& jsonText);

}  // namespace sim
