// The module's entry: the system calls it after the module's static constructors, so the
// attach work and then the bindings, which need the host module it found, run here.
#include <windows.h>

#include "attach.h"
#include "host/binding.h"
#include "host/module_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        plugin::onProcessAttach(module);
        host::bindHostFunctions(host::moduleState.hostModule);
    }
    return TRUE;
}
