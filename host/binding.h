#pragma once
// Binding of the host's entry points by ordinal, once, at load.
#include <cstdint>

namespace host {

// Looks the ordinal up in the host module; records a miss in the module state's
// bindingMisses (and tells an attached debugger) when it is not there. A null host module misses without asking the system.
void* resolveHostFunction(void* hostModule, uint16_t ordinal, void** slot);

// Binds all 106 slots in binding order. Never fails: misses are only counted.
void bindHostFunctions(void* hostModule);

}  // namespace host
