#pragma once
// The host's structured exceptions: what its services raise when the scenario says so
// (faults.hostRaiseAt, faults.hostRaiseKind), as a host built with another compiler raises
// them, and its catch around each call into the plug-in, as such a host has one.
#include <cstdint>
#include <string>

namespace sim {

// Raises the scenario's hostRaiseKind now, the injected fault written first. Called where no
// object of the simulator's own is alive in the frames it leaves: the unwind that takes it
// runs no C++ destructor of this module.
void raiseAsHost();

// Runs call(context) under the host's catch: the code of a structured exception that ended
// it, or 0 when it returned.
uint32_t callCatching(void (*call)(void*), void* context);

// A call into the plug-in (`during`: the step or the handler) under the host's catch; an
// exception caught is written to the transcript (`exceptionCaught`). Answers whether the call
// returned.
bool caughtAround(const std::string& during, uint32_t code);
template <class Call>
bool intoPlugin(const std::string& during, Call call) {
    const uint32_t code = callCatching([](void* c) { (*static_cast<Call*>(c))(); }, &call);
    return code == 0 || caughtAround(during, code);
}

}  // namespace sim
