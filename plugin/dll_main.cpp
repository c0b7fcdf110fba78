// The module's entry: the system calls it after the module's static constructors, so the
// attach work and then the bindings, which need the host module it found, run here.
#include <windows.h>

#include "attach.h"
#include "exception_state.h"
#include "host/binding.h"
#include "host/module_state.h"

namespace {

// The loading thread's exception state is the module's own (exception_state.h); the unwinder
// sorts its frame tables at the first throw, and aborts the process when it cannot: a
// bad_alloc thrown with the heap exhausted would end the host. The host's thread loads the
// module and makes every entry, so one exception thrown and caught here, while there is
// memory, makes them for good. The object of each later throw comes from the runtime's emergency pool (made by its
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
        plugin::takeExceptionState();
        prepareExceptions();
        plugin::onProcessAttach(module);
        host::bindHostFunctions(host::moduleState.hostModule);
    } else if (reason == DLL_THREAD_DETACH) {
        plugin::giveBackThreadExceptionState();
    } else if (reason == DLL_PROCESS_DETACH) {
        plugin::giveBackExceptionState();
    }
    return TRUE;
}
