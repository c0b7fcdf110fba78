#pragma once
// The host's services as typed functions: host::openTable(44) is one indirect call through
// the slot that binding filled for ordinal 52256. The wrappers, like the slots and the binding
// list (slots.h), come from host_functions.inc.
#include <cstddef>
#include <cstdint>

#include "host_raised.h"
#include "host_types.h"
#include "module_state.h"
#include "slots.h"
#ifdef EXPORTWZDORV_TRACE
#include "trace.h"
#endif

namespace host {

// Filled once by bindHostFunctions(); null where the host has no such entry point.
inline void* address(Slot slot) { return moduleState.slots[static_cast<std::size_t>(slot)]; }
inline bool isBound(Slot slot) { return address(slot) != nullptr; }

#define HOST_UNPAREN(...) __VA_ARGS__

// Every call into the host passes callHost (host_raised.h): what the host raises becomes the
// plug-in's own HostRaised there.
#define HOST_RAISING(made) ::host::callHost([&] { return made; })
#ifdef EXPORTWZDORV_TRACE
// The trace build: every call passes trace::call, which records it with its answer.
#define HOST_TRACED(ordinal, made, ...) \
    ::host::trace::call<ordinal>([&] { return HOST_RAISING(made); } __VA_OPT__(, ) __VA_ARGS__)
// A call of `fn` with its arguments into the host through an address it handed over (its
// callback 30006, the previous record hook and event handler, the event binder's route):
// `ordinal` 0 where it has none.
#define HOST_CALL_THROUGH(ordinal, name, fn, ...) \
    ::host::trace::through<ordinal>(name, [&] { return HOST_RAISING((fn)(__VA_ARGS__)); } __VA_OPT__(, ) __VA_ARGS__)
#else
#define HOST_TRACED(ordinal, made, ...) HOST_RAISING(made)
#define HOST_CALL_THROUGH(ordinal, name, fn, ...) HOST_RAISING((fn)(__VA_ARGS__))
#endif

// The plug-in's own data the host's dialog service takes, stated by its owner: the data a dialog
// hands over (52026, 24007: dialogData in host_functions.inc) and the widest field a control's
// data holds (52033). The trace build reads and writes that many bytes; the shipped build only
// checks that they are sizes.
#define HOST_CAT2(a, b) a##b
#define HOST_CAT(a, b) HOST_CAT2(a, b)
#ifdef EXPORTWZDORV_TRACE
#define HOST_DIALOG_DATA(dialog, size) const ::host::trace::DialogData HOST_CAT(dialogData, __LINE__){dialog, size}
#define HOST_CONTROL_DATA(widest) const ::host::trace::ControlData HOST_CAT(controlData, __LINE__){widest}
#else
#define HOST_DIALOG_DATA(dialog, size) static_assert((dialog) > 0 && (size) > 0, "a dialog's data has a size")
#define HOST_CONTROL_DATA(widest) static_assert((widest) > 0, "a control's data has a size")
#endif

#define HOST_WRAPPER_free(ordinal, name, result, params, args)                                  \
    /* host function ordinal */                                                                \
    inline result name params {                                                                \
        using Fn = result(HOST_SERVICE_CALL*) params;                                          \
        return HOST_TRACED(ordinal, reinterpret_cast<Fn>(address(Slot::name)) args,            \
                           HOST_UNPAREN args);                                                 \
    }
#define HOST_WRAPPER_member(ordinal, name, result, params, args)                                \
    inline result name params {                                                                \
        using Fn = result(HOST_MEMBER_CALL*) params;                                           \
        return HOST_TRACED(ordinal, reinterpret_cast<Fn>(address(Slot::name)) args,            \
                           HOST_UNPAREN args);                                                 \
    }
#define HOST_WRAPPER_variadic(ordinal, name, result, params, args)                              \
    template <class... More>                                                                   \
    inline result name(HOST_UNPAREN params, More... more) {                                    \
        using Fn = result(HOST_SERVICE_CALL*)(HOST_UNPAREN params, ...);                       \
        return HOST_TRACED(ordinal,                                                            \
                           reinterpret_cast<Fn>(address(Slot::name))(HOST_UNPAREN args, more...), \
                           HOST_UNPAREN args, more...);                                        \
    }
#define HOST_WRAPPER_inherited(ordinal, name, result, params, args)
#define HOST_WRAPPER_address(ordinal, name, result, params, args)
#define HOST_WRAPPER_unused(ordinal, name, result, params, args)

// GCC warns that thiscall is meant for class methods; here it types host member functions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#define HOST_FN(kind, ordinal, name, result, params, args, ...) \
    HOST_WRAPPER_##kind(ordinal, name, result, params, args)
#include "host_functions.inc"
#pragma GCC diagnostic pop

}  // namespace host
