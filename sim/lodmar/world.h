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
#include "host/host_types.h"
#include "scenario.h"
#include "transcript.h"

namespace sim {

// One host table: its descriptor as the plug-in reads it and its current-record buffer.
struct Table {
    int32_t number = 0;
    alignas(8) unsigned char descriptor[128] = {};
    std::vector<unsigned char> record;
};

// An open file of the host's file service (what 52534's handle and 22567 give).
struct Stream {
    std::FILE* file = nullptr;
    std::string name;  // as the plug-in gave it, Windows-1250
    std::string mode;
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
        int32_t(HOST_SERVICE_CALL* run)();
    };
    std::vector<MenuItem> menu;
    // Event hooks registered: the handler, and the slot that holds the one registered before.
    struct EventHook {
        int32_t number;
        host::EventHandler handler;
        std::unique_ptr<host::EventHandler> previous;
    };
    std::vector<EventHook> eventHooks;
    host::RecordHook hostRecordHook = nullptr;  // the host's own hook on table 45, if any
    // The host dialog that event hook 537 serves: its controls 0x4105 and 0x4001.
    struct HostDialogControls {
        bool open = false;
        char symbol[512] = {};
        int16_t row = 0;
    } hookControls;
    // What the host's own hooks last received, for the transcript.
    std::optional<std::vector<int32_t>> previousRecordCall;
    std::optional<std::vector<int32_t>> previousEventCall;

    void* plugin = nullptr;    // the plug-in module while loaded
    std::string pluginPath;

    std::deque<std::string> keys;  // the running step's input queue

    int32_t silentFlag = 0;                      // 37974 answers its address
    std::map<void*, uint32_t> dialogBases;       // WDialogBase parts built and not destroyed
    uint32_t nextDialogSerial = 1;
    std::map<void*, std::size_t> memoryBlocks;   // blocks of 21281 the plug-in holds
    int32_t resizeCalls = 0;
    std::set<void*> fileHolders;                 // constructed and not destroyed
    std::set<Stream*> streams;                   // open and not closed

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
};

// Counts that tests and state.json read: "dialogBases", "memoryBlocks", "fileHolders",
// "openFiles", "browseBlocks", "eventBinders", "keysLeft"; -1 for another name.
int countLive(const std::string& what);

World& world();

// Builds a fresh world from the scenario; outDir is made and emptied.
void buildWorld(Scenario scenario, const std::string& outDir);

Table* findTable(int32_t number);

// Gives back what the plug-in left open or held (files, memory) and closes the transcript.
void releaseWorld();

// Puts a record into the table's current-record buffer (cut at the buffer's size).
void placeRecord(Table& table, const Record& record);

// Something the plug-in did wrong, written to the transcript as a fault event.
void fault(const std::string& what, const std::string& when);
// A fault the scenario asked for (a failing resize or open), marked "injected".
void injectedFault(const std::string& what, const std::string& when);

// A script error: written to the transcript, makes the run exit 3.
void scriptError(const std::string& reason);

}  // namespace sim
