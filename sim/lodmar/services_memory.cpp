// Memory blocks of the host and the silent-mode flag.
#include <algorithm>
#include <cstdlib>

#include "services.h"
#include "world.h"

namespace sim {

namespace {

void blockGone(World& w, std::map<void*, std::size_t>::iterator block) {
    w.memory.live -= block->second;
    w.memory.blocks.erase(block);
}

void blockHeld(World& w, void* block, std::size_t bytes) {
    w.memory.blocks[block] = bytes;
    w.memory.live += bytes;
    w.memory.peak = std::max(w.memory.peak, w.memory.live);
}

}  // namespace

// 21281: resize the block whose pointer is at `block`; 0 bytes frees it. Fails (answer 0,
// block unchanged) at the calls and above the size the scenario's faults name.
int32_t Service<21281>::call(void** block, int32_t bytes) {
    World& w = world();
    const int32_t call = ++w.memory.resizeCalls;
    const Faults& faults = w.scenario.faults;
    const bool failHere =
        std::find(faults.resizeFailAt.begin(), faults.resizeFailAt.end(), call) != faults.resizeFailAt.end() ||
        (faults.resizeLimitBytes && bytes > *faults.resizeLimitBytes) || bytes < 0;
    if (failHere) {
        injectedFault("resize to " + std::to_string(bytes) + " bytes fails", "21281 call " + std::to_string(call));
        return 0;
    }
    void* old = *block;
    const auto held = old ? w.memory.blocks.find(old) : w.memory.blocks.end();
    if (old && held == w.memory.blocks.end()) {
        fault("21281 given a block the host never gave", "resize");
        return 0;
    }
    if (bytes == 0) {
        if (old) {
            std::free(old);
            blockGone(w, held);
        }
        *block = nullptr;
        return 1;
    }
    void* grown = std::realloc(old, static_cast<std::size_t>(bytes));
    if (!grown) return 0;
    if (old) blockGone(w, held);
    blockHeld(w, grown, static_cast<std::size_t>(bytes));
    *block = grown;
    return 1;
}

// 21287: free a block.
void Service<21287>::call(void* block) {
    World& w = world();
    if (!block) return;
    const auto held = w.memory.blocks.find(block);
    if (held == w.memory.blocks.end()) {
        fault("21287 given a block the host never gave", "free");
        return;
    }
    blockGone(w, held);
    std::free(block);
}

// 37974: address of the silent-mode flag.
int32_t* Service<37974>::call() { return &world().state.silentFlag; }

}  // namespace sim
