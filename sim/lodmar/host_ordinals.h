#pragma once
// The entry points LODMAR exports (entry_points.inc).
#include <cstdint>

namespace sim {

#define LODMAR_ENTRY(kind, ordinal, result, params, args) ordinal,
inline constexpr uint16_t entryOrdinals[] = {
#include "entry_points.inc"
};

inline bool isHostOrdinal(uint16_t ordinal) {
    for (uint16_t o : entryOrdinals)
        if (o == ordinal) return true;
    return false;
}

}  // namespace sim
