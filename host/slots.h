#pragma once
// The host's entry points as slots, in binding order, and the ordinal of each: both from
// host_functions.inc.
#include <cstddef>
#include <cstdint>

namespace host {

#define HOST_FN(kind, ordinal, name, result, params, args, ...) name,
enum class Slot : uint16_t {
#include "host_functions.inc"
    count
};

inline constexpr std::size_t slotCount = static_cast<std::size_t>(Slot::count);
static_assert(slotCount == 106, "the host interface has 106 entry points");

// Ordinal of each slot, in binding order.
#define HOST_FN(kind, ordinal, name, result, params, args, ...) ordinal,
inline constexpr uint16_t bindingOrder[slotCount] = {
#include "host_functions.inc"
};

}  // namespace host
