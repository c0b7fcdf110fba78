// The steps of a scenario as the host takes them: what it calls in the plug-in for each, and
// what it checks after each.
#include "steps.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "codepage.h"
#include "feature_record.h"
#include "interactive.h"
#include "records.h"
#include "services.h"
#include "structured_exceptions.h"
#include "host_abi.h"
#include "world.h"

namespace sim {

namespace {


using json = nlohmann::ordered_json;

// What the host calls in the plug-in.
using RegisterFn = int32_t(PLUGIN_CALL*)(HostCallback, void*);
using InitialiseFn = int32_t(PLUGIN_CALL*)(int32_t);
using Fixed30009Fn = int32_t(PLUGIN_CALL*)();
using Fixed30010Fn = int32_t(PLUGIN_CALL*)(int32_t);

constexpr uint16_t registerOrdinal = 30001;
constexpr uint16_t initialiseOrdinal = 30008;
constexpr uint16_t fixed30009Ordinal = 30009;
constexpr uint16_t fixed30010Ordinal = 30010;


PLUGIN_CALL int32_t registrationCallback(int32_t a, int32_t b) {
    world().transcript.write({{"event", "callback"}, {"via", "registration"}, {"args", {a, b}}});
    return 0;
}

template <class Fn>
Fn pluginExport(uint16_t ordinal) {
    World& w = world();
    if (!w.plugin) {
        scriptError("the plug-in is not loaded");
        return nullptr;
    }
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(
        GetProcAddress(static_cast<HMODULE>(w.plugin), MAKEINTRESOURCEA(ordinal))));
    if (!fn) scriptError("the plug-in has no export " + std::to_string(ordinal));
    return fn;
}

// The registration record: the plug-in's name goes into its first 15 bytes; the rest is the
// host's, a pattern the plug-in must leave as it is.
constexpr std::size_t registrationNameSize = 15;
constexpr unsigned char registrationPattern = 0xB1;

void runRegister(const Step& step) {
    auto fn = pluginExport<RegisterFn>(registerOrdinal);
    if (!fn) return;
    unsigned char record[256];
    std::memset(record, 0, registrationNameSize);
    std::memset(record + registrationNameSize, registrationPattern, sizeof record - registrationNameSize);
    json result = nullptr;
    intoPlugin("register", [&] { result = fn(registrationCallback, step.record ? record : nullptr); });
    json name = nullptr;
    if (step.record) {
        const char* text = reinterpret_cast<const char*>(record);
        name = mazoviaToUtf8(std::string(text, strnlen(text, registrationNameSize)));
        if (!std::all_of(record + registrationNameSize, std::end(record),
                         [](unsigned char b) { return b == registrationPattern; }))
            fault("the registration record changed past its first 15 bytes", "register");
    }
    world().transcript.write({{"event", "register"}, {"result", result}, {"name", name}});
}

void runUnregister() {
    auto fn = pluginExport<RegisterFn>(registerOrdinal);
    if (!fn) return;
    json result = nullptr;
    intoPlugin("unregister", [&] { result = fn(nullptr, nullptr); });
    world().transcript.write({{"event", "unregister"}, {"result", result}});
}

void runInitialise(int32_t argument, const char* event) {
    auto fn = pluginExport<InitialiseFn>(initialiseOrdinal);
    if (!fn) return;
    json result = nullptr;
    intoPlugin(event, [&] { result = fn(argument); });
    world().transcript.write({{"event", event}, {"result", result}});
}

void runFixedAnswers(const Step& step) {
    auto a = pluginExport<Fixed30009Fn>(fixed30009Ordinal);
    auto b = pluginExport<Fixed30010Fn>(fixed30010Ordinal);
    if (!a || !b) return;
    json first = nullptr, second = nullptr;
    intoPlugin("fixedAnswers", [&] { first = a(); });
    intoPlugin("fixedAnswers", [&] { second = b(step.argument); });
    world().transcript.write({{"event", "fixedAnswers"}, {"30009", first}, {"30010", second}});
}

void runUnload() {
    World& w = world();
    if (!w.plugin) {
        scriptError("the plug-in is not loaded");
        return;
    }
    restoreImports(w.plugin);
    const BOOL freed = FreeLibrary(static_cast<HMODULE>(w.plugin));
    w.plugin = nullptr;
    w.transcript.write({{"event", "unload"},
                        {"plugin", windows1250ToUtf8(w.pluginPath)},
                        {"result", freed ? 0 : static_cast<int64_t>(GetLastError())}});
}

// The host loads the plug-in again without unregistering it: a fresh module in place of the
// old one, and the host's menu, hook fields and event hooks as they were.
void runReload() {
    World& w = world();
    if (!w.plugin) {
        scriptError("the plug-in is not loaded");
        return;
    }
    void* before = w.plugin;
    restoreImports(w.plugin);
    FreeLibrary(static_cast<HMODULE>(w.plugin));
    w.plugin = nullptr;
    if (GetModuleHandleA(w.pluginPath.c_str())) {
        fault("the plug-in is still loaded after it was freed", "reload");
        w.failedRun = true;
    }
    HMODULE again = LoadLibraryA(w.pluginPath.c_str());
    const DWORD error = again ? 0 : GetLastError();
    w.plugin = again;
    w.transcript.write({{"event", "reload"}, {"plugin", windows1250ToUtf8(w.pluginPath)}, {"result", static_cast<int64_t>(error)}});
    if (!again) {
        w.failedRun = true;
        return;
    }
    if (const auto mask = w.scenario.host.missingFeatures; mask) writeFeatureMask(again, *mask);
    watchDirectoryCreation(again);
    watchPluginHeap(again);
    watchTimer(again);
    // The host's fields still hold the old addresses; they lead into the new module only
    // when it lies where the old one did.
    if (again != before) scriptError("the plug-in was loaded again at another address");
}

// From this step on the host is another one: other record sizes, tables it cannot open, an
// interface version, a module check, entry points a later load will not find.
void runChangeHost(const Step& step) {
    World& w = world();
    const HostChange& c = step.change;
    for (const auto& [number, size] : c.recordSizes) {
        Table* table = findTable(number);
        if (!table) continue;
        table->absent = !size;
        if (size) resizeRecord(*table, *size);
    }
    if (c.missingTables) w.scenario.faults.missingTables = *c.missingTables;
    if (c.missingOrdinals) {
        w.scenario.host.missingOrdinals = *c.missingOrdinals;
        hideOwnExports(*c.missingOrdinals);
    }
    if (c.interfaceVersion) w.scenario.host.interfaceVersion = *c.interfaceVersion;
    if (c.moduleCheck) w.scenario.host.moduleCheck = *c.moduleCheck;
    w.transcript.write({{"event", "changeHost"}});
}

// A hook or command is called only where it leads into the plug-in as loaded now, or to the
// host itself: anywhere else the call would be the host's own crash, not the plug-in's.
bool callable(const void* hook, const void* hostOwn, const std::string& step) {
    if (hook && (hook == hostOwn || inPlugin(hook))) return true;
    scriptError(step + ": the hook does not lead into the plug-in as loaded now");
    return false;
}

// The user picks the menu entry with this command: the host calls the entry's command.
void runMenu(const Step& step) {
    World& w = world();
    auto it = std::find_if(w.state.menu.begin(), w.state.menu.end(), [&](const auto& m) { return m.command == step.command; });
    if (it == w.state.menu.end()) {
        w.transcript.write({{"event", "menuMissing"}, {"command", step.command}});
        return;
    }
    if (!callable(reinterpret_cast<const void*>(it->run), nullptr, "menu")) return;
    json result = nullptr;
    const auto run = it->run;
    intoPlugin("menu", [&] { result = run(); });
    w.transcript.write({{"event", "menuCommand"}, {"command", step.command}, {"result", result}});
}

json argsOf(const std::optional<std::vector<int32_t>>& args) {
    return args ? json(*args) : json(nullptr);
}

// The document is made current in table 44 and table 45's record hook is called with the
// event, the sub-code and nine further arguments; the buffer is stored back afterwards.
void runRecordHook(const Step& step) {
    World& w = world();
    auto doc = std::find_if(w.store.data.documents.begin(), w.store.data.documents.end(),
                            [&](const Record& r) { return documentKey(r) == step.document; });
    Table* tspr = findTable(44);
    Table* lines = findTable(45);
    if (doc == w.store.data.documents.end() || !tspr || !lines) {
        scriptError("recordHook: no document " + std::to_string(step.document) + " in table 44");
        return;
    }
    RecordHook hook;
    std::memcpy(&hook, lines->descriptor + descriptorRecordHook, sizeof hook);
    if (step.stale) hook = w.state.installedRecordHook;
    if (!hook) {
        json missing = {{"event", "recordHookMissing"}, {"document", step.document}};
        if (step.stale) missing["stale"] = true;
        w.transcript.write(missing);
        return;
    }
    if (!callable(reinterpret_cast<const void*>(hook), reinterpret_cast<const void*>(w.state.hostRecordHook), "recordHook"))
        return;
    placeRecord(*tspr, *doc);
    w.state.previousRecordCall.reset();
    w.state.previousHeld = nullptr;
    const auto& a = step.args;
    json result = nullptr;
    intoPlugin("recordHook", [&] { result = hook(step.event, step.sub, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]); });
    std::memcpy(doc->data(), tspr->record.data(), std::min(doc->size(), tspr->record.size()));
    json args = json::array();
    for (int32_t v : a) args.push_back(v);
    json event = {{"event", "recordHook"}, {"document", step.document}, {"hookEvent", step.event},
                  {"sub", step.sub}, {"args", args}, {"result", result},
                  {"note", mazoviaToUtf8(documentNote(*doc))},
                  {"previousCalled", w.state.previousRecordCall.has_value()},
                  {"previousArgs", argsOf(w.state.previousRecordCall)},
                  {"previousHeld", w.state.previousHeld}};
    if (step.stale) event["stale"] = true;
    w.transcript.write(event);
}

// The host's dialog that event hook 537 serves, with its controls, and the handler called
// for each of the step's calls.
void runEventHook(const Step& step) {
    World& w = world();
    EventHandler handler = nullptr;
    if (step.stale) {
        if (auto installed = w.state.installedEventHandlers.find(step.number); installed != w.state.installedEventHandlers.end())
            handler = installed->second;
    } else if (auto it = std::find_if(w.state.eventHooks.rbegin(), w.state.eventHooks.rend(),
                                      [&](const auto& h) { return h.number == step.number; });
               it != w.state.eventHooks.rend()) {
        handler = it->handler;
    }
    if (!handler) {
        json missing = {{"event", "eventHookMissing"}, {"number", step.number}};
        if (step.stale) missing["stale"] = true;
        w.transcript.write(missing);
        return;
    }
    if (!callable(reinterpret_cast<const void*>(handler), reinterpret_cast<const void*>(&previousEventHandler),
                  "eventHook"))
        return;
    auto& controls = w.dialogs.hookControls;
    controls = {};
    controls.open = true;
    for (const auto& [id, value] : step.controls) {
        if (id == 0x4105 && std::holds_alternative<std::string>(value)) {
            const std::string& text = std::get<std::string>(value);
            std::memcpy(controls.symbol, text.c_str(), std::min(text.size() + 1, sizeof controls.symbol - 1));
        } else if (id == 0x4001 && std::holds_alternative<int32_t>(value)) {
            controls.row = static_cast<int16_t>(std::get<int32_t>(value));
        } else {
            scriptError("eventHook: this host dialog has no control " + std::to_string(id) + " of that kind");
        }
    }
    for (const EventCall& call : step.calls) {
        if (call.row) controls.row = static_cast<int16_t>(*call.row);
        w.state.previousEventCall.reset();
        w.state.previousHeld = nullptr;
        json result = nullptr;
        intoPlugin("eventHook", [&] { result = handler(call.code, call.kind); });
        json event = {{"event", "eventHookCall"}, {"code", call.code}, {"kind", call.kind},
                      {"result", result}, {"previousCalled", w.state.previousEventCall.has_value()},
                      {"previousArgs", argsOf(w.state.previousEventCall)}, {"previousHeld", w.state.previousHeld}};
        if (step.stale) event["stale"] = true;
        w.transcript.write(event);
    }
    controls.open = false;
}

// Between steps the plug-in holds nothing of the host's: every block, browse block, file,
// file holder, event binder and dialog base it took is given back by then; and it changed no
// byte of the host's outside the records it may write.
void accountStep(const Step& step) {
    World& w = world();
    const std::string when = "after step " + step.action;
    const json held = heldNow();
    for (const auto& [what, n] : held.items())
        if (n.get<int>() > 0) fault(std::to_string(n.get<int>()) + " " + what + " still held", when);
    w.afterSteps.push_back({{"step", step.action}, {"held", held}});
    for (const auto& [number, table] : w.store.tables)
        if (const std::string damage = damageOf(*table); !damage.empty()) fault(damage, when);
    // The record hook as the plug-in put it in, for a later stale call.
    if (Table* lines = findTable(45)) {
        RecordHook hook;
        std::memcpy(&hook, lines->descriptor + descriptorRecordHook, sizeof hook);
        if (hook && hook != w.state.hostRecordHook && inPlugin(reinterpret_cast<const void*>(hook)))
            w.state.installedRecordHook = hook;
    }
}

// For a person: which step starts.
void announce(const Step& step, std::size_t index) {
    std::string what = step.action;
    if (step.action == "menu") what += ", command " + std::to_string(step.command);
    if (step.action == "recordHook") {
        const auto& documents = world().scenario.documents;
        const auto d = std::find_if(documents.begin(), documents.end(),
                                    [&](const Document& doc) { return doc.record.number(fields::document["key"]) == step.document; });
        const std::string number = d != documents.end() ? d->record.text(fields::document["number"]) : "";
        what += ", document ";
        what += !number.empty()
                    ? mazoviaToUtf8(number) + " (key " + std::to_string(step.document) + ")"
                    : std::to_string(step.document);
        what += ", event " + std::to_string(step.event) + "/" + std::to_string(step.sub);
    }
    if (step.action == "eventHook") what += " " + std::to_string(step.number);
    showScreen({"", "-- step " + std::to_string(index + 1) + " of " + std::to_string(world().scenario.steps.size()) +
                        ": " + what + " --"});
}

// Each step as it ran (steps.h).
json stepsRun = json::array();

}  // namespace

void forgetStepsRun() { stepsRun = json::array(); }

const nlohmann::ordered_json& stepsRunSoFar() { return stepsRun; }

void runStep(const Step& step, std::size_t index) {
    World& w = world();
    if (handDriven()) announce(step, index);
    const std::size_t firstLine = w.transcript.lines();
    takeTypedKeys();
    w.keys.assign(step.keys.begin(), step.keys.end());
    switch (step.kind) {
    case StepKind::registration: runRegister(step); break;
    case StepKind::unregister: runUnregister(); break;
    case StepKind::initialise: runInitialise(0, "initialise"); break;
    case StepKind::diagnostics: runInitialise(1, "diagnostics"); break;
    case StepKind::fixedAnswers: runFixedAnswers(step); break;
    case StepKind::unload: runUnload(); break;
    case StepKind::menu: runMenu(step); break;
    case StepKind::recordHook: runRecordHook(step); break;
    case StepKind::eventHook: runEventHook(step); break;
    case StepKind::reload: runReload(); break;
    case StepKind::changeHost: runChangeHost(step); break;
    }
    if (!w.keys.empty()) {
        scriptError(std::to_string(w.keys.size()) + " key(s) left over at the end of step \"" +
                    step.action + "\", first \"" + w.keys.front() + "\"");
        w.keys.clear();
    }
    json keys = step.keys;
    for (std::string& typed : takeTypedKeys()) keys.push_back(std::move(typed));
    stepsRun.push_back({{"step", index + 1}, {"do", step.action}, {"keys", keys}, {"transcriptLine", firstLine}});
    accountStep(step);
}

}  // namespace sim
