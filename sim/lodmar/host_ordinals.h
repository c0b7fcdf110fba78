#pragma once
// The entry points LODMAR exports: the plug-in's 106 and the host's own callback 30006.
#include <cstdint>

#include "host/host.h"

namespace sim {

inline constexpr uint16_t hostCallbackOrdinal = 30006;

inline bool isHostOrdinal(uint16_t ordinal) {
    if (ordinal == hostCallbackOrdinal) return true;
    for (uint16_t o : host::bindingOrder)
        if (o == ordinal) return true;
    return false;
}

}  // namespace sim
