#pragma once
// LODMAR's control interface, exported by name, for the driver and the tests. C functions
// only: nothing thrown inside LODMAR crosses into the caller.
#ifdef __cplusplus
extern "C" {
#endif

// Reads the scenario (UTF-8 JSON text) and builds the world; outDir is made and marked, or
// emptied when it holds an earlier run's outputs. 0 when ready, 2 for a scenario that cannot
// be read or an outDir that holds anything else, left as it is (error holds the reason,
// naming the field).
__attribute__((__cdecl__)) int hostsim_open(const char* scenarioText, const char* outDir, char* error, int errorSize);
// The next hostsim_open takes dir as the host's data directory instead of outDir\data: made
// when missing, never emptied, the scenario's files placed into it whole. Null or "" for
// outDir\data again.
__attribute__((__cdecl__)) void hostsim_useDataDirectory(const char* dir);
// The plug-in module, loaded by the caller with the system loader (null and the system's
// error code when it did not load). The host writes its feature record now.
__attribute__((__cdecl__)) void hostsim_pluginLoaded(void* module, const char* path, unsigned long loadError);
// Runs the scenario's steps in order.
__attribute__((__cdecl__)) void hostsim_run(void);
// Writes state.json, frees the plug-in if still loaded; answers the exit status (0, 3 or 1).
__attribute__((__cdecl__)) int hostsim_close(void);
// How many of a held resource the plug-in holds now, by its name in heldNames (world.h);
// -1 for a name that is none of them.
__attribute__((__cdecl__)) int hostsim_count(const char* what);
// How many times the plug-in has called host function `ordinal` in this run (as state.json's
// "hostCalls" counts); 0 for all host functions together.
__attribute__((__cdecl__)) long long hostsim_callCount(int ordinal);
// Puts keys (a JSON list of key texts) at the end of the input queue, for callers that drive
// the plug-in without steps; 0, or 2 for a key the host does not know.
__attribute__((__cdecl__)) int hostsim_addKeys(const char* keysJson);
// A person drives the run (interactive.h): when a step's keys run out, keys are read from
// standard input, one per line, and what the host shows is drawn on standard output.
__attribute__((__cdecl__)) void hostsim_interactive(void);
// The transcript of the last run, JSON lines.
__attribute__((__cdecl__)) const char* hostsim_transcript(void);

#ifdef __cplusplus
}
#endif
