// Memory blocks of the host and the silent-mode flag.
#include <algorithm>
#include <cstdlib>

#include "services.h"
#include "world.h"

namespace sim {

namespace {

void blockGone(MemoryService& mem, std::map<void*, std::size_t>::iterator block) {
    mem.live -= block->second;
    mem.blocks.erase(block);
}

void blockHeld(MemoryService& mem, void* block, std::size_t bytes) {
    mem.blocks[block] = bytes;
    mem.live += bytes;
    mem.peak = std::max(mem.peak, mem.live);
}

}  // namespace

// 21281: resize the block whose pointer is at `block`; 0 bytes frees it. Fails (answer 0,
// block unchanged) at the calls and above the size the scenario's faults name.
int32_t Service<21281>::call(void** block, int32_t bytes) {
    MemoryService& mem = memory();
    const int32_t call = ++mem.resizeCalls;
    const Faults& faults = world().scenario.faults;
    const bool failHere =
        std::find(faults.resizeFailAt.begin(), faults.resizeFailAt.end(), call) != faults.resizeFailAt.end() ||
        (faults.resizeLimitBytes && bytes > *faults.resizeLimitBytes) || bytes < 0;
    if (failHere) {
        injectedFault("resize to " + std::to_string(bytes) + " bytes fails", "21281 call " + std::to_string(call));
        return 0;
    }
    void* old = *block;
    const auto held = old ? mem.blocks.find(old) : mem.blocks.end();
    if (old && held == mem.blocks.end()) {
        fault("21281 given a block the host never gave", "resize");
        return 0;
    }
    if (bytes == 0) {
        if (old) {
            std::free(old);
            blockGone(mem, held);
        }
        *block = nullptr;
        return 1;
    }
    void* grown = std::realloc(old, static_cast<std::size_t>(bytes));
    if (!grown) return 0;
    if (old) blockGone(mem, held);
    blockHeld(mem, grown, static_cast<std::size_t>(bytes));
    *block = grown;
    return 1;
}

// 21287: free a block.
void Service<21287>::call(void* block) {
    MemoryService& mem = memory();
    if (!block) return;
    const auto held = mem.blocks.find(block);
    if (held == mem.blocks.end()) {
        fault("21287 given a block the host never gave", "free");
        return;
    }
    blockGone(mem, held);
    std::free(block);
}

// 37974: address of the silent-mode flag.
int32_t* Service<37974>::call() { return &hostState().silentFlag; }

}  // namespace sim
