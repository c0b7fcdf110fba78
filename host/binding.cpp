/*
 * Fills the module state's slots with host functions found by ordinal; a miss leaves null in its
 * slot and is counted, and binding goes on to the last slot.
 */
#include "binding.h"

#include <cstdio>

#include "host.h"
#include "windows_services.h"

namespace host {

void* resolveHostFunction(void* hostModule, uint16_t ordinal, void** slot) {
    // The system's look-up with a null module would search the program's own exports.
    void* found = hostModule ? platform::findExport(hostModule, ordinal) : nullptr;
    *slot = found;
    if (found) return found;

    BindingMisses& misses = moduleState.bindingMisses;
    const int32_t k = misses.missingCount++;
    // Counting goes on past eight misses, but only the first eight ordinals are recorded.
    if (k < 8) misses.missingOrdinals[k] = ordinal;

    if (platform::debuggerPresent()) {
        char text[1024];
        std::snprintf(text, sizeof text, "Brak funkcji o numerze %d\n", ordinal);
        platform::debuggerOutput(text);
    }
    return nullptr;
}

void bindHostFunctions(void* hostModule) {
    // Entry i of bindingOrder belongs to slot i.
    for (std::size_t i = 0; i < slotCount; ++i)
        resolveHostFunction(hostModule, bindingOrder[i], &moduleState.slots[i]);
}

}  // namespace host
