#include "windows_services.h"

#include <direct.h>
#include <windows.h>

namespace host::platform {

void* findModule(const char* name) { return GetModuleHandleA(name); }

void* findExport(void* module, uint16_t ordinal) {
    return reinterpret_cast<void*>(
        GetProcAddress(static_cast<HMODULE>(module), MAKEINTRESOURCEA(ordinal)));
}

void moduleFileName(void* module, char* buffer, std::size_t size) {
    if (size == 0) return;
    const DWORD n = GetModuleFileNameA(static_cast<HMODULE>(module), buffer,
                                       static_cast<DWORD>(size));
    // Older systems leave a cut name without its terminator.
    buffer[n < size ? n : size - 1] = '\0';
}

bool debuggerPresent() { return IsDebuggerPresent() != 0; }

void debuggerOutput(const char* text) { OutputDebugStringA(text); }

void makeDirectory(const char* path) { _mkdir(path); }

std::optional<uint64_t> fileSize(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return std::nullopt;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool replaceFile(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

void removeFile(const char* path) { DeleteFileA(path); }

}  // namespace host::platform
