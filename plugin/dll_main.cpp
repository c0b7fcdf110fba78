// The module's entry: the system calls it after the module's static constructors, so the
// attach work and then the bindings, which need the host module it found, run here.
#include <windows.h>

#include "attach.h"
#include "host/binding.h"
#include "host/module_state.h"

namespace {

// The C++ runtime makes a thread's exception state (its globals, in emulated thread-local
// storage, whose key and block it allocates) at the thread's first throw, and aborts the
// process when it cannot: a bad_alloc thrown with the heap exhausted would end the host. The
// host's thread loads the module and makes every entry, so one exception thrown and caught
// here, while there is memory, makes that state and the unwinder's sorted frame tables for
// good. The object of each later throw comes from the runtime's emergency pool (made by its
// static constructors) when the heap has no room, so a memory failure is reported without a
// further allocation.
void prepareExceptions() {
    volatile int first = 0;
    try {
        throw static_cast<int>(first);
    } catch (int) {
    }
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        prepareExceptions();
        plugin::onProcessAttach(module);
        host::bindHostFunctions(host::moduleState.hostModule);
    }
    return TRUE;
}
