// LODMAR's entry points by ordinal (lodmar.def, made from the same list): one export per line
// of entry_points.inc, with the signature this host gives it.
#include <cstdarg>
#include <cstdio>
#include <type_traits>

#include "formatted_text.h"
#include "services.h"
#include "structured_exceptions.h"
#include "world.h"

namespace sim {

namespace {

template <class T>
nlohmann::ordered_json argument(T value) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<uintptr_t>(value);
    else
        return static_cast<int64_t>(value);
}

// The services that give back what the plug-in holds, and the file holder's constructor, which
// takes over the open file it is handed: one of them that raises has done its work first
// (the holder then holds the file, and the plug-in destroys it).
constexpr bool givesBack(uint16_t ordinal) {
    switch (ordinal) {
    case 52281: case 50538: case 20973: case 20903: case 21287: case 22563: case 52305: case 52021: case 52082:
    case 22562:
        return true;
    default:
        return false;
    }
}

template <uint16_t Ordinal, class Result, class... Args>
Result dispatch(Args... args) {
    const bool raises = countHostCall(Ordinal);
    if (raises && !givesBack(Ordinal)) raiseAsHost();
    if constexpr (Service<Ordinal>::implemented) {
        if constexpr (givesBack(Ordinal)) {
            if constexpr (std::is_void_v<Result>) {
                Service<Ordinal>::call(args...);
                if (raises) raiseAsHost();
                return;
            } else {
                const Result result = Service<Ordinal>::call(args...);
                if (raises) raiseAsHost();
                return result;
            }
        }
        return Service<Ordinal>::call(args...);
    } else {
        world().transcript.write({{"event", "hostCall"},
                                  {"ordinal", Ordinal},
                                  {"args", nlohmann::ordered_json::array({argument(args)...})}});
        return Result();
    }
}

void hostCall(uint16_t ordinal, nlohmann::ordered_json args) {
    world().transcript.write({{"event", "hostCall"}, {"ordinal", ordinal}, {"args", std::move(args)}});
}

}  // namespace

}  // namespace sim

using sim::BrowseBlock;
using sim::EventHandler;
using sim::TableDescriptor;

#define LODMAR_EXPORT_service(ordinal, result, params, args)                               \
    extern "C" LODMAR_CALL result lodmar_##ordinal params {                                \
        return sim::dispatch<ordinal, result> args;                                        \
    }
#define LODMAR_EXPORT_member(ordinal, result, params, args)                                \
    extern "C" LODMAR_MEMBER_CALL result lodmar_##ordinal params {                         \
        return sim::dispatch<ordinal, result> args;                                        \
    }
// The WDialogBase operations the report object's table points at.
#define LODMAR_EXPORT_dialogOperation(ordinal, result, params, args)                       \
    extern "C" LODMAR_MEMBER_CALL result lodmar_##ordinal params {                         \
        return sim::inheritedOperation(ordinal, LODMAR_UNPAREN args);                      \
    }
// The event binder's dispatch entries: the host itself calls them with the owner and the event.
#define LODMAR_EXPORT_eventDispatch(ordinal, result, params, args)                         \
    extern "C" LODMAR_CALL result lodmar_##ordinal params {                                \
        return sim::dispatchEvent(ordinal, LODMAR_UNPAREN args);                           \
    }
#define LODMAR_EXPORT_unused(ordinal, result, params, args)                                \
    extern "C" LODMAR_CALL result lodmar_##ordinal params { sim::dispatch<ordinal, result> args; }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"  // thiscall on free functions is intended
#define LODMAR_ENTRY(kind, ordinal, result, params, args) \
    LODMAR_EXPORT_##kind(ordinal, result, params, args)
#include "entry_points.inc"
#pragma GCC diagnostic pop

extern "C" {

// 30006: the host's own callback, which the plug-in may call before registration.
LODMAR_CALL int32_t lodmar_30006(int32_t a, int32_t b) {
    if (sim::countHostCall(30006)) sim::raiseAsHost();
    sim::world().transcript.write({{"event", "callback"}, {"via", 30006}, {"args", {a, b}}});
    return 0;
}

// 35802: message box with box id, title, a format and its arguments, two style values.
LODMAR_CALL int32_t lodmar_35802(int32_t, const char* title, const char* format, int32_t,
                                       int32_t colours, ...) {
    if (sim::countHostCall(35802)) sim::raiseAsHost();
    va_list args;
    va_start(args, colours);
    const std::string text = sim::formattedText(format, args);
    va_end(args);
    sim::formattedMessageBox(title, text.c_str());
    return 0;
}

// 52224: the settings store: mode 1 scans the key's value with the format into the address
// given, mode 2 formats the value given and stores it.
LODMAR_CALL int16_t lodmar_52224(int32_t mode, const char* section, const char* key,
                                       const char* format, ...) {
    if (sim::countHostCall(52224)) sim::raiseAsHost();
    va_list args;
    va_start(args, format);
    int16_t result = 1;
    if (mode == 1 && format) result = sim::settingsRead(section, key, format, args);
    else if (mode == 2 && format) result = sim::settingsWrite(section, key, sim::formattedText(format, args));
    else sim::hostCall(52224, {mode, sim::hostText(section), sim::hostText(key), sim::hostText(format)});
    va_end(args);
    return result;
}

// 52541: formatted write to an open file.
LODMAR_CALL int32_t lodmar_52541(void* stream, const char* format, ...) {
    if (sim::countHostCall(52541)) sim::raiseAsHost();
    va_list args;
    va_start(args, format);
    const std::string text = sim::formattedText(format, args);
    va_end(args);
    return sim::writeFormattedText(stream, text.c_str());
}

}  // extern "C"
