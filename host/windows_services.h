#pragma once
// The plug-in's Windows services: module lookup, its own file name, debugger output, directory
// creation, what the export files need to prove and put in place a write (a name of their own,
// a file's size, a move over the old file, removal, the clean-up of the names of stopped runs,
// the lock of an export folder, flushing, the record of a pair being put in place), and the structured exception frame of the entry guard. Only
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
// Moves the file `from` over `to`, replacing it, written through: the move is on the disk
// when it answers true; false when the system keeps refusing for a few tries (the file `to`
// open in another program, for one).
bool replaceFile(const char* from, const char* to);
void removeFile(const char* path);                     // a missing file is no error
// Holds the file `path` open to read, sharing everything, so that the clean-up of stopped runs'
// files (removeUnusedFiles) sees it in use; null when it cannot be opened. letGo() closes it.
void* holdOpen(const char* path);
void letGo(void* held);
// Writes what the system holds of the file's data to the disk (FlushFileBuffers); false when
// the file cannot be opened or flushed.
bool flushFile(const char* path);
// Whether `path` can be replaced now: no file of that name, or a file (not a folder) that is
// not read-only and that no program holds open without letting it be deleted (a spreadsheet
// showing it).
bool replaceable(const char* path);
// Creates the file `path` only when no file of that name exists and holds it open for writing,
// shared for reading only: while it is held nobody can delete it (see readUnheld).
Claim createHeldFile(const char* path, void*& file);
// Appends `size` bytes of `data` to a file createHeldFile() holds and flushes it to the disk;
// false when any part of that fails.
bool appendDurably(void* file, const char* data, std::size_t size);
// Reads at most `size` bytes of the file `path` into `buffer` when no program holds it open
// without letting it be deleted: the count read, or nothing (held, missing, unreadable).
std::optional<std::size_t> readUnheld(const char* path, char* buffer, std::size_t size);
// Calls visit(name, context) for each file (not folder) of `directory` (its path ending in
// '\\') that matches the wildcard `pattern`.
void forEachFile(const char* directory, const char* pattern, void (*visit)(const char* name, void* context),
                 void* context);
// Calls visit(name, context) for each folder in `directory` (its path ending in '\'), "." and
// ".." left out.
void forEachFolder(const char* directory, void (*visit)(const char* name, void* context), void* context);
// Removes the files of `directory` (its path ending in '\') that match the wildcard `pattern`
// and whose names `accept(name, context)` takes, when no program holds the file open and it
// was last written more than `seconds` ago; nothing else, and never a directory.
// Holds the lock file `path` (made when missing) open, shared with nobody and removed when it
// is let go, also by the system when the process ends however it ends; while another holds
// it, tries again for `waitMilliseconds` by the system's clock. Null when it could not be
// had; `why` (when given) then says why: another held it all the time, or something else
// stands in the way, which no wait mends and which is answered at once.
enum class LockRefusal { heldByAnother, isDirectory, notWritable, pathTooLong, otherError };
struct LockFailure {
    LockRefusal refusal = LockRefusal::heldByAnother;
    uint32_t error = 0;  // the system's error code of the last try
};
void* holdLockFile(const char* path, uint32_t waitMilliseconds, LockFailure* why = nullptr);
void releaseLockFile(void* lock);
using NameTest = bool (*)(const char* name, const void* context);
// Removes the files of `directory` matching `pattern` and `accept` that no program holds open
// and nobody wrote for `seconds` (0: however recently written).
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
