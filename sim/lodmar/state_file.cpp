// state.json: the host as the run left it.
#include "state_file.h"

#include <cstring>

#include "codepage.h"
#include "records.h"
#include "world.h"

namespace sim {

// Builds one JSON object from the world's stores, counters and hook fields as they stand at the
// call. Texts held in Mazovia are turned into UTF-8 on the way. accountStep appends to afterSteps
// at the end of each step, so a call before then lacks that step's entry.
nlohmann::ordered_json stateOf() {
    using json = nlohmann::ordered_json;
    World& w = world();
    // Starts as an array so that no documents gives [], not null.
    json documents = json::array();
    for (const Record& d : w.store.data.documents)
        documents.push_back({{"key", documentKey(d)}, {"note", mazoviaToUtf8(documentNote(d))}});
    json settings = json::object();
    // A section without keys leaves no entry, since only assigning a key creates it.
    for (const auto& [section, keys] : w.state.settings)
        for (const auto& [key, value] : keys) settings[section][key] = value;
    bool hookInstalled = false;
    if (Table* t = findTable(45)) {
        RecordHook hook;
        // Copied bytewise because the descriptor is raw storage. An address left by an unloaded
        // plug-in still counts as installed.
        std::memcpy(&hook, t->descriptor + descriptorRecordHook, sizeof hook);
        hookInstalled = hook != nullptr && hook != w.state.hostRecordHook;
    }
    json menu = json::array(), hooks = json::array();
    for (const auto& m : w.state.menu) menu.push_back({{"command", m.command}, {"caption", mazoviaToUtf8(m.caption)}});
    for (const auto& h : w.state.eventHooks) hooks.push_back(h.number);
    json calls = json::object();
    // The index is the ordinal: 2 at index 30204 becomes "30204": 2, and zeros are left out.
    for (std::size_t ordinal = 0; ordinal < w.hostCalls.size(); ++ordinal)
        if (w.hostCalls[ordinal]) calls[std::to_string(ordinal)] = w.hostCalls[ordinal];
    // memoryBlocksLive counts blocks, whereas memoryPeak is in bytes.
    return {{"settings", settings},
            {"menu", menu},
            {"eventHooks", hooks},
            {"recordHookInstalled", hookInstalled},
            {"stateWord", w.state.stateWord},
            {"memoryBlocksLive", w.memory.blocks.size()},
            {"memoryPeak", w.memory.peak},
            {"directoriesMade", w.files.directoriesMade},
            {"afterSteps", w.afterSteps},
            {"resizeCalls", w.memory.resizeCalls},
            {"writeCalls", w.files.writeCalls},
            {"fileSteps", w.files.fileSteps},
            {"pluginAllocations", w.memory.pluginAllocations},
            {"sleeps", {{"calls", w.timer.sleeps}, {"askedMs", w.timer.askedMs}, {"clockMs", w.timer.clockMs}}},
            {"documents", documents},
            {"hostCalls", calls}};
}

}  // namespace sim
