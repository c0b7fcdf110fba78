#pragma once
// The one guard at the edge of every export, hook and command: nothing thrown inside the
// plug-in reaches the host; the entry answers its documented failure value instead. A host
// service's own exception has become the plug-in's HostRaised at the host call
// (host_raised.h) and ends the step the same way.
#include <utility>

#include "entry_point.h"
#include "host_raised.h"
#ifdef EXPORTWZDORV_TRACE
#include "trace.h"
#endif

namespace host {

template <class Result, class Body>
Result guarded(Result failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return failure;
    }
}

// The entry a guard stands at, as its record in the trace build names it: which entry, the
// entry's own function and its arguments (a buffer it fills as host::Filled). The shipped
// build keeps none of it.
#ifdef EXPORTWZDORV_TRACE
#define HOST_ENTRY(which, function, ...) \
    ::host::trace::entryOf(::host::EntryPoint::which, reinterpret_cast<const void*>(&function) __VA_OPT__(, ) __VA_ARGS__)
#else
#define HOST_ENTRY(which, function, ...) ::host::UntracedEntry{}
#endif
struct UntracedEntry {};

// The guard of an entry the host makes, at HOST_ENTRY(...).
// A fault a host service raised during the entry (host_raised.h) is raised again for the
// host as it came once the entry's body has released everything, outside every frame of the
// plug-in's C++ runtime; the entry around it keeps its own.
template <class Entry, class Result, class Body>
Result guardedEntry([[maybe_unused]] const Entry& entry, Result failure, Body&& body) noexcept {
    const PendingFault around = std::exchange(pendingFault, PendingFault{});
#ifdef EXPORTWZDORV_TRACE
    const Result result = trace::entry<Result>(entry, [&] { return guarded(failure, std::forward<Body>(body)); });
#else
    const Result result = guarded(failure, std::forward<Body>(body));
#endif
    const PendingFault own = std::exchange(pendingFault, around);
    if (own.pending) platform::raiseAgain(own.raised);
    return result;
}

// For destructors and other clean-up: a host service that raises while something is being
// given back must not end the process; the rest of the clean-up still runs.
template <class Step>
void releaseQuietly(Step&& step) noexcept {
    try {
        std::forward<Step>(step)();
    } catch (...) {
    }
}

}  // namespace host
