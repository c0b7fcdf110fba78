#pragma once
// The plug-in's only calls to Windows: module lookup, its own file name, debugger output,
// directory creation, and what the export files need to prove and put in place a write
// (a name of their own, a file's size, a move over the old file, removal). Everything else
// goes through the host.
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

}  // namespace host::platform
