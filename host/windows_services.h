#pragma once
// The plug-in's Windows services: module lookup, its own file name, debugger output, directory
// creation, what the export files need to prove and put in place a write (a name of their own,
// a file's size, a move over the old file, removal, the clean-up of the names of stopped runs,
// the lock of an export folder), and the structured exception frame of the entry guard. Only
// the module's entry (plugin/dll_main.cpp) and the trace build's writer (host/trace.cpp) call
// Windows besides; everything else goes through the host.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace host::platform {

void* findModule(const char* name);                    // null when not loaded
void* findExport(void* module, uint16_t ordinal);      // null when the module has none
// The module's file name, always terminated within size (also when the system cuts it).
void moduleFileName(void* module, char* buffer, std::size_t size);
bool debuggerPresent();
void debuggerOutput(const char* text);
void makeDirectory(const char* path);                  // an existing directory is no error
// Creates the file `path` only when no file of that name exists, and closes it again: the name
// is then this caller's. Answers whether it was created, or that the name is taken.
enum class Claim { created, taken, failed };
Claim claimNewFile(const char* path);
// Bits that differ between processes, threads and calls, to pick names with.
uint32_t changingBits();
std::optional<uint64_t> fileSize(const char* path);   // nothing when the system cannot tell
// Moves the file `from` over `to`, replacing it; false when the system keeps refusing for
// a few tries (the file `to` open in another program, for one).
bool replaceFile(const char* from, const char* to);
void removeFile(const char* path);                     // a missing file is no error
// Removes the files of `directory` (its path ending in '\') that match the wildcard `pattern`
// and whose names `accept(name, context)` takes, when no program holds the file open and it
// was last written more than `seconds` ago; nothing else, and never a directory.
// Holds the lock file `path` (made when missing) open, shared with nobody and removed when it
// is let go, also by the system when the process ends however it ends; while another holds
// it, tries again for at most `waitMilliseconds`. Null when it could not be had.
void* holdLockFile(const char* path, uint32_t waitMilliseconds);
void releaseLockFile(void* lock);
using NameTest = bool (*)(const char* name, const void* context);
void removeUnusedFiles(const char* directory, const char* pattern, NameTest accept, const void* context,
                       uint32_t seconds);

// A structured exception as it was raised: what the host is handed on again, with the
// address it was raised at and the processor's registers there (the system's CONTEXT record).
struct RaisedException {
    static constexpr std::size_t contextBytes = 716;
    uint32_t code = 0;
    uint32_t flags = 0;
    uint32_t parameterCount = 0;
    uintptr_t parameters[15] = {};
    uintptr_t address = 0;
    bool hasContext = false;
    alignas(4) unsigned char context[contextBytes] = {};
};
// Runs call(context) under a structured exception frame of its own. A structured exception
// that a frame inside (the host's) leaves to it, whatever its code, ends the call: the frames
// inside are unwound, `raised` is filled and the answer is false. After a stack overflow the
// thread's stack has its guard page again before anything else runs. Allocates nothing.
bool callUnderFrame(void (*call)(void*), void* context, RaisedException& raised);
// Raises the exception again as it came: its code, flags, parameters, address and registers.
void raiseAgain(const RaisedException& raised);
// Whether the host is to get this exception back (a fault) rather than the entry's failure
// value (a C++ exception of the host's compiler, which the plug-in's step ends on).
bool handedOn(const RaisedException& raised);

}  // namespace host::platform
