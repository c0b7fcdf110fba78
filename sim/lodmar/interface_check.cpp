// The plug-in's list of host functions (host/host_functions.inc) against this host's own
// entry points (entry_points.inc), at compile time: every function of the plug-in's list is an
// entry point here of the matching kind, with the same result, parameters and calling
// convention, and this host exports nothing else but its callback 30006. The simulator's
// exports come from its own list only; this file is the one place that reads the plug-in's.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

#include "host/host_types.h"
#include "host/table_descriptor.h"
#include "host_abi.h"

namespace sim::interface_check {

enum class Kind { service, variadic, member, dialogOperation, eventDispatch, unused, callback };

struct Entry {
    uint16_t ordinal;
    Kind kind;
};

#define LODMAR_ENTRY(kind, ordinal, result, params, args) {ordinal, Kind::kind},
constexpr Entry entries[] = {
#include "entry_points.inc"
};

constexpr int count(uint16_t ordinal) {
    int n = 0;
    for (const Entry& e : entries) n += e.ordinal == ordinal;
    return n;
}

constexpr bool exported(uint16_t ordinal, Kind kind) {
    for (const Entry& e : entries)
        if (e.ordinal == ordinal) return e.kind == kind && count(ordinal) == 1;
    return false;
}

constexpr bool eachOnce() {
    for (const Entry& e : entries)
        if (count(e.ordinal) != 1) return false;
    return true;
}
static_assert(eachOnce(), "an ordinal stands twice in entry_points.inc");
static_assert(exported(30006, Kind::callback), "30006 is the host's callback");

// The types that cross the boundary, as this host and as the plug-in declare them.
static_assert(std::is_same_v<EventHandler, host::EventHandler>);
static_assert(std::is_same_v<RecordHook, host::RecordHook>);
static_assert(std::is_same_v<HostCallback, host::HostCallback>);
static_assert(sizeof(BrowseBlock) == sizeof(host::BrowseBlock) && alignof(BrowseBlock) == alignof(host::BrowseBlock));
static_assert(fileHolderSize == sizeof(host::FileHolder));
static_assert(eventBinderSize == sizeof(host::EventBinder));

// This host's entry points with its own conventions, their structure types named as the
// plug-in names them, so that the two function types can be compared whole.
namespace as_plugin {

using host::BrowseBlock;
using host::EventHandler;
using host::TableDescriptor;

template <uint16_t Ordinal>
struct Function;

#define LODMAR_TYPE_service(ordinal, result, params) \
    template <> struct Function<ordinal> { using type = result(LODMAR_CALL*) params; };
#define LODMAR_TYPE_member(ordinal, result, params) \
    template <> struct Function<ordinal> { using type = result(LODMAR_MEMBER_CALL*) params; };
#define LODMAR_TYPE_variadic(ordinal, result, params) \
    template <> struct Function<ordinal> { using type = result(LODMAR_CALL*)(LODMAR_UNPAREN params, ...); };
#define LODMAR_TYPE_dialogOperation(ordinal, result, params)
#define LODMAR_TYPE_eventDispatch(ordinal, result, params)
#define LODMAR_TYPE_unused(ordinal, result, params)
#define LODMAR_TYPE_callback(ordinal, result, params)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"  // thiscall types host member functions
#define LODMAR_ENTRY(kind, ordinal, result, params, args) LODMAR_TYPE_##kind(ordinal, result, params)
#include "entry_points.inc"

}  // namespace as_plugin

}  // namespace sim::interface_check

// The plug-in's list, read in the plug-in's own terms.
namespace plugin_view {

using namespace host;
using sim::interface_check::exported;
using sim::interface_check::Kind;
namespace as_plugin = sim::interface_check::as_plugin;

#define HOST_CHECK_free(ordinal, result, params)                                                \
    static_assert(exported(ordinal, Kind::service), "host function " #ordinal " is not a service here"); \
    static_assert(std::is_same_v<as_plugin::Function<ordinal>::type, result(HOST_SERVICE_CALL*) params>, \
                  "host function " #ordinal ": the plug-in's type or convention differs");
#define HOST_CHECK_member(ordinal, result, params)                                              \
    static_assert(exported(ordinal, Kind::member), "host function " #ordinal " is not a member here"); \
    static_assert(std::is_same_v<as_plugin::Function<ordinal>::type, result(HOST_MEMBER_CALL*) params>, \
                  "host function " #ordinal ": the plug-in's type or convention differs");
#define HOST_CHECK_variadic(ordinal, result, params)                                            \
    static_assert(exported(ordinal, Kind::variadic), "host function " #ordinal " is not variadic here"); \
    static_assert(std::is_same_v<as_plugin::Function<ordinal>::type,                            \
                                 result(HOST_SERVICE_CALL*)(LODMAR_UNPAREN params, ...)>,        \
                  "host function " #ordinal ": the plug-in's type or convention differs");
#define HOST_CHECK_inherited(ordinal, result, params) \
    static_assert(exported(ordinal, Kind::dialogOperation), "host function " #ordinal " is no dialog operation here");
#define HOST_CHECK_address(ordinal, result, params) \
    static_assert(exported(ordinal, Kind::eventDispatch), "host function " #ordinal " is no dispatch entry here");
#define HOST_CHECK_unused(ordinal, result, params) \
    static_assert(exported(ordinal, Kind::unused), "host function " #ordinal " is not exported as unused here");

#define HOST_FN(kind, ordinal, name, result, params, args, ...) HOST_CHECK_##kind(ordinal, result, params)
#include "host/host_functions.inc"
#pragma GCC diagnostic pop

// Nothing exported here beyond the plug-in's list and the callback.
#define HOST_FN(kind, ordinal, name, result, params, args, ...) +1
constexpr std::size_t pluginFunctions = 0
#include "host/host_functions.inc"
    ;
static_assert(std::size(sim::interface_check::entries) == pluginFunctions + 1,
              "an entry point here that the plug-in's list lacks");

}  // namespace plugin_view
