// Memory blocks of the host and the silent-mode flag.
#include <algorithm>
#include <cstdlib>

#include "services.h"
#include "world.h"

namespace sim {

// 21281: resize the block whose pointer is at `block`; 0 bytes frees it. Fails (answer 0,
// block unchanged) at the calls and above the size the scenario's faults name.
int32_t Service<21281>::call(void** block, int32_t bytes) {
    World& w = world();
    const int32_t call = ++w.resizeCalls;
    const Faults& faults = w.scenario.faults;
    const bool failHere =
        std::find(faults.resizeFailAt.begin(), faults.resizeFailAt.end(), call) != faults.resizeFailAt.end() ||
        (faults.resizeLimitBytes && bytes > *faults.resizeLimitBytes) || bytes < 0;
    if (failHere) {
        injectedFault("resize to " + std::to_string(bytes) + " bytes fails", "21281 call " + std::to_string(call));
        return 0;
    }
    void* old = *block;
    if (old && !w.memoryBlocks.count(old)) {
        fault("21281 given a block the host never gave", "resize");
        return 0;
    }
    if (bytes == 0) {
        if (old) {
            std::free(old);
            w.memoryBlocks.erase(old);
        }
        *block = nullptr;
        return 1;
    }
    void* grown = std::realloc(old, static_cast<std::size_t>(bytes));
    if (!grown) return 0;
    if (old) w.memoryBlocks.erase(old);
    w.memoryBlocks[grown] = static_cast<std::size_t>(bytes);
    *block = grown;
    return 1;
}

// 21287: free a block.
void Service<21287>::call(void* block) {
    World& w = world();
    if (!block) return;
    if (!w.memoryBlocks.erase(block)) {
        fault("21287 given a block the host never gave", "free");
        return;
    }
    std::free(block);
}

// 37974: address of the silent-mode flag.
int32_t* Service<37974>::call() { return &world().silentFlag; }

}  // namespace sim
