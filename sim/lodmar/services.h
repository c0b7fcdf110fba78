#pragma once
// Host services with a behaviour of their own. The exports (exports.cpp) are generated from
// this host's list of entry points (entry_points.inc); an ordinal whose Service<> is
// specialised here calls it, every other one writes a hostCall event and answers zero.
#include <cstdarg>
#include <cstdint>
#include <string>

#include "host_abi.h"

namespace sim {

template <uint16_t Ordinal>
struct Service {
    static constexpr bool implemented = false;
};

struct Implemented {
    static constexpr bool implemented = true;
};

// Registration and version (services_registration.cpp)
template <> struct Service<30018> : Implemented { static int32_t call(void* module, char* explanation, int32_t size); };
template <> struct Service<51594> : Implemented { static int32_t call(); };

// Tables (services_tables.cpp)
template <> struct Service<52256> : Implemented { static TableDescriptor* call(int32_t table); };
template <> struct Service<52465> : Implemented { static void call(TableDescriptor* table, int32_t mode); };

// Browses (services_browse.cpp)
template <> struct Service<51425> : Implemented { static void call(int32_t browse, int32_t zero, void* keyBuffer, int32_t value); };
template <> struct Service<52278> : Implemented { static int32_t call(BrowseBlock* block, TableDescriptor* table, int32_t browse, void* key, int32_t zero1, int32_t zero2); };
template <> struct Service<52279> : Implemented { static int32_t call(BrowseBlock* block); };
template <> struct Service<52281> : Implemented { static void call(BrowseBlock* block); };
template <> struct Service<50538> : Implemented { static void call(BrowseBlock* block); };

// Look-ups, dates, normalisation (services_lookup.cpp)
template <> struct Service<52260> : Implemented { static int32_t* call(); };
template <> struct Service<52352> : Implemented { static int32_t call(int32_t mode); };
template <> struct Service<52266> : Implemented { static int32_t* call(); };
template <> struct Service<52265> : Implemented { static int16_t* call(); };
template <> struct Service<52412> : Implemented { static int32_t call(int32_t mode, int32_t zero); };
template <> struct Service<50904> : Implemented { static void call(int32_t number); };
template <> struct Service<30908> : Implemented { static int32_t call(const char* a, const char* b); };
template <> struct Service<40404> : Implemented { static void call(char* text); };

// Dialogs, the event binder, pick lists (services_dialogs.cpp)
template <> struct Service<20972> : Implemented { static void* call(void* binder, void* owner, const void* dispatch); };
template <> struct Service<20973> : Implemented { static void call(void* binder); };
template <> struct Service<24007> : Implemented { static int16_t call(void* owner, const void* resources, int32_t number, void* data, void* route); };
template <> struct Service<52026> : Implemented { static int16_t call(const void* resources, int32_t number, void* data, int32_t zero); };
template <> struct Service<52033> : Implemented { static void* call(int32_t id); };
template <> struct Service<52034> : Implemented { static void call(int32_t a, int32_t b, int32_t c); };
template <> struct Service<52337> : Implemented { static int16_t call(int32_t start, int32_t list, int32_t zero); };
template <> struct Service<51665> : Implemented { static int32_t call(int32_t list, int32_t zero1, int32_t zero2); };
template <> struct Service<51544> : Implemented { static int16_t call(int32_t number, int32_t mode); };
// The binder's dispatch entries 20936 and 20928: an event to the owner's operation 1 or 3.
int32_t dispatchEvent(uint16_t ordinal, void* owner, int32_t id, int32_t event);

// Dates (services_dates.cpp)
template <> struct Service<30520> : Implemented { static int32_t call(const char* date, int32_t* year, int32_t* month, int32_t* day, int32_t zero); };
template <> struct Service<30620> : Implemented { static void call(char* target, int32_t year, int32_t month, int32_t day, int32_t zero); };
template <> struct Service<31012> : Implemented { static void call(const char* date, char* shifted, int32_t days); };

// Menu, state word, hooks, notice (services_host_state.cpp); 52224 is variadic, in exports.cpp.
template <> struct Service<52081> : Implemented { static void call(const void* entry); };
template <> struct Service<52082> : Implemented { static void call(int32_t command); };
template <> struct Service<32300> : Implemented { static uint16_t call(); };
template <> struct Service<32408> : Implemented { static void call(int32_t mask, int32_t set); };
template <> struct Service<52020> : Implemented { static EventHandler* call(int32_t number, EventHandler handler); };
template <> struct Service<52021> : Implemented { static void call(int32_t number); };
template <> struct Service<52023> : Implemented { static void call(int32_t number, int16_t* answer, int32_t zero, const char* text); };
// 52224 after its arguments were taken: mode 1 scans the stored value, mode 2 stores text.
int16_t settingsRead(const char* section, const char* key, const char* format, va_list args);
int16_t settingsWrite(const char* section, const char* key, const std::string& value);
// The host's own record hook and event handler that a scenario puts there before the plug-in.
PLUGIN_CALL int32_t previousRecordHook(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                             int32_t, int32_t, int32_t, int32_t);
PLUGIN_CALL int16_t previousEventHandler(int32_t code, int32_t kind);

// Messages (services_messages.cpp); 35802 is variadic and defined in exports.cpp.
template <> struct Service<52028> : Implemented { static void call(const char* title, const char* text, int32_t style); };
template <> struct Service<52030> : Implemented { static void call(const char* text); };
void formattedMessageBox(const char* title, const char* text);  // 35802 after formatting

// WDialogBase (services_dialog_base.cpp); its 31 inherited operations are in exports.cpp.
template <> struct Service<20902> : Implemented { static void call(void* self); };
template <> struct Service<20903> : Implemented { static void call(void* self); };
int32_t inheritedOperation(uint16_t ordinal, void* self, int32_t a, int32_t b);

// Memory and state (services_memory.cpp)
template <> struct Service<21281> : Implemented { static int32_t call(void** block, int32_t bytes); };
template <> struct Service<21287> : Implemented { static void call(void* block); };
template <> struct Service<37974> : Implemented { static int32_t* call(); };

// Texts, dates, code pages (services_texts.cpp)
template <> struct Service<30204> : Implemented { static void call(char* buffer); };
template <> struct Service<30308> : Implemented { static void call(char* buffer, int32_t zero); };
template <> struct Service<52158> : Implemented { static void call(char* target, const char* source, int32_t fromCode, int32_t toCode); };
template <> struct Service<52161> : Implemented { static void call(char* target, const char* source, int32_t most); };
template <> struct Service<52431> : Implemented { static int32_t call(const char* a, const char* b, int32_t bound); };

// Files (services_files.cpp); 52541 is variadic and defined in exports.cpp.
template <> struct Service<52534> : Implemented { static void* call(const char* name, const char* mode, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t); };
template <> struct Service<22562> : Implemented { static void call(void* holder, void* handle); };
template <> struct Service<22567> : Implemented { static void* call(void* holder); };
template <> struct Service<22563> : Implemented { static void call(void* holder); };
template <> struct Service<52307> : Implemented { static int32_t call(void* data, int32_t itemSize, int32_t itemCount, void* stream); };
template <> struct Service<52308> : Implemented { static int32_t call(const void* data, int32_t itemSize, int32_t itemCount, void* stream); };
template <> struct Service<52305> : Implemented { static int32_t call(void* stream); };
template <> struct Service<52407> : Implemented { static void call(const char* fileName, const char* line); };
template <> struct Service<52016> : Implemented { static const char* call(); };
// 52541 after its stream was checked; answers the bytes written or -1.
int32_t writeFormattedText(void* stream, const char* text);
// Leads the loaded plug-in's directory creation through the host, which checks where it goes.
// Also the plug-in's own CreateFileA: a file it creates must lie under EXPORT.
void watchDirectoryCreation(void* plugin);
// Whether `file` (a last path component) is one of the plug-in's temporary names for the
// export file `finalName`: "~", the final name's first character (any case), as many
// lowercase letters or digits as make it as long as the final name (at least one), ".tmp".
bool isTemporaryOf(const std::wstring& file, const std::wstring& finalName);
// The plug-in's C-runtime allocations (malloc, calloc, realloc) led through the host, which
// counts them from the first step and fails those the scenario names (faults.allocFailAt).
void watchPluginHeap(void* plugin);
// The plug-in's Sleep led through the host, which counts the pauses; with host.timerStepMs
// it does not sleep but moves the host's clock by the time asked rounded up to whole steps
// (as Windows's timer makes a pause last), and the plug-in's GetTickCount reads that clock.
void watchTimer(void* plugin);

}  // namespace sim
