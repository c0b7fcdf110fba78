#pragma once
// The plug-in's file steps and the ends a real host can meet among them: the process ended
// with no clean-up (faults.killAt), or the machine's power cut (faults.powerCutAt), after which
// the data directory holds only what had reached the disk.
#include <cstdint>
#include <string>

namespace sim {

// What hostsim.exe answers when it ends at faults.killAt or faults.powerCutAt (as a shell
// shows a process ended by SIGKILL).
inline constexpr int killedExitStatus = 137;

// One file step of the plug-in: a call of the host's file services or one of its own Windows
// file calls, counted from the first step (state.json's fileSteps). At the scenario's killAt
// or powerCutAt the process ends here, before the step does anything.
void fileStep(const char* what, const std::string& detail = "");

// The plug-in's CreateFileA answered `handle` for `path` (Windows-1250): its later writes,
// flushes and close are known by it.
void noteOpened(void* handle, const char* path);

// Leads the plug-in's own MoveFileExA, DeleteFileA, FlushFileBuffers, WriteFile and CloseHandle
// through the host: each counted as a file step, and what each leaves on disk kept for a power
// cut.
void watchPluginFileCalls(void* plugin);

}  // namespace sim
