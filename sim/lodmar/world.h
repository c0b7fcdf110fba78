#pragma once
// The simulated host's world: what the scenario set up, what the plug-in changed, and the
// run's outputs.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <set>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scenario.h"
#include "transcript.h"

namespace sim {

// One host table: its descriptor as the plug-in reads it and its current-record buffer.
struct Table {
    int32_t number = 0;
    int32_t expectedSize = 0;
    alignas(8) unsigned char descriptor[128] = {};
    std::vector<unsigned char> record;
    bool prepared = false;  // 52465 was called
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

struct World {
    Scenario scenario;
    std::string outDir;        // as given, a Windows path
    std::string dataDir;       // full Windows path with a trailing backslash
    Transcript transcript;

    std::map<int32_t, std::unique_ptr<Table>> tables;
    uint16_t stateWord = 0;
    std::map<std::string, std::map<std::string, std::string>> settings;
    std::vector<int32_t> menuCommands;   // entries present, by command
    std::vector<int32_t> eventHooks;     // numbers registered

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
};

// Counts that tests and state.json read: "dialogBases", "memoryBlocks", "fileHolders",
// "openFiles"; -1 for another name.
int countLive(const std::string& what);

World& world();

// Builds a fresh world from the scenario; outDir is made and emptied.
void buildWorld(Scenario scenario, const std::string& outDir);

Table* findTable(int32_t number);

// Gives back what the plug-in left open or held (files, memory) and closes the transcript.
void releaseWorld();

// A script error: written to the transcript, makes the run exit 3.
void scriptError(const std::string& reason);

}  // namespace sim
