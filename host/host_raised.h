#pragma once
// What a host service raises, made the plug-in's own exception at the one place every host
// call passes (the typed wrappers of host.h). A C++ exception of the host's compiler, or a
// fault inside the host (an access violation), unwinds the host's frames to the wrapper's
// structured exception frame; the wrapper then throws HostRaised, so that the plug-in's own
// unwinding releases everything of the step and the entry guard answers its failure value,
// as for an exception of the plug-in's own. A fault is also kept for the entry under way,
// whose guard raises it again for the host once everything is released (entry_guard.h).
#include <exception>
#include <type_traits>

#include "windows_services.h"

namespace host {

class HostRaised : public std::exception {
public:
    const char* what() const noexcept override { return "a host service raised an exception"; }
};

// The fault to hand back to the host when the entry under way ends. Entries run on the host's
// one thread and nest only inside host calls (a dialog's handlers), so one record will do;
// each entry keeps the one of the entry around it (entry_guard.h).
struct PendingFault {
    bool pending = false;
    platform::RaisedException raised;
};
inline PendingFault pendingFault;

[[noreturn]] inline void hostRaised(const platform::RaisedException& raised) {
    if (platform::handedOn(raised) && !pendingFault.pending) pendingFault = {true, raised};
    throw HostRaised();
}

// `call()` (one call into the host) under the frame. Allocates nothing but the thrown
// exception, which the C++ runtime takes from its emergency pool when the heap has no room.
template <class Call>
decltype(auto) callHost(Call call) {
    using Result = decltype(call());
    platform::RaisedException raised;
    if constexpr (std::is_void_v<Result>) {
        if (platform::callUnderFrame([](void* c) { (*static_cast<Call*>(c))(); }, &call, raised)) return;
    } else {
        struct Context {
            Call* call;
            Result result;
        } context{&call, Result{}};
        if (platform::callUnderFrame([](void* c) {
                auto* x = static_cast<Context*>(c);
                x->result = (*x->call)();
            }, &context, raised))
            return context.result;
    }
    hostRaised(raised);
}

}  // namespace host
