// A plug-in module that aborts its host process as it loads (the C runtime's abort): what
// tools/hostsim reports for a host process that aborts.
#include <windows.h>

#include <cstdlib>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) std::abort();
    return TRUE;
}
