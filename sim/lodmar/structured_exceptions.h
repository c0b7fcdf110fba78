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

// What the host's catch was handed: the exception's code, flags and parameters, where it
// was raised, the instruction the handed context resumes at, and for a stack overflow
// whether the thread's stack had its guard page again when the catch got it (the catch puts
// one back when not, as a host's does).
struct Caught {
    uint32_t code = 0;
    uint32_t flags = 0;
    uint32_t parameterCount = 0;
    uintptr_t parameters[15] = {};
    uintptr_t address = 0;
    uintptr_t eip = 0;
    bool stackGuarded = false;
};

// Runs call(context) under the host's catch: the code of a structured exception that ended
// it (`caught` filled), or 0 when it returned.
uint32_t callCatching(void (*call)(void*), void* context, Caught& caught);

// A call into the plug-in (`during`: the step or the handler) under the host's catch; an
// exception caught is written to the transcript (`exceptionCaught`). Answers whether the call
// returned.
bool caughtAround(const std::string& during, const Caught& caught);
template <class Call>
bool intoPlugin(const std::string& during, Call call) {
    Caught caught;
    const uint32_t code = callCatching([](void* c) { (*static_cast<Call*>(c))(); }, &call, caught);
    return code == 0 || caughtAround(during, caught);
}

}  // namespace sim
