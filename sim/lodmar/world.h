#pragma once
// The simulated host's world: what the scenario set up, what the plug-in changed, and the
// run's outputs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <set>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog_screen.h"
#include "host_abi.h"
#include "scenario.h"
#include "transcript.h"

namespace sim {

// A table's current-record buffer: exactly the declared record size, between two guard zones
// of a non-zero pattern that the plug-in must leave as they are.
class RecordBuffer {
public:
    static constexpr std::size_t guardSize = 64;
    static constexpr unsigned char guardByte = 0xB1;

    void allocate(std::size_t size);
    unsigned char* data() { return storage_.data() + guardSize; }
    const unsigned char* data() const { return storage_.data() + guardSize; }
    std::size_t size() const { return size_; }
    bool guardsIntact() const;

private:
    std::vector<unsigned char> storage_ = std::vector<unsigned char>(2 * guardSize, guardByte);
    std::size_t size_ = 0;
};

// One host table: its descriptor as the plug-in reads it and its current-record buffer.
struct Table {
    int32_t number = 0;
    alignas(8) unsigned char descriptor[128] = {};
    RecordBuffer record;
    int16_t reportedSize = 0;  // what the descriptor says at @6
    bool absent = false;       // a host without this table: 52256 answers null
};

// An open file of the host's file service (what 52534's handle and 22567 give).
struct Stream {
    std::FILE* file = nullptr;
    std::string name;  // as the plug-in gave it, Windows-1250
    bool wrote = false;
    long beforeLastWrite = 0;  // the file's length before its last write (a failing close drops it)
};

// A host record as a table's current-record buffer receives it.
using Record = std::vector<unsigned char>;

// The host's tables as the scenario fills them, in the order the browses yield them.
struct TableData {
    std::vector<Record> documents;                  // table 44, ascending key
    std::vector<std::string> documentTypes;         // the scenario's "type", same order
    std::map<int32_t, std::vector<Record>> lines;   // table 45, by document key
    std::map<int32_t, std::vector<Record>> links;   // table 201, by document key
    std::vector<Record> counterpartiesById;         // table 35, ascending id
    std::vector<Record> counterpartiesBySymbol;     // table 35, ascending symbol
    std::map<int32_t, Record> counterparties;       // by id
    std::map<std::pair<int32_t, int32_t>, Record> stock;  // table 49, by article and warehouse
    std::map<int32_t, Record> warehouses;           // table 48, by number
};

// One browse in progress, kept for the caller's 192-byte block.
struct Browse {
    Table* table = nullptr;
    std::vector<const Record*> records;
    std::size_t next = 0;
    bool ended = true;
};

// The host's tables and what the scenario filled them with (tables, browses, look-ups).
struct TableStore {
    std::map<int32_t, std::unique_ptr<Table>> tables;
    TableData data;
    std::map<void*, std::unique_ptr<Browse>> browses;  // blocks in use, not destroyed
    int32_t counterpartyKey = 0;                       // 52260
    int32_t stockArticleKey = 0;                       // 52266
    int16_t stockWarehouseKey = 0;                     // 52265
};

// The host's file service and the folders the plug-in made.
struct FileService {
    std::set<void*> fileHolders;                 // constructed and not destroyed
    std::set<Stream*> streams;                   // open and not closed
    std::vector<std::string> directoriesMade;    // by the plug-in, UTF-8, under the data directory as there
    int32_t writeCalls = 0;                      // 52541 and 52308 together
    int64_t fileSteps = 0;                       // the plug-in's file steps (crash_layer.h)
    std::vector<void*> lockedFiles;              // handles that hold faults.lockedFiles open
};

// The host's memory blocks and the plug-in's own allocations.
struct MemoryService {
    std::map<void*, std::size_t> blocks;  // blocks of 21281 the plug-in holds
    std::size_t live = 0;                 // the sizes of blocks summed
    std::size_t peak = 0;                 // the largest `live` after a 21281 or 21287
    int32_t resizeCalls = 0;
    bool countingAllocations = false;     // from the first step on
    int32_t pluginAllocations = 0;        // malloc, calloc, realloc of the plug-in
};

// The plug-in's pauses (its Sleep, led through the host) and, with host.timerStepMs, the
// host's clock that they move and its GetTickCount reads.
struct PluginTimer {
    int64_t sleeps = 0;      // calls of Sleep
    double askedMs = 0;      // their milliseconds summed
    double clockMs = 0;      // how far the host's clock moved (host.timerStepMs)
    uint32_t startTick = 0;  // the system's count when the clock started
};

// Dialogs: the plug-in's running, the dialog bases and event binders it built, and the host's
// own dialog that event hook 537 serves.
struct DialogService {
    std::vector<RunningDialog*> running;      // innermost last
    std::map<void*, uint32_t> bases;          // WDialogBase parts built and not destroyed
    uint32_t nextSerial = 1;
    std::set<void*> binders;                  // event binders constructed, not destroyed
    // The host dialog's controls 0x4105 and 0x4001.
    struct HostDialogControls {
        bool open = false;
        char symbol[512] = {};
        int16_t row = 0;
    } hookControls;
};

// What the plug-in registered with the host and the host's own state it reads and writes:
// menu, hooks, settings, the state word, the silent flag.
struct HostState {
    uint16_t stateWord = 0;
    int32_t silentFlag = 0;  // 37974 answers its address
    std::map<std::string, std::map<std::string, std::string>> settings;
    // Menu entries present, as the plug-in's record gave them.
    struct MenuItem {
        int32_t command;
        std::string caption;  // Mazovia
        int32_t(PLUGIN_CALL* run)();
    };
    std::vector<MenuItem> menu;
    // Event hooks registered: the handler, and the slot that holds the one registered before.
    struct EventHook {
        int32_t number;
        EventHandler handler;
        std::unique_ptr<EventHandler> previous;
    };
    std::vector<EventHook> eventHooks;
    // Slots that 52021 freed: kept, each holding `freedHandler`, which faults when called.
    std::vector<std::unique_ptr<EventHandler>> freedSlots;
    EventHandler freedHandler = nullptr;
    // The hooks as the plug-in installed them, for steps that call them "stale".
    RecordHook installedRecordHook = nullptr;
    std::map<int32_t, EventHandler> installedEventHandlers;
    RecordHook hostRecordHook = nullptr;  // the host's own hook on table 45, if any
    // What the host's own hooks last received, and what the plug-in held at that moment.
    std::optional<std::vector<int32_t>> previousRecordCall;
    std::optional<std::vector<int32_t>> previousEventCall;
    nlohmann::ordered_json previousHeld;
};

// One run: the scenario, its folders and transcript, the plug-in, the input, and the parts
// each service owns.
struct World {
    Scenario scenario;
    std::string outDir;          // as given, a Windows path
    std::string dataDir;         // full Windows path with a trailing backslash
    std::string dataDirMazovia;  // the same in the host's code page
    Transcript transcript;

    void* plugin = nullptr;  // the plug-in module while loaded
    std::string pluginPath;

    std::deque<std::string> keys;  // the running step's input queue
    bool handDriven = false;       // keys from a person (interactive.h)
    bool failedRun = false;        // a failure that is not the script's: exit 1

    TableStore store;
    FileService files;
    MemoryService memory;
    DialogService dialogs;
    HostState state;
    PluginTimer timer;

    std::vector<nlohmann::ordered_json> afterSteps;  // what the plug-in held after each step

    // Calls of each host function by the plug-in in this run, indexed by ordinal (a plain
    // table: counting must not slow the calls it counts); state.json's "hostCalls".
    std::vector<uint64_t> hostCalls = std::vector<uint64_t>(65536);
    int64_t hostCallsMade = 0;  // all of them together, for faults.hostRaiseAt
    uint16_t raisingOrdinal = 0;  // the host function of the last call that raised
};

// What the plug-in may hold of the host, and what tests and state.json count: one name each.
enum class Held {
    dialogBases, memoryBlocks, fileHolders, openFiles, browseBlocks, eventBinders,
    keysLeft,       // keys of the input queue not taken
    damagedTables,  // tables with a byte changed outside their record and record-hook field
};

struct HeldName {
    const char* name;
    Held what;
};

inline constexpr HeldName heldNames[] = {
    {"dialogBases", Held::dialogBases},   {"memoryBlocks", Held::memoryBlocks}, {"fileHolders", Held::fileHolders},
    {"openFiles", Held::openFiles},       {"browseBlocks", Held::browseBlocks}, {"eventBinders", Held::eventBinders},
    {"keysLeft", Held::keysLeft},         {"damagedTables", Held::damagedTables},
};

// The count of its name; nullopt for a name of none.
std::optional<Held> heldNamed(const std::string& name);
const char* nameOf(Held what);
int countLive(Held what);

World& world();
// False once the host's statics are gone (it is being unloaded, or the process ends).
bool worldExists();
// The parts of the world, for the services that own them.
inline TableStore& store() { return world().store; }
inline FileService& files() { return world().files; }
inline MemoryService& memory() { return world().memory; }
inline DialogService& dialogs() { return world().dialogs; }
inline HostState& hostState() { return world().state; }

// faults.killAtCall: the host process ends at once, at this host call, before the service does
// anything; nothing is released or written after the transcript's fault event. Its exit status
// is a killed process's (128 + 9).
inline constexpr unsigned killedStatus = 137;
[[noreturn]] void endHostProcess(int64_t call);

// One call of a host function by the plug-in. The host's own calls through addresses the
// plug-in was given (the dialog base's operations, the event binder's dispatch entries) are
// not the plug-in's and are not counted.
// Answers whether the scenario makes this call raise (faults.hostRaiseAt): the caller then
// raises (structured_exceptions.h), before the service does anything, or, for a service that
// gives back what the plug-in holds, once it has.
inline bool countHostCall(uint16_t ordinal) {
    World& w = world();
    ++w.hostCalls[ordinal];
    if (w.hostCallsMade + 1 == w.scenario.faults.killAtCall) endHostProcess(w.hostCallsMade + 1);
    const auto& at = w.scenario.faults.hostRaiseAt;
    if (std::find(at.begin(), at.end(), ++w.hostCallsMade) == at.end()) return false;
    w.raisingOrdinal = ordinal;
    return true;
}

// Builds a fresh world from the scenario; outDir is made and emptied. The data directory is
// dataDir when given (made when missing, never emptied), else outDir\data.
void buildWorld(Scenario scenario, const std::string& outDir, const std::string& dataDir = "");

Table* findTable(int32_t number);

// Gives back what the plug-in left open or held (files, memory) and closes the transcript.
void releaseWorld();

// A path of the scenario's `files` ("/" separated, UTF-8) as a full path in the data directory.
std::wstring dataPath(const std::string& relative);

// Puts a record into the table's current-record buffer (cut at the buffer's size).
void placeRecord(Table& table, const Record& record);

// What the plug-in changed of a table outside its record and its record-hook field; empty
// when nothing.
std::string damageOf(const Table& table);

// The table's record buffer made `size` bytes (at least 0) and the descriptor told so.
void resizeRecord(Table& table, int32_t size);

// What the plug-in holds now, by kind (these, in this order), as afterSteps and previousHeld
// report it.
inline constexpr Held heldBetweenSteps[] = {Held::memoryBlocks, Held::browseBlocks, Held::openFiles,
                                           Held::fileHolders,  Held::eventBinders, Held::dialogBases};
nlohmann::ordered_json heldNow();

// Whether an address lies in the plug-in module as loaded now.
bool inPlugin(const void* address);

// Something the plug-in did wrong, written to the transcript as a fault event.
void fault(const std::string& what, const std::string& when);
// A fault the scenario asked for (a failing resize or open), marked "injected".
void injectedFault(const std::string& what, const std::string& when);

// A script error: written to the transcript, makes the run exit 3.
void scriptError(const std::string& reason);

}  // namespace sim
