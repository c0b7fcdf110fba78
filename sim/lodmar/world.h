#pragma once
// The simulated host's world: what the scenario set up, what the plug-in changed, and the
// run's outputs.
#include <cstdint>
#include <deque>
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
};

World& world();

// Builds a fresh world from the scenario; outDir is made and emptied.
void buildWorld(Scenario scenario, const std::string& outDir);

Table* findTable(int32_t number);

// A script error: written to the transcript, makes the run exit 3.
void scriptError(const std::string& reason);

}  // namespace sim
