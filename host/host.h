#pragma once
// The host's services as typed functions: host::openTable(44) is one indirect call through
// the slot that binding filled for ordinal 52256. Slots, the binding list and the wrappers all
// come from host_functions.inc.
#include <cstddef>
#include <cstdint>

#include "host_types.h"

namespace host {

#define HOST_FN(kind, ordinal, name, result, params, args) name,
enum class Slot : uint16_t {
#include "host_functions.inc"
    count
};

inline constexpr std::size_t slotCount = static_cast<std::size_t>(Slot::count);
static_assert(slotCount == 106, "the host interface has 106 entry points");

// Ordinal of each slot, in binding order.
#define HOST_FN(kind, ordinal, name, result, params, args) ordinal,
inline constexpr uint16_t bindingOrder[slotCount] = {
#include "host_functions.inc"
};

// Filled once by bindHostFunctions(); null where the host has no such entry point.
extern void* hostSlots[slotCount];

inline void* address(Slot slot) { return hostSlots[static_cast<std::size_t>(slot)]; }
inline bool isBound(Slot slot) { return address(slot) != nullptr; }

#define HOST_UNPAREN(...) __VA_ARGS__

#define HOST_WRAPPER_free(ordinal, name, result, params, args)                                  \
    /* host function ordinal */                                                                \
    inline result name params {                                                                \
        using Fn = result(HOST_SERVICE_CALL*) params;                                          \
        return reinterpret_cast<Fn>(address(Slot::name)) args;                                 \
    }
#define HOST_WRAPPER_member(ordinal, name, result, params, args)                                \
    inline result name params {                                                                \
        using Fn = result(HOST_MEMBER_CALL*) params;                                           \
        return reinterpret_cast<Fn>(address(Slot::name)) args;                                 \
    }
#define HOST_WRAPPER_variadic(ordinal, name, result, params, args)                              \
    template <class... More>                                                                   \
    inline result name(HOST_UNPAREN params, More... more) {                                    \
        using Fn = result(HOST_SERVICE_CALL*)(HOST_UNPAREN params, ...);                       \
        return reinterpret_cast<Fn>(address(Slot::name))(HOST_UNPAREN args, more...);          \
    }
#define HOST_WRAPPER_inherited(ordinal, name, result, params, args)
#define HOST_WRAPPER_address(ordinal, name, result, params, args)
#define HOST_WRAPPER_unused(ordinal, name, result, params, args)

// GCC warns that thiscall is meant for class methods; here it types host member functions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#define HOST_FN(kind, ordinal, name, result, params, args) \
    HOST_WRAPPER_##kind(ordinal, name, result, params, args)
#include "host_functions.inc"
#pragma GCC diagnostic pop

}  // namespace host
