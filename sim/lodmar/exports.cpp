// LODMAR's entry points by ordinal (lodmar.def, made from the same list): one export per line
// of entry_points.inc, with the signature this host gives it.
#include <cstdarg>
#include <cstdio>
#include <type_traits>

#include "formatted_text.h"
#include "services.h"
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

template <uint16_t Ordinal, class Result, class... Args>
Result dispatch(Args... args) {
    countHostCall(Ordinal);
    if constexpr (Service<Ordinal>::implemented) {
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
    sim::countHostCall(30006);
    sim::world().transcript.write({{"event", "callback"}, {"via", 30006}, {"args", {a, b}}});
    return 0;
}

// 35802: message box with box id, title, a format and its arguments, two style values.
LODMAR_CALL int32_t lodmar_35802(int32_t, const char* title, const char* format, int32_t,
                                       int32_t colours, ...) {
    sim::countHostCall(35802);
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
    sim::countHostCall(52224);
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
    sim::countHostCall(52541);
    va_list args;
    va_start(args, format);
    const std::string text = sim::formattedText(format, args);
    va_end(args);
    return sim::writeFormattedText(stream, text.c_str());
}

}  // extern "C"
