// The plug-in's own heap: its imports of malloc, calloc and realloc from its C runtime are led
// through the host, which counts every request from the first step on and answers null to
// those the scenario's faults name (allocFailAt), or to every one from a request on
// (allocFailFrom: memory that stays exhausted). Blocks still come from the C runtime's own functions, so the
// plug-in's free and what it links in stay as they are.
#include <algorithm>
#include <cstddef>
#include <string>

#include "feature_record.h"
#include "services.h"
#include "world.h"

namespace sim {

namespace {

using MallocFn = void*(__cdecl*)(std::size_t);
using CallocFn = void*(__cdecl*)(std::size_t, std::size_t);
using ReallocFn = void*(__cdecl*)(void*, std::size_t);

MallocFn systemMalloc = nullptr;
CallocFn systemCalloc = nullptr;
ReallocFn systemRealloc = nullptr;

// Counts one request; true when the scenario makes this one fail.
bool allocationFails(const char* function, std::size_t bytes) {
    if (!worldExists()) return false;
    World& w = world();
    if (!w.memory.countingAllocations) return false;
    const int32_t request = ++w.memory.pluginAllocations;
    const auto& failing = w.scenario.faults.allocFailAt;
    const auto from = w.scenario.faults.allocFailFrom;
    if (std::find(failing.begin(), failing.end(), request) == failing.end() && !(from && request >= *from))
        return false;
    injectedFault(std::string(function) + " of " + std::to_string(bytes) + " bytes answers null",
                  "allocation " + std::to_string(request));
    return true;
}

void* __cdecl watchedMalloc(std::size_t bytes) {
    return allocationFails("malloc", bytes) ? nullptr : systemMalloc(bytes);
}

void* __cdecl watchedCalloc(std::size_t count, std::size_t size) {
    return allocationFails("calloc", count * size) ? nullptr : systemCalloc(count, size);
}

// A resize to 0 bytes frees the block: no request. A failed one leaves the block as it was.
void* __cdecl watchedRealloc(void* block, std::size_t bytes) {
    if (bytes != 0 && allocationFails("realloc", bytes)) return nullptr;
    return systemRealloc(block, bytes);
}

}  // namespace

void watchPluginHeap(void* plugin) {
    if (void* f = replaceImport(plugin, "msvcrt.dll", "malloc", reinterpret_cast<void*>(&watchedMalloc)))
        systemMalloc = reinterpret_cast<MallocFn>(f);
    if (void* f = replaceImport(plugin, "msvcrt.dll", "calloc", reinterpret_cast<void*>(&watchedCalloc)))
        systemCalloc = reinterpret_cast<CallocFn>(f);
    if (void* f = replaceImport(plugin, "msvcrt.dll", "realloc", reinterpret_cast<void*>(&watchedRealloc)))
        systemRealloc = reinterpret_cast<ReallocFn>(f);
}

}  // namespace sim
