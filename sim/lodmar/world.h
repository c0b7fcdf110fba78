#pragma once
// The simulated host's world: what the scenario set up, what the plug-in changed, and the
// run's outputs.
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
    std::string mode;
    bool wrote = false;
    long beforeLastWrite = 0;  // the file's length before its last write (a failing close drops it)
};

// Descriptor layout the plug-in relies on.
inline constexpr int descriptorRecordSize = 6;    // int16
inline constexpr int descriptorRecord = 8;        // pointer to the record buffer
inline constexpr int descriptorRecordHook = 104;  // the table's record hook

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
    int32_t number = 0;
    Table* table = nullptr;
    std::vector<const Record*> records;
    std::size_t next = 0;
    bool ended = true;
};

struct World {
    Scenario scenario;
    std::string outDir;        // as given, a Windows path
    std::string dataDir;       // full Windows path with a trailing backslash
    std::string dataDirMazovia;  // the same in the host's code page
    Transcript transcript;

    std::map<int32_t, std::unique_ptr<Table>> tables;
    uint16_t stateWord = 0;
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
    // The host dialog that event hook 537 serves: its controls 0x4105 and 0x4001.
    struct HostDialogControls {
        bool open = false;
        char symbol[512] = {};
        int16_t row = 0;
    } hookControls;
    // What the host's own hooks last received, and what the plug-in held at that moment.
    std::optional<std::vector<int32_t>> previousRecordCall;
    std::optional<std::vector<int32_t>> previousEventCall;
    nlohmann::ordered_json previousHeld;

    void* plugin = nullptr;    // the plug-in module while loaded
    std::string pluginPath;

    std::deque<std::string> keys;  // the running step's input queue

    int32_t silentFlag = 0;                      // 37974 answers its address
    std::map<void*, uint32_t> dialogBases;       // WDialogBase parts built and not destroyed
    uint32_t nextDialogSerial = 1;
    std::map<void*, std::size_t> memoryBlocks;   // blocks of 21281 the plug-in holds
    std::size_t memoryLive = 0;                  // the sizes of memoryBlocks summed
    std::size_t memoryPeak = 0;                  // the largest memoryLive after a 21281 or 21287
    int32_t resizeCalls = 0;
    std::set<void*> fileHolders;                 // constructed and not destroyed
    std::set<Stream*> streams;                   // open and not closed
    std::vector<std::string> directoriesMade;    // by the plug-in, UTF-8, under the data directory as there
    int32_t writeCalls = 0;                      // 52541 and 52308 together
    std::vector<void*> lockedFiles;              // handles that hold faults.lockedFiles open
    bool countingAllocations = false;            // from the first step on
    int32_t pluginAllocations = 0;               // malloc, calloc, realloc of the plug-in

    bool failedRun = false;                      // a failure that is not the script's: exit 1
    std::vector<RunningDialog*> dialogs;         // running, innermost last
    std::set<void*> binders;                     // event binders constructed, not destroyed
    bool handDriven = false;                     // keys from a person (interactive.h)

    std::vector<nlohmann::ordered_json> afterSteps;  // what the plug-in held after each step

    TableData data;
    std::map<void*, std::unique_ptr<Browse>> browses;  // blocks in use, not destroyed
    int32_t counterpartyKey = 0;                 // 52260
    int32_t stockArticleKey = 0;                 // 52266
    int16_t stockWarehouseKey = 0;               // 52265

    // Calls of each host function by the plug-in in this run, indexed by ordinal (a plain
    // table: counting must not slow the calls it counts); state.json's "hostCalls".
    std::vector<uint64_t> hostCalls = std::vector<uint64_t>(65536);
};

// Counts that tests and state.json read: "dialogBases", "memoryBlocks", "fileHolders",
// "openFiles", "browseBlocks", "eventBinders", "keysLeft", "damagedTables" (tables with a
// byte changed outside their record and record-hook field); -1 for another name.
int countLive(const std::string& what);

World& world();

// One call of a host function by the plug-in. The host's own calls through addresses the
// plug-in was given (the dialog base's operations, the event binder's dispatch entries) are
// not the plug-in's and are not counted.
inline void countHostCall(uint16_t ordinal) { ++world().hostCalls[ordinal]; }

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

// What the plug-in holds now, by kind, as afterSteps and previousHeld report it.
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
