#pragma once
// This host's side of the boundary with a plug-in: its calling conventions and the types in
// its entry points' signatures. The simulator declares them itself; interface_check.cpp checks
// that the plug-in's view agrees.
#include <cstddef>
#include <cstdint>

// LODMAR's C entry points.
#define LODMAR_CALL __attribute__((__cdecl__))
// LODMAR's member functions (the WDialogBase constructor, destructor and inherited
// operations): the object comes first and travels in ECX.
#define LODMAR_MEMBER_CALL __attribute__((__thiscall__))
// What the host calls in a plug-in: its exports, menu commands, hooks and handlers.
#define PLUGIN_CALL __attribute__((__cdecl__))

// A parenthesised list (an entry's parameters or arguments in entry_points.inc) without its
// parentheses.
#define LODMAR_UNPAREN(...) __VA_ARGS__
// A host's exports made from entry_points.inc: the entries it defines by hand (the variadic
// services, the host's callback) declared from their lines, so that a definition that differs
// from its line does not compile.
#define LODMAR_EXPORT_variadic(ordinal, result, params, args)                              \
    extern "C" LODMAR_CALL result lodmar_##ordinal(LODMAR_UNPAREN params, ...);
#define LODMAR_EXPORT_callback(ordinal, result, params, args)                              \
    extern "C" LODMAR_CALL result lodmar_##ordinal params;

namespace sim {

// A table's descriptor; the simulator keeps it as bytes (world.h).
struct TableDescriptor;

// Descriptor layout the plug-in relies on.
inline constexpr int descriptorRecordSize = 6;    // int16
inline constexpr int descriptorRecord = 8;        // pointer to the record buffer
inline constexpr int descriptorRecordHook = 104;  // the table's record hook

// The plug-in's 20-byte menu entry (52081): the offsets the host reads.
inline constexpr int menuEntryHotKey = 3;    // char
inline constexpr int menuEntryCaption = 4;   // pointer to the caption, Mazovia
inline constexpr int menuEntryCommand = 8;   // uint16
inline constexpr int menuEntryCall = 12;     // what the command runs: int32_t(PLUGIN_CALL*)()

// The caller's storage for one browse of a table.
struct alignas(4) BrowseBlock {
    unsigned char bytes[192];
};

// The caller's storage for a file holder (22562) and an event binder (20972).
inline constexpr std::size_t fileHolderSize = 16;
inline constexpr std::size_t eventBinderSize = 32;

// The callback the host hands over at registration (the plug-in's export 30001).
using HostCallback = int32_t(PLUGIN_CALL*)(int32_t, int32_t);
// An event handler given to 52020: event code and kind, 16-bit answer.
using EventHandler = int16_t(PLUGIN_CALL*)(int32_t code, int32_t kind);
// A table's record hook (descriptor offset 104): event, sub-code and nine more.
using RecordHook = int32_t(PLUGIN_CALL*)(int32_t event, int32_t sub, int32_t, int32_t, int32_t,
                                         int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);

}  // namespace sim
