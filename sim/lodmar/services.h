#pragma once
// Host services with a behaviour of their own. The exports (exports.cpp) are generated from
// the plug-in's list of host functions; an ordinal whose Service<> is specialised here calls
// it, every other one writes a hostCall event and answers zero.
#include <cstdint>

#include "host/host_types.h"

namespace sim {

using host::BrowseBlock;
using host::EventHandler;
using host::TableDescriptor;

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
template <> struct Service<52256> : Implemented { static TableDescriptor* call(int32_t table); };
template <> struct Service<52082> : Implemented { static void call(int32_t command); };
template <> struct Service<52021> : Implemented { static void call(int32_t number); };

// Messages (services_messages.cpp); 35802 is variadic and defined in exports.cpp.
template <> struct Service<52028> : Implemented { static void call(const char* title, const char* text, int32_t style); };
template <> struct Service<52030> : Implemented { static void call(const char* text); };

void formattedMessageBox(const char* title, const char* text);  // 35802 after formatting

}  // namespace sim
