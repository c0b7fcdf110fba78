// The C++ runtime's exception state of each thread (the exceptions it has caught and the count
// of those not caught yet), kept here in place of the runtime's own, which lies in emulated
// thread-local storage: that takes a thread-local slot of the process at the first throw and
// never gives it back, so a host that loads and unloads the module about a thousand times
// runs out of slots and the runtime aborts the process. This module takes its slot at load
// and gives it back at unload (exception_state.h). Linked into the module itself, ahead of
// the runtime's library, so that the runtime's own state is not linked in at all.
#include "exception_state.h"

#include <cxxabi.h>
#include <windows.h>

#include <cstdlib>

// The runtime's record of a thread's exceptions, as its unwinder and catch code use it.
struct __cxxabiv1::__cxa_eh_globals {
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};

namespace {

using Globals = __cxxabiv1::__cxa_eh_globals;

DWORD slot = TLS_OUT_OF_INDEXES;
// The state of the thread that loads the module, which is the host's thread making every
// entry: part of the module, so that no throw there ever needs memory for it. It also serves
// every thread while the module has no slot (the system had none left, or after unload).
Globals loadingThread = {};

Globals* own() {
    if (slot == TLS_OUT_OF_INDEXES) return &loadingThread;
    // Neither a throw nor a catch changes the thread's last error.
    const DWORD error = GetLastError();
    auto* globals = static_cast<Globals*>(TlsGetValue(slot));
    if (!globals) {
        // Another thread's first throw: its state from the process's heap, outside the C
        // runtime's; without memory the runtime cannot go on, as when it allocates it itself.
        globals = static_cast<Globals*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Globals)));
        if (!globals) std::abort();
        TlsSetValue(slot, globals);
    }
    SetLastError(error);
    return globals;
}

void giveBack(Globals* globals) {
    if (globals && globals != &loadingThread) HeapFree(GetProcessHeap(), 0, globals);
}

}  // namespace

extern "C" {

Globals* __cxxabiv1::__cxa_get_globals() noexcept { return own(); }
Globals* __cxxabiv1::__cxa_get_globals_fast() noexcept { return own(); }

}  // extern "C"

namespace plugin {

void takeExceptionState() {
    slot = TlsAlloc();
    if (slot != TLS_OUT_OF_INDEXES) TlsSetValue(slot, &loadingThread);
}

void giveBackThreadExceptionState() {
    if (slot == TLS_OUT_OF_INDEXES) return;
    giveBack(static_cast<Globals*>(TlsGetValue(slot)));
    TlsSetValue(slot, nullptr);
}

void giveBackExceptionState() {
    if (slot == TLS_OUT_OF_INDEXES) return;
    giveBackThreadExceptionState();
    TlsFree(slot);
    slot = TLS_OUT_OF_INDEXES;
}

}  // namespace plugin
