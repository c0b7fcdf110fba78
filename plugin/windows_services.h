#pragma once
// The plug-in's only calls to Windows: module lookup, its own file name, debugger output and
// directory creation. Everything else goes through the host.
#include <cstddef>
#include <cstdint>

namespace platform {

void* findModule(const char* name);                    // null when not loaded
void* findExport(void* module, uint16_t ordinal);      // null when the module has none
// The module's file name, always terminated within size (also when the system cuts it).
void moduleFileName(void* module, char* buffer, std::size_t size);
bool debuggerPresent();
void debuggerOutput(const char* text);
void makeDirectory(const char* path);                  // an existing directory is no error

}  // namespace platform
